// Bogus and deleted image, sprite and font handles end the program with exit code 2 and
// their registry's text.
#include <gtest/gtest.h>

#include "drawable_scene.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro::testing {
namespace {

// A handle value passed wherever a real image, sprite or font handle is expected; no case
// registers it first.
constexpr std::uint32_t bogus = 0x7654321;

// Starts the engine, creates a 4 x 4 image through its command and deletes it at once. The
// returned handle was once valid but now names nothing. The engine start is here because the
// deleted-handle cases call this inside their own lambdas.
std::uint32_t deletedImage() {
    ensureEngine(800, 600);
    const std::uint32_t image = call<std::uint32_t>("TAVRO CREATE IMAGE[", "DDD", 4u, 4u);
    call<void>("TAVRO DELETE IMAGE", "D", image);
    return image;
}

// The font counterpart goes straight to the font registry with the in-memory grid font rather than
// through a command.
std::uint32_t deletedFont() {
    ensureEngine(800, 600);
    const std::uint32_t font = core::registries().fonts.add(blockFont());
    core::registries().fonts.remove(font);
    return font;
}

TEST(DrawableDeathTest, BadHandles) {
    const std::string noImage = "No such Image exists!", noSprite = "No such Sprite exists!",
                      noFont = "No such Font exists!";
    // expectFatal runs each case on its own, expecting exit code 2 and the registry's text, so
    // drawing, text and setting the current font each check their handle.
    const std::vector<FatalCase> cases = {
        {"a bogus image", [] { ensureEngine(800, 600); call<void>("TAVRO DRAW IMAGE", "DDD", 0, 0, bogus); }, 2, noImage},
        {"a deleted image", [] { call<void>("TAVRO DRAW IMAGE", "DDDFDD", 0, 0, deletedImage(), 1.0f, 4, 4); }, 2, noImage},
        {"a bogus sprite", [] { ensureEngine(800, 600); call<void>("TAVRO DRAW SPRITE", "DDD", 0, 0, bogus); }, 2, noSprite},
        {"a bogus font to draw with",
         [] { ensureEngine(800, 600); call<void>("TAVRO DRAW TEXT", "DDSDD", 0, 0, "A", 0, bogus); }, 2, noFont},
        {"a deleted font to draw with",
         [] { call<void>("TAVRO DRAW TEXT", "DDSDD", 0, 0, "A", 1, deletedFont()); }, 2, noFont},
        {"a bogus current font", [] { ensureEngine(800, 600); call<void>("TAVRO SET CURRENT FONT", "D", bogus); }, 2, noFont},
        {"a deleted current font", [] { call<void>("TAVRO SET CURRENT FONT", "D", deletedFont()); }, 2, noFont},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

}  // namespace
}  // namespace tavro::testing
