#pragma once
// A compiled compute shader with resource tables of its own: 64 read-only slots (an image or
// a buffer each), 8 read-write slots (an image, a buffer, or an append/consume buffer seen
// through its counting view), 12 constant buffers and 16 samplers. The host fills the
// tables; every dispatch builds the views from them, binds them to the compute stage and
// runs the shader with group counts given or read by the GPU from an indirect buffer.
//
// The compute stage keeps what a dispatch bound until the next dispatch or camera pass, so
// the engine records which buffers and textures the last dispatch left in the writable
// slots: a later dispatch that reads one of them lets go of that slot first, and the camera
// pass lets go of all of them before it draws.
#include <array>
#include <cstdint>
#include <memory>

#include "gpu/shaders.hpp"
#include "platform/gfx/resources.hpp"
#include "platform/gfx/serial_id.hpp"
#include "platform/gfx/state_objects.hpp"

namespace tavro {

class Image;
class SRBuffer;
class StructuredBuffer;
class ByteAddressBuffer;
class ConstantBuffer;
class SamplerState;

constexpr std::uint32_t computeResourceSlots = 64;
constexpr std::uint32_t computeWritableSlots = 8;
constexpr std::uint32_t computeConstantBufferSlots = 12;  // settable; the table has 16
constexpr std::uint32_t computeSamplerSlots = 16;

class ComputeShader : public Shader<gfx::ShaderStage::Compute> {
  public:
    using Shader::Shader;

    // Each checks the slot (past the last is fatal, exit code 98), then the resource, and
    // changes the table only when the slot does not hold that resource already. A
    // read-only slot holds an image or a buffer, and so does a read-write slot: setting
    // one empties the other.
    void setImage(std::uint32_t slot, std::shared_ptr<Image> image);
    void setBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer);
    // Only images and buffers the GPU may write are taken (fatal otherwise, exit code 99).
    void setRWImage(std::uint32_t slot, std::shared_ptr<Image> image);
    void setRWBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer);
    // Binds the buffer through its counting view; null empties the slot. A buffer made
    // without a counter is fatal (exit code 98).
    void setAppendConsumeBuffer(std::uint32_t slot, std::shared_ptr<StructuredBuffer> buffer);
    void setConstantBuffer(std::uint32_t slot, std::shared_ptr<ConstantBuffer> buffer);
    void setSamplerState(std::uint32_t slot, std::shared_ptr<SamplerState> state);

    // Group counts of 0 run as 1. Outside TAVRO mode the groups are two-dimensional: a z
    // other than 1 is fatal (exit code 99), and only writable slot 0 reaches the shader.
    // A count past 65535 in any dimension is fatal (exit code 98) naming the command of
    // `functionName` (null: the running one) and the limit.
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z, const char* functionName = nullptr);
    // The three group counts are read by the GPU at `byteOffset` of an indirect buffer
    // (any other byte-address buffer is fatal, exit code 98), after pending CPU writes
    // to it went up. Fatal as well (exit code 98, naming the command): an offset that is
    // not a multiple of 4 or leaves fewer than 12 bytes, and a count past 65535, which the
    // engine reads before the GPU does (see ByteAddressBuffer::readCurrentBytes for the
    // cost). A count of 0 runs nothing, as on the GPU.
    void dispatchIndirect(ByteAddressBuffer& arguments, std::uint32_t byteOffset, const char* functionName = nullptr);

    const std::shared_ptr<Image>& image(std::uint32_t slot) const { return images_[slot]; }
    const std::shared_ptr<SRBuffer>& buffer(std::uint32_t slot) const { return buffers_[slot]; }
    const std::shared_ptr<Image>& rwImage(std::uint32_t slot) const { return rwImages_[slot]; }
    const std::shared_ptr<SRBuffer>& rwBuffer(std::uint32_t slot) const { return rwBuffers_[slot]; }
    bool appendConsume(std::uint32_t slot) const { return appendConsume_[slot]; }
    const std::shared_ptr<ConstantBuffer>& constantBuffer(std::uint32_t slot) const { return constantBuffers_[slot]; }
    const std::shared_ptr<SamplerState>& samplerState(std::uint32_t slot) const { return samplers_[slot]; }
    // What the last dispatch bound: the lengths of the bound ranges (highest occupied slot
    // + 1) and the hidden-counter values given with the writable views (~0u keeps).
    std::uint32_t resourceViewCount() const { return resourceViewCount_; }
    std::uint32_t constantBufferCount() const { return constantBufferCount_; }
    std::uint32_t samplerCount() const { return samplerCount_; }
    std::uint32_t initialCount(std::uint32_t slot) const { return initialCounts_[slot]; }

  private:
    void prepareBindings();
    void releaseWritableSlotsToBeRead();
    void checkNoResourceIsReadAndWritten() const;
    void bind();

    bool resourcesChanged_ = false;
    bool unorderedViewsChanged_ = false;
    bool constantBuffersChanged_ = false;
    bool samplersChanged_ = false;
    std::uint32_t resourceViewCount_ = 0;
    std::uint32_t constantBufferCount_ = 0;
    std::uint32_t samplerCount_ = 0;
    std::array<std::shared_ptr<Image>, computeResourceSlots> images_;
    std::array<std::shared_ptr<Image>, computeWritableSlots> rwImages_;
    std::array<std::shared_ptr<SRBuffer>, computeResourceSlots> buffers_;
    std::array<std::shared_ptr<SRBuffer>, computeWritableSlots> rwBuffers_;
    std::array<std::shared_ptr<gfx::ShaderResourceView>, computeResourceSlots> resourceViews_;
    std::array<std::shared_ptr<gfx::UnorderedAccessView>, computeWritableSlots> unorderedViews_;
    std::array<std::uint32_t, computeWritableSlots> initialCounts_ = [] {
        std::array<std::uint32_t, computeWritableSlots> keep;
        keep.fill(~0u);
        return keep;
    }();
    std::array<bool, computeWritableSlots> appendConsume_{};
    std::array<std::shared_ptr<ConstantBuffer>, 16> constantBuffers_;
    std::array<std::shared_ptr<SamplerState>, 16> samplers_;
    std::array<std::shared_ptr<gfx::Buffer>, 16> platformConstantBuffers_;
    std::array<std::shared_ptr<gfx::SamplerState>, 16> platformSamplers_;
};

// Lets go of the compute stage's writable slots first..last (outside TAVRO mode: slot 0,
// the only one a dispatch binds there) and forgets what the last dispatch left in them.
void unbindComputeWritableSlots(std::uint32_t first, std::uint32_t last);

// What the last dispatch left in writable slot `slot`: the serial of the buffer's or the
// image texture's GPU object, 0 for none or after the slot was let go.
gfx::SerialId computeWritableBufferRecord(std::uint32_t slot);
gfx::SerialId computeWritableTextureRecord(std::uint32_t slot);

}  // namespace tavro
