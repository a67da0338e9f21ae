// Animations as a model file gives them, and the animations made from others: copies,
// frame ranges cut out, and the playback rate.
#include "scene/animation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "scene/object.hpp"

namespace tavro {
namespace {

// Used when the model file gives no positive rate; buildAnimation also then takes the duration
// from the keys.
constexpr double defaultTicksPerSecond = 24;

// Ticks within which a key counts as lying on a frame.
double keyTolerance(double frameTime) { return 0.01 * frameTime; }

// A kind's value at `time`, held at the first and last keys beyond them.
math::Float4 sampleKeys(const std::vector<AnimationKey>& keys, std::uint32_t kind, double time) {
    // Holding at both ends also keeps the search below inside the keys. The caller must pass a
    // non-empty list.
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Here front.time < time < back.time, so `next` is neither the first key nor past the end. For
    // keys at 0, 10 and 20 and time 15, `next` is the key at 20, `before` the one at 10, and the
    // factor is 0.5.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](double at, const AnimationKey& key) { return at < key.time; });
    const AnimationKey& before = *(next - 1);
    const double span = next->time - before.time;
    const auto factor = static_cast<float>(span > 0 ? (time - before.time) / span : 0);
    // Rotations are quaternions, so they are slerped; positions and scales blend linearly.
    return kind == RotationKeys ? math::quaternionSlerp(before.value, next->value, factor)
                                : math::lerp(before.value, next->value, factor);
}

// The keys of [from, to] moved to start at 0, with keys sampled at both ends unless one
// lies there already.
std::vector<AnimationKey> cutKeys(const std::vector<AnimationKey>& keys, std::uint32_t kind, double from, double to,
                                  double tolerance) {
    std::vector<AnimationKey> cut;
    if (keys.empty()) return cut;
    auto keyAt = [](const math::Float4& value, double time) {
        AnimationKey key;
        key.value = value;
        key.time = static_cast<float>(time);
        return key;
    };
    // The range always opens with a key at 0 sampled at `from`, so the cut starts with the pose
    // the original shows there.
    cut.push_back(keyAt(sampleKeys(keys, kind, from), 0));
    for (const AnimationKey& key : keys) {
        // Keys within the tolerance of either end are left out, because the ends are sampled
        // instead. With frameTime 2 (tolerance 0.02), from 10 and to 20, a key at 10.01 is dropped
        // and one at 14 becomes 4.
        if (key.time > from + tolerance && key.time < to - tolerance) cut.push_back(keyAt(key.value, key.time - from));
    }
    // A range of no length keeps only the opening key.
    if (to > from + tolerance) cut.push_back(keyAt(sampleKeys(keys, kind, to), to - from));
    return cut;
}

// A fresh state plays the whole animation at its own rate. The owner is stored as non-const
// because the state points back at an animation it can change.
std::unique_ptr<ChannelState> freshChannel(const Animation& animation, std::uint32_t flatIndex, double frameTime) {
    auto state = std::make_unique<ChannelState>();
    state->flatIndex = flatIndex;
    state->animation = const_cast<Animation*>(&animation);
    state->rate = animation.ticksPerSecond;
    state->frameTime = frameTime;
    state->duration = animation.duration;
    state->rangeLength = animation.duration;
    state->reversed = animation.reversed;
    return state;
}

// Zero frames give a frame time of 0 rather than a division by zero.
double frameTimeOf(const Animation& animation) {
    return animation.frameCount > 0 ? animation.duration / animation.frameCount : 0;
}

}  // namespace

std::shared_ptr<Animation> buildAnimation(const Object& object, std::string name, double duration,
                                          double ticksPerSecond, std::span<const ImportedChannel> channels) {
    auto animation = std::make_shared<Animation>();
    animation->name = std::move(name);
    animation->ticksPerSecond = ticksPerSecond > 0 ? ticksPerSecond : defaultTicksPerSecond;
    if (duration > 0 && ticksPerSecond > 0) {
        animation->duration = duration;
    } else {
        double latest = 0;
        for (const ImportedChannel& channel : channels) {
            for (const auto& keys : channel.keys) {
                if (!keys.empty()) latest = std::max(latest, double(keys.back().time));
            }
        }
        animation->duration = latest;
    }
    // One frame per tick, so frames play at the model's own rate.
    animation->frameCount = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(animation->duration)));
    const double frameTime = frameTimeOf(*animation);

    for (const ImportedChannel& channel : channels) {
        const std::shared_ptr<Limb> limb = object.findLimb(channel.nodeName);
        // Channels whose node names no limb, or a limb without a flat index, are dropped.
        if (!limb || limb->flatIndex < 0) continue;
        const auto flatIndex = static_cast<std::uint32_t>(limb->flatIndex);
        if (animation->byLimb.count(flatIndex)) continue;  // a node animated twice keeps its first channel
        auto state = freshChannel(*animation, flatIndex, frameTime);
        state->keys = channel.keys;
        // `byLimb` keeps raw pointers; the states stay put when `channels` grows because each one
        // is held by a unique_ptr.
        animation->byLimb.emplace(flatIndex, state.get());
        animation->channels.push_back(std::move(state));
    }
    return animation;
}

