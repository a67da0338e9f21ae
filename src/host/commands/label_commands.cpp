// Label commands: texts printed once onto a sprite of their own on the GUI layer. Label
// handles resolve through the label registry like every other handle.
#include "core/engine_state.hpp"
#include "core/registries.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/host_bridge.hpp"
#include "host/values.hpp"
#include "overlay/default_font.hpp"
#include "overlay/font.hpp"
#include "overlay/label.hpp"

namespace tavro::host {
namespace {
// fn is passed to resolve so that a bad handle is reported against the calling command.
Label& label(std::uint32_t handle, const char* fn) { return registries().labels.resolve(handle, fn); }
}  // namespace

std::uint32_t tavroCreateLabel(std::uint32_t font, const char* text, std::int32_t x, std::int32_t y) {
    // The device must exist before a label is made. The font handle is checked only after that,
    // through fontForText.
    requireDevice(__func__);
    return registries().labels.add(std::make_shared<Label>(fontForText(font, __func__), textOrEmpty(text), x, y));
}
std::uint32_t tavroCreateLabel(const char* text, std::int32_t x, std::int32_t y) {
    requireDevice(__func__);
    // Same as the overload above, except that it uses defaultFont() instead of resolving a font
    // handle.
    return registries().labels.add(std::make_shared<Label>(defaultFont(), textOrEmpty(text), x, y));
}
// Delete and Exists work on the registry directly, without going through label(), so they take no
// command name.
void tavroDeleteLabel(std::uint32_t h) { registries().labels.remove(h); }
std::int32_t tavroLabelExists(std::uint32_t h) { return registries().labels.contains(h) ? 1 : 0; }
void tavroSetLabelText(std::uint32_t h, const char* text) { label(h, __func__).setText(textOrEmpty(text)); }
std::uintptr_t tavroGetLabelText(std::uintptr_t previous, std::uint32_t h) {
    // The text is handed out through returnString, as the capture getter in input_commands.cpp
    // does.
    return returnString(previous, label(h, __func__).text());
}
void tavroSetLabelPosition(std::uint32_t h, std::int32_t x, std::int32_t y) { label(h, __func__).setPosition(x, y); }
void tavroSetLabelCameraMask(std::uint32_t h, std::uint32_t mask) { label(h, __func__).setCameraMask(mask); }

namespace {
using U = std::uint32_t;
using I = std::int32_t;
using S = const char*;
}  // namespace

std::span<const CommandEntry> labelCommands() {
    // CREATE LABEL appears twice with the same name. The signatures "DDSDD" and "DSDD" tell apart
    // the call with a font handle from the call without one.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE LABEL[", "DDSDD", tavroCreateLabel, U(U, S, I, I)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE LABEL[", "DSDD", tavroCreateLabel, U(S, I, I)),
        TAVRO_COMMAND("TAVRO DELETE LABEL", "D", tavroDeleteLabel),
        TAVRO_COMMAND("TAVRO LABEL EXISTS[", "DD", tavroLabelExists),
        TAVRO_COMMAND("TAVRO SET LABEL TEXT", "DS", tavroSetLabelText),
        TAVRO_COMMAND("TAVRO GET LABEL TEXT[", "SD", tavroGetLabelText),
        TAVRO_COMMAND("TAVRO SET LABEL POSITION", "DDD", tavroSetLabelPosition),
        TAVRO_COMMAND("TAVRO SET LABEL CAMERA MASK", "DD", tavroSetLabelCameraMask));
    // The span refers to a static built on the first call.
    return entries;
}

}  // namespace tavro::host
