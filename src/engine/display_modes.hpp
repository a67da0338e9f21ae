#pragma once
// The engine's list of display modes and the switch between sizes and fullscreen states:
// swap chain, back-buffer and depth views, screen size and window placement move together.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace tavro {

class RenderWindow;

// Appends every fetched mode whose width x height the list does not have yet, in the
// fetched order, so the first of several refresh rates of one size is the one kept.
void appendDisplayModes(std::vector<platform::DisplayModeDesc>& list,
                        std::span<const platform::DisplayModeDesc> fetched);

// Creates the list when absent and adds the modes of the display showing the render
// window. Without a render window or device there is nothing to ask; the list stays.
void scanDisplayModes();

// The list; a fatal error (exit code 1) before the first scan.
const std::vector<platform::DisplayModeDesc>& displayModeList();

bool isValidDisplayMode(std::uint32_t width, std::uint32_t height);

// Changes to a listed size, or shows the warning naming the size and source line and keeps
// the current mode.
void setDisplayMode(std::uint32_t width, std::uint32_t height, bool fullscreen);

// The warning text for a size the list does not have.
std::string unsupportedDisplayModeText(std::uint32_t width, std::uint32_t height);

// Resizes the swap chain and replaces the back-buffer and depth views, enters or leaves
// fullscreen, updates the screen size, and, when leaving fullscreen with a window given,
// centres the window with a client area of the new size. The main camera lets go of the
// old views before they are released and takes the new ones. Same size and state: nothing.
void changeDisplayMode(std::uint32_t width, std::uint32_t height, RenderWindow* window, bool fullscreen);


}  // namespace tavro
