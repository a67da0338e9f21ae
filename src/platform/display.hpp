#pragma once
// Display modes of the screen that shows a window, as records shaped like the platform
// mode descriptions host programs know (width, height, refresh rate as a fraction, format).
#include <cstdint>
#include <vector>

namespace tavro::platform {

class NativeWindow;

struct DisplayModeDesc {
    std::uint32_t width = 0, height = 0;
    std::uint32_t refreshNumerator = 0, refreshDenominator = 1;
    std::uint32_t format = 0;  // DXGI number
    std::uint32_t scanlineOrdering = 0, scaling = 0;
};

// The one format modes are listed in: B8G8R8A8_UNORM.
constexpr std::uint32_t displayModeFormat = 87;

// Modes of the window's display in the order the system lists them, 32-bit colour only.
// Empty when the display cannot be asked.
std::vector<DisplayModeDesc> displayModesOf(const NativeWindow& window);


}  // namespace tavro::platform
