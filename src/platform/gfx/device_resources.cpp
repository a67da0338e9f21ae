// Resource, view and shader creation of the device.
#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gfx/device.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"
#include "platform/gfx/limits.hpp"

namespace tavro::gfx {

namespace {

// D3D's pairings of usage and CPU access: Default and Immutable have none, Dynamic is
// written by the CPU only, Staging is a CPU copy that is never bound.
bool usageAllows(const BufferDesc& desc) {
    // Only the Read and Write bits count. Example: Dynamic with Read|Write gives cpu != Write, so
    // it is rejected.
    const std::uint32_t cpu = desc.cpuAccessFlags & (cpuAccess::Read | cpuAccess::Write);
    switch (desc.usage) {
        case Usage::Default:
        case Usage::Immutable: return cpu == 0;
        case Usage::Dynamic: return cpu == cpuAccess::Write;
        // Staging needs some CPU access and no bind flags at all.
        case Usage::Staging: return cpu != 0 && desc.bindFlags == 0;
    }
    // Reached only for a usage value outside the four cases.
    return false;
}

// What GL may do with the storage follows from the usage, so the driver can place it:
// Default is updated by the GPU and by UpdateSubresource, Immutable never changes, Dynamic
// stays mapped for the CPU to write (discards rename it into the stream ring), Staging
// lives near the CPU and is mapped on demand.
GLbitfield storageFlags(const BufferDesc& desc) {
    switch (desc.usage) {
        // GL_DYNAMIC_STORAGE_BIT is what allows glNamedBufferSubData on storage made by
        // glNamedBufferStorage.
        case Usage::Default: return GL_DYNAMIC_STORAGE_BIT;
        // With no flags the contents are fixed by glNamedBufferStorage, which is why createBuffer
        // requires initialData for Immutable.
        case Usage::Immutable: return 0;
        // The map at creation must use these same bits, which is why createBuffer passes `flags`
        // to glMapNamedBufferRange.
        case Usage::Dynamic: return GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        case Usage::Staging:
            return GL_DYNAMIC_STORAGE_BIT | GL_CLIENT_STORAGE_BIT |
                   ((desc.cpuAccessFlags & cpuAccess::Read) ? GL_MAP_READ_BIT : 0) |
                   ((desc.cpuAccessFlags & cpuAccess::Write) ? GL_MAP_WRITE_BIT : 0);
    }
    return 0;
}

}  // namespace

std::shared_ptr<Buffer> Device::createBuffer(const BufferDesc& desc, const void* initialData) {
    if (desc.byteWidth == 0 || desc.byteWidth > limit::resourceBytes) return nullptr;
    if ((desc.bindFlags & bind::ConstantBuffer) && desc.byteWidth > limit::constantBufferBytes) return nullptr;
    if ((desc.miscFlags & resourceMisc::BufferStructured) &&
        (desc.structureByteStride > limit::structureBytes || desc.structureByteStride % limit::structureAlignment != 0 ||
         desc.byteWidth % std::max(desc.structureByteStride, 1u) != 0)) {
        return nullptr;
    }
    // Example: a 100-byte constant buffer is rejected and a 112-byte one is accepted.
    if ((desc.bindFlags & bind::ConstantBuffer) && desc.byteWidth % 16 != 0) return nullptr;
    if ((desc.miscFlags & resourceMisc::BufferStructured) && desc.structureByteStride == 0) return nullptr;
    if (desc.usage == Usage::Immutable && !initialData) return nullptr;
    if (!usageAllows(desc)) return nullptr;
    GLuint name = 0;
    glCreateBuffers(1, &name);
    const GLbitfield flags = storageFlags(desc);
    // For the other usages initialData may be null, and the storage then starts with undefined
    // contents.
    glNamedBufferStorage(name, desc.byteWidth, initialData, flags);
    std::uint8_t* mapped = nullptr;
    // Only Dynamic sets the persistent bit, so only Dynamic buffers get a mapped pointer; the
    // others get null.
    if (flags & GL_MAP_PERSISTENT_BIT) {
        mapped = static_cast<std::uint8_t*>(glMapNamedBufferRange(name, 0, desc.byteWidth, flags));
    }
    TAVRO_GL_CHECK("CreateBuffer");
    return std::make_shared<Buffer>(desc, name, mapped);
}

namespace {

// Whether `data` gives every level and slice of `texture`, all of one texel's bytes.
bool holdsOneTexel(const Texture2D& texture, const FormatInfo& info, std::span<const SubresourceData> data) {
    const Texture2DDesc& desc = texture.desc();
    const std::size_t subresources = std::size_t(desc.mipLevels) * desc.arraySize;
    // Because mipLevels and arraySize are at least 1 here, the size check also guarantees that
    // data[0] exists; an empty span returns false.
    if (info.compressed() || info.packed() || info.depthStencil() || info.bits % 8 != 0 || data.size() < subresources) {
        return false;
    }
    const std::size_t texelBytes = info.bytesPerElement();
    const auto* firstRow = static_cast<const std::uint8_t*>(data[0].data);
    if (!firstRow) return false;
    // The top level's first row is one texel over and over; every row of every level and
    // slice must then be the start of that row.
    const std::size_t firstRowLength = rowBytes(info, desc.width);
    // Example: a 4-byte texel and width 3 give a 12-byte row; bytes 4..7 and 8..11 are compared
    // with bytes 0..3.
    for (std::size_t at = texelBytes; at < firstRowLength; at += texelBytes) {
        if (std::memcmp(firstRow + at, firstRow, texelBytes) != 0) return false;
    }
    for (std::size_t i = 0; i < subresources; ++i) {
        const auto* bytes = static_cast<const std::uint8_t*>(data[i].data);
        if (!bytes) return false;
        // Only the mip is needed, because every slice is compared against the same first row.
        const auto mip = static_cast<std::uint32_t>(i % desc.mipLevels);
        const std::size_t rowLength = rowBytes(info, texture.mipWidth(mip));
        // A rowPitch of 0 means the rows are tightly packed.
        const std::size_t pitch = data[i].rowPitch ? data[i].rowPitch : rowLength;
        for (std::uint32_t row = 0; row < texture.mipHeight(mip); ++row) {
            if (std::memcmp(bytes + row * pitch, firstRow, rowLength) != 0) return false;
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<Texture2D> Device::createTexture2D(const Texture2DDesc& requested) {
    return createTexture2D(requested, {});
}

std::shared_ptr<Texture2D> Device::createTexture2D(const Texture2DDesc& requested,
                                                   std::span<const SubresourceData> initialData) {
    const FormatInfo* info = formatInfo(requested.format);
    // Unknown formats, formats whose storable() is false, and zero sizes all give null.
    if (!info || requested.width == 0 || requested.height == 0) return nullptr;
    // The maximum side depends on the device's feature level.
    const std::uint32_t side = limit::texture2DSideAt(featureLevel_);
    if (requested.width > side || requested.height > side ||
        requested.arraySize > limit::texture2DSlices || limit::textureBytes(requested) > limit::resourceBytes) {
        return nullptr;
    }
    Texture2DDesc desc = requested;
    // An arraySize of 0 is treated as a single slice.
    desc.arraySize = std::max(1u, desc.arraySize);
    // Example: 256x64 gives bit_width(256) = 9 levels (256 down to 1); a width of 300 also gives
    // 9.
    std::uint32_t fullChain = std::bit_width(std::max(desc.width, desc.height));
    // A nonzero count is clamped to the full chain, so 20 levels requested on 256x64 become 9.
    desc.mipLevels = desc.mipLevels == 0 ? fullChain : std::min(desc.mipLevels, fullChain);
    bool cube = (desc.miscFlags & resourceMisc::TextureCube) && desc.arraySize % 6 == 0 && desc.width == desc.height;
    // With the TextureCube flag, a non-square size or a slice count that is not a multiple of 6
    // gives null rather than a plain texture.
    if ((desc.miscFlags & resourceMisc::TextureCube) && !cube) return nullptr;
    GLenum target = GL_TEXTURE_2D;
    // Six slices make a cube map and 12 make a cube map array; any other count above one makes a
    // 2D array.
    if (cube) target = desc.arraySize == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_CUBE_MAP_ARRAY;
    else if (desc.arraySize > 1) target = GL_TEXTURE_2D_ARRAY;
    GLuint name = 0;
    glCreateTextures(target, 1, &name);
    auto mips = static_cast<GLsizei>(desc.mipLevels);
    // Cube maps use 2D storage, with the six faces implied. Arrays use 3D storage, with arraySize
    // as the layer count.
    if (target == GL_TEXTURE_2D || target == GL_TEXTURE_CUBE_MAP) {
        glTextureStorage2D(name, mips, info->gl.internalFormat, desc.width, desc.height);
    } else {
        glTextureStorage3D(name, mips, info->gl.internalFormat, desc.width, desc.height, desc.arraySize);
    }
    // D3D samples a texture's whole chain; GL's default max level is already that.
    glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, mips - 1);
    TAVRO_GL_CHECK("CreateTexture2D");
    auto texture = std::make_shared<Texture2D>(desc, name, target);
    // Entries past mips times slices are ignored, and null entries leave their subresource
    // unwritten. Example: with 3 mips, i = 4 maps to mip 1, slice 1.
    for (std::size_t i = 0; i < initialData.size() && i < std::size_t(desc.mipLevels) * desc.arraySize; ++i) {
        if (!initialData[i].data) continue;
        auto mip = static_cast<std::uint32_t>(i % desc.mipLevels), slice = static_cast<std::uint32_t>(i / desc.mipLevels);
        // Uploads go through the immediate context, which the Device constructor always creates.
        context_->updateSubresource(*texture, mip, slice, initialData[i].data, initialData[i].rowPitch);
    }
    // The texel bytes are recorded only when every subresource holds that one texel.
    if (holdsOneTexel(*texture, *info, initialData)) {
        texture->setSameTexelEverywhere({static_cast<const std::uint8_t*>(initialData[0].data), info->bytesPerElement()});
    }
    return texture;
}

std::shared_ptr<RenderTargetView> Device::createRenderTargetView(std::shared_ptr<Texture2D> texture, std::uint32_t mip,
                                                                 std::uint32_t slice) {
    // Mip and slice are checked against the texture's normalised description; a null texture gives
    // null.
    if (!texture || mip >= texture->desc().mipLevels || slice >= texture->desc().arraySize) return nullptr;
    return std::make_shared<RenderTargetView>(std::move(texture), mip, slice);
}

std::shared_ptr<DepthStencilView> Device::createDepthStencilView(std::shared_ptr<Texture2D> texture, std::uint32_t mip,
                                                                 std::uint32_t slice) {
    if (!texture || mip >= texture->desc().mipLevels || slice >= texture->desc().arraySize) return nullptr;
    const FormatInfo* info = formatInfo(texture->desc().format);
    // A depth-stencil view needs a format with depth or stencil.
    if (!info || !info->depthStencil()) return nullptr;
    return std::make_shared<DepthStencilView>(std::move(texture), mip, slice);
}

namespace {
template <class View, class Resource, class... Extra>
std::shared_ptr<View> makeView(std::shared_ptr<Resource> resource, const ViewDesc& desc, Extra... extra) {
    if (!resource) return nullptr;
    auto view = std::make_shared<View>(std::move(resource), desc, extra...);
    // Each view type judges its own description in valid(); an invalid view is dropped and null is
    // returned.
    return view->valid() ? view : nullptr;
}
}  // namespace

std::shared_ptr<ShaderResourceView> Device::createShaderResourceView(std::shared_ptr<Texture2D> texture,
                                                                     const ViewDesc& desc) {
    return makeView<ShaderResourceView>(std::move(texture), desc);
}

std::shared_ptr<ShaderResourceView> Device::createShaderResourceView(std::shared_ptr<Buffer> buffer,
                                                                     const ViewDesc& desc) {
    return makeView<ShaderResourceView>(std::move(buffer), desc);
}

std::shared_ptr<UnorderedAccessView> Device::createUnorderedAccessView(std::shared_ptr<Texture2D> texture,
                                                                       const ViewDesc& desc) {
    return makeView<UnorderedAccessView>(std::move(texture), desc);
}

std::shared_ptr<UnorderedAccessView> Device::createUnorderedAccessView(std::shared_ptr<Buffer> buffer,
                                                                       const ViewDesc& desc, bool withCounter) {
    // withCounter reaches the view's constructor as the extra argument.
    return makeView<UnorderedAccessView>(std::move(buffer), desc, withCounter);
}

std::shared_ptr<Shader> Device::createShader(ShaderStage stage, std::shared_ptr<const ShaderBytecode> bytecode) {
    // The requested stage must match the stage recorded in the bytecode.
    if (!bytecode || bytecode->stage != stage) return nullptr;
    bool needs11 = stage == ShaderStage::Hull || stage == ShaderStage::Domain || stage == ShaderStage::Compute;
    // Feature-level numbers grow with the level, so 10_1 (0xA100) compares below 11_0 (0xB000).
    if (needs11 && featureLevel_ < featureLevel::Level11_0) return nullptr;
    return std::make_shared<Shader>(std::move(bytecode));
}

std::shared_ptr<InputLayout> Device::createInputLayout(const std::vector<InputElementDesc>& elements,
                                                       const ShaderBytecode& vertexShader, std::string* error) {
    std::string why;
    auto layout = gfx::createInputLayout(elements, vertexShader, why);
    // When a pointer is given it receives the message from gfx::createInputLayout, whether or not
    // a layout was made.
    if (error) *error = why;
    return layout;
}

}  // namespace tavro::gfx
