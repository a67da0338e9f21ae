// Animation commands: the animations of an object, copies and frame ranges cut out, their
// direction, rate and frame, and playing them on an object's limbs.
#include "host/commands/animation_commands.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "core/registries.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/object_commands.hpp"
#include "host/host_bridge.hpp"
#include "host/values.hpp"
#include "scene/animation.hpp"
#include "scene/limb.hpp"
#include "scene/object.hpp"

namespace tavro::host {
namespace {

// Resolves a handle in the animation registry, passing `fn` (the caller's `__func__`) on to the
// registry so that any failure can name the command.
Animation& animationOf(std::uint32_t handle, const char* fn) { return registries().animations.resolve(handle, fn); }

// Reads the engine's current tick at each call. Every channel change below is stamped with this
// tick.
std::uint32_t now() { return engineState().currentTick; }

// The limb a command starts at: the root for 0 (none when the object has no tree left).
Limb* startingLimb(Object& object, std::uint32_t limb, const char* fn) {
    // Limb 0 selects the root. The root pointer can be null when the object has no tree left, and
    // every caller then returns without doing anything.
    if (!limb) return object.rootLimb.get();
    Limb& l = limbOf(limb, fn);
    // A valid limb handle from a different object is fatal. Without this check, the command would
    // act on another object's tree.
    if (!object.owns(&l)) {
        reportFatalError(findCommandName(fn) + ": the limb does not belong to the object.", objectErrorExitCode);
    }
    return &l;
}

// Frames outside an animation can only be a mistake: clamped, they would play or cut a
// range the program never asked for. -1 stands for the last frame where `endAllowed`.
void checkFrame(std::int32_t frame, std::int32_t last, bool endAllowed, const char* what, const char* fn) {
    // Example: with last = 9, frames 0 to 9 pass and 10 is fatal. -1 passes only where
    // `endAllowed` is set, so a start frame of -1 is always refused.
    if ((frame >= 0 && frame <= last) || (endAllowed && frame == -1)) return;
    reportFatalError(findCommandName(fn) + ": the " + what + " " + std::to_string(frame) +
                         " lies outside the animation, whose frames are 0 to " + std::to_string(last) +
                         (endAllowed ? " (-1 for the last)." : "."),
                     objectErrorExitCode);
}

// Resolves the starting limb once, then hands `visit` the animation state of each limb that
// `limbSelection` yields for the `thisLimbOnly` flag. Limbs whose `animationState` is null are
// skipped, so a limb that has never had an animation is left untouched, and no limb at all is
// visited when the object has no tree.
template <class Visit>
void forEachSelectedChannel(Object& object, std::uint32_t limb, std::int32_t thisLimbOnly, const char* fn, Visit visit) {
    Limb* from = startingLimb(object, limb, fn);
    if (!from) return;
    for (Limb* selected : limbSelection(*from, thisLimbOnly != 0)) {
        if (selected->animationState) visit(*static_cast<ChannelState*>(selected->animationState));
    }
}

}  // namespace

// ---- the animations of an object ----

std::uint32_t tavroGetAnimationFromObject(std::uint32_t object, std::uint32_t index) {
    // The index is checked against the object's list before use. For example, with 3 animations,
    // index 3 is fatal and 2 is the last one accepted.
    const auto& animations = objectOf(object, __func__).animationOrNone().animations;
    if (index >= animations.size()) {
        reportFatalError("Invalid animation id provided to tavroGetAnimationFromObject.", objectErrorExitCode);
    }
    // The handle comes from the registry's `reRegistered` applied to the object's own entry.
    // Extract and clone instead `add` newly made animations.
    return registries().animations.reRegistered(animations[index]);
}

std::uint32_t tavroGetObjectAnimationCount(std::uint32_t object) {
    return static_cast<std::uint32_t>(objectOf(object, __func__).animationOrNone().animations.size());
}

std::int32_t tavroObjectHasAnimations(std::uint32_t object) {
    // Returns 1 or 0 rather than a bool, as every yes/no command here does.
    return objectOf(object, __func__).animationOrNone().animations.empty() ? 0 : 1;
}

// ---- animations made from others ----

std::uint32_t tavroExtractAnimation(std::uint32_t animation, std::int32_t firstFrame, std::int32_t lastFrame,
                                    const char* name) {
    const Animation& a = animationOf(animation, __func__);
    const auto frames = static_cast<std::int32_t>(a.frameCount);
    // The animation's `frameCount` is passed as the highest frame accepted. The first frame has no
    // -1 form, while the last frame may be -1.
    checkFrame(firstFrame, frames, false, "first frame", __func__);
    checkFrame(lastFrame, frames, true, "last frame", __func__);
    // A null `name` becomes empty text. The cut-out range is registered as a new animation with
    // its own handle.
    return registries().animations.add(a.extract(firstFrame, lastFrame, textOrEmpty(name)));
}

std::uint32_t tavroCloneAnimation(std::uint32_t animation) {
    // The clone gets a fresh handle of its own, separate from the source's handle.
    return registries().animations.add(animationOf(animation, __func__).clone());
}

// Objects playing the animation keep it until they play something else.
void tavroDeleteAnimation(std::uint32_t animation) {
    // The result is discarded. The resolve runs only so that a bad handle fails here, with this
    // command's name, before `remove` is reached.
    animationOf(animation, __func__);
    registries().animations.remove(animation);
}

std::int32_t tavroAnimationExists(std::uint32_t animation) {
    // Only asks the registry, so an unknown handle gives 0 and is never fatal.
    return registries().animations.contains(animation) ? 1 : 0;
}

// ---- state ----

std::int32_t tavroIsAnimationPlaying(std::uint32_t animation) {
    // Reports 1 as soon as any one channel plays. An animation with no channels gives 0.
    for (const auto& channel : animationOf(animation, __func__).channels) {
        if (channel->playing) return 1;
    }
    return 0;
}

std::int32_t tavroIsAnimationLooping(std::uint32_t animation) {
    // Only channels that are playing count, so a looping channel that has been stopped reports 0.
    for (const auto& channel : animationOf(animation, __func__).channels) {
        if (channel->playing && channel->looping) return 1;
    }
    return 0;
}

void tavroReverseAnimation(std::uint32_t animation, std::int32_t reversed) {
    Animation& a = animationOf(animation, __func__);
    // The flag is stored on the animation first, then pushed to every channel with the same
    // normalised value.
    a.reversed = reversed != 0;
    for (const auto& channel : a.channels) setChannelReversed(*channel, a.reversed, now());
}

// Exported with default visibility because it has no table entry and is reached only by direct
// calls.
__attribute__((visibility("default"))) std::int32_t tavroIsAnimationReversed(std::uint32_t animation) {
    return animationOf(animation, __func__).reversed ? 1 : 0;
}

void tavroSetAnimationFramesPerSecond(std::uint32_t animation, float fps) {
    Animation& a = animationOf(animation, __func__);
    // 0 would stop the animation for good (no rate can be scaled back from it), and a rate
    // that is not finite poisons every position after it.
    if (!(fps > 0.0f) || !std::isfinite(fps)) {
        reportFatalError(findCommandName(__func__) + ": " + core::numberText(fps) +
                             " frames per second cannot be; the rate must be finite and above 0.",
                         objectErrorExitCode);
    }
    // The current tick goes with the new rate so that each channel's change can be anchored at
    // this moment.
    a.setFramesPerSecond(fps, now());
}

std::uint32_t tavroGetAnimationFramesPerSecond(std::uint32_t animation) {
    // Float results travel as their bits in a `uint32_t`. The cast narrows the rate to `float`
    // before `floatResult` packs it.
    return floatResult(static_cast<float>(animationOf(animation, __func__).framesPerSecond()));
}

std::uintptr_t tavroGetAnimationName(std::uintptr_t previous, std::uint32_t animation) {
    // `previous` is handed to `returnString` together with the animation's name.
    return returnString(previous, animationOf(animation, __func__).name);
}

std::uint32_t tavroGetAnimationFrameCount(std::uint32_t animation) { return animationOf(animation, __func__).frameCount; }

void tavroSetAnimationFrame(std::uint32_t animation, std::int32_t frame) {
    // Unlike the play command, no range check is made here. Each channel receives `frame` as
    // given, all stamped at the current tick.
    for (const auto& channel : animationOf(animation, __func__).channels) setChannelFrame(*channel, frame, now());
}

std::int32_t tavroGetAnimationFrame(std::uint32_t animation) {
    const Animation& a = animationOf(animation, __func__);
    // With no channels the answer is 0. Otherwise only the first channel's frame is reported.
    return a.channels.empty() ? 0 : channelFrame(*a.channels.front(), now());
}

// ---- playing on an object ----

void tavroSetObjectAnimation(std::uint32_t object, std::uint32_t animation, std::int32_t loop,
                             std::uint32_t blendMilliseconds, std::uint32_t limb, std::int32_t thisLimbOnly) {
    Object& o = objectOf(object, __func__);
    // The animation is held through a `shared_ptr`. This is what lets objects keep playing it
    // after `tavroDeleteAnimation` drops the registry entry.
    std::shared_ptr<Animation> a = registries().animations.resolveShared(animation, __func__);
    // The object and animation are both resolved before the limb, so either bad handle is fatal
    // even when the object has no tree and the command would otherwise do nothing.
    Limb* from = startingLimb(o, limb, __func__);
    if (!from) return;
    setObjectAnimation(o, a, loop != 0, blendMilliseconds, *from, thisLimbOnly != 0, now());
}

void tavroPlayObjectAnimation(std::uint32_t object, std::int32_t loop, std::uint32_t limb, std::int32_t startFrame,
                              std::int32_t endFrame, std::int32_t currentFrame, std::int32_t thisLimbOnly) {
    Object& o = objectOf(object, __func__);
    // Every channel is checked before any plays, so a refused range changes nothing.
    const char* fn = __func__;
    // `fn` is captured because `__func__` inside a lambda names the lambda's call operator, not
    // this command. Each channel is checked against its own last frame, and an end frame of -1 is
    // allowed.
    forEachSelectedChannel(o, limb, thisLimbOnly, fn, [&](ChannelState& channel) {
        checkFrame(startFrame, channelLastFrame(channel), false, "start frame", fn);
        checkFrame(endFrame, channelLastFrame(channel), true, "end frame", fn);
    });
    // Runs only if every check in the first pass returned. A refused frame is fatal, so no channel
    // starts playing with a partial range.
    forEachSelectedChannel(o, limb, thisLimbOnly, __func__, [&](ChannelState& channel) {
        // `currentFrame` is not range-checked by this command; it goes straight to `playChannel`.
        playChannel(channel, loop != 0, startFrame, endFrame, currentFrame, now());
    });
}

void tavroStopObjectAnimation(std::uint32_t object, std::uint32_t limb, std::int32_t thisLimbOnly) {
    // Selection works as in play. Limbs without an animation state are skipped, so stopping an
    // unanimated tree does nothing.
    forEachSelectedChannel(objectOf(object, __func__), limb, thisLimbOnly, __func__,
                           [](ChannelState& channel) { stopChannel(channel, now()); });
}

void tavroResumeObjectAnimation(std::uint32_t object, std::uint32_t limb, std::int32_t thisLimbOnly) {
    forEachSelectedChannel(objectOf(object, __func__), limb, thisLimbOnly, __func__,
                           [](ChannelState& channel) { resumeChannel(channel, now()); });
}

// The list is built once, on the first call, and kept in a static, so the returned span stays
// valid. Names ending in "[" return a value, and their type string starts with the result's
// letter. For example, "DDDDS" for extract is a D result followed by three D parameters and an S
// name.
std::span<const CommandEntry> animationCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND("TAVRO GET ANIMATION FROM OBJECT[", "DDD", tavroGetAnimationFromObject),
        TAVRO_COMMAND("TAVRO GET OBJECT ANIMATION COUNT[", "DD", tavroGetObjectAnimationCount),
        TAVRO_COMMAND("TAVRO OBJECT HAS ANIMATIONS[", "DD", tavroObjectHasAnimations),
        TAVRO_COMMAND("TAVRO EXTRACT ANIMATION[", "DDDDS", tavroExtractAnimation),
        TAVRO_COMMAND("TAVRO CLONE ANIMATION[", "DD", tavroCloneAnimation),
        TAVRO_COMMAND("TAVRO DELETE ANIMATION", "D", tavroDeleteAnimation),
        TAVRO_COMMAND("TAVRO ANIMATION EXISTS[", "DD", tavroAnimationExists),
        TAVRO_COMMAND("TAVRO IS ANIMATION PLAYING[", "DD", tavroIsAnimationPlaying),
        TAVRO_COMMAND("TAVRO IS ANIMATION LOOPING[", "DD", tavroIsAnimationLooping),
        TAVRO_COMMAND_DEFAULTS("TAVRO REVERSE ANIMATION", "DD", tavroReverseAnimation, (1, 2), 1),
        TAVRO_COMMAND("TAVRO SET ANIMATION FRAMES PER SECOND", "DF", tavroSetAnimationFramesPerSecond),
        TAVRO_COMMAND("TAVRO GET ANIMATION FRAMES PER SECOND[", "FD", tavroGetAnimationFramesPerSecond),
        TAVRO_COMMAND("TAVRO GET ANIMATION NAME[", "SD", tavroGetAnimationName),
        TAVRO_COMMAND("TAVRO GET ANIMATION FRAME COUNT[", "DD", tavroGetAnimationFrameCount),
        TAVRO_COMMAND("TAVRO SET ANIMATION FRAME", "DD", tavroSetAnimationFrame),
        TAVRO_COMMAND("TAVRO GET ANIMATION FRAME[", "DD", tavroGetAnimationFrame),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET OBJECT ANIMATION", "DDDDDD", tavroSetObjectAnimation, (3, 4, 5, 6), 100u,
                               0u, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO PLAY OBJECT ANIMATION", "DDDDDDD", tavroPlayObjectAnimation, (2, 3, 4, 5, 6, 7),
                               0u, 0, -1, 0, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO STOP OBJECT ANIMATION", "DDD", tavroStopObjectAnimation, (1, 2, 3), 0u, 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO RESUME OBJECT ANIMATION", "DDD", tavroResumeObjectAnimation, (1, 2, 3), 0u, 0));
    return entries;
}

}  // namespace tavro::host
