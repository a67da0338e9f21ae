// 3D line commands: segments queued for the next camera pass.
#include "host/commands/line_commands.hpp"

#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "render/line_batch.hpp"

namespace tavro::host {

void tavroDraw3DLine(float x1, float y1, float z1, float x2, float y2, float z2, std::uint32_t colour) {
    tavroDraw3DLine(x1, y1, z1, x2, y2, z2, colour, 0);
}

void tavroDraw3DLine(float x1, float y1, float z1, float x2, float y2, float z2, std::uint32_t colour,
                     std::int32_t late) {
    // Before the engine starts and after it shuts down there is no batch to fill.
    if (LineBatch* batch = lineBatch()) {
        batch->queue(late != 0 ? LineSet::Late : LineSet::Early, {x1, y1, z1}, {x2, y2, z2}, colour);
    }
}

namespace {
using EarlyLine = void(float, float, float, float, float, float, std::uint32_t);
using AnyLine = void(float, float, float, float, float, float, std::uint32_t, std::int32_t);
}  // namespace

std::span<const CommandEntry> lineCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW 3DLINE", "FFFFFFD", tavroDraw3DLine, EarlyLine),
        TAVRO_COMMAND_OVERLOAD("TAVRO DRAW 3DLINE", "FFFFFFDD", tavroDraw3DLine, AnyLine));
    return entries;
}

}  // namespace tavro::host
