/*
 * Keeps each compute shader's resources in tables of slots: read images or buffers, writable
 * images or buffers, constant buffers and samplers. The setters check slot numbers and resource
 * kinds, store the resource and raise a change flag. dispatch and dispatchIndirect check group
 * counts, then prepareBindings turns the tables into device views and bound lengths, and bind
 * hands them to the device context. A file-wide record of the GPU serials in the writable slots,
 * shared by every ComputeShader, lets a later dispatch unbind a resource it now wants to read.
 */
#include "gpu/compute_shader.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "core/checked_size.hpp"
#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/pipeline_states.hpp"
#include "gpu/sr_buffer.hpp"
#include "image/image.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/limits.hpp"

namespace tavro {
namespace {

// Serials of the GPU objects the last dispatch bound in the writable slots. Serials rather
// than pointers: a freed buffer's address may come back as another buffer's.
std::array<gfx::SerialId, computeWritableSlots> writableBufferRecord{};
// 0 marks an empty slot in both records.
std::array<gfx::SerialId, computeWritableSlots> writableTextureRecord{};

constexpr const char* rwBufferRefused =
    "Only buffers created with the isGpuWritable flag set to true can be bound as read-write buffers for use with "
    "compute shaders!";

// `last` is the highest valid slot, inclusive; exit code 98.
void checkSlot(std::uint32_t slot, std::uint32_t last, const char* text) {
    if (slot > last) core::reportFatalError(text, 98);
}

// Returns 0 for a missing buffer or texture, matching the empty value in the records.
gfx::SerialId serialOf(const std::shared_ptr<gfx::Buffer>& buffer) { return buffer ? buffer->serial() : 0; }
gfx::SerialId textureSerialOf(const Image& image) { return image.texture() ? image.texture()->serial() : 0; }

// Highest occupied slot + 1.
template <class T, std::size_t N> std::uint32_t boundLength(const std::array<std::shared_ptr<T>, N>& slots) {
    // For example, slots 0 and 3 occupied gives 4, and slots 1 and 2 are then passed as nulls. No
    // occupied slot gives 0, and bind skips that call.
    for (std::size_t i = N; i > 0; --i) {
        if (slots[i - 1]) return static_cast<std::uint32_t>(i);
    }
    return 0;
}

// Assumes the engine state already holds a device context.
gfx::DeviceContext& context() { return *engineState().context; }

}  // namespace

// ---- the tables ----

void ComputeShader::setImage(std::uint32_t slot, std::shared_ptr<Image> image) {
    checkSlot(slot, computeResourceSlots - 1,
              "Invalid image slot provided when setting an image resource to a compute shader.\r\nThe maximum allowed "
              "slot id is 63.");
    // Passing the same pointer again raises no flag; passing null empties the slot.
    if (images_[slot] == image) return;
    images_[slot] = std::move(image);
    // A read slot holds an image or a buffer, never both, so setting one drops the other.
    buffers_[slot].reset();
    resourcesChanged_ = true;
}

void ComputeShader::setBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer) {
    checkSlot(slot, computeResourceSlots - 1,
              "Invalid buffer slot provided when setting a buffer resource to a compute shader.\r\nThe maximum allowed "
              "slot id is 63.");
    if (buffers_[slot] == buffer) return;
    buffers_[slot] = std::move(buffer);
    images_[slot].reset();
    resourcesChanged_ = true;
}

void ComputeShader::setRWImage(std::uint32_t slot, std::shared_ptr<Image> image) {
    checkSlot(slot, computeWritableSlots - 1,
              "Invalid RW texture slot provided when setting a read-write image resource to a compute shader.\r\nThe "
              "maximum allowed slot id is 7.");
    // Null passes the check and empties the slot.
    if (image && !image->unorderedAccessView()) {
        core::reportFatalError("Only images created with GPU write access can be bound as read-write textures for use "
                               "with compute shaders!",
                               99);
    }
    if (rwImages_[slot] == image) return;
    rwImages_[slot] = std::move(image);
    rwBuffers_[slot].reset();
    // A writable image slot is never in append/consume mode.
    appendConsume_[slot] = false;
    unorderedViewsChanged_ = true;
}

void ComputeShader::setRWBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer) {
    checkSlot(slot, computeWritableSlots - 1,
              "Invalid RW buffer slot provided when setting a read-write buffer resource to a compute shader.\r\nThe "
              "maximum allowed slot id is 7.");
    // Exit code 99, as for the image check.
    if (buffer && !buffer->isGpuWritable()) core::reportFatalError(rwBufferRefused, 99);
    // The same buffer keeps the view it is bound through, counting or not.
    if (rwBuffers_[slot] == buffer) return;
    rwBuffers_[slot] = std::move(buffer);
    rwImages_[slot].reset();
    appendConsume_[slot] = false;
    unorderedViewsChanged_ = true;
}

