// Image commands: load, create, render targets, lock, save, and queries.
#include <string>

#include "platform/gfx/format.hpp"
#include "core/file_paths.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "core/fatal_error.hpp"
#include "host/host_bridge.hpp"
#include "core/registries.hpp"
#include "host/values.hpp"
#include "image/image.hpp"
#include "image/image_file.hpp"
#include "image/pixel_map.hpp"

namespace tavro::host {
namespace {

// All image commands resolve handles through this helper, passing the command's name for the
// registry's error report.
Image& imageOf(std::uint32_t h, const char* fn) { return registries().images.resolve(h, fn); }

// Image::accessFromHost fills access and returns false for a host value it does not accept. That
// path reports fatal error 98 and names the command in the message.
ImageAccess accessOrFatal(std::int32_t hostValue, const char* commandName) {
    ImageAccess access;
    if (!Image::accessFromHost(hostValue, access)) {
        reportFatalError(std::string("Invalid access mode provided to ") + commandName +
                             "!\r\nEnsure that you use one of the ACCESSMODE_XXX constants defined in TavroConstants.dba!",
                         98);
    }
    return access;
}

// The access mode is checked before any file work. The resolved path is used for reading, while
// the name as the caller gave it is passed alongside.
std::uint32_t load(const char* name, std::int32_t generateMips, std::int32_t convert, std::int32_t access) {
    ImageAccess mode = accessOrFatal(access, "TAVRO LOAD IMAGE");
    const std::string fileName = textOrEmpty(name);
    return registries().images.add(
        loadImageFile(resolvedFilePath(fileName), fileName, generateMips != 0, convert != 0, mode));
}

// The four colour floats fill in the order c1 to c4, and any nonzero mips value means true. The
// single-image and texture-array commands both end here, and they differ only in arraySize and the
// command name used for errors.
std::uint32_t create(std::uint32_t width, std::uint32_t height, std::uint32_t arraySize, std::uint32_t format,
                     std::int32_t mips, float c1, float c2, float c3, float c4, std::int32_t access,
                     const char* commandName) {
    ImageAccess mode = accessOrFatal(access, commandName);
    const float fill[4] = {c1, c2, c3, c4};
    return registries().images.add(Image::createFilled(width, height, format, mips != 0, fill, mode, arraySize));
}

// The images of a host array from `first`, `count` of them (0: all the rest).
std::vector<std::shared_ptr<Image>> imagesOfHostArray(std::uintptr_t array, std::uint32_t first, std::uint32_t count,
                                                      const char* commandName) {
    // Any value up to 0xFFFF is rejected with fatal error 96 before hostArrayCount reads through
    // it.
    if (array <= 0xFFFF) {
        reportFatalError(std::string("An invalid array pointer was sent to ") + commandName +
                             ".\r\nDid you make a typo calling this function?",
                         "Invalid array pointer", 96);
    }
    const std::uint32_t size = hostArrayCount(array);
    // A count of 0 means everything from first to the end. For example, size 10 and first 3 give
    // 7, and a first of 10 or more gives 0, so no elements are read.
    if (count == 0) count = first < size ? size - first : 0;
    // The sum is taken in 64 bits so that first plus count cannot wrap. For example, first
    // 4,294,967,295 and count 2 would wrap to 1 in 32 bits and pass the check. A range past the
    // end reports fatal error 95.
    if (static_cast<std::uint64_t>(first) + count > size) {
        reportFatalError(std::string("An attempt to access the array provided to ") + commandName + " from elements " +
                             std::to_string(first) + " to " + std::to_string(std::uint64_t(first) + count) +
                             " was made, but the array contains only " + std::to_string(size) + " elements!",
                         "Invalid subarray requested", 95);
    }
    std::vector<std::shared_ptr<Image>> images;
    // The range check above keeps first + count within size, so this 32-bit bound does not wrap.
    for (std::uint32_t i = first; i < first + count; ++i) {
        const std::uint32_t handle = *hostArrayElement(array, i);
        // A zero handle becomes a null entry in its place, so positions in the result still match
        // positions in the host array. Nonzero handles go through get rather than resolve.
        images.push_back(handle ? registries().images.get(handle) : nullptr);
    }
    return images;
}

// cube chooses the command name, which is used in the access error, the array errors and
// Image::createArrayFrom.
std::uint32_t arrayFromHost(std::uintptr_t array, std::uint32_t first, std::uint32_t count, std::int32_t access,
                            bool cube) {
    const char* name = cube ? "TAVRO CREATE CUBEMAP ARRAY FROM ARRAY" : "TAVRO CREATE TEXTURE ARRAY FROM ARRAY";
    ImageAccess mode = accessOrFatal(access, name);
    auto images = imagesOfHostArray(array, first, count, name);
    return registries().images.add(Image::createArrayFrom(images, cube, mode, name));
}

}  // namespace

std::uint32_t tavroCreateTextureArrayFromArray(std::uintptr_t a, std::uint32_t first, std::uint32_t count, std::int32_t access) {
    return arrayFromHost(a, first, count, access, false);
}
std::uint32_t tavroCreateCubemapArrayFromArray(std::uintptr_t a, std::uint32_t first, std::uint32_t count, std::int32_t access) {
    return arrayFromHost(a, first, count, access, true);
}

// Faces are gathered in the order px, nx, py, ny, pz, nz. A zero handle leaves a null face, and
// any other handle is resolved as a shared owner before the six are combined as a cube.
std::uint32_t tavroCreateCubemap(std::uint32_t px, std::uint32_t nx, std::uint32_t py, std::uint32_t ny, std::uint32_t pz,
                                 std::uint32_t nz, std::int32_t access) {
    ImageAccess mode = accessOrFatal(access, "TAVRO CREATE CUBEMAP");
    std::vector<std::shared_ptr<Image>> faces;
    for (std::uint32_t h : {px, nx, py, ny, pz, nz}) faces.push_back(h ? registries().images.resolveShared(h, __func__) : nullptr);
    return registries().images.add(Image::createArrayFrom(faces, true, mode, "TAVRO CREATE CUBEMAP"));
}

// The pixel map is resolved through its own registry, and the new image is registered separately
// from it.
std::uint32_t tavroCreateImageFromPixelMap(std::uint32_t map, std::int32_t mips, std::int32_t access) {
    ImageAccess mode = accessOrFatal(access, "TAVRO CREATE IMAGE FROM PIXELMAP");
    PixelMap& pixels = registries().pixelMaps.resolve(map, __func__);
    return registries().images.add(Image::fromPixelMap(pixels, mips != 0, mode));
}

std::uint32_t tavroLoadImage(const char* n, std::int32_t mips, std::int32_t convert, std::int32_t access) {
    return load(n, mips, convert, access);
}

std::uint32_t tavroCreateImage(std::uint32_t w, std::uint32_t h, std::uint32_t format, std::int32_t mips, float c1,
                               float c2, float c3, float c4, std::int32_t access) {
    return create(w, h, 1, format, mips, c1, c2, c3, c4, access, "TAVRO CREATE IMAGE");
}

std::uint32_t tavroCreateTextureArray(std::uint32_t w, std::uint32_t h, std::uint32_t n, std::uint32_t format,
                                      std::int32_t mips, float c1, float c2, float c3, float c4, std::int32_t access) {
    return create(w, h, n, format, mips, c1, c2, c3, c4, access, "TAVRO CREATE TEXTURE ARRAY");
}

// Render targets take no access mode. If Image::createRenderTarget returns null, the command
// returns handle 0 instead of registering anything.
std::uint32_t tavroCreateRenderTarget(std::uint32_t w, std::uint32_t h, std::uint32_t format, std::int32_t arraySize,
                                      std::int32_t depth) {
    auto img = Image::createRenderTarget(w, h, format, arraySize, depth != 0);
    return img ? registries().images.add(std::move(img)) : 0;
}

// Deletion goes through core::deleteEntry with the command's name rather than calling the
// registry's remove directly.
void tavroDeleteImage(std::uint32_t h) { core::deleteEntry(registries().images, h, __func__); }
// The bool from contains converts to 1 or 0 for the host.
std::int32_t tavroImageExists(std::uint32_t h) { return registries().images.contains(h); }
// A save that leaves no file (no such folder, a folder's name, no name, a format without a
// picture form) ends the program as a failed load does.
void tavroSaveImage(std::uint32_t h, const char* file) {
    const std::string name = textOrEmpty(file);
    if (!imageOf(h, __func__).saveImage(name)) reportFatalError("Failed to save image '" + name + "'", "Failed to save image", 1);
}
// Same pattern as tavroSaveImage: a false return from saveTexture ends the program with code 1.
void tavroSaveTexture(std::uint32_t h, const char* file) {
    const std::string name = textOrEmpty(file);
    if (!imageOf(h, __func__).saveTexture(name)) {
        reportFatalError("Failed to save texture '" + name + "'", "Failed to save texture", 1);
    }
}

// The two-argument form asks the texture for the width at the given mip. The one-argument form
// reads the width stored in the image's description.
std::uint32_t tavroGetImageWidth(std::uint32_t h, std::uint32_t mip) {
    return imageOf(h, __func__).texture()->mipWidth(mip);
}
std::uint32_t tavroGetImageWidth(std::uint32_t h) { return imageOf(h, __func__).desc().width; }
std::uint32_t tavroGetImageHeight(std::uint32_t h, std::uint32_t mip) {
    return imageOf(h, __func__).texture()->mipHeight(mip);
}
std::uint32_t tavroGetImageHeight(std::uint32_t h) { return imageOf(h, __func__).desc().height; }
std::uint32_t tavroGetImageFormat(std::uint32_t h) { return imageOf(h, __func__).desc().format; }
std::uint32_t tavroGetImageMipLevels(std::uint32_t h) { return imageOf(h, __func__).desc().mipLevels; }

// The lock region is slice, mip, then x, y, width and height. Success is reported as 1 and failure
// as 0.
std::int32_t tavroLockImage(std::uint32_t h, std::uint32_t slice, std::uint32_t mip, std::uint32_t x, std::uint32_t y,
                            std::uint32_t width, std::uint32_t height) {
    return imageOf(h, __func__).lock(slice, mip, x, y, width, height) ? 1 : 0;
}
void tavroUnlockImage(std::uint32_t h) { imageOf(h, __func__).unlock(); }
// The buffer address goes through std::uintptr_t into a signed 64-bit value, matching the "R"
// return type in the table.
std::int64_t tavroGetImagePixelBufferPointer(std::uint32_t h) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(imageOf(h, __func__).pixelBuffer()));
}
// The size, width and height describe the current pixel buffer, which tavroLockImage sets up.
std::uint32_t tavroGetImagePixelBufferSize(std::uint32_t h) { return imageOf(h, __func__).pixelBufferSize(); }
std::uint32_t tavroGetImagePixelBufferWidth(std::uint32_t h) { return imageOf(h, __func__).pixelBufferWidth(); }
std::uint32_t tavroGetImagePixelBufferHeight(std::uint32_t h) { return imageOf(h, __func__).pixelBufferHeight(); }

