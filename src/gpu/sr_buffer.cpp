/*
 * Builds the buffers shaders read through a view, of four kinds (array, structured, byte address
 * and indirect), each backed by a full CPU copy. Each specialized constructor first sizes the
 * buffer in 64 bits and checks that size against the device limits. The base constructor then
 * makes the GPU buffer and the zeroed copy, and the views are made on that buffer last. Writes
 * mark the copy dirty, and every view accessor calls getBuffer, so taking a view uploads pending
 * changes first. fetchContents and readCounter move data the other way through staging buffers
 * made on first use. syncedVersion_ records which GPU contents the copy last matched.
 */
#include "gpu/sr_buffer.hpp"

#include <cstring>
#include <string>

#include "core/checked_size.hpp"
#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/dxgi_format_size.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/device.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/limits.hpp"

namespace tavro {
namespace {

// Indirect buffers also allow raw views because ByteAddressBuffer gives them the same raw 32-bit
// typeless view as byte-address buffers, and the extra flag lets them hold draw and dispatch
// arguments. The final return is reached only with a value outside the enum.
std::uint32_t miscFlagsOf(SRBufferKind kind) {
    switch (kind) {
        case SRBufferKind::Array: return 0;
        case SRBufferKind::Structured: return gfx::resourceMisc::BufferStructured;
        case SRBufferKind::ByteAddress: return gfx::resourceMisc::BufferAllowRawViews;
        case SRBufferKind::Indirect:
            return gfx::resourceMisc::BufferAllowRawViews | gfx::resourceMisc::DrawIndirectArgs;
    }
    return 0;
}

gfx::DeviceContext& context() { return *engineState().context; }

// Bits per element of an array buffer's format. Typed UAV loads and stores work on single
// 8-, 16- and 32-bit values only, so a GPU-writable array buffer cannot have wider elements.
std::uint32_t arrayElementBits(std::uint32_t format, BufferAccessMode mode) {
    // Widths from 8 through 39 bits pass the GPU-writable check, so 8-, 16- and 32-bit formats are
    // accepted and 64- or 128-bit ones are fatal (exit 9). CPU-writable and read-only modes skip
    // the check entirely.
    const std::uint32_t bits = util::SizeofDXFormat(format);
    if (mode == BufferAccessMode::GpuWritable && (bits < 8 || bits > 39)) {
        core::reportFatalError(
            "A GPU-writeable array buffer can only be created with a format that corresponds to a primitive datatype "
            "(such as float, int) and not structures (ie. float2, float3).\r\nUse the StructuredBuffer instead if you "
            "want each element of your buffer to contain more than a single primitive data type.\r\n\r\nTake note "
            "that non GPU-writable array buffers CAN however use formats such as DXGI_FORMAT_R32G32B32A32_FLOAT. For "
            "complete customizability you should still use the structured buffers for read-only GPU purposes.",
            9);
    }
    return bits;
}

constexpr int viewFailureExitCode = 9;

// The count is checked against the typed-view limit before the multiplication, and the product is
// 64-bit. For example, 1000 elements of a 32-bit format give 1000 × 4 = 4000 bytes, which
// creatableSize then checks against the resource limit.
std::uint64_t arrayBufferSize(std::uint32_t count, std::uint32_t format, BufferAccessMode mode) {
    const std::uint32_t bits = arrayElementBits(format, mode);
    // A typed view shows at most this many elements, however small they are.
    core::requireWithin(count, gfx::limit::typedBufferElements, "an array buffer", "elements", viewFailureExitCode);
    return core::sizeProduct(count, bits / 8);
}

// Matches the exit code the base constructor uses when the device refuses the buffer.
constexpr int bufferFailureExitCode = 2;

// Strides the device refuses, as it refuses the buffer (stride 0 has its own message in
// the base construction).
std::uint64_t structuredBufferSize(std::uint32_t count, std::uint32_t stride) {
    // A stride of 0 passes both checks, since 0 is a multiple of anything. For example, 100
    // elements of a 16-byte stride, if 16 is within the limits, give 1600 bytes.
    core::requireWithin(stride, gfx::limit::structureBytes, "a structure stride", "bytes", bufferFailureExitCode);
    core::refuseIf(stride % gfx::limit::structureAlignment != 0,
                   "the structure stride of " + std::to_string(stride) + " bytes must be a multiple of " +
                       std::to_string(gfx::limit::structureAlignment) + " bytes!",
                   bufferFailureExitCode);
    return core::sizeProduct(count, stride);
}

}  // namespace

// The arguments arrive already checked by creatableSize. The checks run in order: both-writable
// (exit 99), then a structured buffer with no stride (exit 9), then the device.
SRBuffer::SRBuffer(std::uint32_t size, SRBufferKind kind, bool gpuWritable, bool cpuWritable, std::uint32_t stride)
    : size_(size), kind_(kind), cpuWritable_(cpuWritable), gpuWritable_(gpuWritable) {
    if (gpuWritable && cpuWritable) {
        core::reportFatalError("A GPU writable buffer cannot have dynamic CPU write access!\r\nUse the mutually "
                               "exclusive access mode flags in the specialized constructors to ensure both these "
                               "flags aren't simultaneously set.",
                               99);
    }
    if (kind == SRBufferKind::Structured && stride == 0) {
        core::reportFatalError("The struct size must be set when creating a structured SRBuffer!", 9);
    }
    gfx::Device& device = requireDevice();
    desc_.byteWidth = size;
    // CPU-writable buffers are Dynamic so getBuffer can map them with write-discard. All others
    // are Default and take updateSubresource instead.
    desc_.usage = cpuWritable ? gfx::Usage::Dynamic : gfx::Usage::Default;
    desc_.bindFlags = gfx::bind::ShaderResource | (gpuWritable ? gfx::bind::UnorderedAccess : 0);
    desc_.cpuAccessFlags = cpuWritable ? gfx::cpuAccess::Write : 0;
    desc_.miscFlags = miscFlagsOf(kind);
    // desc_ keeps the stride so fetchContents can give the staging buffer the same one.
    desc_.structureByteStride = stride;
    buffer_ = device.createBuffer(desc_);
    if (!buffer_) core::reportFatalError("Failed to create shader resource buffer!", 2);
    // The CPU copy only once the device accepted the size.
    data_.assign(size, 0);
}

SRBuffer::~SRBuffer() = default;

// The narrowing cast comes only after requireWithin has accepted the 64-bit value.
std::uint32_t SRBuffer::creatableSize(std::uint64_t size) {
    return static_cast<std::uint32_t>(
        core::requireWithin(size, gfx::limit::resourceBytes, "a buffer", "bytes", bufferFailureExitCode));
}

// Both view helpers go straight to the device and turn a null view into exit 9 with the caller's
// message. withCounter is passed through unchanged.
std::shared_ptr<gfx::ShaderResourceView> SRBuffer::makeResourceView(const std::shared_ptr<gfx::Buffer>& buffer,
                                                                     const gfx::ViewDesc& desc, const char* failure) {
    auto view = engineState().device->createShaderResourceView(buffer, desc);
    if (!view) core::reportFatalError(failure, 9);
    return view;
}

std::shared_ptr<gfx::UnorderedAccessView> SRBuffer::makeAccessView(const std::shared_ptr<gfx::Buffer>& buffer,
                                                                    const gfx::ViewDesc& desc, bool withCounter,
                                                                    const char* failure) {
    auto view = engineState().device->createUnorderedAccessView(buffer, desc, withCounter);
    if (!view) core::reportFatalError(failure, 9);
    return view;
}

// A clean copy returns the buffer at once, so repeated view access costs nothing. Any write, even
// of identical bytes, causes a whole-buffer upload here.
const std::shared_ptr<gfx::Buffer>& SRBuffer::getBuffer() {
    if (!dirty_) return buffer_;
    gfx::DeviceContext& c = context();
    if (cpuWritable_) {
        if (void* mapped = c.map(*buffer_, gfx::MapType::WriteDiscard)) {
            std::memcpy(mapped, data_.data(), size_);
            c.unmap(*buffer_);
        }
    } else {
        c.updateSubresource(*buffer_, data_.data());
    }
    // syncedVersion_ is read after the upload, so readCurrentBytes treats the copy as matching the
    // GPU until the GPU changes the buffer again.
    ++uploads_;
    dirty_ = false;
    syncedVersion_ = buffer_->contentVersion();
    return buffer_;
}

void SRBuffer::fetchContents() {
    gfx::DeviceContext& c = context();
    // The staging buffer matches the buffer's size and stride and is CPU-readable. It is made on
    // the first fetch and reused for every later one.
    if (!stagingBuffer_) {
        gfx::BufferDesc staging;
        staging.byteWidth = size_;
        staging.usage = gfx::Usage::Staging;
        staging.cpuAccessFlags = gfx::cpuAccess::Read;
        staging.structureByteStride = desc_.structureByteStride;
        stagingBuffer_ = engineState().device->createBuffer(staging);
        if (!stagingBuffer_) {
            core::reportFatalError("Failed to create staging buffer for fetching buffer data from the GPU!", 9);
        }
    }
    // The copy is done on the GPU into the staging buffer, and only the staging buffer is mapped.
    // If mapping fails, data_ keeps its old bytes.
    c.copyResource(*stagingBuffer_, *buffer_);
    if (const void* mapped = c.map(*stagingBuffer_, gfx::MapType::Read)) {
        std::memcpy(data_.data(), mapped, size_);
        c.unmap(*stagingBuffer_);
        // Unsent CPU changes were overwritten: the copy is the GPU's again.
        if (!dirty_) syncedVersion_ = buffer_->contentVersion();
    }
}

// The bound check is done in 64 bits. For example, with size 64, position 60 and width 8 give 68 >
// 64, which is fatal (exit 3), while position 56 with width 8 exactly fits.
void SRBuffer::write(std::uint64_t position, const void* bytes, std::uint32_t width) {
    if (position + width > size_) {
        core::reportFatalError("Cannot add data to buffer at this position since it would cause an overflow!", 3);
    }
    std::memcpy(data_.data() + position, bytes, width);
    dirty_ = true;
}

// Reads only the CPU copy; GPU writes show up here only after fetchContents.
void SRBuffer::read(std::uint64_t position, void* bytes, std::uint32_t width) const {
    if (position + width > size_) {
        core::reportFatalError("Cannot retrieve buffer data at this position since it would cause an overflow!", 3);
    }
    std::memcpy(bytes, data_.data() + position, width);
}

// The write goes through write, so it gets the same bound check and marks the copy dirty.
void SRBuffer::writeMatrix(std::uint64_t position, const math::Float4x4& matrix) {
    const math::Float4x4 transposed = math::transpose(matrix);
    write(position, transposed.data(), sizeof transposed);
}

math::Float4x4 SRBuffer::readMatrix(std::uint64_t position) const {
    math::Float4x4 stored;
    read(position, stored.data(), sizeof stored);
    return math::transpose(stored);
}

// ---- array buffers ----

ArrayBuffer::ArrayBuffer(std::uint32_t elementCount, std::uint32_t format, BufferAccessMode mode)
    : SRBuffer(creatableSize(arrayBufferSize(elementCount, format, mode)), SRBufferKind::Array,
               mode == BufferAccessMode::GpuWritable, mode == BufferAccessMode::CpuWritable, 0),
      elementCount_(elementCount),
      format_(format),
      elementSize_(util::SizeofDXFormat(format) / 8) {
    // One description, with the buffer's format and element count, serves both views. The
    // unordered-access view gets no counter.
    gfx::ViewDesc view;
    view.format = format;
    view.numElements = elementCount;
    shaderResourceView_ = makeResourceView(buffer_, view, "Failed to create array buffer resource view!");
    if (gpuWritable_) {
        unorderedAccessView_ =
            makeAccessView(buffer_, view, false, "Failed to create array buffer unordered access view!");
    }
}

// getBuffer is called only for its upload; its result is discarded.
const std::shared_ptr<gfx::ShaderResourceView>& ArrayBuffer::shaderResourceView() {
    getBuffer();
    return shaderResourceView_;
}

// Null for buffers that are not GPU-writable, as the view is never made.
const std::shared_ptr<gfx::UnorderedAccessView>& ArrayBuffer::unorderedAccessView() {
    getBuffer();
    return unorderedAccessView_;
}

// No bound check happens here; write and read check the byte range against size_. For example,
// element 10 of a 32-bit format is at byte 40.
std::uint64_t ArrayBuffer::elementPosition(std::uint32_t element, std::uint32_t) const {
    return std::uint64_t(element) * elementSize_;
}

// ---- structured buffers ----

StructuredBuffer::StructuredBuffer(std::uint32_t elementCount, std::uint32_t stride, BufferAccessMode mode,
                                   bool appendConsume)
    : SRBuffer(creatableSize(structuredBufferSize(elementCount, stride)), SRBufferKind::Structured,
               mode == BufferAccessMode::GpuWritable, mode == BufferAccessMode::CpuWritable, stride),
      elementCount_(elementCount),
      stride_(stride),
      appendConsume_(appendConsume) {
    // This check runs after the base constructor has already created the GPU buffer (exit 96).
    if (appendConsume && mode != BufferAccessMode::GpuWritable) {
        core::reportFatalError("An append/consume structured buffer must be writable by the GPU!", 96);
    }
    // Structured views carry no format, only the element count; the stride comes from the buffer.
    gfx::ViewDesc view;
    view.numElements = elementCount;
    shaderResourceView_ = makeResourceView(buffer_, view, "Failed to create structured buffer resource view!");
    if (gpuWritable_) {
        // Counter-flagged even when plain, so a shader may use IncrementCounter on it.
        unorderedAccessView_ =
            makeAccessView(buffer_, view, true, "Failed to create structured buffer unordered access view!");
        // The append/consume view is a separate counter-flagged view object from the plain
        // unordered-access view.
        if (appendConsume) {
            appendConsumeView_ = makeAccessView(buffer_, view, true,
                                                "Failed to create append/consume structured buffer unordered access "
                                                "view!");
        }
    }
}

// Resets to -1 on taking the value, so a count from setPendingCount applies to one bind only.
std::int32_t StructuredBuffer::takeInitialCount() {
    const std::int32_t count = pendingCount_;
    pendingCount_ = -1;
    return count;
}

const std::shared_ptr<gfx::ShaderResourceView>& StructuredBuffer::shaderResourceView() {
    getBuffer();
    return shaderResourceView_;
}

const std::shared_ptr<gfx::UnorderedAccessView>& StructuredBuffer::unorderedAccessView() {
    getBuffer();
    return unorderedAccessView_;
}

const std::shared_ptr<gfx::UnorderedAccessView>& StructuredBuffer::appendConsumeView() {
    getBuffer();
    // Plain structured buffers fall back to their ordinary unordered-access view, which is null
    // unless they are GPU-writable.
    return appendConsume_ ? appendConsumeView_ : unorderedAccessView_;
}

// For example, stride 32, element 3 and offset 4 give 3 × 32 + 4 = 100. An element equal to the
// count is fatal (exit 9).
std::uint64_t StructuredBuffer::elementPosition(std::uint32_t element, std::uint32_t offset) const {
    if (element >= elementCount_) core::reportFatalError("Structured buffer element index out of bounds!", 9);
    return std::uint64_t(element) * stride_ + offset;
}

// Plain buffers return their capacity without any GPU work.
std::uint32_t StructuredBuffer::readCounter() {
    if (!appendConsume_) return elementCount_;
    gfx::DeviceContext& c = context();
    if (!counterStagingBuffer_) {
        gfx::BufferDesc staging;
        // Four bytes hold the 32-bit hidden counter.
        staging.byteWidth = 4;
        staging.usage = gfx::Usage::Staging;
        staging.cpuAccessFlags = gfx::cpuAccess::Read;
        counterStagingBuffer_ = engineState().device->createBuffer(staging);
        if (!counterStagingBuffer_) {
            core::reportFatalError("Failed to create staging buffer for obtaining append/consume buffer counter!", 95);
        }
    }
    // The counter is copied into the staging buffer on the GPU. If the map then fails, 0 is
    // returned.
    c.copyStructureCount(*counterStagingBuffer_, 0, *appendConsumeView_);
    std::uint32_t count = 0;
    if (const void* mapped = c.map(*counterStagingBuffer_, gfx::MapType::Read)) {
        std::memcpy(&count, mapped, sizeof count);
        c.unmap(*counterStagingBuffer_);
    }
    return count;
}

// The non-append check comes first (exit 98).
void StructuredBuffer::setPendingCount(std::int32_t count) {
    if (!appendConsume_) {
        core::reportFatalError("Can only set dynamic element count for structured buffers created with the "
                               "makeAppendConsumeBuffer set to true.",
                               98);
    }
    // Only -1 is exempt from the range check: any other negative value becomes a huge unsigned
    // number and is fatal. For example, -5 exceeds any capacity.
    if (count != -1 && static_cast<std::uint32_t>(count) > elementCount_) {
        core::reportFatalError("The dynamic element count of a append/consume structured buffer can not exceed the "
                               "maximum number of elements the buffer was created to accomodate!",
                               98);
    }
    pendingCount_ = count;
}

void StructuredBuffer::requireCounterSource() const {
    if (!appendConsume_) {
        core::reportFatalError("Can only copy element count from an append/consume buffer directly to a GPU buffer!",
                               98);
    }
}

// Checks the source first, then copies on the GPU only, with no CPU read-back.
void StructuredBuffer::copyCounterTo(gfx::Buffer& destination, std::uint32_t byteOffset) {
    requireCounterSource();
    context().copyStructureCount(destination, byteOffset, *appendConsumeView_);
}

// ---- byte address buffers ----

ByteAddressBuffer::ByteAddressBuffer(std::uint32_t byteCount, BufferAccessMode mode, bool indirect)
    : SRBuffer(creatableSize((std::uint64_t(byteCount) + 3) / 4 * 4),
               indirect ? SRBufferKind::Indirect : SRBufferKind::ByteAddress,
               indirect || mode == BufferAccessMode::GpuWritable, !indirect && mode == BufferAccessMode::CpuWritable, 0),
      indirect_(indirect) {
    // The constructor rounds the byte count up to whole words, so 10 bytes become 12 and the view
    // has 3 words. Indirect buffers are forced GPU-writable and never CPU-writable, whatever mode
    // is passed.
    gfx::ViewDesc view;
    view.format = gfx::dxgi::R32_Typeless;
    view.numElements = size_ / 4;
    shaderResourceView_ = makeResourceView(buffer_, view, "Failed to create array buffer resource view!");
    if (gpuWritable_) {
        unorderedAccessView_ =
            makeAccessView(buffer_, view, false, "Failed to create array buffer unordered access view!");
    }
}

const std::shared_ptr<gfx::ShaderResourceView>& ByteAddressBuffer::shaderResourceView() {
    getBuffer();
    return shaderResourceView_;
}

const std::shared_ptr<gfx::UnorderedAccessView>& ByteAddressBuffer::unorderedAccessView() {
    getBuffer();
    return unorderedAccessView_;
}

// Returns the element unchanged, since for this kind it is already a byte address.
std::uint64_t ByteAddressBuffer::elementPosition(std::uint32_t element, std::uint32_t) const { return element; }

// getBuffer runs first, so a changed CPU copy is uploaded and syncedVersion_ moved before the
// comparison. An equal version means the GPU has not changed the buffer since, so the copy is
// served without touching the GPU.
void ByteAddressBuffer::readCurrentBytes(std::uint32_t position, void* bytes, std::uint32_t width) {
    const gfx::Buffer& buffer = *getBuffer();
    if (buffer.contentVersion() == syncedVersion_) {
        std::memcpy(bytes, data_.data() + position, width);
        return;
    }
    // Only this path costs a read-back, which readBacks_ counts for readBackCount.
    context().readBufferRange(buffer, position, width, bytes);
    ++readBacks_;
}

}  // namespace tavro
