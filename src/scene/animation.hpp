#pragma once
// Skeletal node animations of imported models. An Animation holds one channel state per
// limb it moves (by the limb's flat index in its object): the limb's position, rotation and
// scale keys and that limb's playback (clock, range, loop, direction, blending). Limbs point
// at the channel state they play; the render traversal asks the evaluator installed by
// `installAnimationEvaluator` to turn it into the limb's animation matrix, at most once per
// engine time stamp.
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

class ChannelState : public AnimationState {
  public:
    std::uint32_t flatIndex = 0;
    std::array<std::vector<AnimationKey>, 3> keys;  // by KeyKind

    double rate = 24;        // ticks per second
    double frameTime = 1;    // ticks in one frame
    double rangeLength = 0;  // ticks of the playing range
    std::array<std::uint32_t, 3> cursor{};

    std::uint32_t startTime = 0, pauseTime = 0;  // engine milliseconds
    bool looping = false, reversed = false, evaluatedOnce = false;
    std::int32_t startFrame = 0, endFrame = -1, currentFrame = 0;

    ChannelState* blendSource = nullptr;
    std::uint32_t blendStart = 0, blendEnd = 0;
    std::uint32_t lastEvaluation = 0;
    math::Float4x4 pose = math::identityMatrix();
};

class Animation : public core::HandleOwner {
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

}  // namespace tavro
