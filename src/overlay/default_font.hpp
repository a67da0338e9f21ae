#pragma once
// The two fonts the engine cuts from its embedded atlas at start: the default font, which
// the host can name (and delete from the font registry without losing it), and the
// engine's own copy that drawn text starts with.
#include <cstdint>
#include <memory>

namespace tavro {

class Font;

// The atlas's grid: first character 0, 16 x 16 cells, an 8-pixel space, proportional glyphs.
void createDefaultFonts();
void releaseDefaultFonts();
// Null before the engine starts and after it shuts down.
const std::shared_ptr<Font>& defaultFont();
const std::shared_ptr<Font>& engineFont();

// The font a command draws, measures or prints with: the default font whether or not its
// registry entry was deleted, otherwise the font registry's (a bad handle is fatal, exit
// code 2, naming `functionName`).
std::shared_ptr<Font> fontForText(std::uint32_t handle, const char* functionName);

}  // namespace tavro
