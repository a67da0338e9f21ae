#pragma once
// Buffers that shaders read through a resource view and, when GPU-writable, write through
// an unordered-access view. Each keeps a full CPU copy that the host reads and writes by
// element; the copy goes up whole when the buffer is next bound after a change, and a fetch
// brings the GPU's contents back into it.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/handles.hpp"
#include "math/matrix.hpp"
#include "platform/gfx/resources.hpp"

namespace tavro {

// The host's access modes (shared with images).
enum class BufferAccessMode : std::uint32_t { GpuReadOnly = 0, CpuWritable = 1, GpuWritable = 2 };

enum class SRBufferKind : std::uint32_t { Array = 0, Structured = 1, ByteAddress = 2, Indirect = 3 };

class SRBuffer : public core::HandleOwner {
  public:
    virtual ~SRBuffer();
    SRBuffer(const SRBuffer&) = delete;
    SRBuffer& operator=(const SRBuffer&) = delete;

    // The hidden-counter value to give the writable view when it is next bound; -1 keeps
    // the counter. Only append/consume buffers ever have another value, and only once.
    virtual std::int32_t takeInitialCount() { return -1; }
    // Each uploads a changed CPU copy first.
    virtual const std::shared_ptr<gfx::ShaderResourceView>& shaderResourceView() = 0;
    // Null unless GPU-writable.
    virtual const std::shared_ptr<gfx::UnorderedAccessView>& unorderedAccessView() = 0;
    virtual const std::shared_ptr<gfx::UnorderedAccessView>& appendConsumeView() { return unorderedAccessView(); }
    // Elements for array and structured buffers, bytes for byte-address buffers.
    virtual std::uint32_t elementCount() const = 0;

    // Uploads the CPU copy when it changed since the last upload.
    const std::shared_ptr<gfx::Buffer>& getBuffer();
    // Copies the GPU's contents into the CPU copy through a staging buffer made once.
    void fetchContents();

    // Writes and reads of `width` bytes at a byte position; beyond the end is fatal (exit 3).
    void write(std::uint64_t position, const void* bytes, std::uint32_t width);
    void read(std::uint64_t position, void* bytes, std::uint32_t width) const;
    // Stored transposed, as shaders read matrices column by column; reading transposes back.
    void writeMatrix(std::uint64_t position, const math::Float4x4& matrix);
    math::Float4x4 readMatrix(std::uint64_t position) const;
    // Byte position of the host's element-wise access: what `element` and `offset` mean
    // depends on the kind (see each class).
    virtual std::uint64_t elementPosition(std::uint32_t element, std::uint32_t offset) const = 0;

    std::uint32_t size() const { return size_; }
    SRBufferKind kind() const { return kind_; }
    bool isGpuWritable() const { return gpuWritable_; }
    bool cpuWritable() const { return cpuWritable_; }
    bool dirty() const { return dirty_; }
    const std::uint8_t* data() const { return data_.data(); }
    const gfx::BufferDesc& desc() const { return desc_; }
    std::uint32_t uploadCount() const { return uploads_; }

  protected:
    SRBuffer(std::uint32_t size, SRBufferKind kind, bool gpuWritable, bool cpuWritable, std::uint32_t stride);
    // A byte size computed in 64 bits; past the device's resource size it is fatal (exit 2),
    // naming the command the host is running, before anything is allocated.
    static std::uint32_t creatableSize(std::uint64_t size);
    // Null views are fatal with `failure` (exit 9).
    static std::shared_ptr<gfx::ShaderResourceView> makeResourceView(const std::shared_ptr<gfx::Buffer>& buffer,
                                                                     const gfx::ViewDesc& desc, const char* failure);
    static std::shared_ptr<gfx::UnorderedAccessView> makeAccessView(const std::shared_ptr<gfx::Buffer>& buffer,
                                                                    const gfx::ViewDesc& desc, bool withCounter,
                                                                    const char* failure);

    std::vector<std::uint8_t> data_;
    std::uint32_t size_;
    gfx::BufferDesc desc_;
    SRBufferKind kind_;
    std::shared_ptr<gfx::Buffer> buffer_;
    std::shared_ptr<gfx::Buffer> stagingBuffer_;
    bool dirty_ = false;
    bool cpuWritable_;
    bool gpuWritable_;
    std::uint32_t uploads_ = 0;
    // The GPU buffer's content version when the CPU copy last matched it (an upload or a
    // fetch); 0 before either.
    std::uint64_t syncedVersion_ = 0;
};

// HLSL Buffer<T> / RWBuffer<T>: elements of one format.
class ArrayBuffer : public SRBuffer {
  public:
    ArrayBuffer(std::uint32_t elementCount, std::uint32_t format, BufferAccessMode mode);
    const std::shared_ptr<gfx::ShaderResourceView>& shaderResourceView() override;
    const std::shared_ptr<gfx::UnorderedAccessView>& unorderedAccessView() override;
    std::uint32_t elementCount() const override { return elementCount_; }
    // Elements are of the format's size; the offset has no meaning here and is ignored.
    std::uint64_t elementPosition(std::uint32_t element, std::uint32_t offset) const override;
    std::uint32_t format() const { return format_; }
    std::uint32_t elementSize() const { return elementSize_; }

