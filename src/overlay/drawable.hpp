#pragma once
// One-frame 2D drawing: lines, rectangles, circles, images, texts and copies of sprites,
// queued by the DRAW commands and drawn, in queue order and after the sprites, by the first
// camera pass with drawables enabled, which then empties the queue. Coordinates are pixels
// of the camera's target, origin top-left, y down; colours are 0xRRGGBBAA.
//
// Every kind is the engine's unit quad. A run of consecutive drawables drawn by the same
// shader with the same texture (rectangles and lines together, circles, one image, one
// printed text) is one instanced draw: each drawable's matrix and data go into a record
// streamed to t24, and the picture is the one drawing them one by one gives.
//
// The queue holds plain entries, and texts in one shared buffer, so queuing and drawing
// allocate nothing once the queue has grown to a frame's size.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "math/matrix.hpp"

namespace tavro {

class Image;
class Font;
class Sprite;

enum class DrawableKind : std::uint8_t { Line, Rect, Circle, Image, Text, Sprite };

// A queued drawable. Integers by kind: line x1 y1 x2 y2 and width; rectangle x y width
// height; circle x y size; image, sprite x y width height (-1: the resource's own); text x y.
struct Drawable {
    DrawableKind kind = DrawableKind::Rect;
    bool centred = false;
    std::int32_t x = 0, y = 0, a = 0, b = 0;
    std::uint32_t lineWidth = 1;
    // Rectangle: top-left, top-right, bottom-left, bottom-right; line: start, end; circle:
    // centre, rim.
    std::uint32_t colours[4] = {};
    float value = 0;  // image opacity (0..1), sprite angle
    std::uint32_t textOffset = 0, textLength = 0;
    std::shared_ptr<Image> image;
    std::shared_ptr<Font> font;
    std::shared_ptr<Sprite> sprite;
};

// The angle a DRAW SPRITE gives to keep the sprite's own.
constexpr float spriteOwnAngle = 3.4028235e38f;

// What the last drawable step did.
struct DrawableStats {
    std::uint32_t drawables = 0;
    std::uint32_t draws = 0;
    // Texts printed (not found in the text cache) and texts the cache holds after the step.
    std::uint32_t textsPrinted = 0;
    std::uint32_t cachedTexts = 0;
};

// Made while the engine starts, after the sprite step, with the font texts take until the
// program sets one; the camera pass then runs the drawable step.
void startDrawables(std::shared_ptr<Font> initialFont);
void stopDrawables();

// ---- the queue ----
void queueLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour1,
               std::uint32_t colour2, std::uint32_t width);
void queueRect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t topLeft,
               std::uint32_t topRight, std::uint32_t bottomLeft, std::uint32_t bottomRight);
void queueCircle(std::int32_t x, std::int32_t y, std::uint32_t size, std::uint32_t centre, std::uint32_t rim);
// Opacity is clamped to 0..1 (NaN: 0).
void queueImage(std::int32_t x, std::int32_t y, std::shared_ptr<Image> image, float opacity, std::int32_t width,
                std::int32_t height);
// A null font is the current font.
void queueText(std::int32_t x, std::int32_t y, std::string_view text, bool centred, std::shared_ptr<Font> font);
void queueSprite(std::int32_t x, std::int32_t y, std::shared_ptr<Sprite> sprite, std::int32_t width,
                 std::int32_t height, float angle);
std::size_t queuedDrawables();

void setCurrentFont(std::shared_ptr<Font> font);
const std::shared_ptr<Font>& currentFont();

// ---- drawing ----
// Draws the queue into the bound outputs of a target `targetHeight` pixels high with
// `viewProjection` the overlay projection, drops cached texts not drawn this step and
// empties the queue.
void drawDrawables(const math::Float4x4& viewProjection, float targetHeight);

// Whether runs share draws (on by default); off, every drawable is its own draw, with the
// same picture. For tests and benchmarks.
void setDrawableBatching(bool enabled);
const DrawableStats& drawableStats();

}  // namespace tavro
