#pragma once
// Animation commands, for callers inside the engine and tests. Commands with optional
// trailing parameters are declared here in their full form; the host reaches their
// shorter forms through the command table.
#include <cstdint>

namespace tavro::host {

std::uint32_t tavroGetAnimationFromObject(std::uint32_t object, std::uint32_t index);
std::uint32_t tavroGetObjectAnimationCount(std::uint32_t object);
std::int32_t tavroObjectHasAnimations(std::uint32_t object);
std::uint32_t tavroExtractAnimation(std::uint32_t animation, std::int32_t firstFrame, std::int32_t lastFrame,
                                    const char* name);
std::uint32_t tavroCloneAnimation(std::uint32_t animation);
void tavroDeleteAnimation(std::uint32_t animation);
std::int32_t tavroAnimationExists(std::uint32_t animation);
std::int32_t tavroIsAnimationPlaying(std::uint32_t animation);
std::int32_t tavroIsAnimationLooping(std::uint32_t animation);
void tavroReverseAnimation(std::uint32_t animation, std::int32_t reversed);
// Not a command of the table: for programs that call the plug-in directly.
std::int32_t tavroIsAnimationReversed(std::uint32_t animation);
void tavroSetAnimationFramesPerSecond(std::uint32_t animation, float fps);
std::uint32_t tavroGetAnimationFramesPerSecond(std::uint32_t animation);  // float bits
std::uintptr_t tavroGetAnimationName(std::uintptr_t previous, std::uint32_t animation);
std::uint32_t tavroGetAnimationFrameCount(std::uint32_t animation);
void tavroSetAnimationFrame(std::uint32_t animation, std::int32_t frame);
std::int32_t tavroGetAnimationFrame(std::uint32_t animation);
void tavroSetObjectAnimation(std::uint32_t object, std::uint32_t animation, std::int32_t loop,
                             std::uint32_t blendMilliseconds, std::uint32_t limb, std::int32_t thisLimbOnly);
void tavroPlayObjectAnimation(std::uint32_t object, std::int32_t loop, std::uint32_t limb, std::int32_t startFrame,
                              std::int32_t endFrame, std::int32_t currentFrame, std::int32_t thisLimbOnly);
void tavroStopObjectAnimation(std::uint32_t object, std::uint32_t limb, std::int32_t thisLimbOnly);
void tavroResumeObjectAnimation(std::uint32_t object, std::uint32_t limb, std::int32_t thisLimbOnly);

}  // namespace tavro::host