// U shortens the explicit function types that TAVRO_COMMAND_OVERLOAD needs for the overloaded
// width and height getters.
std::span<const CommandEntry> imageCommands() {
    using U = std::uint32_t;
    // A width and height of 0 lock the rest of the image.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO LOAD IMAGE[", "DSDDD", tavroLoadImage, (4, 3, 2, 1), 1, 0, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE IMAGE[", "DDDDDFFFFD", tavroCreateImage, (9, 8, 4, 3, 2), gfx::dxgi::B8G8R8A8_UNorm, 0, 0.0f, 0.0f,
                               0.0f, 0.0f, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE TEXTURE ARRAY[", "DDDDDDFFFFD", tavroCreateTextureArray, (10, 5, 3), gfx::dxgi::B8G8R8A8_UNorm, 0,
                               0.0f, 0.0f, 0.0f, 0.0f, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE RENDER TARGET[", "DDDDLL", tavroCreateRenderTarget, (5, 4, 3, 2), gfx::dxgi::B8G8R8A8_UNorm, 1, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE TEXTURE ARRAY FROM ARRAY[", "DHDDD", tavroCreateTextureArrayFromArray,
                               (4, 3, 2, 1), 0u, 0u, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE CUBEMAP[", "DDDDDDDD", tavroCreateCubemap, (7, 6), 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE CUBEMAP ARRAY FROM ARRAY[", "DHDDD", tavroCreateCubemapArrayFromArray,
                               (4, 3, 2, 1), 0u, 0u, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE IMAGE FROM PIXELMAP[", "DDDD", tavroCreateImageFromPixelMap, (3, 2, 1), 0, 0),
        TAVRO_COMMAND("TAVRO DELETE IMAGE", "D", tavroDeleteImage),
        TAVRO_COMMAND("TAVRO IMAGE EXISTS[", "DD", tavroImageExists),
        TAVRO_COMMAND("TAVRO SAVE IMAGE", "DS", tavroSaveImage),
        TAVRO_COMMAND("TAVRO SAVE TEXTURE", "DS", tavroSaveTexture),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET IMAGE WIDTH[", "DDD", tavroGetImageWidth, U(U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET IMAGE WIDTH[", "DD", tavroGetImageWidth, U(U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET IMAGE HEIGHT[", "DDD", tavroGetImageHeight, U(U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET IMAGE HEIGHT[", "DD", tavroGetImageHeight, U(U)),
        TAVRO_COMMAND("TAVRO GET IMAGE FORMAT[", "DD", tavroGetImageFormat),
        TAVRO_COMMAND("TAVRO GET IMAGE MIP LEVELS[", "DD", tavroGetImageMipLevels),
        TAVRO_COMMAND_DEFAULTS("TAVRO LOCK IMAGE[", "DDDDDDDD", tavroLockImage, (7, 5, 3, 2, 1), 0u, 0u, 0u, 0u, 0u, 0u),
        TAVRO_COMMAND("TAVRO UNLOCK IMAGE", "D", tavroUnlockImage),
        TAVRO_COMMAND("TAVRO GET IMAGE PIXEL BUFFER POINTER[", "RD", tavroGetImagePixelBufferPointer),
        TAVRO_COMMAND("TAVRO GET IMAGE PIXEL BUFFER SIZE[", "DD", tavroGetImagePixelBufferSize),
        TAVRO_COMMAND("TAVRO GET IMAGE PIXEL BUFFER WIDTH[", "DD", tavroGetImagePixelBufferWidth),
        TAVRO_COMMAND("TAVRO GET IMAGE PIXEL BUFFER HEIGHT[", "DD", tavroGetImagePixelBufferHeight));
    // Returns a span over the function-local static vector, so it stays valid after the call.
    return entries;
}

}  // namespace tavro::host
