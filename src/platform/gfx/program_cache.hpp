#pragma once
// GL programs linked per set of stage shaders, with the table that says which GL binding
// each stage's D3D slots landed on. A program is linked once and kept for the process.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/instance_streams.hpp"
#include "platform/gfx/serial_id.hpp"
#include "platform/gfx/shader_bytecode.hpp"

namespace tavro::gfx {

class Shader;

enum class BindingKind : std::uint8_t {
    UniformBuffer,  // b slot
    Texture,        // t slot (+ s slot) on a texture unit
    StorageBuffer,  // t or u slot
    Counter,        // hidden counter of the u slot's view
    Image,          // u slot on an image unit
};

struct ProgramBinding {
    BindingKind kind;
    ShaderStage stage;
    std::uint8_t samplerSlot;  // Texture: the s slot, noSampler when the texture is only loaded from
    std::uint16_t slot;        // the D3D register
    std::uint16_t glBinding;
    bool writable;  // StorageBuffer: a u slot
    // StorageBuffer: GL word index of each HLSL word of one record, when the two layouts differ
    // (structured buffers whose HLSL packing GLSL cannot express). Empty when identical.
    std::shared_ptr<const std::vector<std::uint32_t>> repack;
    std::uint32_t hlslStride = 0, glStride = 0;
};
constexpr std::uint8_t noSampler = 0xFF;

class LinkedProgram {
  public:
    LinkedProgram() = default;
    ~LinkedProgram();
    LinkedProgram(const LinkedProgram&) = delete;
    LinkedProgram& operator=(const LinkedProgram&) = delete;
    unsigned glName = 0;
    SerialId serial = newSerialId();
    bool linked = false;
    std::string log;  // why linking failed
    std::vector<ProgramBinding> bindings;
    std::vector<std::string> glsl;  // per present stage, kept for diagnostics
    // The pixel shader depends on which way rows run (see the window target in the context).
    bool readsScreenOrientation = false;
    // The structured buffer the vertex shader reads as per-instance attributes; for draws it
    // cannot serve, the same stages linked without it (made on first need).
    std::optional<InstanceStream> instanceStream;
    mutable std::unique_ptr<LinkedProgram> withoutStream;
};

using StageSet = std::array<const Shader*, shaderStageCount>;

class ProgramCache {
  public:
    ProgramCache();
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program for these stages (null entries are absent stages), linked on first use.
    const LinkedProgram& get(const StageSet& stages);
    std::uint64_t linkCount() const { return links_; }
    std::size_t size() const { return programs_.size(); }
    void clear() { programs_.clear(); }
    // Programs using a shader that is being destroyed can never be asked for again.
    static void forgetShader(std::uint64_t serial);

  private:
    std::map<std::array<std::uint64_t, shaderStageCount>, std::unique_ptr<LinkedProgram>> programs_;
    std::uint64_t links_ = 0;
};

// Builds and links the program for `stages` (exposed for tests of the translation).
std::unique_ptr<LinkedProgram> linkProgram(const StageSet& stages, bool instanceStreams = false);

}  // namespace tavro::gfx
