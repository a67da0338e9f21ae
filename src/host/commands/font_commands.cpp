// Font commands: grid fonts loaded from pictures, the default font, measuring and printing
// text. Every font handle resolves through the font registry or names the default font.
#include "core/engine_state.hpp"
#include "core/registries.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/values.hpp"
#include "image/pixel_map.hpp"
#include "overlay/default_font.hpp"
#include "overlay/font.hpp"

namespace tavro::host {

std::uint32_t tavroLoadFont(const char* file, std::uint32_t firstCharacter, std::uint32_t columns, std::uint32_t rows,
                            std::uint32_t spaceWidth, std::uint32_t fixedWidth) {
    requireDevice(__func__);  // the picture is read through an image
    return registries().fonts.add(Font::load(textOrEmpty(file), FontGrid{firstCharacter, columns, rows, spaceWidth, fixedWidth}));
}
void tavroDeleteFont(std::uint32_t h) { registries().fonts.remove(h); }
std::int32_t tavroFontExists(std::uint32_t h) { return registries().fonts.contains(h) ? 1 : 0; }
std::uint32_t tavroGetDefaultFont() { return defaultFont() ? defaultFont()->handle() : 0; }

std::uint32_t tavroComputeRequiredTextWidth(std::uint32_t font, const char* text) {
    return fontForText(font, __func__)->measure(textOrEmpty(text)).width;
}
std::uint32_t tavroComputeRequiredTextHeight(std::uint32_t font, const char* text) {
    return fontForText(font, __func__)->measure(textOrEmpty(text)).height;
}
// The glyph stays shared with the font: it enters the pixel map registry so the pixel map
// commands can read and edit it, and deleting that entry leaves the font's glyph in place.
std::uint32_t tavroGetFontCharacter(std::uint32_t font, std::uint32_t code) {
    const std::shared_ptr<PixelMap>& glyph = fontForText(font, __func__)->glyph(static_cast<std::uint8_t>(code & 0xFF));
    return registries().pixelMaps.reRegistered(glyph);
}
std::uint32_t tavroPrintToPixelmap(std::uint32_t font, const char* text) {
    return registries().pixelMaps.add(fontForText(font, __func__)->print(textOrEmpty(text)));
}

std::span<const CommandEntry> fontCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO LOAD FONT[", "DSDDDDD", tavroLoadFont, (5, 6), 0u),
        TAVRO_COMMAND("TAVRO DELETE FONT", "D", tavroDeleteFont),
        TAVRO_COMMAND("TAVRO FONT EXISTS[", "DD", tavroFontExists),
        TAVRO_COMMAND("TAVRO GET DEFAULT FONT[", "D", tavroGetDefaultFont),
        TAVRO_COMMAND("TAVRO GET TEXT WIDTH[", "DDS", tavroComputeRequiredTextWidth),
        TAVRO_COMMAND("TAVRO GET TEXT HEIGHT[", "DDS", tavroComputeRequiredTextHeight),
        TAVRO_COMMAND("TAVRO GET FONT CHARACTER[", "DDD", tavroGetFontCharacter),
        TAVRO_COMMAND("TAVRO PRINT TO PIXELMAP[", "DDS", tavroPrintToPixelmap));
    return entries;
}

}  // namespace tavro::host
