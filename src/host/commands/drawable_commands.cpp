// Drawable commands: handles resolved through their registries, then queued for the next
// camera pass with drawables enabled.
#include "core/registries.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/drawable_commands.hpp"
#include "image/image.hpp"
#include "overlay/default_font.hpp"
#include "overlay/drawable.hpp"
#include "overlay/font.hpp"
#include "overlay/sprite.hpp"

namespace tavro::host {
namespace {

// A font to draw with; 0 is the current font (null here).
std::shared_ptr<Font> drawingFont(std::uint32_t handle, const char* fn) {
    if (handle == 0) return nullptr;
    return fontForText(handle, fn);
}

}  // namespace

// The one-colour form uses colour1 for both ends and a width of 1; the six-argument form below
// keeps width 1 with two colours.
void tavroDrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour1) {
    queueLine(x1, y1, x2, y2, colour1, colour1, 1);
}
void tavroDrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour1,
                   std::uint32_t colour2) {
    queueLine(x1, y1, x2, y2, colour1, colour2, 1);
}
void tavroDrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour1,
                   std::uint32_t colour2, std::uint32_t width) {
    queueLine(x1, y1, x2, y2, colour1, colour2, width);
}

void tavroDrawRect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
    // One colour is given to all four corners.
    queueRect(x, y, width, height, colour, colour, colour, colour);
}
void tavroDrawRect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t topLeft,
                   std::uint32_t topRight, std::uint32_t bottomLeft, std::uint32_t bottomRight) {
    queueRect(x, y, width, height, topLeft, topRight, bottomLeft, bottomRight);
}

void tavroDrawCircle(std::int32_t x, std::int32_t y, std::uint32_t size, std::uint32_t centre) {
    // The centre colour is also passed as the rim colour.
    queueCircle(x, y, size, centre, centre);
}
void tavroDrawCircle(std::int32_t x, std::int32_t y, std::uint32_t size, std::uint32_t centre, std::uint32_t rim) {
    queueCircle(x, y, size, centre, rim);
}

void tavroDrawImage(std::int32_t x, std::int32_t y, std::uint32_t image, float opacity, std::int32_t width,
                    std::int32_t height) {
    // The image handle must resolve; opacity, width and height are queued as given, with table
    // defaults of 1.0, -1 and -1.
    queueImage(x, y, registries().images.resolveShared(image, __func__), opacity, width, height);
}

void tavroDrawText(std::int32_t x, std::int32_t y, const char* text, std::int32_t centred, std::uint32_t font) {
    std::shared_ptr<Font> with = drawingFont(font, __func__);
    // A null text pointer becomes an empty view, any nonzero centred flag centres, and a font of 0
    // queues a null font.
    queueText(x, y, text ? std::string_view(text) : std::string_view(), centred != 0, std::move(with));
}

void tavroDrawSprite(std::int32_t x, std::int32_t y, std::uint32_t sprite, std::int32_t, std::int32_t width,
                     std::int32_t height, float angle) {
    // The sprite handle must resolve; width, height and angle are queued as given, with table
    // defaults of -1, -1 and spriteOwnAngle.
    queueSprite(x, y, registries().sprites.resolveShared(sprite, __func__), width, height, angle);
}

void tavroSetCurrentFont(std::uint32_t font) {
    // Unlike drawingFont, 0 gets no special case here: the handle always goes to fontForText.
    setCurrentFont(fontForText(font, __func__));
}

namespace {
using I = std::int32_t;
using U = std::uint32_t;
}  // namespace

std::span<const CommandEntry> drawableCommands() {
    // Entries of the same name differ in their number of arguments, and TAVRO_COMMAND_OVERLOAD
    // ties each one to the signature of one overload.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW LINE", "DDDDD", tavroDrawLine, void(I, I, I, I, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW LINE", "DDDDDD", tavroDrawLine, void(I, I, I, I, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW LINE", "DDDDDDD", tavroDrawLine, void(I, I, I, I, U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW RECT", "DDDDD", tavroDrawRect, void(I, I, U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW RECT", "DDDDDDDD", tavroDrawRect, void(I, I, U, U, U, U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW CIRCLE", "DDDD", tavroDrawCircle, void(I, I, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW CIRCLE", "DDDDD", tavroDrawCircle, void(I, I, U, U, U)),
        TAVRO_COMMAND_DEFAULTS("TAVRO DRAW IMAGE", "DDDFDD", tavroDrawImage, (3, 4, 6), 1.0f, -1, -1),
        TAVRO_COMMAND_DEFAULTS("TAVRO DRAW TEXT", "DDSDD", tavroDrawText, (3, 4, 5), 0, 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO DRAW SPRITE", "DDDDDDF", tavroDrawSprite, (3, 4, 6, 7), 0, -1, -1,
                               spriteOwnAngle),
        TAVRO_COMMAND("TAVRO SET CURRENT FONT", "D", tavroSetCurrentFont));
    return entries;
}

}  // namespace tavro::host