void ComputeShader::setAppendConsumeBuffer(std::uint32_t slot, std::shared_ptr<StructuredBuffer> buffer) {
    checkSlot(slot, computeWritableSlots - 1,
              "Invalid RW buffer slot provided when setting an append/consume buffer resource to a compute "
              "shader.\r\nThe maximum allowed slot id is 7.");
    if (buffer && !buffer->isAppendConsume()) {
        core::reportFatalError("Only append/consume buffers should be provided to "
                               "ComputeShader::SetAppendConsumeBuffer!\r\nUse ComputeShader::SetRWBuffer for setting "
                               "normal read/write buffer resources.",
                               98);
    }
    if (buffer && !buffer->isGpuWritable()) core::reportFatalError(rwBufferRefused, 99);
    if (rwBuffers_[slot] == buffer) return;
    // Set before the move so the flag follows the new buffer; null clears the mode.
    appendConsume_[slot] = buffer != nullptr;
    rwBuffers_[slot] = std::move(buffer);
    rwImages_[slot].reset();
    unorderedViewsChanged_ = true;
}

void ComputeShader::setConstantBuffer(std::uint32_t slot, std::shared_ptr<ConstantBuffer> buffer) {
    checkSlot(slot, computeConstantBufferSlots - 1,
              "Invalid cbuffer slot provided when setting a constant buffer resource to a compute shader.\r\nThe "
              "maximum allowed slot id is 11.");
    // Constant buffers have no other kind of slot to clear.
    if (constantBuffers_[slot] == buffer) return;
    constantBuffers_[slot] = std::move(buffer);
    constantBuffersChanged_ = true;
}

void ComputeShader::setSamplerState(std::uint32_t slot, std::shared_ptr<SamplerState> state) {
    checkSlot(slot, computeSamplerSlots - 1,
              "Invalid sampler slot provided when setting a sampler state resource to a compute shader.\r\nThe "
              "maximum allowed slot id is 15.");
    if (samplers_[slot] == state) return;
    samplers_[slot] = std::move(state);
    samplersChanged_ = true;
}

// ---- dispatch ----

namespace {

constexpr int dispatchExitCode = 98;

// Past the limit the GPU runs nothing or, with counts from a buffer, may not finish.
void requireGroupCounts(const std::uint32_t (&groups)[3], const char* kind, const char* functionName) {
    // Names the axis in the fatal message.
    static constexpr const char* axes[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        // The message is built only when it is needed: dispatches allocate nothing.
        if (groups[axis] <= gfx::limit::dispatchGroupsPerDimension) [[likely]] continue;
        // Reached only for a count over the limit; requireWithin then reports it with exit code
        // 98.
        core::requireWithin(groups[axis], gfx::limit::dispatchGroupsPerDimension,
                            std::string(kind) + " group count along " + axes[axis], "thread groups", dispatchExitCode,
                            functionName);
    }
}

}  // namespace

void ComputeShader::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z, const char* functionName) {
    // Outside tavroMode only a Z count of 1 is accepted.
    if (!engineState().tavroMode() && z != 1) {
        core::reportFatalError("Shader model 4 (DX10 mode) does only allow 2D thread group indexing. As such the "
                               "threadGroupCountZ argument must be omitted (or set to 1) when dispatching a compute "
                               "shader.",
                               99);
    }
    // Counts are checked before anything is bound, so a refused dispatch changes no bindings.
    requireGroupCounts({x, y, z}, "a", functionName);
    prepareBindings();
    bind();
    // Zero counts are raised to 1, so dispatch(0, 0, 0) runs one group.
    context().dispatch(std::max(x, 1u), std::max(y, 1u), std::max(z, 1u));
}

