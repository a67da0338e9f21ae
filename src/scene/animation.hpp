#pragma once
// Skeletal node animations of imported models. An Animation holds one channel state per
// limb it moves (by the limb's flat index in its object): the limb's position, rotation and
// scale keys and that limb's playback (clock, range, loop, direction, blending). Limbs point
// at the channel state they play; the render traversal asks the evaluator installed by
// `installAnimationEvaluator` to turn it into the limb's animation matrix, at most once per
// engine time stamp.
//
// Time is counted in ticks (the model's unit); a frame is `frameTime` ticks, and frame f
// starts at f * frameTime. An animation of duration D ticks has round(D) frames (at least
// one), so it plays as many frames per second as ticks per second; frame numbers run from 0
// to frameCount, the last one being the end of the animation. A channel plays the range
// [startFrame, endFrame]; its playback position is the ticks played since the range's
// beginning, from 0 to rangeLength. Reversed, a channel plays its keys mirrored in time (a
// key at k shows at duration - k), so the range runs from endFrame back to startFrame and
// playback positions, current frames and frames read back count from where it starts.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/handles.hpp"
#include "math/matrix.hpp"
#include "math/vector.hpp"
#include "scene/limb.hpp"

namespace tavro {

class Object;

// A value (position or scale as x, y, z; rotation as a quaternion x, y, z, w) at a time in
// ticks.
struct AnimationKey {
    math::Float4 value;
    float time = 0;
    float reserved[3] = {0, 0, 0};
};
static_assert(sizeof(AnimationKey) == 32);

enum KeyKind : std::uint32_t { PositionKeys = 0, RotationKeys = 1, ScaleKeys = 2 };

class Animation;

// `refreshOnce` asks for one evaluation at the next traversal even when the state is not
// playing or was evaluated at that time already (a new frame, a new animation, a blend in
// progress); it stays set while a blend into a stopped state lasts.
class ChannelState : public AnimationState {
  public:
    std::uint32_t flatIndex = 0;
    std::array<std::vector<AnimationKey>, 3> keys;  // by KeyKind
    Animation* animation = nullptr;  // the owner

    double rate = 24;        // ticks per second
    double frameTime = 1;    // ticks in one frame
    double duration = 0;     // ticks of the whole animation
    double rangeLength = 0;  // ticks of the playing range
    // Of each kind, the key at or before the last evaluated position.
    std::array<std::uint32_t, 3> cursor{};

    // The clock: the playback position is startOffset + rate * (t - startTime) / 1000 at
    // engine time t while playing, and stays where it was at pauseTime while not.
    std::uint32_t startTime = 0, pauseTime = 0;  // engine milliseconds
    double startOffset = 0;                      // ticks
    bool looping = false, reversed = false, evaluatedOnce = false;
    // A non-looping range played to its end; playing is cleared then.
    bool finished = false;
    // endFrame -1 stands for the end of the animation until a range is played.
    std::int32_t startFrame = 0, endFrame = -1, currentFrame = 0;

    // The pose is blended from the source's as long as it lives and the blend lasts.
    ChannelState* blendSource = nullptr;
    std::weak_ptr<Animation> blendSourceAnimation;
    std::uint32_t blendStart = 0, blendEnd = 0;
    std::uint32_t lastEvaluation = 0;
    // The last evaluated position (x, y, z), rotation (quaternion) and scale, blended, and
    // the matrix made of them.
    std::array<math::Float4, 3> posed{math::Float4{0, 0, 0, 0}, math::Float4{0, 0, 0, 1}, math::Float4{1, 1, 1, 0}};
    math::Float4x4 pose = math::identityMatrix();
};

class Animation : public core::HandleOwner, public std::enable_shared_from_this<Animation> {
  public:
    // One channel state per entry of `channels`, in that order.
    std::vector<std::unique_ptr<ChannelState>> channels;
    // Flat limb index to its channel state.
    std::map<std::uint32_t, ChannelState*> byLimb;

    double duration = 0;        // ticks
    double ticksPerSecond = 24;
    std::uint32_t frameCount = 0;
    std::string name;
    bool reversed = false;

