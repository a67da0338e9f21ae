/*
 * Builds the engine's GPU images and their views. Each factory fills a texture description,
 * applies the access mode's usage and bind flags, checks size limits, creates the texture (with
 * initial contents where it can) and then calls createViews. Images with mips are created empty
 * with render-target binding; mip 0 of each slice is then uploaded and the device generates the
 * lower levels. Locking copies one region of one mip into a CPU-readable staging texture and maps
 * it, and unlock writes that region back and clears all lock state; the destructor unlocks too.
 * Saving reads pixels through a lock for pictures, or reads back every subresource into ImageData
 * for DDS files.
 */
#include "image/image.hpp"

#include <algorithm>
#include <cstdio>

#include "core/checked_size.hpp"
#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "core/file_paths.hpp"
#include "image/dds_file.hpp"
#include "platform/gfx/format.hpp"
#include "image/image_data.hpp"
#include "image/image_file.hpp"
#include "image/image_file_cache.hpp"
#include "image/picture_file.hpp"
#include "image/pixel_map.hpp"
#include "image/pixel_conversion.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/limits.hpp"

namespace tavro {
namespace {

// Upper bound on array slices: createFilled clamps to it and createRenderTarget cuts to it.
constexpr std::uint32_t maxSlices = gfx::limit::texture2DSlices;

// Every device call in this file goes through requireDevice.
gfx::Device& device() { return requireDevice(); }
// The engine state's context must already be set before any call that uploads, copies, maps or
// generates mips.
gfx::DeviceContext& context() { return *engineState().context; }

// Exit code that every size check in requireCreatable passes on.
constexpr int creationExitCode = 2;

// Sides (for the device's feature level) and bytes past what a device takes end the
// program naming the running command, before any pixels are allocated for the first
// contents.
void requireCreatable(const gfx::Texture2DDesc& desc) {
    // The side limit depends on the feature level, so it is read from the current device on each
    // call.
    const std::uint32_t side = gfx::limit::texture2DSideAt(device().featureLevel());
    core::requireWithin(desc.width, side, "an image width", "pixels", creationExitCode);
    core::requireWithin(desc.height, side, "an image height", "pixels", creationExitCode);
    // Total bytes come from the whole description and are compared against the single-resource
    // limit.
    core::requireWithin(gfx::limit::textureBytes(desc), gfx::limit::resourceBytes, "an image", "bytes",
                        creationExitCode);
}

// Assigns bind flags, usage and CPU access outright for the access mode. Callers must therefore OR
// in render-target, mip or cube flags after this call, or those flags would be overwritten.
void applyAccess(gfx::Texture2DDesc& desc, ImageAccess access) {
    desc.bindFlags = gfx::bind::ShaderResource;
    desc.usage = gfx::Usage::Default;
    desc.cpuAccessFlags = 0;
    // CpuWritable becomes a dynamic resource the CPU can write. GpuWritable keeps default usage
    // but gains unordered access. GpuReadOnly keeps shader-resource binding only.
    if (access == ImageAccess::CpuWritable) {
        desc.usage = gfx::Usage::Dynamic;
        desc.cpuAccessFlags = gfx::cpuAccess::Write;
    } else if (access == ImageAccess::GpuWritable) {
        desc.bindFlags |= gfx::bind::UnorderedAccess;
    }
}

// Never returns. It picks the most specific of three fatal messages for a texture that could not
// be made: BGRA with GPU-writable, any other GPU-writable format, then the general one.
[[noreturn]] void textureCreationFailed(std::uint32_t format, ImageAccess access) {
    if (access == ImageAccess::GpuWritable && (format == gfx::dxgi::B8G8R8A8_UNorm || format == gfx::dxgi::B8G8R8X8_UNorm)) {
        core::reportFatalError("B8G8R8X8 formats cannot be used when creating a GPU-writable image.\r\nUse the "
                               "corresponding R8G8B8X8 format instead.",
                               2);
    }
    if (access == ImageAccess::GpuWritable) {
        // 16 characters hold any 32-bit value in hex, since that is at most 8 digits plus the
        // terminator.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", format);
        core::reportFatalError(std::string("Failed to create GPU-writable image of format 0x") + hex +
                                   ".\r\n\r\nThis is most likely caused by the GPU expecting a different byte order "
                                   "layout (such as RGBA instead of BGRA) for direct access. Try using such a "
                                   "corresponding format instead if available.",
                               2);
    }
    core::reportFatalError("Failed to initialize image", 2);
}

// A format with no description counts as not a depth format.
bool isDepthFormat(std::uint32_t format) {
    const gfx::FormatDescription* d = gfx::describeFormat(format);
    return d && d->depthTarget();
}

}  // namespace

// The host's values differ from the enum's stored values (0, 2, 3), so a host value must go
// through here rather than be cast. For example, host 1 gives CpuWritable, and host 3 returns
// false and leaves access as it was.
bool Image::accessFromHost(std::int32_t hostValue, ImageAccess& access) {
    switch (hostValue) {
        case 0: access = ImageAccess::GpuReadOnly; return true;
        case 1: access = ImageAccess::CpuWritable; return true;
        case 2: access = ImageAccess::GpuWritable; return true;
        default: return false;
    }
}

// Unlocking writes any locked region back into the texture before the staging copy is released.
Image::~Image() { unlock(); }

// Every failure here is fatal, so true is the only value that comes back. The unordered access
// view is made only for GpuWritable images.
bool Image::createViews() {
    shaderResourceView_ = device().createShaderResourceView(texture_);
    if (!shaderResourceView_) {
        texture_.reset();
        core::reportFatalError("Failed to create shader resource view from texture", 3);
    }
    if (access_ == ImageAccess::GpuWritable) {
        // The unordered view covers one mip level and is not a cube view.
        gfx::ViewDesc uav;
        uav.mipLevels = 1;
        uav.asCube = false;
        unorderedAccessView_ = device().createUnorderedAccessView(texture_, uav);
        if (!unorderedAccessView_) core::reportFatalError("Failed to create unordered access view for image!", 99);
    }
    return true;
}

std::shared_ptr<Image> Image::createFilled(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                           bool generateMips, const float fill[4], ImageAccess access,
                                           std::uint32_t arraySize, bool cube) {
    // The platform refuses unordered access to BGRA formats; programs get the same answer here.
    if (access == ImageAccess::GpuWritable && (format == gfx::dxgi::B8G8R8A8_UNorm || format == gfx::dxgi::B8G8R8X8_UNorm)) textureCreationFailed(format, access);
    // The constructor is private, so the image is made with new inside the class rather than
    // through make_shared.
    std::shared_ptr<Image> img(new Image());
    img->access_ = access;
    gfx::Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    // Example: an arraySize of 0 becomes 1, and anything above maxSlices becomes maxSlices.
    desc.arraySize = std::clamp<std::uint32_t>(arraySize, 1, maxSlices);
    // If either side is 0, one level is requested. Otherwise, 300 x 200 with mips gives 9 levels,
    // because 300 needs 9 bits.
    desc.mipLevels = generateMips && width && height ? image::fullMipCount(width, height) : 1;
    applyAccess(desc, access);
    // Device mip generation needs render-target binding and the generate-mips flag, and these are
    // added after applyAccess so they survive.
    if (generateMips) {
        desc.bindFlags |= gfx::bind::RenderTarget;
        desc.miscFlags |= gfx::resourceMisc::GenerateMips;
    }
    if (cube) desc.miscFlags |= gfx::resourceMisc::TextureCube;
    // Runs before fillSlice, so an oversized request ends the program before any pixels are
    // allocated.
    requireCreatable(desc);

    // One slice of the fill colour at full size is built once and reused for every array element.
    std::vector<std::uint8_t> slice = image::fillSlice(format, width, height, fill[0], fill[1], fill[2], fill[3]);
    const auto rowPitch = static_cast<std::uint32_t>(image::rowPitch(format, width));
    // Without mips there is one subresource per slice, and every entry points at the same buffer,
    // so slice must outlive the create call.
    if (!generateMips) {
        std::vector<gfx::SubresourceData> initial(desc.arraySize,
                                                  {slice.data(), rowPitch, static_cast<std::uint32_t>(slice.size())});
        img->texture_ = device().createTexture2D(desc, initial);
    } else {
        // With mips, initial data would have to supply every level, so the texture starts empty
        // and only mip 0 is uploaded below.
        img->texture_ = device().createTexture2D(desc);
    }
    if (!img->texture_) textureCreationFailed(format, access);
    // Views must exist before mip generation, because generateMips works through the shader
    // resource view.
    img->createViews();
    if (generateMips) {
        for (std::uint32_t k = 0; k < desc.arraySize; ++k) {
            // Mip 0 of each slice k receives the fill, and the single generateMips call then fills
            // the lower levels of all slices.
            context().updateSubresource(*img->texture_, 0, k, slice.data(), rowPitch);
        }
        context().generateMips(*img->shaderResourceView_);
    }
    img->hasMips_ = generateMips;
    return img;
}

// A pixel map is always uploaded as B8G8R8A8, so a GPU-writable request ends the program at once
// with the BGRA message.
std::shared_ptr<Image> Image::fromPixelMap(const PixelMap& map, bool generateMips, ImageAccess access) {
    if (access == ImageAccess::GpuWritable) textureCreationFailed(gfx::dxgi::B8G8R8A8_UNorm, access);
    std::shared_ptr<Image> img(new Image());
    img->access_ = access;
    gfx::Texture2DDesc desc;
    desc.width = map.width();
    desc.height = map.height();
    desc.format = gfx::dxgi::B8G8R8A8_UNorm;
    desc.mipLevels = generateMips ? image::fullMipCount(map.width(), map.height()) : 1;
    applyAccess(desc, access);
    if (generateMips) {
        desc.bindFlags |= gfx::bind::RenderTarget;
        desc.miscFlags |= gfx::resourceMisc::GenerateMips;
    }
    requireCreatable(desc);
    // Four bytes per pixel with no row padding, so the map's pixels are read as tightly packed.
    // Example: a 100-pixel-wide map gives 400-byte rows and 400 × height bytes in all.
    const std::uint32_t rowPitch = map.width() * 4;
    if (generateMips) {
        img->texture_ = device().createTexture2D(desc);
    } else {
        // Without mips the single level is given as initial data at creation.
        const gfx::SubresourceData initial[] = {{map.pixels(), rowPitch, rowPitch * map.height()}};
        img->texture_ = device().createTexture2D(desc, initial);
    }
    if (!img->texture_) core::reportFatalError("Failed to initialize image from PixelMap", 2);
    img->createViews();
    if (generateMips) {
        // With mips, only mip 0 is uploaded and the device derives the rest from it.
        context().updateSubresource(*img->texture_, 0, 0, map.pixels(), rowPitch);
        context().generateMips(*img->shaderResourceView_);
    }
    img->hasMips_ = generateMips;
    return img;
}

// Sizes are not checked against device limits here, and a texture the device refuses returns null
// instead of ending the program; loadImageFile turns that null into the load error.
std::shared_ptr<Image> Image::fromData(const image::ImageData& data, ImageAccess access) {
    std::shared_ptr<Image> img(new Image());
    img->access_ = access;
    gfx::Texture2DDesc desc;
    desc.width = data.width;
    desc.height = data.height;
    desc.format = data.format;
    desc.mipLevels = data.mipLevels;
    desc.arraySize = data.arraySize;
    applyAccess(desc, access);
    if (data.cube) desc.miscFlags |= gfx::resourceMisc::TextureCube;
    std::vector<gfx::SubresourceData> initial;
    // Entries must follow the device's subresource numbering (mip + slice × mipLevels), hence
    // slices outer and mips inner. For example, with 3 mips, slice 1 mip 0 is entry 3.
    for (std::uint32_t slice = 0; slice < data.arraySize; ++slice) {
        for (std::uint32_t mip = 0; mip < data.mipLevels; ++mip) {
            auto bytes = data.subresource(mip, slice);
            // Each entry gets the row pitch of its own mip, and the span's size serves as its
            // slice pitch.
            initial.push_back({bytes.data(), static_cast<std::uint32_t>(data.rowPitch(mip)),
                               static_cast<std::uint32_t>(bytes.size())});
        }
    }
    img->texture_ = device().createTexture2D(desc, initial);
    if (!img->texture_) return nullptr;
    img->createViews();
    // A file that already holds more than one level counts as having mips.
    img->hasMips_ = data.mipLevels > 1;
    return img;
}

std::shared_ptr<Image> Image::createRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                                 std::int32_t arraySize, bool depthStencil) {
    // Negated in unsigned arithmetic: the most negative size has no positive counterpart.
    const auto requested = static_cast<std::uint32_t>(arraySize);
    // 0 asks for one slice, and a negative size asks for its magnitude. Example: -12 gives 12
    // slices and, being a multiple of 6, a cube array, while -4 gives 4 plain slices.
    const std::uint32_t slices = arraySize == 0 ? 1u : arraySize < 0 ? 0u - requested : requested;
    const bool cube = arraySize < 0 && slices % 6 == 0;
    // A depth-stencil target must use a format whose description marks it as a depth target;
    // anything else is fatal before the texture is described.
    if (depthStencil && !isDepthFormat(format)) {
        core::reportFatalError("Only valid depth/stencil buffer formats are valid when providing the BIND_DEPTH_STENCIL "
                               "flag to Image::CreateRenderTarget.\r\nIt will be converted to appropriate RGB formats "
                               "for SRV:s automatically.",
                               "Invalid format / flag combination", 998);
    }
    gfx::Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;  // depth textures keep their depth format: GL needs no typeless stand-in
    desc.arraySize = std::min(slices, maxSlices);
    // Bind flags are set directly rather than through applyAccess, so the image keeps the default
    // GpuReadOnly access and gets no unordered view.
    desc.bindFlags = (depthStencil ? gfx::bind::DepthStencil : gfx::bind::RenderTarget) | gfx::bind::ShaderResource;
    if (cube) desc.miscFlags |= gfx::resourceMisc::TextureCube;
    requireCreatable(desc);

    std::shared_ptr<Image> img(new Image());
    img->texture_ = device().createTexture2D(desc);
    if (!img->texture_) return nullptr;
    img->createViews();
    // Each slice gets its own depth view on mip 0, so depth can be written to one slice of an
    // array at a time.
    if (depthStencil) {
        for (std::uint32_t slice = 0; slice < desc.arraySize; ++slice) {
            auto view = device().createDepthStencilView(img->texture_, 0, slice);
            if (!view) core::reportFatalError("Failed to create shader resource view from texture", 3);
            img->sliceViews_.push_back(std::move(view));
        }
    }
    return img;
}