  private:
    std::shared_ptr<gfx::ShaderResourceView> shaderResourceView_;
    std::shared_ptr<gfx::UnorderedAccessView> unorderedAccessView_;
    std::uint32_t elementCount_;
    std::uint32_t format_;
    std::uint32_t elementSize_;
};

// HLSL (RW)StructuredBuffer<T>, and Append/ConsumeStructuredBuffer<T> with a hidden counter.
class StructuredBuffer : public SRBuffer {
  public:
    StructuredBuffer(std::uint32_t elementCount, std::uint32_t stride, BufferAccessMode mode, bool appendConsume);
    std::int32_t takeInitialCount() override;
    const std::shared_ptr<gfx::ShaderResourceView>& shaderResourceView() override;
    const std::shared_ptr<gfx::UnorderedAccessView>& unorderedAccessView() override;
    const std::shared_ptr<gfx::UnorderedAccessView>& appendConsumeView() override;
    std::uint32_t elementCount() const override { return elementCount_; }
    // element x stride + offset; an element past the last is fatal, the offset may reach
    // past the structure (the write itself is checked against the buffer's end).
    std::uint64_t elementPosition(std::uint32_t element, std::uint32_t offset) const override;
    std::uint32_t stride() const { return stride_; }
    bool isAppendConsume() const { return appendConsume_; }
    std::int32_t pendingCount() const { return pendingCount_; }

    // The hidden counter as the GPU has it (capacity for a plain structured buffer).
    std::uint32_t readCounter();
    // -1 keeps the counter at the next bind; above the capacity is fatal.
    void setPendingCount(std::int32_t count);
    // Copies the counter into `destination` at `byteOffset` on the GPU only.
    void copyCounterTo(gfx::Buffer& destination, std::uint32_t byteOffset);
    // Only append/consume buffers have a counter to copy: fatal otherwise (exit 98).
    void requireCounterSource() const;

  private:
    std::shared_ptr<gfx::ShaderResourceView> shaderResourceView_;
    std::shared_ptr<gfx::UnorderedAccessView> unorderedAccessView_;
    std::shared_ptr<gfx::UnorderedAccessView> appendConsumeView_;
    std::uint32_t elementCount_;
    std::uint32_t stride_;
    std::shared_ptr<gfx::Buffer> counterStagingBuffer_;
    std::int32_t pendingCount_ = -1;
    bool appendConsume_;
};

// HLSL (RW)ByteAddressBuffer; also the argument buffer of indirect draws and dispatches,
// which is always GPU-writable. The size is rounded up to whole 32-bit words.
class ByteAddressBuffer : public SRBuffer {
  public:
    ByteAddressBuffer(std::uint32_t byteCount, BufferAccessMode mode, bool indirect);
    const std::shared_ptr<gfx::ShaderResourceView>& shaderResourceView() override;
    const std::shared_ptr<gfx::UnorderedAccessView>& unorderedAccessView() override;
    std::uint32_t elementCount() const override { return size_; }
    // The element is the byte address itself; the offset is ignored.
    std::uint64_t elementPosition(std::uint32_t element, std::uint32_t offset) const override;
    bool isIndirect() const { return indirect_; }
    // `width` bytes at `position` as the GPU holds them now (after uploading a changed CPU
    // copy), for what reads arguments the GPU may have written. Free while the GPU has not
    // written the buffer since its contents were last uploaded or fetched: the CPU copy
    // holds them. Otherwise a read-back of those bytes, which waits for the GPU to finish
    // the work writing them. The range must lie inside the buffer.
    void readCurrentBytes(std::uint32_t position, void* bytes, std::uint32_t width);
    // Read-backs readCurrentBytes had to make, for tests and benchmarks.
    std::uint32_t readBackCount() const { return readBacks_; }

  private:
    std::shared_ptr<gfx::ShaderResourceView> shaderResourceView_;
    std::shared_ptr<gfx::UnorderedAccessView> unorderedAccessView_;
    bool indirect_;
    std::uint32_t readBacks_ = 0;
};

}  // namespace tavro
