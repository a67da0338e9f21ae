/*
 * Keeps a picture as a flat vector of 32-bit 0xAARRGGBB values, element x + y × width, with width_
 * and height_ matching its size after each constructor and after trim. Pixels come in through the
 * two constructors or through load, which decodes a file into a temporary image and copies its
 * locked pixel buffer. getRect and setRect copy rectangles clipped at the right and bottom edges,
 * reading the source through pixel. trim scans the alpha bytes for the visible box and rebuilds
 * the vector.
 */
#include "platform/gfx/format.hpp"
#include "image/pixel_map.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/checked_size.hpp"
#include "core/file_paths.hpp"
#include "core/fatal_error.hpp"
#include "image/image.hpp"
#include "image/image_file.hpp"
#include "platform/dialog.hpp"

namespace tavro {
namespace {

// Pixels live on the CPU only; 4 GiB of them is far past any picture an image can take.
constexpr std::uint64_t maxPixels = (std::uint64_t{1} << 30) - 1;

// The count is checked against maxPixels before any vector is sized, so each vector built from it
// holds exactly width × height elements.
std::size_t checkedCount(std::uint32_t width, std::uint32_t height) {
    return static_cast<std::size_t>(
        core::requireWithin(core::sizeProduct(width, height), maxPixels, "a pixel map", "pixels", 4));
}

// Only the alpha byte counts: 0x00FFFFFF is invisible, 0x01000000 is visible.
bool visible(std::uint32_t pixel) { return (pixel >> 24) != 0; }

}  // namespace

PixelMap::PixelMap(std::uint32_t width, std::uint32_t height, std::uint32_t fill)
    : width_(width), height_(height), pixels_(checkedCount(width, height), fill) {}

PixelMap::PixelMap(std::uint32_t width, std::uint32_t height, const std::uint32_t* pixels)
    : width_(width), height_(height), pixels_(checkedCount(width, height)) {
    // Skipped for an empty map, so memcpy is never handed a possibly null source with a zero size.
    if (!pixels_.empty()) std::memcpy(pixels_.data(), pixels, pixels_.size() * 4);
}

std::shared_ptr<PixelMap> PixelMap::load(const std::string& fileName) {
    const std::string path = resolvedFilePath(fileName);
    std::vector<std::uint8_t> bytes;
    readFileOrFatal(path, bytes, image::maxImageFileSize);
    image::ImageLoadOptions options;
    options.generateMips = false;
    options.convertToB8G8R8A8 = true;
    image::LoadedImage loaded = image::loadImageData(bytes, options);
    // The image is built only when loading succeeded; otherwise img stays null and the error path
    // reports the loader's own reason.
    std::shared_ptr<Image> img = loaded.result.ok() ? Image::fromData(loaded.result.image, ImageAccess::GpuReadOnly) : nullptr;
    if (!img) {
        const image::ImageLoadFailure failure = image::imageLoadFailure(fileName, loaded.dds, loaded.unsupportedFormat);
        core::reportFatalError(failure.text, failure.caption, 1);
    }
    if (img->desc().format != gfx::dxgi::B8G8R8A8_UNorm) core::reportFatalError("Can only create PixelMap from a 32-bit Image!", 4);
    // Locking level 0 of slice 0 exposes pixelBuffer. The constructor copies from that pointer, so
    // unlock comes only after the map exists.
    if (!img->lock(0, 0, 0, 0, 0, 0)) core::reportFatalError("Can only create PixelMap from a 32-bit Image!", 4);
    auto map = std::make_shared<PixelMap>(img->pixelBufferWidth(), img->pixelBufferHeight(),
                                          static_cast<const std::uint32_t*>(img->pixelBuffer()));
    img->unlock();
    return map;
}

void PixelMap::setPixel(std::uint32_t x, std::uint32_t y, std::uint32_t value) {
    // The index is formed in 64 bits so y × width cannot wrap. An x past the width still lands in
    // the vector while the flat index fits: with width 10, (12, 0) is element 12, the pixel (2,
    // 1).
    const std::uint64_t i = x + std::uint64_t(y) * width_;
    if (i < pixels_.size()) pixels_[i] = value;
}

std::uint32_t PixelMap::pixel(std::uint32_t x, std::uint32_t y) const {
    const std::uint64_t i = x + std::uint64_t(y) * width_;
    return i < pixels_.size() ? pixels_[i] : 0;
}

std::shared_ptr<PixelMap> PixelMap::getRect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) const {
    if (x >= width_ || y >= height_) {
        platform::showMessageBox("Provided starting coordinates exceed size of pixel map.\nNothing can be copied.",
                                 "PixelMap::GetRect", platform::DialogIcon::Warning);
        return nullptr;
    }
    // Clamps the size to what lies inside: width 100, x 90 and w 20 give w 10.
    w = std::min(w, width_ - x);
    h = std::min(h, height_ - y);
    auto out = std::make_shared<PixelMap>(w, h, 0u);
    for (std::uint32_t i = 0; i < h; ++i) {
        for (std::uint32_t j = 0; j < w; ++j) out->pixels_[j + std::size_t(i) * w] = pixel(x + j, y + i);
    }
    return out;
}

