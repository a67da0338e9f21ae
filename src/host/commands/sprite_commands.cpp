// Sprite and sprite layer commands: handles resolved through their registries, then
// forwarded to the sprite, its layer or the system layers.
#include "core/registries.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shaders.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/buffer_commands.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/sprite_commands.hpp"
#include "host/values.hpp"
#include "image/image.hpp"
#include "overlay/sprite.hpp"
#include "overlay/sprite_layer.hpp"

namespace tavro::host {
namespace {

// Both resolvers pass the command name, so a bad handle is reported under the command that used
// it.
Sprite& sprite(std::uint32_t handle, const char* fn) { return registries().sprites.resolve(handle, fn); }
SpriteLayer& layer(std::uint32_t handle, const char* fn) { return registries().spriteLayers.resolve(handle, fn); }

// Layer 0 is the default layer.
std::shared_ptr<SpriteLayer> layerOrDefault(std::uint32_t handle, const char* fn) {
    // Handle 0 bypasses the registry and gives the shared default system layer.
    return handle == 0 ? systemLayer(SystemLayer::Default) : registries().spriteLayers.resolveShared(handle, fn);
}

// A system layer's handle, entered in the registry when it is not there.
std::uint32_t systemLayerHandle(SystemLayer which) { return registries().spriteLayers.reRegistered(systemLayer(which)); }

}  // namespace

// ---- sprites ----

std::uint32_t tavroCreateSprite(std::uint32_t image, std::int32_t x, std::int32_t y, std::uint32_t priority,
                                std::uint32_t layerHandle) {
    // The device is checked before the image or the layer is resolved.
    requireDevice(__func__);
    // The sprite gets shared ownership of its image.
    std::shared_ptr<Image> picture = registries().images.resolveShared(image, __func__);
    std::shared_ptr<SpriteLayer> on = layerOrDefault(layerHandle, __func__);
    // The new sprite is registered and its handle is returned as the command's result.
    return registries().sprites.add(std::make_shared<Sprite>(std::move(picture), x, y, priority, std::move(on)));
}
// Deleting and the existence test work on the registry alone; no sprite is resolved.
void tavroDeleteSprite(std::uint32_t h) { registries().sprites.remove(h); }
std::int32_t tavroSpriteExists(std::uint32_t h) { return registries().sprites.contains(h) ? 1 : 0; }

// Any nonzero `centred`, for example 1, is passed on as true.
void tavroSetSpritePosition(std::uint32_t h, std::int32_t x, std::int32_t y, std::int32_t centred) {
    sprite(h, __func__).setPosition(x, y, centred != 0);
}
std::int32_t tavroGetSpritePositionX(std::uint32_t h) { return sprite(h, __func__).x(); }
std::int32_t tavroGetSpritePositionY(std::uint32_t h) { return sprite(h, __func__).y(); }
void tavroSetSpriteAngle(std::uint32_t h, float degrees) { sprite(h, __func__).setAngle(degrees); }
void tavroApplySpriteAngle(std::uint32_t h, float degrees) { sprite(h, __func__).applyAngle(degrees); }
// The angle comes back through `floatResult`, which fits the command's float return ("FD") into
// the 32-bit result.
std::uint32_t tavroGetSpriteAngle(std::uint32_t h) { return floatResult(sprite(h, __func__).angle()); }
void tavroSetSpriteSize(std::uint32_t h, std::uint32_t width, std::uint32_t height) {
    sprite(h, __func__).setSize(width, height);
}
std::uint32_t tavroGetSpriteWidth(std::uint32_t h) { return sprite(h, __func__).width(); }
std::uint32_t tavroGetSpriteHeight(std::uint32_t h) { return sprite(h, __func__).height(); }
void tavroSetSpritePriority(std::uint32_t h, std::uint32_t priority) { sprite(h, __func__).setPriority(priority); }
std::uint32_t tavroGetSpritePriority(std::uint32_t h) { return sprite(h, __func__).priority(); }
void tavroSetSpriteLayer(std::uint32_t h, std::uint32_t layerHandle) {
    Sprite& s = sprite(h, __func__);
    // Layer 0 moves the sprite back to the default system layer.
    s.setLayer(layerOrDefault(layerHandle, __func__));
}
std::uint32_t tavroGetSpriteLayer(std::uint32_t h) {
    // The sprite's layer is given back as a handle, entered in the registry first when it has
    // none, as with system layers.
    return registries().spriteLayers.reRegistered(sprite(h, __func__).layer());
}
// Any nonzero flag sets the sprite's `excluded` field.
void tavroSetExcludeSprite(std::uint32_t h, std::int32_t flag) { sprite(h, __func__).excluded = flag != 0; }
std::int32_t tavroIsSpriteExcluded(std::uint32_t h) { return sprite(h, __func__).excluded ? 1 : 0; }
// The mask is stored as given; nothing here checks it.
void tavroSetSpriteCameraMask(std::uint32_t h, std::uint32_t mask) { sprite(h, __func__).cameraMask = mask; }
std::int32_t tavroIsSpriteOverlapping(std::uint32_t a, std::uint32_t b) {
    const Sprite& first = sprite(a, __func__);
    // Both handles must resolve. `a` is resolved before `b`, so a bad first handle is reported
    // first.
    return first.overlaps(sprite(b, __func__)) ? 1 : 0;
}

void tavroSetSpriteUV(std::uint32_t h, float topLeftU, float topLeftV, float topRightU, float topRightV,
                      float bottomLeftU, float bottomLeftV, float bottomRightU, float bottomRightV) {
    // The corners are passed in the order top left, top right, bottom left, bottom right, each as
    // a U and V pair.
    sprite(h, __func__).setCorners({{topLeftU, topLeftV},
                                    {topRightU, topRightV},
                                    {bottomLeftU, bottomLeftV},
                                    {bottomRightU, bottomRightV}});
}
void tavroMirrorSprite(std::uint32_t h) { sprite(h, __func__).mirror(); }
void tavroFlipSprite(std::uint32_t h) { sprite(h, __func__).flip(); }
void tavroSetSpriteSheetSplit(std::uint32_t h, std::uint32_t columns, std::uint32_t rows) {
    // The columns and rows are passed to `setSheetSplit` unchanged.
    sprite(h, __func__).setSheetSplit(columns, rows);
}
void tavroSetSpriteFrame(std::uint32_t h, std::uint32_t frame) { sprite(h, __func__).showFrame(frame); }
std::uint32_t tavroGetSpriteFrame(std::uint32_t h) { return sprite(h, __func__).frame(); }

void tavroPlaySprite(std::uint32_t h, std::uint32_t first, std::uint32_t last, std::int32_t loop, float fps) {
    // Any nonzero `loop` is passed on as true. The table lists 1 and 10.0f among this command's
    // defaults.
    sprite(h, __func__).play(first, last, loop != 0, fps);
}
// The two stop overloads are registered separately, one with the handle alone and one with a
// frame.
void tavroStopSprite(std::uint32_t h) { sprite(h, __func__).stop(); }
void tavroStopSprite(std::uint32_t h, std::uint32_t frame) { sprite(h, __func__).stop(frame); }
void tavroResumeSprite(std::uint32_t h, std::uint32_t frame) { sprite(h, __func__).resume(frame); }
std::int32_t tavroIsSpritePlaying(std::uint32_t h) { return sprite(h, __func__).playing() ? 1 : 0; }
std::int32_t tavroIsSpriteLooping(std::uint32_t h) { return sprite(h, __func__).looping() ? 1 : 0; }

void tavroSetSpriteImage(std::uint32_t h, std::uint32_t image, std::uint32_t slot) {
    Sprite& s = sprite(h, __func__);
    // The image must resolve; the slot is passed on unchanged.
    s.setImage(slot, registries().images.resolveShared(image, __func__));
}
std::uint32_t tavroGetSpriteImage(std::uint32_t h, std::uint32_t slot) {
    // The slot's image is given back as a handle through `reRegistered`.
    return registries().images.reRegistered(sprite(h, __func__).image(slot));
}
void tavroSetSpriteBuffer(std::uint32_t h, std::uint32_t buffer, std::uint32_t slot) {
    Sprite& s = sprite(h, __func__);
    // Buffer 0 clears the slot without any lookup.
    if (buffer == 0) {
        s.setBuffer(slot, nullptr);
        return;
    }
    resolveBuffer(buffer, __func__);  // the bad-handle fatal of an unknown buffer
    // Once `resolveBuffer` has accepted the handle, `findBuffer` supplies the shared buffer stored
    // in the slot.
    s.setBuffer(slot, findBuffer(buffer));
}
void tavroSetSpriteShader(std::uint32_t h, std::uint32_t shader) {
    Sprite& s = sprite(h, __func__);
    // There is no 0 case here, so the shader handle must resolve.
    s.setPixelShader(registries().pixelShaders.resolveShared(shader, __func__));
}
std::uint32_t tavroGetSpriteShader(std::uint32_t h) {
    // The sprite's pixel shader is given back as a handle through `reRegistered`.
    return registries().pixelShaders.reRegistered(sprite(h, __func__).pixelShader());
}
std::uint32_t tavroGetDefaultSpriteShader() {
    // The sprite default comes from the default pipeline's `spritePixelShader`.
    return registries().pixelShaders.reRegistered(defaultPipeline().spritePixelShader);
}
void tavroSetSpriteConstantBuffer(std::uint32_t h, std::uint32_t buffer) {
    Sprite& s = sprite(h, __func__);
    // 0 takes the sprite's constant buffer away again.
    s.setConstantBuffer(buffer == 0 ? nullptr : registries().constantBuffers.resolveShared(buffer, __func__));
}
std::uint32_t tavroGetSpriteConstantBuffer(std::uint32_t h) {
    // The current constant buffer is given back as a handle through `reRegistered`.
    return registries().constantBuffers.reRegistered(sprite(h, __func__).constantBuffer());
}

// ---- layers ----

std::uint32_t tavroCreateSpriteLayer(std::uint32_t priority) {
    // A new layer with the given priority is registered, and its handle is returned.
    return registries().spriteLayers.add(SpriteLayer::create(priority));
}
// As for sprites, deleting and the existence test go through the registry without resolving.
void tavroDeleteSpriteLayer(std::uint32_t h) { registries().spriteLayers.remove(h); }
std::int32_t tavroSpriteLayerExists(std::uint32_t h) { return registries().spriteLayers.contains(h) ? 1 : 0; }
void tavroSetSpriteLayerPriority(std::uint32_t h, std::uint32_t priority) { layer(h, __func__).setPriority(priority); }
std::uint32_t tavroGetSpriteLayerPriority(std::uint32_t h) { return layer(h, __func__).priority(); }
// Any nonzero flag marks the layer as excluded.
void tavroSetExcludeSpriteLayer(std::uint32_t h, std::int32_t flag) { layer(h, __func__).excluded = flag != 0; }
std::int32_t tavroIsSpriteLayerExcluded(std::uint32_t h) { return layer(h, __func__).excluded ? 1 : 0; }
// The default and GUI layers get handles on demand through `systemLayerHandle`.
std::uint32_t tavroGetDefaultSpriteLayer() { return systemLayerHandle(SystemLayer::Default); }
std::uint32_t tavroGetGuiSpriteLayer() { return systemLayerHandle(SystemLayer::Gui); }

namespace {
using U = std::uint32_t;
}  // namespace

// Commands ending in "[" are the ones whose functions return a value. The trailing values in each
// DEFAULTS entry fill arguments a caller leaves out, for example layer 0 for `tavroCreateSprite`.
std::span<const CommandEntry> spriteCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE SPRITE[", "DDDDDD", tavroCreateSprite, (3, 4, 5), 1u, 0u),
        TAVRO_COMMAND("TAVRO DELETE SPRITE", "D", tavroDeleteSprite),
        TAVRO_COMMAND("TAVRO SPRITE EXISTS[", "DD", tavroSpriteExists),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET SPRITE POSITION", "DDDD", tavroSetSpritePosition, (3, 4), 0),
        TAVRO_COMMAND("TAVRO GET SPRITE POSITION X[", "DD", tavroGetSpritePositionX),
        TAVRO_COMMAND("TAVRO GET SPRITE POSITION Y[", "DD", tavroGetSpritePositionY),
        TAVRO_COMMAND("TAVRO SET SPRITE ANGLE", "DF", tavroSetSpriteAngle),
        TAVRO_COMMAND("TAVRO APPLY SPRITE ANGLE", "DF", tavroApplySpriteAngle),
        TAVRO_COMMAND("TAVRO GET SPRITE ANGLE[", "FD", tavroGetSpriteAngle),
        TAVRO_COMMAND("TAVRO SET SPRITE SIZE", "DDD", tavroSetSpriteSize),
        TAVRO_COMMAND("TAVRO GET SPRITE WIDTH[", "DD", tavroGetSpriteWidth),
        TAVRO_COMMAND("TAVRO GET SPRITE HEIGHT[", "DD", tavroGetSpriteHeight),
        TAVRO_COMMAND("TAVRO SET SPRITE PRIORITY", "DD", tavroSetSpritePriority),
        TAVRO_COMMAND("TAVRO GET SPRITE PRIORITY[", "DD", tavroGetSpritePriority),
        TAVRO_COMMAND("TAVRO SET SPRITE LAYER", "DD", tavroSetSpriteLayer),
        TAVRO_COMMAND("TAVRO GET SPRITE LAYER[", "DD", tavroGetSpriteLayer),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET EXCLUDE SPRITE", "DD", tavroSetExcludeSprite, (1, 2), 1),
        TAVRO_COMMAND("TAVRO IS SPRITE EXCLUDED[", "DD", tavroIsSpriteExcluded),
        TAVRO_COMMAND("TAVRO SET SPRITE CAMERA MASK", "DD", tavroSetSpriteCameraMask),
        TAVRO_COMMAND("TAVRO IS SPRITE OVERLAPPING[", "DDD", tavroIsSpriteOverlapping),
        TAVRO_COMMAND("TAVRO SET SPRITE UV", "DFFFFFFFF", tavroSetSpriteUV),
        TAVRO_COMMAND("TAVRO MIRROR SPRITE", "D", tavroMirrorSprite),
        TAVRO_COMMAND("TAVRO FLIP SPRITE", "D", tavroFlipSprite),
        TAVRO_COMMAND("TAVRO SET SPRITE SHEET SPLIT", "DDD", tavroSetSpriteSheetSplit),
        TAVRO_COMMAND("TAVRO SET SPRITE FRAME", "DD", tavroSetSpriteFrame),
        TAVRO_COMMAND("TAVRO GET SPRITE FRAME[", "DD", tavroGetSpriteFrame),
        TAVRO_COMMAND_DEFAULTS("TAVRO PLAY SPRITE", "DDDDF", tavroPlaySprite, (3, 4, 5), 1, 10.0f),
        TAVRO_COMMAND_OVERLOAD("TAVRO STOP SPRITE", "D", tavroStopSprite, void(U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO STOP SPRITE", "DD", tavroStopSprite, void(U, U)),
        TAVRO_COMMAND("TAVRO RESUME SPRITE", "DD", tavroResumeSprite),
        TAVRO_COMMAND("TAVRO IS SPRITE PLAYING[", "DD", tavroIsSpritePlaying),
        TAVRO_COMMAND("TAVRO IS SPRITE LOOPING[", "DD", tavroIsSpriteLooping),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET SPRITE IMAGE", "DDD", tavroSetSpriteImage, (2, 3), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET SPRITE IMAGE[", "DDD", tavroGetSpriteImage, (1, 2), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET SPRITE BUFFER", "DDD", tavroSetSpriteBuffer, (2, 3), 0u),
        TAVRO_COMMAND("TAVRO SET SPRITE SHADER", "DD", tavroSetSpriteShader),
        TAVRO_COMMAND("TAVRO GET SPRITE SHADER[", "DD", tavroGetSpriteShader),
        TAVRO_COMMAND("TAVRO GET DEFAULT SPRITE SHADER[", "D", tavroGetDefaultSpriteShader),
        TAVRO_COMMAND("TAVRO SET SPRITE CONSTANT BUFFER", "DD", tavroSetSpriteConstantBuffer),
        TAVRO_COMMAND("TAVRO GET SPRITE CONSTANT BUFFER[", "DD", tavroGetSpriteConstantBuffer),
        TAVRO_COMMAND("TAVRO CREATE SPRITE LAYER[", "DD", tavroCreateSpriteLayer),
        TAVRO_COMMAND("TAVRO DELETE SPRITE LAYER", "D", tavroDeleteSpriteLayer),
        TAVRO_COMMAND("TAVRO SPRITE LAYER EXISTS[", "DD", tavroSpriteLayerExists),
        TAVRO_COMMAND("TAVRO SET SPRITE LAYER PRIORITY", "DD", tavroSetSpriteLayerPriority),
        TAVRO_COMMAND("TAVRO GET SPRITE LAYER PRIORITY[", "DD", tavroGetSpriteLayerPriority),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET EXCLUDE SPRITE LAYER", "DD", tavroSetExcludeSpriteLayer, (1, 2), 1),
        TAVRO_COMMAND("TAVRO IS SPRITE LAYER EXCLUDED[", "DD", tavroIsSpriteLayerExcluded),
        TAVRO_COMMAND("TAVRO GET DEFAULT SPRITE LAYER[", "D", tavroGetDefaultSpriteLayer),
        TAVRO_COMMAND("TAVRO GET GUI SPRITE LAYER[", "D", tavroGetGuiSpriteLayer));
    // The span refers to the static vector built on the first call.
    return entries;
}

}  // namespace tavro::host
