// Bad handles, slots past the quad's and the system layers' fixed priorities end the
// program with their exit codes and texts.
#include <gtest/gtest.h>

#include "support/fatal_pattern.hpp"
#include "sprite_scene.hpp"

namespace tavro::testing {
namespace {

// Used as a handle that no command in these cases has returned; every case passing it expects one
// of the "No such ... exists!" texts with exit code 2.
constexpr std::uint32_t bogus = 0x7654321;

// The scene's destructor deletes the sprite and its image on return, so the handle given back
// belongs to a deleted sprite.
std::uint32_t deletedSprite() {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(4, 4, red), 0, 0);
    return s;  // deleted with the scene
}

// Made outside any SpriteScene, so neither the image nor the sprite is deleted. The sprite stays
// valid, and a case can fail on its other argument alone.
std::uint32_t liveSprite() {
    ensureEngine(800, 600);
    const std::uint32_t image = call<std::uint32_t>("TAVRO CREATE IMAGE[", "DDD", 4u, 4u);
    return call<std::uint32_t>("TAVRO CREATE SPRITE[", "DDDD", image, 0, 0);
}

// Priority 5 is arbitrary. The layer is deleted before its handle is returned.
std::uint32_t deletedLayer() {
    ensureEngine(800, 600);
    const std::uint32_t l = call<std::uint32_t>("TAVRO CREATE SPRITE LAYER[", "DD", 5u);
    call<void>("TAVRO DELETE SPRITE LAYER", "D", l);
    return l;
}

TEST(SpriteDeathTest, BadHandlesSlotsAndSystemLayerPriorities) {
    const std::string noSprite = "No such Sprite exists!", noLayer = "No such SpriteLayer exists!";
    const std::vector<FatalCase> cases = {
        {"a bogus sprite", [] { ensureEngine(800, 600); call<std::uint32_t>("TAVRO GET SPRITE WIDTH[", "DD", bogus); }, 2, noSprite},
        {"a deleted sprite", [] { call<void>("TAVRO SET SPRITE POSITION", "DDD", deletedSprite(), 1, 2); }, 2, noSprite},
        {"a deleted sprite as the second of an overlap test",
         [] { call<std::int32_t>("TAVRO IS SPRITE OVERLAPPING[", "DDD", liveSprite(), deletedSprite()); }, 2, noSprite},
        {"a bogus layer", [] { ensureEngine(800, 600); call<std::uint32_t>("TAVRO GET SPRITE LAYER PRIORITY[", "DD", bogus); }, 2, noLayer},
        {"a deleted layer", [] { call<void>("TAVRO SET EXCLUDE SPRITE LAYER", "DD", deletedLayer(), 1); }, 2, noLayer},
        {"a deleted layer for a sprite", [] { call<void>("TAVRO SET SPRITE LAYER", "DD", liveSprite(), deletedLayer()); }, 2, noLayer},
        {"a deleted layer at creation",
         [] {
             // The image passed next is live, so only this layer can make the creation command
             // exit with the layer text.
             const std::uint32_t layer = deletedLayer();
             call<std::uint32_t>("TAVRO CREATE SPRITE[", "DDDDDD", call<std::uint32_t>("TAVRO CREATE IMAGE[", "DDD", 4u, 4u), 0, 0, 1u, layer);
         },
         2, noLayer},
        {"a bogus image at creation",
         [] { ensureEngine(800, 600); call<std::uint32_t>("TAVRO CREATE SPRITE[", "DDDD", bogus, 0, 0); }, 2, "No such Image exists!"},
        {"a bogus pixel shader", [] { call<void>("TAVRO SET SPRITE SHADER", "DD", liveSprite(), bogus); }, 2, "No such PixelShader exists!"},
        {"a bogus constant buffer", [] { call<void>("TAVRO SET SPRITE CONSTANT BUFFER", "DD", liveSprite(), bogus); }, 2,
         "No such ConstantBuffer exists!"},
        {"texture slot 16",
         [] {
             const std::uint32_t s = liveSprite();
             // The sprite's own image is passed back so that the image is valid and only slot 16
             // is out of range. That gives exit code 4, not 2.
             call<void>("TAVRO SET SPRITE IMAGE", "DDD", s, call<std::uint32_t>("TAVRO GET SPRITE IMAGE[", "DD", s), 16u);
         },
         4, "Only up to 16 individual texture stages can be set!"},
        {"reading texture slot 16", [] { call<std::uint32_t>("TAVRO GET SPRITE IMAGE[", "DDD", liveSprite(), 16u); }, 4,
         "Only up to 16 individual texture stages can be set!"},
        {"buffer slot 8", [] { call<void>("TAVRO SET SPRITE BUFFER", "DDD", liveSprite(), 0u, 8u); }, 4,
         "Only up to 8 individual buffer stages can be set!"},
        {"the GUI layer's priority",
         [] {
             ensureEngine(800, 600);
             // The GUI layer's priority is 0 (see sprite_state_test). Any change to it exits with
             // 98.
             call<void>("TAVRO SET SPRITE LAYER PRIORITY", "DD", call<std::uint32_t>("TAVRO GET GUI SPRITE LAYER[", "D"), 5u);
         },
         98, "Cannot change priority of a system level SpriteLayer!"},
        {"the default layer's priority",
         [] {
             ensureEngine(800, 600);
             // 1 is the default layer's current priority, so even setting the same value is
             // refused.
             call<void>("TAVRO SET SPRITE LAYER PRIORITY", "DD", call<std::uint32_t>("TAVRO GET DEFAULT SPRITE LAYER[", "D"), 1u);
         },
         98, "Cannot change priority of a system level SpriteLayer!"},
    };
    // Each case is checked on its own against its exit code and its text.
    for (const FatalCase& c : cases) expectFatal(c);
}

TEST(SpriteDeathTest, SystemLayersAreMadeInOrderAndOnlyThoseTheEngineKnows) {
    const std::vector<FatalCase> cases = {
        {"index 2, next in order but unknown",
         [] {
             ensureEngine(800, 600);
             // Indices 0 and 1 are already made by the engine, so 2 is next in order, but it is
             // not a known SystemLayer. It exits with 99 and the first text.
             SpriteLayer::createSystem(2);
         },
         99,
         "Unknown SystemLayer enumeration provided to SpriteLayer::CreateSystem()!\r\nThis function should only be used "
         "internally by the engine."},
        {"index 3, past the next",
         [] {
             ensureEngine(800, 600);
             // Skipping past index 2 fails the ordering check instead, with the same exit code 99.
             SpriteLayer::createSystem(3);
         },
         99, "System SpriteLayers must be created in order!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
    // The ones the engine made are handed back.
    ensureEngine(800, 600);
    // Asking again for an index the engine already made returns the existing layer, not a new one.
    EXPECT_EQ(SpriteLayer::createSystem(0), systemLayer(SystemLayer::Gui));
    // Index 1 is the default layer, whose priority is 1.
    EXPECT_EQ(SpriteLayer::createSystem(1)->priority(), 1u);
}

}  // namespace
}  // namespace tavro::testing
