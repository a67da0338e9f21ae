#pragma once
// The sprite step of a camera's 2D pass: every sprite the camera may draw, ordered by
// layer priority (higher first), then sprite priority (higher first), then handle, so that
// later sprites cover earlier ones. Runs of consecutive sprites that show the same images
// and buffers with the default sprite shader and no constant buffer of their own are one
// instanced draw of the engine's unit quad, their records streamed to t24; a sprite with
// its own shader or constant buffer is drawn alone, with its World and World x
// ViewProjection also in the sprite matrix buffer at b0, where its shader may read them.
#include <cstdint>

#include "math/matrix.hpp"

namespace tavro {

namespace gfx {
class DeviceContext;
}
class Sprite;

// Made while the engine starts, after the sprite technique: the unit quad, the sprite
// matrix buffer and the system layers; the camera pass then runs the sprite step.
void startSprites();
void stopSprites();

// Draws the sprites of the set for a camera with bit `cameraBit`, into the bound outputs
// of a target `targetHeight` pixels high, with `viewProjection` the overlay projection.
void drawSprites(const math::Float4x4& viewProjection, std::uint32_t cameraBit, float targetHeight);

// The unit quad's buffers and the triangle list, for other 2D steps that draw the quad.
void bindSpriteQuad(gfx::DeviceContext& context);

// Draws one sprite as the sprite step draws it alone, with its own shader, constant buffer
// and resources, whatever its layer, mask or exclusion: a copy the drawables place.
void drawSpriteCopy(Sprite& sprite, const math::Float4x4& viewProjection, float targetHeight);

// Whether runs share draws (on by default); off, every sprite is its own draw, with the
// same picture. For tests and benchmarks.
void setSpriteBatching(bool enabled);

// What the last sprite step did: sprites drawn, draws made, and performance-counter ticks
// spent on the CPU side (gathering, sorting, world matrices and records).
struct SpritePassStats {
    std::uint32_t sprites = 0;
    std::uint32_t draws = 0;
    std::uint64_t cpuTicks = 0;
};
const SpritePassStats& spritePassStats();

}  // namespace tavro