void ComputeShader::dispatchIndirect(ByteAddressBuffer& arguments, std::uint32_t byteOffset,
                                     const char* functionName) {
    // The buffer must have been created as an indirect one; exit code 98.
    if (!arguments.isIndirect()) {
        core::reportFatalError("Only indirect buffers can be used with TAVRO DISPATCH INDIRECT COMPUTE SHADER!", 98);
    }
    // The sum is taken in 64 bits, so an offset near 2^32 cannot wrap and slip past the size
    // check.
    if (byteOffset % gfx::limit::indirectArgumentAlignment != 0 ||
        std::uint64_t{byteOffset} + gfx::limit::dispatchArgumentBytes > arguments.size()) [[unlikely]] {
        core::refuse("the byte offset " + std::to_string(byteOffset) + " must be a multiple of " +
                         std::to_string(gfx::limit::indirectArgumentAlignment) + " and leave room for the " +
                         std::to_string(gfx::limit::dispatchArgumentBytes) +
                         " bytes of group counts inside the indirect buffer of " + std::to_string(arguments.size()) +
                         " bytes!",
                     dispatchExitCode, functionName);
    }
    std::uint32_t groups[3];
    // The group counts are checked from the bytes at the same offset the GPU will read.
    arguments.readCurrentBytes(byteOffset, groups, sizeof groups);
    requireGroupCounts(groups, "an indirect", functionName);
    prepareBindings();
    bind();
    // The GPU takes its counts from the buffer itself at this offset.
    context().dispatchIndirect(*arguments.getBuffer(), byteOffset);
}

void ComputeShader::prepareBindings() {
    // Captured before the loops below clear the flags; it decides whether the read/write conflict
    // check runs.
    const bool slotsChanged = resourcesChanged_ || unorderedViewsChanged_;
    // Must run before the loop below overwrites the records. It compares the previous dispatch's
    // writable serials with what this shader reads.
    releaseWritableSlotsToBeRead();

    for (std::uint32_t i = 0; i < computeWritableSlots; ++i) {
        const std::shared_ptr<Image>& image = rwImages_[i];
        const std::shared_ptr<SRBuffer>& buffer = rwBuffers_[i];
        // An image takes priority over a buffer, though the setters leave at most one in a slot.
        if (image) unorderedViews_[i] = image->unorderedAccessView();
        else if (buffer) unorderedViews_[i] = appendConsume_[i] ? buffer->appendConsumeView() : buffer->unorderedAccessView();
        else unorderedViews_[i].reset();
        // Taken at every dispatch: a count set by the host starts the counter once, and
        // later dispatches go on from where the GPU left it.
        if (unorderedViews_[i]) initialCounts_[i] = buffer ? static_cast<std::uint32_t>(buffer->takeInitialCount()) : ~0u;
        // After this loop the records describe this dispatch's writable slots. The next dispatch's
        // release step and the record readers see them.
        writableTextureRecord[i] = image ? textureSerialOf(*image) : 0;
        writableBufferRecord[i] = buffer ? serialOf(buffer->getBuffer()) : 0;
    }
    unorderedViewsChanged_ = false;

    for (std::uint32_t i = 0; i < computeResourceSlots; ++i) {
        // Read views are rebuilt on every dispatch, whatever the change flags say.
        if (images_[i]) resourceViews_[i] = images_[i]->shaderResourceView();
        else if (buffers_[i]) resourceViews_[i] = buffers_[i]->shaderResourceView();
        else resourceViews_[i].reset();
    }
    // Only up to the highest occupied slot is bound.
    resourceViewCount_ = boundLength(resourceViews_);
    resourcesChanged_ = false;

    for (std::size_t i = 0; i < constantBuffers_.size(); ++i) {
        // Device buffers are taken afresh each dispatch; empty slots become null.
        platformConstantBuffers_[i] = constantBuffers_[i] ? constantBuffers_[i]->getBuffer() : nullptr;
    }
    constantBufferCount_ = boundLength(platformConstantBuffers_);
    constantBuffersChanged_ = false;

    for (std::size_t i = 0; i < samplers_.size(); ++i) {
        // Each sampler is resolved to its device state every dispatch.
        platformSamplers_[i] = samplers_[i] ? samplers_[i]->resolve() : nullptr;
    }
    samplerCount_ = boundLength(platformSamplers_);
    samplersChanged_ = false;

    // Skipped when neither the read nor the writable tables changed. Changes to constant buffers
    // or samplers alone do not trigger it.
    if (slotsChanged) checkNoResourceIsReadAndWritten();
}

