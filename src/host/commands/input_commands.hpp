#pragma once
// Keyboard, mouse and text capture commands, for callers inside the engine and tests.
#include <cstdint>

namespace tavro::host {

// Keys are scan codes 0..255 and buttons 0..3 (left, right, middle, fourth); others read as 0.
std::int32_t tavroIsKeyDown(std::uint32_t key);
std::int32_t tavroIsKeyHit(std::uint32_t key);
std::int32_t tavroIsKeyReleased(std::uint32_t key);
std::int32_t tavroIsKeyActive(std::uint32_t key);
std::int32_t tavroIsMouseButtonDown(std::uint32_t button);
std::int32_t tavroIsMouseButtonHit(std::uint32_t button);
std::int32_t tavroIsMouseButtonReleased(std::uint32_t button);
std::int32_t tavroGetMouseX();
std::int32_t tavroGetMouseY();
std::int32_t tavroGetMouseZ();
std::int32_t tavroGetMouseMoveX();
std::int32_t tavroGetMouseMoveY();
std::int32_t tavroGetMouseMoveZ();
void tavroSetMousePosition(std::int32_t x, std::int32_t y, std::int32_t client);

void tavroBeginStringCapture(const char* initialText);
void tavroEndStringCapture();
std::int32_t tavroIsCapturingString();
std::uintptr_t tavroGetCapturedString(std::uintptr_t previous);
std::uint32_t tavroGetCapturedStringLength();
std::uint32_t tavroGetCaptureCaretOffset();
std::uint32_t tavroGetCaptureCaretRow();
std::uint32_t tavroGetCaptureCaretColumn();
void tavroSetCaptureCaretOffset(std::uint32_t offset);
void tavroSetCaptureCaretPosition(std::uint32_t row, std::uint32_t column);
void tavroSetCaptureCharacterAction(std::uint32_t character, std::int32_t action);

}  // namespace tavro::host
