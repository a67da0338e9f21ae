/*
 * Creates the GL objects behind buffers, 2D textures and their views. Texture views clamp the
 * requested mips and slices to those that exist and choose a GL target. Buffer views turn a first
 * element and a count into a byte range, measured in structure strides, format sizes or 32-bit
 * words. Texel-buffer views hold a fixed range of the buffer's current storage, which
 * followStorage moves after a rename. A shader-resource or unordered-access view whose range comes
 * out empty stays invalid and makes no texture.
 */
#include "platform/gfx/resources.hpp"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"

namespace tavro::gfx {
namespace {

std::uint32_t clampCount(std::uint32_t wanted, std::uint32_t first, std::uint32_t total) {
    // For example, a wanted count of ~0u from first 8 of 10 gives 2. A first at or past the end
    // gives 0 instead of an unsigned wrap.
    if (first >= total) return 0;
    return std::min(wanted, total - first);
}

// A view format must stay in the storage's compatibility class; depth storage keeps its own.
unsigned viewInternalFormat(const Texture2D& texture, std::uint32_t viewFormat) {
    const FormatInfo* own = formatInfo(texture.desc().format);
    const FormatInfo* wanted = viewFormat ? formatInfo(viewFormat) : nullptr;
    // The requested format is used only when it matches the storage's element size and compression
    // and neither side is depth-stencil. Otherwise the storage's own format is used, as it is when
    // no format is given.
    if (!wanted || own->depthStencil() || wanted->bytesPerElement() != own->bytesPerElement() ||
        wanted->compressed() != own->compressed() || wanted->depthStencil()) {
        return own->gl.internalFormat;
    }
    return wanted->gl.internalFormat;
}

std::uint32_t bufferElementBytes(const Buffer& buffer, std::uint32_t format) {
    // The stride is used only when the buffer is also flagged structured. Otherwise a typed view
    // measures in its format's size and a raw view in 4-byte words.
    if (buffer.desc().structureByteStride && (buffer.desc().miscFlags & resourceMisc::BufferStructured)) {
        return buffer.desc().structureByteStride;
    }
    if (const FormatInfo* info = format ? formatInfo(format) : nullptr) return info->bytesPerElement();
    return 4;  // raw views count 32-bit words
}

bool isTexelView(const Buffer& buffer, const ViewDesc& desc) {
    return desc.format != 0 && !(buffer.desc().miscFlags & resourceMisc::BufferStructured) &&
           formatInfo(desc.format) != nullptr && desc.format != 39;  // R32_TYPELESS is a raw view
}

void bufferRange(const Buffer& buffer, const ViewDesc& desc, std::uint64_t& offset, std::uint64_t& size) {
    std::uint32_t elementBytes = bufferElementBytes(buffer, isTexelView(buffer, desc) ? desc.format : 0);
    // Any partial element at the end is dropped. A 100-byte buffer of 12-byte records holds 8, so
    // firstElement 2 with ~0u elements gives offset 24 and size 72.
    std::uint32_t total = buffer.desc().byteWidth / elementBytes;
    std::uint32_t count = clampCount(desc.numElements, desc.firstElement, total);
    offset = std::uint64_t(desc.firstElement) * elementBytes;
    size = std::uint64_t(count) * elementBytes;
}

}  // namespace

Buffer::~Buffer() {
    // A persistent mapping ends with the buffer object.
    if (own_.glName) glDeleteBuffers(1, &own_.glName);
}

Texture2D::~Texture2D() {
    if (glName_) glDeleteTextures(1, &glName_);
}

bool Texture2D::isCube() const { return glTarget_ == GL_TEXTURE_CUBE_MAP || glTarget_ == GL_TEXTURE_CUBE_MAP_ARRAY; }

AttachmentView::AttachmentView(std::shared_ptr<Texture2D> texture, std::uint32_t mip, std::uint32_t slice)
    : texture_(std::move(texture)), mip_(mip), slice_(slice) {
    const FormatInfo* info = formatInfo(texture_->desc().format);
    GLenum attachment = GL_COLOR_ATTACHMENT0;
    // Depth formats attach as depth and depth-stencil formats as both. Every other format, an
    // unknown one included, attaches as colour 0.
    if (info && info->kind() == FormatKind::Depth) attachment = GL_DEPTH_ATTACHMENT;
    if (info && info->kind() == FormatKind::DepthStencil) attachment = GL_DEPTH_STENCIL_ATTACHMENT;
    glCreateFramebuffers(1, &soloFramebuffer_);
    // Array and cube textures attach a single layer, and for a cube that layer is the face. A
    // plain 2D texture has no layers.
    if (texture_->glTarget() != GL_TEXTURE_2D) {
        glNamedFramebufferTextureLayer(soloFramebuffer_, attachment, texture_->glName(), static_cast<GLint>(mip),
                                       static_cast<GLint>(slice));
    } else {
        glNamedFramebufferTexture(soloFramebuffer_, attachment, texture_->glName(), static_cast<GLint>(mip));
    }
    TAVRO_GL_CHECK("AttachmentView");
}

AttachmentView::~AttachmentView() {
    if (soloFramebuffer_) glDeleteFramebuffers(1, &soloFramebuffer_);
}

std::uint32_t AttachmentView::width() const { return texture_->mipWidth(mip_); }
std::uint32_t AttachmentView::height() const { return texture_->mipHeight(mip_); }

ShaderResourceView::ShaderResourceView(std::shared_ptr<Texture2D> texture, const ViewDesc& desc)
    : kind_(ViewKind::Texture), texture_(std::move(texture)) {
    const Texture2DDesc& t = texture_->desc();
    format_ = desc.format ? desc.format : t.format;
    // A texture whose desc gives 0 levels or 0 slices counts as having 1.
    std::uint32_t mips = clampCount(desc.mipLevels, desc.mostDetailedMip, std::max(1u, t.mipLevels));
    std::uint32_t slices = clampCount(desc.arraySize, desc.firstSlice, std::max(1u, t.arraySize));
    if (mips == 0 || slices == 0) return;
    GLenum target = GL_TEXTURE_2D;
    // A cube view needs slices in whole sixes. Twelve slices become a cube-map array and six a
    // single cube, while eight fall back to a 2D array.
    if (texture_->isCube() && desc.asCube && slices % 6 == 0) {
        target = slices == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_CUBE_MAP_ARRAY;
    } else if (slices > 1 || desc.asArray) {
        target = GL_TEXTURE_2D_ARRAY;
    }
    glGenTextures(1, &glTexture_);
    // glTextureView needs a name that was generated but never bound, which is why glGenTextures is
    // used here rather than glCreateTextures.
    glTextureView(glTexture_, target, texture_->glName(), viewInternalFormat(*texture_, desc.format),
                  desc.mostDetailedMip, mips, desc.firstSlice, slices);
    TAVRO_GL_CHECK("CreateShaderResourceView");
    valid_ = true;
}

ShaderResourceView::ShaderResourceView(std::shared_ptr<Buffer> buffer, const ViewDesc& desc)
    : kind_(isTexelView(*buffer, desc) ? ViewKind::TexelBuffer : ViewKind::StorageBuffer),
      buffer_(std::move(buffer)),
      format_(desc.format) {
    bufferRange(*buffer_, desc, byteOffset_, byteSize_);
    if (byteSize_ == 0) return;
    if (kind_ == ViewKind::TexelBuffer) {
        glCreateTextures(GL_TEXTURE_BUFFER, 1, &glTexture_);
        // The range starts at the storage's own offset, because a renamed buffer's bytes can begin
        // partway into another GL buffer.
        glTextureBufferRange(glTexture_, formatInfo(desc.format)->gl.internalFormat, buffer_->storage().glName,
                             static_cast<GLintptr>(buffer_->storage().offset + byteOffset_),
                             static_cast<GLsizeiptr>(byteSize_));
        texelStorage_ = buffer_->storage().id;
        TAVRO_GL_CHECK("CreateShaderResourceView");
    }
    valid_ = true;
}

bool ShaderResourceView::followStorage() {
    // Storage-buffer views hold only an offset and a size, with no GL range to redo. An unchanged
    // storage id also returns false.
    if (kind_ != ViewKind::TexelBuffer || !glTexture_ || texelStorage_ == buffer_->storage().id) return false;
    const BufferStorage& s = buffer_->storage();
    glTextureBufferRange(glTexture_, formatInfo(format_)->gl.internalFormat, s.glName,
                         static_cast<GLintptr>(s.offset + byteOffset_), static_cast<GLsizeiptr>(byteSize_));
    texelStorage_ = s.id;
    return true;
}

ShaderResourceView::~ShaderResourceView() {
    if (glTexture_) glDeleteTextures(1, &glTexture_);
}

UnorderedAccessView::UnorderedAccessView(std::shared_ptr<Texture2D> texture, const ViewDesc& desc)
    : kind_(ViewKind::Texture), texture_(std::move(texture)) {
    const Texture2DDesc& t = texture_->desc();
    // Only the first mip and the first slice are checked. The view uses the texture's own GL name
    // and makes no texture view.
    if (desc.mostDetailedMip >= std::max(1u, t.mipLevels) || desc.firstSlice >= std::max(1u, t.arraySize)) return;
    glTexture_ = texture_->glName();
    mip_ = desc.mostDetailedMip;
    firstSlice_ = desc.firstSlice;
    // An arraySize of exactly 1 on a non-2D texture selects a single layer. Any other count, ~0u
    // included, makes the view layered.
    layered_ = texture_->glTarget() != GL_TEXTURE_2D && desc.arraySize != 1;
    glImageFormat_ = viewInternalFormat(*texture_, desc.format);
    valid_ = true;
}

UnorderedAccessView::UnorderedAccessView(std::shared_ptr<Buffer> buffer, const ViewDesc& desc, bool counter)
    : kind_(isTexelView(*buffer, desc) ? ViewKind::TexelBuffer : ViewKind::StorageBuffer), buffer_(std::move(buffer)) {
    bufferRange(*buffer_, desc, byteOffset_, byteSize_);
    if (byteSize_ == 0) return;
    if (kind_ == ViewKind::TexelBuffer) {
        glImageFormat_ = formatInfo(desc.format)->gl.internalFormat;
        glCreateTextures(GL_TEXTURE_BUFFER, 1, &glTexture_);
        glTextureBufferRange(glTexture_, glImageFormat_, buffer_->storage().glName,
                             static_cast<GLintptr>(buffer_->storage().offset + byteOffset_),
                             static_cast<GLsizeiptr>(byteSize_));
    }
    // The counter is a separate 4-byte buffer that starts at zero. Its dynamic storage bit lets
    // setCounter rewrite it later.
    if (counter) {
        glCreateBuffers(1, &counterBuffer_);
        std::uint32_t zero = 0;
        glNamedBufferStorage(counterBuffer_, 4, &zero, GL_DYNAMIC_STORAGE_BIT);
    }
    TAVRO_GL_CHECK("CreateUnorderedAccessView");
    valid_ = true;
}

UnorderedAccessView::~UnorderedAccessView() {
    // Texture UAVs use the texture's GL name, so only buffer textures made by this view are
    // deleted here.
    if (kind_ == ViewKind::TexelBuffer && glTexture_) glDeleteTextures(1, &glTexture_);
    if (counterBuffer_) glDeleteBuffers(1, &counterBuffer_);
}

void UnorderedAccessView::setCounter(std::uint32_t value) {
    if (counterBuffer_ && value != ~0u) glNamedBufferSubData(counterBuffer_, 0, 4, &value);
}

}  // namespace tavro::gfx