std::shared_ptr<Image> Image::createArrayFrom(const std::vector<std::shared_ptr<Image>>& elements, bool cube,
                                              ImageAccess access, const char* commandName) {
    const auto count = static_cast<std::uint32_t>(elements.size());
    if (cube && count % 6 != 0) {
        core::reportFatalError("A cubemap created from an array must have a number of elements that is a multiple of 6!",
                               "Failed to create cubemap (array)", 6);
    }
    // A cube array, meaning more than six elements, is refused when the engine's feature level is
    // below the value compared here.
    if (cube && count > 6 && engineState().featureLevel < 0xA100) {
        core::reportFatalError("Cubemap arrays can only be created when using DXVERSION_10_1 or higher.",
                               "Failed to create cubemap array", 16);
    }
    // Null elements are skipped. The first non-null element sets the format, mip count and size
    // that every later element must match.
    const Image* first = nullptr;
    for (const auto& element : elements) {
        if (!element) continue;
        if (!first) {
            first = element.get();
            continue;
        }
        const gfx::Texture2DDesc &a = first->desc(), &b = element->desc();
        // Checks format, then mip count, then size, and only the first mismatch is named in the
        // message.
        const char* problem = a.format != b.format        ? "format"
                              : a.mipLevels != b.mipLevels ? "number of mip maps"
                              : (a.width != b.width || a.height != b.height) ? "dimensions"
                                                                             : nullptr;
        if (problem) {
            core::reportFatalError(std::string("All images in the source array must have the same ") + problem +
                                       " when calling " + commandName + "!",
                                   "Failed to create texture array", 94);
        }
    }
    const float zero[4] = {0, 0, 0, 0};
    // With no non-null element, the result is a zeroed 256 x 256 BGRA image with mips. Its count
    // is clamped, so an empty vector gives one slice.
    if (!first) return createFilled(256, 256, gfx::dxgi::B8G8R8A8_UNorm, true, zero, access, count, cube);

    const gfx::Texture2DDesc& d = first->desc();
    // A source with more than one level makes createFilled build a full chain. That chain can be
    // longer than the source's, hence the min in the copy loop.
    auto array = createFilled(d.width, d.height, d.format, d.mipLevels > 1, zero, access, count, cube);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!elements[i]) continue;
        for (std::uint32_t mip = 0; mip < std::min(d.mipLevels, array->desc().mipLevels); ++mip) {
            // Whole mip levels are copied from slice 0 of each element into slice i. A null
            // element's slice keeps the zero fill.
            context().copyTextureRegion(*array->texture_, mip, i, 0, 0, *elements[i]->texture_, mip, 0, nullptr);
        }
    }
    return array;
}

