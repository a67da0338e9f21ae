/*
 * Declares the full-argument sprite and sprite layer commands so they can be called directly, not
 * only through the command table. Each takes plain handles and returns handles, 0 or 1 flags, or
 * values packed into 32 bits. Resolution, defaulting and the registries all stay in the source
 * file, and only these full forms are visible here.
 */
#pragma once
// Sprite and sprite layer commands, for callers inside the engine, tests and benchmarks
// (full forms; the shorter ones exist as table entries).
#include <cstdint>

namespace tavro::host {

// Layer handle 0 places the sprite on the default system layer.
std::uint32_t tavroCreateSprite(std::uint32_t image, std::int32_t x, std::int32_t y, std::uint32_t priority,
                                std::uint32_t layerHandle);
void tavroDeleteSprite(std::uint32_t h);
std::int32_t tavroSpriteExists(std::uint32_t h);
void tavroSetSpritePosition(std::uint32_t h, std::int32_t x, std::int32_t y, std::int32_t centred);
std::int32_t tavroGetSpritePositionX(std::uint32_t h);
std::int32_t tavroGetSpritePositionY(std::uint32_t h);
void tavroSetSpriteAngle(std::uint32_t h, float degrees);
void tavroApplySpriteAngle(std::uint32_t h, float degrees);
// The angle is a float packed into a 32-bit unsigned result.
std::uint32_t tavroGetSpriteAngle(std::uint32_t h);
void tavroSetSpriteSize(std::uint32_t h, std::uint32_t width, std::uint32_t height);
std::uint32_t tavroGetSpriteWidth(std::uint32_t h);
std::uint32_t tavroGetSpriteHeight(std::uint32_t h);
void tavroSetSpritePriority(std::uint32_t h, std::uint32_t priority);
std::uint32_t tavroGetSpritePriority(std::uint32_t h);
void tavroSetSpriteLayer(std::uint32_t h, std::uint32_t layerHandle);
std::uint32_t tavroGetSpriteLayer(std::uint32_t h);
void tavroSetExcludeSprite(std::uint32_t h, std::int32_t flag);
std::int32_t tavroIsSpriteExcluded(std::uint32_t h);
void tavroSetSpriteCameraMask(std::uint32_t h, std::uint32_t mask);
std::int32_t tavroIsSpriteOverlapping(std::uint32_t a, std::uint32_t b);
void tavroSetSpriteUV(std::uint32_t h, float topLeftU, float topLeftV, float topRightU, float topRightV,
                      float bottomLeftU, float bottomLeftV, float bottomRightU, float bottomRightV);
void tavroMirrorSprite(std::uint32_t h);
void tavroFlipSprite(std::uint32_t h);
void tavroSetSpriteSheetSplit(std::uint32_t h, std::uint32_t columns, std::uint32_t rows);
void tavroSetSpriteFrame(std::uint32_t h, std::uint32_t frame);
std::uint32_t tavroGetSpriteFrame(std::uint32_t h);
void tavroPlaySprite(std::uint32_t h, std::uint32_t first, std::uint32_t last, std::int32_t loop, float fps);
// Two overloads: the handle alone, or the handle with a frame.
void tavroStopSprite(std::uint32_t h);
void tavroStopSprite(std::uint32_t h, std::uint32_t frame);
void tavroResumeSprite(std::uint32_t h, std::uint32_t frame);
std::int32_t tavroIsSpritePlaying(std::uint32_t h);
std::int32_t tavroIsSpriteLooping(std::uint32_t h);
void tavroSetSpriteImage(std::uint32_t h, std::uint32_t image, std::uint32_t slot);
std::uint32_t tavroGetSpriteImage(std::uint32_t h, std::uint32_t slot);
// Buffer 0 clears the slot; any other handle must name a known buffer.
void tavroSetSpriteBuffer(std::uint32_t h, std::uint32_t buffer, std::uint32_t slot);
void tavroSetSpriteShader(std::uint32_t h, std::uint32_t shader);
std::uint32_t tavroGetSpriteShader(std::uint32_t h);
std::uint32_t tavroGetDefaultSpriteShader();
// Buffer 0 takes the constant buffer away.
void tavroSetSpriteConstantBuffer(std::uint32_t h, std::uint32_t buffer);
std::uint32_t tavroGetSpriteConstantBuffer(std::uint32_t h);
std::uint32_t tavroCreateSpriteLayer(std::uint32_t priority);
void tavroDeleteSpriteLayer(std::uint32_t h);
std::int32_t tavroSpriteLayerExists(std::uint32_t h);
void tavroSetSpriteLayerPriority(std::uint32_t h, std::uint32_t priority);
std::uint32_t tavroGetSpriteLayerPriority(std::uint32_t h);
void tavroSetExcludeSpriteLayer(std::uint32_t h, std::int32_t flag);
std::int32_t tavroIsSpriteLayerExcluded(std::uint32_t h);
// These two return handles of system layers, entering them in the registry when they are not
// there.
std::uint32_t tavroGetDefaultSpriteLayer();
std::uint32_t tavroGetGuiSpriteLayer();

}  // namespace tavro::host
