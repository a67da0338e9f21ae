/*
 * Declares the render window and display mode command functions so that code other than the
 * command table can call them directly. Each one returns 0, or does nothing, while no render
 * window is registered. The move, size and style setters also do nothing in fullscreen.
 */
#pragma once
// Render window and display mode commands, for callers inside the engine and tests.
#include <cstdint>

namespace tavro::host {

std::uint32_t tavroGetScreenWidth();
std::uint32_t tavroGetScreenHeight();
std::uint32_t tavroGetDesktopWidth();
std::uint32_t tavroGetDesktopHeight();
std::uint32_t tavroGetWindowWidth();
std::uint32_t tavroGetWindowHeight();
std::uint32_t tavroGetWindowClientWidth();
std::uint32_t tavroGetWindowClientHeight();
void tavroSetWindowSize(std::uint32_t width, std::uint32_t height);
void tavroSetWindowClientSize(std::uint32_t width, std::uint32_t height);
void tavroSetWindowPosition(std::int32_t x, std::int32_t y);
void tavroSetWindowCaption(const char* caption);
void tavroSetWindowStyle(std::uint32_t style);
std::uint32_t tavroBuildWindowStyle(std::uint32_t visible, std::uint32_t caption, std::uint32_t border,
                                    std::uint32_t sizingBorder, std::uint32_t systemMenu, std::uint32_t maximizeBox,
                                    std::uint32_t minimizeBox);
std::uint32_t tavroIsFullscreenMode();
// Any nonzero fullscreen value asks for fullscreen.
void tavroSetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t fullscreen);
void tavroScanForDisplayModes();
std::uint32_t tavroGetDisplayModeCount();
// The index is zero-based, and an index past the end of the scanned list returns 0, as does the
// height getter.
std::uint32_t tavroGetDisplayModeWidth(std::uint32_t index);
std::uint32_t tavroGetDisplayModeHeight(std::uint32_t index);
std::uint32_t tavroIsValidDisplayMode(std::uint32_t width, std::uint32_t height);

}  // namespace tavro::host
