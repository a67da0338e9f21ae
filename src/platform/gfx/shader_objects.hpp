#pragma once
// Shader objects of the six stages and vertex input layouts. A shader holds its bytecode
// for life; GL programs are linked later, per set of stages, by the program cache.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/shader_bytecode.hpp"

namespace tavro::gfx {

class Shader {
  public:
    explicit Shader(std::shared_ptr<const ShaderBytecode> bytecode);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ShaderStage stage() const { return bytecode_->stage; }
    const ShaderBytecode& bytecode() const { return *bytecode_; }
    const std::shared_ptr<const ShaderBytecode>& sharedBytecode() const { return bytecode_; }
    // Never reused within a process, so linked programs can be keyed by it.
    std::uint64_t serial() const { return serial_; }

  private:
    std::shared_ptr<const ShaderBytecode> bytecode_;
    std::uint64_t serial_;
};

constexpr std::uint32_t appendAlignedElement = 0xFFFFFFFFu;

struct InputElementDesc {
    std::string semanticName;
    std::uint32_t semanticIndex = 0;
    std::uint32_t format = 0;  // DXGI number
    std::uint32_t inputSlot = 0;
    std::uint32_t alignedByteOffset = appendAlignedElement;
    InputClassification inputSlotClass = InputClassification::PerVertex;
    std::uint32_t instanceDataStepRate = 0;
};

// A vertex array object whose attributes feed the vertex shader's inputs by semantic. The
// vertex buffers bound to it are remembered so rebinding the same buffer costs nothing.
class InputLayout {
  public:
    InputLayout(unsigned vertexArray, std::uint32_t usedSlots) : vertexArray_(vertexArray), usedSlots_(usedSlots) {}
    ~InputLayout();
    InputLayout(const InputLayout&) = delete;
    InputLayout& operator=(const InputLayout&) = delete;
    unsigned vertexArray() const { return vertexArray_; }
    std::uint32_t usedSlots() const { return usedSlots_; }  // bit per input slot

    struct BoundBuffer {
        unsigned glName = 0;
        std::uint32_t offset = 0, stride = 0;
    };
    BoundBuffer boundBuffers[vertexBufferSlots];
    unsigned boundIndexBuffer = 0;

  private:
    unsigned vertexArray_;
    std::uint32_t usedSlots_;
};

// Creates the layout against the vertex shader's inputs. Null with `error` set when an
// input of the shader has no element or an element's format cannot feed a vertex input.
std::shared_ptr<InputLayout> createInputLayout(const std::vector<InputElementDesc>& elements,
                                               const ShaderBytecode& vertexShader, std::string& error);

}  // namespace tavro::gfx
