#pragma once
// GPU resources and the views through which shaders and the output stage see them.
// Resources are shared: a view keeps its resource alive, the context keeps what is bound.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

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

// Where a buffer's bytes are now. A Dynamic buffer's discard maps move them into the
// context's stream ring (a rename), so whatever binds or copies a buffer asks for this,
// never for the buffer's own GL name. `id` changes with every move, so shadows that
// compare it re-bind a renamed buffer even though its slot did not change.
struct BufferStorage {
    unsigned glName = 0;
    std::uint64_t offset = 0;
    SerialId id = 0;
    std::uint8_t* mapped = nullptr;  // persistent CPU address of byte 0 (Dynamic buffers)
};

class Buffer : public std::enable_shared_from_this<Buffer> {
  public:
    // `mapped`: the persistent mapping of the buffer's own storage, when it has one.
    Buffer(const BufferDesc& desc, unsigned glName, std::uint8_t* mapped = nullptr)
        : desc_(desc), own_{glName, 0, serial_, mapped}, current_(own_) {}
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    const BufferDesc& desc() const { return desc_; }
    SerialId serial() const { return serial_; }
    const BufferStorage& storage() const { return current_; }
    const BufferStorage& ownStorage() const { return own_; }
    bool renamed() const { return current_.glName != own_.glName || current_.offset != own_.offset; }
    void moveTo(const BufferStorage& storage) { current_ = storage; }
    void moveHome() { current_ = own_, current_.id = newSerialId(); }
    // Raised by every write through the layer (update, map for writing, copy, UAV use), so
    // derived copies know when to refresh.
    std::uint64_t contentVersion() const { return contentVersion_; }
    void touch() { ++contentVersion_; }
    // Which binding classes this buffer was ever put in (DeviceContext's dirty bits), so a
    // rename marks only those for a re-walk.
    std::uint64_t boundAs() const { return boundAs_; }
    void addBoundAs(std::uint64_t bits) { boundAs_ |= bits; }

  private:
    BufferDesc desc_;
    SerialId serial_ = newSerialId();
    BufferStorage own_;
    BufferStorage current_;
    std::uint64_t contentVersion_ = 1;
    std::uint64_t boundAs_ = 0;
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

    // Every texel of every level and slice holds the same bytes, so any filtered read
    // without a border gives that one texel: known when the texture was made from such
    // data, and forgotten at its first write through the context (which may change it).
    bool sameTexelEverywhere() const { return sameTexelEverywhere_; }
    // That texel's bytes (as many as the format's texel has), while it holds it.
    const std::array<std::uint8_t, 16>& onlyTexel() const { return texel_; }
    void setSameTexelEverywhere(std::span<const std::uint8_t> texel) {
        std::copy_n(texel.begin(), std::min(texel.size(), texel_.size()), texel_.begin());
        sameTexelEverywhere_ = true;
    }
    void noteWritten() const { sameTexelEverywhere_ = false; }

  private:
    Texture2DDesc desc_;
    unsigned glName_;
    unsigned glTarget_;
    SerialId serial_ = newSerialId();
    mutable bool sameTexelEverywhere_ = false;
    std::array<std::uint8_t, 16> texel_{};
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
    // The format shaders read the resource as (DXGI number).
    std::uint32_t format() const { return format_; }
    // The GL texture to bind (a texture view or a buffer texture); 0 for storage buffers.
    unsigned glTexture() const { return glTexture_; }
    std::uint64_t byteOffset() const { return byteOffset_; }
    std::uint64_t byteSize() const { return byteSize_; }
    bool valid() const { return valid_; }
    // A texel view reads a fixed GL range: after its buffer was renamed, point it at the
    // buffer's current storage. True when it had to.
    bool followStorage();

  private:
    ViewKind kind_;
    std::shared_ptr<Texture2D> texture_;
    std::shared_ptr<Buffer> buffer_;
    std::uint32_t format_ = 0;
    SerialId texelStorage_ = 0;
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
