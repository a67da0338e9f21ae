#pragma once
// GPU resources and the views through which shaders and the output stage see them.
// Resources are shared: a view keeps its resource alive, the context keeps what is bound.
#include <cstdint>
#include <memory>

#include "platform/gfx/gfx_enums.hpp"
#include "platform/gfx/serial_id.hpp"

namespace tavro::gfx {

enum class Usage : std::uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

// D3D11_BIND_FLAG values.
namespace bind {
constexpr std::uint32_t VertexBuffer = 0x1, IndexBuffer = 0x2, ConstantBuffer = 0x4, ShaderResource = 0x8,
                        StreamOutput = 0x10, RenderTarget = 0x20, DepthStencil = 0x40, UnorderedAccess = 0x80;
}

struct BufferDesc {
    std::uint32_t byteWidth = 0;
    Usage usage = Usage::Default;
    std::uint32_t bindFlags = 0;
    std::uint32_t cpuAccessFlags = 0;
    std::uint32_t miscFlags = 0;
    std::uint32_t structureByteStride = 0;
};

class Buffer {
  public:
    Buffer(const BufferDesc& desc, unsigned glName) : desc_(desc), glName_(glName) {}
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    const BufferDesc& desc() const { return desc_; }
    unsigned glName() const { return glName_; }
    SerialId serial() const { return serial_; }
    // Raised by every write through the layer (update, map for writing, copy, UAV use), so
    // derived copies know when to refresh.
    std::uint64_t contentVersion() const { return contentVersion_; }
    void touch() { ++contentVersion_; }

  private:
    BufferDesc desc_;
    unsigned glName_;
    SerialId serial_ = newSerialId();
    std::uint64_t contentVersion_ = 1;
};

struct Texture2DDesc {
    std::uint32_t width = 0, height = 0;
    std::uint32_t mipLevels = 1, arraySize = 1;
    std::uint32_t format = 0;  // DXGI number
    Usage usage = Usage::Default;
    std::uint32_t bindFlags = 0;
    std::uint32_t cpuAccessFlags = 0;
    std::uint32_t miscFlags = 0;
};

class Texture2D {
  public:
    Texture2D(const Texture2DDesc& desc, unsigned glName, unsigned glTarget)
        : desc_(desc), glName_(glName), glTarget_(glTarget) {}
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
    const Texture2DDesc& desc() const { return desc_; }
    unsigned glName() const { return glName_; }
    unsigned glTarget() const { return glTarget_; }
    bool isCube() const;
    // A level past the last one of any texture is one texel wide, as the chain's end is.
    std::uint32_t mipWidth(std::uint32_t mip) const { return mip < 32 && desc_.width >> mip ? desc_.width >> mip : 1; }
    std::uint32_t mipHeight(std::uint32_t mip) const {
        return mip < 32 && desc_.height >> mip ? desc_.height >> mip : 1;
    }

    SerialId serial() const { return serial_; }

  private:
    Texture2DDesc desc_;
    unsigned glName_;
    unsigned glTarget_;
    SerialId serial_ = newSerialId();
};

// A render-target or depth-stencil view: one mip level of one array slice.
class AttachmentView {
  public:
    AttachmentView(std::shared_ptr<Texture2D> texture, std::uint32_t mip, std::uint32_t slice);
    ~AttachmentView();
    AttachmentView(const AttachmentView&) = delete;
    AttachmentView& operator=(const AttachmentView&) = delete;
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    std::uint32_t mip() const { return mip_; }
    std::uint32_t slice() const { return slice_; }
    std::uint32_t width() const;
    std::uint32_t height() const;
    // A framebuffer holding only this view, for clears and copies.
    unsigned soloFramebuffer() const { return soloFramebuffer_; }

