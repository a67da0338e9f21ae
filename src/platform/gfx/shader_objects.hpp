#pragma once
// Shader objects of the six stages and vertex input layouts. A shader holds its bytecode
// for life; GL programs are linked later, per set of stages, by the program cache.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/shader_bytecode.hpp"
#include "platform/gfx/serial_id.hpp"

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
    SerialId serial() const { return serial_; }

  private:
    std::shared_ptr<const ShaderBytecode> bytecode_;
    SerialId serial_ = newSerialId();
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
    // How one attribute location reads its slot, as the layout set it up.
    struct Attribute {
        std::uint32_t location = 0, slot = 0, offset = 0;
        int size = 0;
        unsigned type = 0;
        bool normalised = false, integer = false;
    };

    InputLayout(unsigned vertexArray, std::uint32_t usedSlots, std::vector<Attribute> attributes = {})
        : vertexArray_(vertexArray), usedSlots_(usedSlots), attributes_(std::move(attributes)) {}
    ~InputLayout();
    InputLayout(const InputLayout&) = delete;
    InputLayout& operator=(const InputLayout&) = delete;
    unsigned vertexArray() const { return vertexArray_; }
    SerialId serial() const { return serial_; }
    std::uint32_t usedSlots() const { return usedSlots_; }  // bit per input slot

    struct BoundBuffer {
        SerialId buffer = 0;
        unsigned glName = 0;
        std::uint32_t offset = 0, stride = 0;
    };
    BoundBuffer boundBuffers[vertexBufferSlots];
    SerialId boundIndexBuffer = 0;

    // Instance attributes a program's vertex shader reads (instance_streams.hpp) are set up
    // on the array of whichever layout it draws with; the locations they took are given back
    // to the layout's own set-up before a program without them draws.
    SerialId streamsSetUpFor = 0;           // the program's serial, or 0
    std::uint32_t streamLocations = 0;      // bit per location
    BoundBuffer streamBuffer;
    const std::vector<Attribute>& attributes() const { return attributes_; }

  private:
    unsigned vertexArray_;
    std::uint32_t usedSlots_;
    std::vector<Attribute> attributes_;
    SerialId serial_ = newSerialId();
};

// Enables and describes one attribute location of a vertex array.
void setUpAttribute(unsigned vertexArray, const InputLayout::Attribute& attribute);

// Creates the layout against the vertex shader's inputs. Null with `error` set when an
// input of the shader has no element or an element's format cannot feed a vertex input.
std::shared_ptr<InputLayout> createInputLayout(const std::vector<InputElementDesc>& elements,
                                               const ShaderBytecode& vertexShader, std::string& error);

}  // namespace tavro::gfx
