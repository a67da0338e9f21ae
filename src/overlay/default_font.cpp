#include "overlay/default_font.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "core/registries.hpp"
#include "overlay/font.hpp"
#include "platform/resources.hpp"

namespace tavro {
namespace {

std::shared_ptr<Font> defaultFontHeld, engineFontHeld;

constexpr const char* atlasResource = "fonts/103.png";
constexpr const char* atlasFileName = "tavro_font.png";

// Fonts load through the picture-file path like every other font, so the atlas is written
// out for the moment it is read. The file sits in a folder of this process's own (as the
// engine's shader sources do) so that engines starting side by side never read each
// other's half-written file, and it is gone again once the font is cut.
std::shared_ptr<Font> fontFromAtlas() {
    const std::string_view atlas = platform::findResource(atlasResource);
    if (atlas.empty()) core::reportFatalError("The engine's default font atlas is missing from the plug-in.", 4);
    const std::string folder = engineState().tempFolder + "tavro-" + std::to_string(::getpid());
    const std::string path = folder + "/" + atlasFileName;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::remove(path, ignored);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(atlas.data(), static_cast<std::streamsize>(atlas.size()));
        if (!out) core::reportFatalError("Cannot write the engine's default font to '" + path + "'.", 4);
    }
    std::shared_ptr<Font> font = Font::load(path, FontGrid{0, 16, 16, 8, 0});
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(folder, ignored);  // only when empty
    return font;
}

}  // namespace

void createDefaultFonts() {
    defaultFontHeld = fontFromAtlas();
    core::registries().fonts.add(defaultFontHeld);
    engineFontHeld = fontFromAtlas();
}

void releaseDefaultFonts() {
    defaultFontHeld.reset();
    engineFontHeld.reset();
}

const std::shared_ptr<Font>& defaultFont() { return defaultFontHeld; }
const std::shared_ptr<Font>& engineFont() { return engineFontHeld; }

std::shared_ptr<Font> fontForText(std::uint32_t handle, const char* functionName) {
    core::checkHandle(handle, functionName);
    if (defaultFontHeld && handle == defaultFontHeld->handle()) return defaultFontHeld;
    return core::registries().fonts.get(handle);
}

}  // namespace tavro