  private:
    std::shared_ptr<Texture2D> texture_;
    std::uint32_t mip_, slice_;
    unsigned soloFramebuffer_ = 0;
};

class RenderTargetView : public AttachmentView {
    using AttachmentView::AttachmentView;
};
class DepthStencilView : public AttachmentView {
    using AttachmentView::AttachmentView;
};

// Which part of a resource a shader-resource or unordered-access view shows. For
// textures: mips and slices (a cube is six slices); for buffers: elements of
// `elementBytes` each (the structure stride, 4 for raw views, the format's size for typed).
struct ViewDesc {
    std::uint32_t format = 0;  // 0: the resource's own format
    std::uint32_t mostDetailedMip = 0;
    std::uint32_t mipLevels = ~0u;  // ~0u: all from mostDetailedMip
    std::uint32_t firstSlice = 0;
    std::uint32_t arraySize = ~0u;  // ~0u: all from firstSlice
    bool asArray = false;           // show a single-slice texture as an array
    bool asCube = true;             // a cube texture is seen as a cube unless cleared
    std::uint32_t firstElement = 0;
    std::uint32_t numElements = ~0u;
};

enum class ViewKind : std::uint8_t { Texture, StorageBuffer, TexelBuffer };

class ShaderResourceView {
  public:
    ShaderResourceView(std::shared_ptr<Texture2D> texture, const ViewDesc& desc);
    ShaderResourceView(std::shared_ptr<Buffer> buffer, const ViewDesc& desc);
    ~ShaderResourceView();
    ShaderResourceView(const ShaderResourceView&) = delete;
    ShaderResourceView& operator=(const ShaderResourceView&) = delete;

    ViewKind kind() const { return kind_; }
    SerialId serial() const { return serial_; }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const std::shared_ptr<Buffer>& buffer() const { return buffer_; }
    // The GL texture to bind (a texture view or a buffer texture); 0 for storage buffers.
    unsigned glTexture() const { return glTexture_; }
    std::uint64_t byteOffset() const { return byteOffset_; }
    std::uint64_t byteSize() const { return byteSize_; }
    bool valid() const { return valid_; }

  private:
    ViewKind kind_;
    std::shared_ptr<Texture2D> texture_;
    std::shared_ptr<Buffer> buffer_;
    unsigned glTexture_ = 0;
    std::uint64_t byteOffset_ = 0, byteSize_ = 0;
    bool valid_ = false;
    SerialId serial_ = newSerialId();
};

class UnorderedAccessView {
  public:
    // `counter`: the view carries a hidden counter (append/consume and counter buffers).
    UnorderedAccessView(std::shared_ptr<Texture2D> texture, const ViewDesc& desc);
    UnorderedAccessView(std::shared_ptr<Buffer> buffer, const ViewDesc& desc, bool counter);
    ~UnorderedAccessView();
    UnorderedAccessView(const UnorderedAccessView&) = delete;
    UnorderedAccessView& operator=(const UnorderedAccessView&) = delete;

    ViewKind kind() const { return kind_; }
    SerialId serial() const { return serial_; }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const std::shared_ptr<Buffer>& buffer() const { return buffer_; }
    unsigned glTexture() const { return glTexture_; }
    std::uint32_t mip() const { return mip_; }
    std::uint32_t firstSlice() const { return firstSlice_; }
    bool layered() const { return layered_; }
    unsigned glImageFormat() const { return glImageFormat_; }
    std::uint64_t byteOffset() const { return byteOffset_; }
    std::uint64_t byteSize() const { return byteSize_; }
    unsigned counterBuffer() const { return counterBuffer_; }
    // Sets the hidden counter (the initial count of a UAV binding); ~0u keeps it.
    void setCounter(std::uint32_t value);
    bool valid() const { return valid_; }

  private:
    ViewKind kind_;
    std::shared_ptr<Texture2D> texture_;
    std::shared_ptr<Buffer> buffer_;
    unsigned glTexture_ = 0;
    std::uint32_t mip_ = 0, firstSlice_ = 0;
    bool layered_ = false;
    unsigned glImageFormat_ = 0;
    std::uint64_t byteOffset_ = 0, byteSize_ = 0;
    unsigned counterBuffer_ = 0;
    bool valid_ = false;
    SerialId serial_ = newSerialId();
};

}  // namespace tavro::gfx