bool Image::lock(std::uint32_t slice, std::uint32_t mip, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                 std::uint32_t height) {
    // Any earlier lock is written back and released first, so at most one region is locked at a
    // time.
    if (locked()) unlock();
    const gfx::Texture2DDesc& d = desc();
    // A mip or slice out of range is clamped to the last one rather than refused. Example: mip 9
    // on a 4-level image locks mip 3.
    mip = std::min(mip, d.mipLevels - 1);
    slice = std::min(slice, d.arraySize - 1);
    const std::uint32_t mipWidth = texture_->mipWidth(mip), mipHeight = texture_->mipHeight(mip);
    if (x >= mipWidth || y >= mipHeight) {
        platform::showMessageBox("The region to lock starts outside the image (" + std::to_string(x) + ", " +
                                     std::to_string(y) + " in a " + std::to_string(mipWidth) + " x " +
                                     std::to_string(mipHeight) + " level).",
                                 "Image::Lock() failed", platform::DialogIcon::Warning);
        return false;
    }
    // A size of 0 or all ones means the whole level. It is then cut to what remains past x or y: x
    // = 10 on a 64-wide level gives width 54.
    if (width == 0 || width == 0xFFFFFFFF) width = mipWidth;
    if (height == 0 || height == 0xFFFFFFFF) height = mipHeight;
    // A region reaching past the level is cut to it rather than copying outside the texture.
    width = std::min(width, mipWidth - x);
    height = std::min(height, mipHeight - y);

    // The staging texture keeps the full mip chain of one slice, so the copy and the map use the
    // same mip number. It is bound to nothing and the CPU can read and write it.
    gfx::Texture2DDesc stagingDesc = d;
    stagingDesc.arraySize = 1;
    stagingDesc.usage = gfx::Usage::Staging;
    stagingDesc.bindFlags = 0;
    stagingDesc.cpuAccessFlags = gfx::cpuAccess::Read | gfx::cpuAccess::Write;
    stagingDesc.miscFlags = 0;
    staging_ = device().createTexture2D(stagingDesc);
    if (!staging_) {
        platform::showMessageBox("Failed to create staging image for locking texture state", "Image::Lock() failed",
                                 platform::DialogIcon::Warning);
        return false;
    }
    // The region lands at 0,0 of the staging mip, so the mapped buffer starts at the region's
    // top-left pixel.
    gfx::Box region{x, y, 0, x + width, y + height, 1};
    context().copyTextureRegion(*staging_, mip, 0, 0, 0, *texture_, mip, slice, &region);
    // Mapped for reading and writing so the host sees the current pixels and its edits are kept
    // for unlock.
    gfx::MappedSubresource mapped = context().map(*staging_, mip, 0, gfx::MapType::ReadWrite);
    if (!mapped.data) {
        staging_.reset();
        platform::showMessageBox("Failed to map the staging image for locking", "Image::Lock() failed",
                                 platform::DialogIcon::Warning);
        return false;
    }
    // For uncompressed formats, the pitch of a one-pixel row is the bytes per pixel.
    const auto bytesPerPixel = static_cast<std::uint32_t>(image::rowPitch(d.format, 1));
    pixels_ = mapped.data;
    // The buffer width is the mapped row pitch in pixels and can be wider than the locked region.
    // Example: a 256-byte pitch at 4 bytes per pixel gives 64.
    pixelBufferWidth_ = bytesPerPixel ? mapped.rowPitch / bytesPerPixel : 0;
    // When the map reports no depth pitch, the buffer height is the locked height and the size is
    // rows of the buffer width.
    if (mapped.depthPitch && mapped.rowPitch) {
        pixelBufferHeight_ = mapped.depthPitch / mapped.rowPitch;
        pixelBufferSize_ = mapped.depthPitch;
    } else {
        pixelBufferHeight_ = height;
        pixelBufferSize_ = bytesPerPixel * pixelBufferWidth_ * height;
    }
    lockedX_ = x;
    lockedY_ = y;
    lockedWidth_ = width;
    lockedHeight_ = height;
    lockedSlice_ = static_cast<std::int32_t>(slice);
    lockedMip_ = static_cast<std::int32_t>(mip);
    return true;
}