void PixelMap::setRect(std::uint32_t x, std::uint32_t y, const PixelMap* source, std::uint32_t mask, bool keyed,
                       std::uint32_t tolerance) {
    if (!source) {
        platform::showMessageBox("Null pointer provided to PixelMap::SetRect!", "Invalid operation",
                                 platform::DialogIcon::Warning);
        return;
    }
    if (x >= width_ || y >= height_) {
        platform::showMessageBox("Provided starting coordinates exceed size of target pixel map.\nNothing will be copied.",
                                 "PixelMap::SetRect", platform::DialogIcon::Warning);
        return;
    }
    // Only the right and bottom edges clip, since x and y are already inside the target; the
    // source is always read from its own (0, 0).
    const std::uint32_t columns = std::min(source->width_, width_ - x), rows = std::min(source->height_, height_ - y);
    const int t = static_cast<int>(tolerance & 0xFF);
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < columns; ++j) {
            std::uint32_t s = source->pixel(j, i);
            if (mask != 0xFFFFFFFF) {
                const int b = int(s & 0xFF), g = int((s >> 8) & 0xFF), r = int((s >> 16) & 0xFF);
                // Grey means blue lies within the low byte of tolerance of both green and red. For
                // 0xFF808285 with t 5, |133 − 130| = 3 and |133 − 128| = 5, so it is grey.
                const bool grey = std::abs(b - g) <= t && std::abs(b - r) <= t;
                // Unkeyed, every pixel is masked; keyed, only grey ones are, and the rest are
                // copied unchanged. A mask of all ones skips the test entirely.
                if (!keyed || grey) s &= mask;
            }
            pixels_[(x + j) + std::size_t(y + i) * width_] = s;
        }
    }
}

void PixelMap::trim(std::uint32_t padding, bool horizontal, bool vertical) {
    std::uint32_t left = 0, right = width_, top = 0, bottom = height_;
    auto columnVisible = [&](std::uint32_t x) {
        for (std::uint32_t y = 0; y < height_; ++y)
            if (visible(pixels_[x + std::size_t(y) * width_])) return true;
        return false;
    };
    auto rowVisible = [&](std::uint32_t y) {
        for (std::uint32_t x = 0; x < width_; ++x)
            if (visible(pixels_[x + std::size_t(y) * width_])) return true;
        return false;
    };
    // Each edge moves inward over invisible columns. A fully transparent map stops at left = right
    // = width, leaving no content columns.
    if (horizontal) {
        while (left < right && !columnVisible(left)) ++left;
        while (right > left && !columnVisible(right - 1)) --right;
    }
    if (vertical) {
        while (top < bottom && !rowVisible(top)) ++top;
        while (bottom > top && !rowVisible(bottom - 1)) --bottom;
    }
    // Example: width 10 with visible columns 3..6 gives left 3 and right 7, and padding 2 makes
    // newWidth 4 + 4 = 8. An axis that is not trimmed keeps its full extent.
    const std::uint32_t newWidth = right - left + 2 * padding, newHeight = bottom - top + 2 * padding;
    // Zero-filled, so the padding border is transparent black.
    std::vector<std::uint32_t> kept(checkedCount(newWidth, newHeight), 0u);
    for (std::uint32_t y = top; y < bottom; ++y) {
        for (std::uint32_t x = left; x < right; ++x) {
            kept[(x - left + padding) + std::size_t(y - top + padding) * newWidth] = pixels_[x + std::size_t(y) * width_];
        }
    }
    pixels_ = std::move(kept);
    width_ = newWidth;
    height_ = newHeight;
}

}  // namespace tavro