// A resource the last dispatch left in a writable slot and this one reads is let go of
// there first: D3D would refuse to bind it for reading while it is bound for writing.
void ComputeShader::releaseWritableSlotsToBeRead() {
    // Quick exit when no writable slot is recorded, which is always the case after
    // unbindComputeWritableSlots has cleared them.
    const auto recorded = [](gfx::SerialId s) { return s != 0; };
    if (std::none_of(writableBufferRecord.begin(), writableBufferRecord.end(), recorded) &&
        std::none_of(writableTextureRecord.begin(), writableTextureRecord.end(), recorded)) {
        return;
    }
    // Serials of everything this shader reads, for matching against the record.
    std::array<gfx::SerialId, computeResourceSlots> readBuffers{}, readTextures{};
    for (std::uint32_t j = 0; j < computeResourceSlots; ++j) {
        if (buffers_[j]) readBuffers[j] = serialOf(buffers_[j]->getBuffer());
        if (images_[j]) readTextures[j] = textureSerialOf(*images_[j]);
    }
    for (std::uint32_t i = 0; i < computeWritableSlots; ++i) {
        const gfx::SerialId buffer = writableBufferRecord[i], texture = writableTextureRecord[i];
        // Matched by GPU serial, so two wrappers around the same GPU object are caught, and a
        // freed object's reused address is not.
        const bool read = (buffer && std::find(readBuffers.begin(), readBuffers.end(), buffer) != readBuffers.end()) ||
                          (texture && std::find(readTextures.begin(), readTextures.end(), texture) != readTextures.end());
        // Frees only slot i and clears its record; other writable bindings stay.
        if (read) unbindComputeWritableSlots(i, i);
    }
}

// Compared by shared_ptr identity, unlike the release step, which compares GPU serials.
void ComputeShader::checkNoResourceIsReadAndWritten() const {
    for (std::uint32_t i = 0; i < computeWritableSlots; ++i) {
        const bool conflict =
            (rwBuffers_[i] && std::find(buffers_.begin(), buffers_.end(), rwBuffers_[i]) != buffers_.end()) ||
            (rwImages_[i] && std::find(images_.begin(), images_.end(), rwImages_[i]) != images_.end());
        // Exit code 99.
        if (conflict) {
            core::reportFatalError(
                "The same buffer / image cannot simultaneously be bound as a read-only buffer / image and as a "
                "read-write buffer / image to the same compute shader!\r\nRemove the read-only buffer / image since "
                "you can read from the RW buffer / image as well as write to it.",
                99);
        }
    }
}

void ComputeShader::bind() {
    gfx::DeviceContext& c = context();
    c.setShader(gfx::ShaderStage::Compute, gpuShader());
    if (resourceViewCount_ > 0) {
        c.setShaderResources(gfx::ShaderStage::Compute, 0, std::span(resourceViews_.data(), resourceViewCount_));
    }
    // Outside tavroMode only the first writable slot is bound.
    const std::size_t writable = engineState().tavroMode() ? computeWritableSlots : 1;
    // Always called, even when every view is null, so each dispatch replaces the previous writable
    // bindings.
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::span(unorderedViews_.data(), writable),
                              std::span(initialCounts_.data(), writable));
    if (constantBufferCount_ > 0) {
        c.setConstantBuffers(gfx::ShaderStage::Compute, 0,
                             std::span(platformConstantBuffers_.data(), constantBufferCount_));
    }
    if (samplerCount_ > 0) {
        c.setSamplers(gfx::ShaderStage::Compute, 0, std::span(platformSamplers_.data(), samplerCount_));
    }
}

// ---- the engine-wide record ----

void unbindComputeWritableSlots(std::uint32_t first, std::uint32_t last) {
    EngineState& e = engineState();
    // Without a device context only the records are cleared.
    if (e.context) {
        static const std::array<std::shared_ptr<gfx::UnorderedAccessView>, computeWritableSlots> none{};
        if (!e.tavroMode()) {
            // Outside tavroMode slot 0 is cleared whatever first and last are.
            e.context->setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::span(none.data(), 1));
        } else if (first <= last && first < computeWritableSlots) {
            // last is clamped to the final slot. For example, first 1 and last 1 give a count of
            // 1, which is the single-slot release that releaseWritableSlotsToBeRead asks for.
            const std::uint32_t count = std::min(last, computeWritableSlots - 1) - first + 1;
            e.context->setUnorderedAccessViews(gfx::ShaderStage::Compute, first, std::span(none.data(), count));
        }
    }
    // The records are cleared for the requested range even outside tavroMode.
    for (std::uint32_t i = first; i <= last && i < computeWritableSlots; ++i) {
        writableBufferRecord[i] = 0;
        writableTextureRecord[i] = 0;
    }
}

gfx::SerialId computeWritableBufferRecord(std::uint32_t slot) {
    // A slot out of range reads as 0, the empty value.
    return slot < computeWritableSlots ? writableBufferRecord[slot] : 0;
}
gfx::SerialId computeWritableTextureRecord(std::uint32_t slot) {
    return slot < computeWritableSlots ? writableTextureRecord[slot] : 0;
}

}  // namespace tavro