    // A copy with channel states of its own (keys and playback; no blend in progress).
    std::shared_ptr<Animation> clone() const;
    // Frames [firstFrame, lastFrame] of every channel as an animation of their own, keys
    // moved to start at 0; the ends are sampled where no key lies on them. lastFrame -1 is
    // the end; the frames are clamped into the animation and put in order.
    std::shared_ptr<Animation> extract(std::int32_t firstFrame, std::int32_t lastFrame, std::string newName) const;

    // frameCount / (duration / ticksPerSecond).
    double framesPerSecond() const;
    // Ticks per second scaled so that `fps` frames play per second; every channel takes
    // the new rate and continues from where it is now, at engine time `now`.
    void setFramesPerSecond(double fps, std::uint32_t now);
};

// What a model file gives for one animated node.
struct ImportedChannel {
    std::string nodeName;
    std::array<std::vector<AnimationKey>, 3> keys;  // by KeyKind
};

// An animation of `object` from a model file's channels, matched to its limbs by name
// (channels naming no limb are dropped). A zero `ticksPerSecond` means 24; a `duration`
// that is not positive (or a zero rate) is taken from the latest key time.
std::shared_ptr<Animation> buildAnimation(const Object& object, std::string name, double duration,
                                          double ticksPerSecond, std::span<const ImportedChannel> channels);

// ---- playback (animation_playback.cpp) ----

// Installs the evaluator of channel states into the limb traversal.
void installAnimationEvaluator();

// The channel state's pose at engine time `t` into state.posed and state.pose; nothing
// when it is not playing (and no refresh is asked for) or was evaluated at `t` already.
void evaluateChannel(ChannelState& state, std::uint32_t t);

// The playback position, in ticks from the range's beginning, at engine time `t`, and
// whether a non-looping range has been played to its end by then.
double playbackPosition(const ChannelState& state, std::uint32_t t, bool* pastEnd = nullptr);

// The channel's clock restarted at engine time `now` with the playback position
// `position` (a stopped channel stays stopped there).
void restartClock(ChannelState& state, double position, std::uint32_t now);

// Plays frames [startFrame, endFrame] (-1: the end; an end before the start plays the range
// backwards), from `currentFrame` (clamped into the range) when the channel was not playing.
void playChannel(ChannelState& state, bool loop, std::int32_t startFrame, std::int32_t endFrame,
                 std::int32_t currentFrame, std::uint32_t now);
void stopChannel(ChannelState& state, std::uint32_t now);
void resumeChannel(ChannelState& state, std::uint32_t now);
// Shows `frame` (clamped into the range) now; playing continues from there.
void setChannelFrame(ChannelState& state, std::int32_t frame, std::uint32_t now);
// The channel's last frame: its frames are 0 to this.
std::int32_t channelLastFrame(const ChannelState& state);
// The frame the playback is at, at engine time `t`.
std::int32_t channelFrame(const ChannelState& state, std::uint32_t t);
// Mirrors the channel's keys in time or back, continuing from the frame it shows.
void setChannelReversed(ChannelState& state, bool reversed, std::uint32_t now);

// What a limb plays (null: nothing) after `animation` is set on it: the channel for the
// limb's flat index takes the playing flag of what the limb played before and `loop`; with
// a blend time it blends from what was there before over `blendMilliseconds` from `now`.
ChannelState* channelForLimb(const Animation& animation, const Limb& limb);
void setLimbAnimation(Limb& limb, const Animation& animation, bool loop, std::uint32_t blendMilliseconds,
                      std::uint32_t now);

// ---- objects (object_animation.cpp) ----

// The limbs `from` and below it (only `from` with `thisLimbOnly`), each limb before its
// children.
std::vector<Limb*> limbSelection(Limb& from, bool thisLimbOnly);

// `animation` set on the selected limbs (setLimbAnimation) and made the object's current
// one. The object keeps alive every animation its limbs play and lets go of the others.
void setObjectAnimation(Object& object, const std::shared_ptr<Animation>& animation, bool loop,
                        std::uint32_t blendMilliseconds, Limb& from, bool thisLimbOnly, std::uint32_t now);

}  // namespace tavro