void Image::unlock() {
    // No staging texture means nothing is locked, so repeated calls and the destructor's call do
    // nothing.
    if (!staging_) return;
    const auto mip = static_cast<std::uint32_t>(lockedMip_);
    // The staging texture is unmapped before it serves as the copy source.
    context().unmap(*staging_, mip, 0);
    if (pixels_) {
        // The region sits at the staging mip's origin and goes back to the locked x, y of the
        // locked slice and mip.
        gfx::Box region{0, 0, 0, lockedWidth_, lockedHeight_, 1};
        context().copyTextureRegion(*texture_, mip, static_cast<std::uint32_t>(lockedSlice_), lockedX_, lockedY_,
                                    *staging_, mip, 0, &region);
    }
    staging_.reset();
    pixels_ = nullptr;
    pixelBufferWidth_ = pixelBufferHeight_ = pixelBufferSize_ = 0;
    lockedX_ = lockedY_ = lockedWidth_ = lockedHeight_ = 0;
    lockedSlice_ = lockedMip_ = -1;
}

bool Image::saveImage(const std::string& path) {
    // When nothing is locked, the whole of slice 0 mip 0 is locked and then unlocked afterwards.
    // An existing lock is saved as it stands, region and all.
    const bool lockedHere = !locked();
    if (lockedHere && !lock(0, 0, 0, 0, 0, 0)) return false;
    const auto bytesPerPixel = image::rowPitch(desc().format, 1);
    // The pitch passed is buffer width × bytes per pixel, which matches the mapped row pitch.
    bool ok = image::writePicture(path, desc().format, pixelBufferWidth_, pixelBufferHeight_,
                                  pixelBufferWidth_ * bytesPerPixel, static_cast<const std::uint8_t*>(pixels_));
    if (lockedHere) unlock();
    return ok;
}