std::shared_ptr<Animation> Animation::clone() const {
    auto copy = std::make_shared<Animation>();
    copy->duration = duration;
    copy->ticksPerSecond = ticksPerSecond;
    copy->frameCount = frameCount;
    copy->name = name;
    copy->reversed = reversed;
    for (const auto& channel : channels) {
        // Clock, range and keys are copied. The blend is cleared because its source belongs to the
        // other animation.
        auto state = std::make_unique<ChannelState>(*channel);
        state->animation = copy.get();
        state->blendSource = nullptr;
        state->blendSourceAnimation.reset();
        state->blendStart = state->blendEnd = 0;
        copy->byLimb.emplace(state->flatIndex, state.get());
        copy->channels.push_back(std::move(state));
    }
    return copy;
}

std::shared_ptr<Animation> Animation::extract(std::int32_t firstFrame, std::int32_t lastFrame, std::string newName) const {
    const auto frames = static_cast<std::int32_t>(frameCount);
    // For 48 frames, extract(30, 10) plays frames 10 to 30, and extract(5, -1) plays frames 5 to
    // 48.
    std::int32_t first = std::clamp(firstFrame, 0, frames);
    std::int32_t last = lastFrame < 0 ? frames : std::min(lastFrame, frames);
    if (last < first) std::swap(first, last);
    const double frameTime = frameTimeOf(*this);
    const double from = first * frameTime, to = last * frameTime;

    auto cut = std::make_shared<Animation>();
    cut->name = std::move(newName);
    cut->ticksPerSecond = ticksPerSecond;
    cut->duration = to - from;
    // Frame times stay those of the original, so the cut plays at the same speed.
    cut->frameCount = static_cast<std::uint32_t>(last - first);
    for (const auto& channel : channels) {
        auto state = freshChannel(*cut, channel->flatIndex, frameTime);
        for (std::uint32_t kind = 0; kind < 3; ++kind) {
            state->keys[kind] = cutKeys(channel->keys[kind], kind, from, to, keyTolerance(frameTime));
        }
        cut->byLimb.emplace(state->flatIndex, state.get());
        cut->channels.push_back(std::move(state));
    }
    return cut;
}

double Animation::framesPerSecond() const {
    // Without a duration or rate, the rate itself stands for frames per second.
    if (duration <= 0 || ticksPerSecond <= 0) return ticksPerSecond;
    // 48 frames over 48 ticks at 24 ticks per second play 24 frames per second.
    return frameCount / (duration / ticksPerSecond);
}

void Animation::setFramesPerSecond(double fps, std::uint32_t now) {
    const double current = framesPerSecond();
    // The negated test also turns away NaN.
    if (!(fps > 0) || !(current > 0)) return;
    // Going from 24 to 48 frames per second doubles ticksPerSecond.
    ticksPerSecond *= fps / current;
    for (const auto& channel : channels) {
        // The position must be read before the rate changes, since playbackPosition computes it
        // from `rate`. Restarting the clock there lets playback continue without a jump.
        const double position = playbackPosition(*channel, now);
        channel->rate = ticksPerSecond;
        restartClock(*channel, position, now);
    }
}

}  // namespace tavro
