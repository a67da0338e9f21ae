#pragma once
// A picture on the CPU: 32-bit 0xAARRGGBB pixels, row-major without padding (the bytes of
// B8G8R8A8_UNORM), edited pixel by pixel or by rectangles, trimmed to its visible content.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.hpp"

namespace tavro {

class PixelMap : public core::HandleOwner {
  public:
    // Width x height must stay below 2^30 pixels; larger maps are fatal (exit code 4) naming
    // the running command.
    PixelMap(std::uint32_t width, std::uint32_t height, std::uint32_t fill);
    PixelMap(std::uint32_t width, std::uint32_t height, const std::uint32_t* pixels);
    // Through a temporary image: converted to B8G8R8A8, no mips.
    static std::shared_ptr<PixelMap> load(const std::string& fileName);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t pixelCount() const { return static_cast<std::uint32_t>(pixels_.size()); }
    std::uint32_t* pixels() { return pixels_.data(); }
    const std::uint32_t* pixels() const { return pixels_.data(); }

    // Element x + y * width; out of range: nothing / 0.
    void setPixel(std::uint32_t x, std::uint32_t y, std::uint32_t value);
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const;

    // A copy of a region (clamped); null with a message box when the start lies outside.
    std::shared_ptr<PixelMap> getRect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) const;
    // Copies source in at (x, y), clipped, through mask (keyed: only near-grey pixels).
    void setRect(std::uint32_t x, std::uint32_t y, const PixelMap* source, std::uint32_t mask, bool keyed,
                 std::uint32_t tolerance);
    // Cuts away invisible (alpha 0) columns and/or rows, then adds a transparent border.
    void trim(std::uint32_t padding, bool horizontal, bool vertical);

  private:
    std::uint32_t width_, height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace tavro