bool Image::saveTexture(const std::string& path) {
    const gfx::Texture2DDesc& d = desc();
    // A zeroed ImageData with the texture's layout receives each subresource as it is read back.
    image::ImageData data =
        image::ImageData::allocate(d.format, d.width, d.height, d.mipLevels, d.arraySize, texture_->isCube());
    for (std::uint32_t slice = 0; slice < d.arraySize; ++slice) {
        for (std::uint32_t mip = 0; mip < d.mipLevels; ++mip) {
            std::vector<std::uint8_t> bytes = context().readTexture(*texture_, mip, slice);
            auto target = data.subresource(mip, slice);
            // A readback whose size differs from the expected surface returns false, and no file
            // is written.
            if (bytes.size() != target.size()) return false;
            std::copy(bytes.begin(), bytes.end(), target.begin());
        }
    }
    return image::writeDdsFile(path, data);
}

// The options go to the image file cache, which decodes the file or returns an earlier decode of
// path. Upload and error reporting happen in the overload below.
std::shared_ptr<Image> loadImageFile(const std::string& path, const std::string& name, bool generateMips,
                                     bool convertToB8G8R8A8, ImageAccess access) {
    image::ImageLoadOptions options;
    options.generateMips = generateMips;
    options.convertToB8G8R8A8 = convertToB8G8R8A8;
    return loadImageFile(path, name, image::imageFileCache().load(path, options), access);
}

std::shared_ptr<Image> loadImageFile(const std::string& path, const std::string& name,
                                     const image::CachedImageLoad& loaded, ImageAccess access) {
    // An unread file is reported together with the size limit before any decode result is
    // examined.
    if (loaded.read != FileReadResult::Read) reportUnreadableFile(path, loaded.read, image::maxImageFileSize);
    // A decoded image the device refuses falls into the same fatal load error as data that did not
    // decode.
    std::shared_ptr<Image> made = loaded.image ? Image::fromData(*loaded.image, access) : nullptr;
    if (!made) {
        const image::ImageLoadFailure failure = image::imageLoadFailure(name, loaded.dds, loaded.unsupportedFormat);
        core::reportFatalError(failure.text, failure.caption, 1);
    }
    return made;
}

}  // namespace tavro
