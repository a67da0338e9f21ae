// Playing channel states: the clock, the keys around the playback position, the pose they
// give (blended from the previous animation while a blend lasts) and the limb traversal's
// evaluator that puts it in the limb's animation matrix.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/engine_state.hpp"
#include "scene/animation.hpp"

namespace tavro {
namespace {

const math::Float4 restingValues[3] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}};

// Engine milliseconds from `from` to `to`; negative when `to` is earlier. The difference
// of the wrapping 32-bit clock stays right across its wrap.
double millisecondsBetween(std::uint32_t from, std::uint32_t to) {
    return static_cast<double>(static_cast<std::int32_t>(to - from));
}

bool notBefore(std::uint32_t t, std::uint32_t reference) { return static_cast<std::int32_t>(t - reference) >= 0; }

std::int32_t lastFrameOf(const ChannelState& state) {
    return state.frameTime > 0 ? static_cast<std::int32_t>(std::lround(state.duration / state.frameTime)) : 0;
}

std::int32_t endFrameOf(const ChannelState& state) {
    const std::int32_t last = lastFrameOf(state);
    return state.endFrame < 0 ? last : std::min(state.endFrame, last);
}

// Where the range begins on the time line the keys are read on (mirrored when reversed).
double rangeBeginning(const ChannelState& state) {
    return state.reversed ? state.duration - endFrameOf(state) * state.frameTime : state.startFrame * state.frameTime;
}

// A kind's keys as the playback reads them: index i of a reversed channel is key
// count - 1 - i, at the mirrored time duration - time.
struct KeyTrack {
    const std::vector<AnimationKey>& keys;
    bool mirrored;
    double duration;

    std::size_t size() const { return keys.size(); }
    double time(std::size_t i) const {
        return mirrored ? duration - keys[keys.size() - 1 - i].time : double(keys[i].time);
    }
    const math::Float4& value(std::size_t i) const { return mirrored ? keys[keys.size() - 1 - i].value : keys[i].value; }
};

math::Float4 interpolate(std::uint32_t kind, const math::Float4& a, const math::Float4& b, float factor) {
    return kind == RotationKeys ? math::quaternionSlerp(a, b, factor) : math::lerp(a, b, factor);
}

// The kind's value at `at` (ticks on the read time line), moving the kind's cursor to
// the key before it.
math::Float4 sampleKind(ChannelState& state, std::uint32_t kind, double at) {
    const KeyTrack track{state.keys[kind], state.reversed, state.duration};
    const std::size_t count = track.size();
    if (count == 0) return restingValues[kind];
    if (count == 1) return track.value(0);

    const double tolerance = 0.01 * state.frameTime;
    std::uint32_t& cursor = state.cursor[kind];
    // The position went back (a wrap, a new frame, a new direction): search from the start.
    if (cursor >= count || track.time(cursor) >= at + tolerance) cursor = 0;
    std::size_t next = cursor;
    while (next < count && track.time(next) < at + tolerance) ++next;

    if (next == 0) return track.value(0);  // the range begins before the first key
    if (next == count) {
        cursor = static_cast<std::uint32_t>(count - 1);
        // A looping channel moves from its last key back to its first across the wrap.
        const double span = state.rangeLength + track.time(0) - track.time(count - 1);
        if (!state.looping || !(span > 0)) return track.value(count - 1);
        const double factor = std::clamp((at - track.time(count - 1)) / span, 0.0, 1.0);
        return interpolate(kind, track.value(count - 1), track.value(0), static_cast<float>(factor));
    }
    const std::size_t previous = next - 1;
    cursor = static_cast<std::uint32_t>(previous);
    const double span = track.time(next) - track.time(previous);
    const double factor = span > 0 ? std::clamp((at - track.time(previous)) / span, 0.0, 1.0) : 0.0;
    return interpolate(kind, track.value(previous), track.value(next), static_cast<float>(factor));
}

// The cursor of each kind at the last key at or before `at` (within the key tolerance).
void placeCursors(ChannelState& state, double at) {
    const double tolerance = 0.01 * state.frameTime;
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        const KeyTrack track{state.keys[kind], state.reversed, state.duration};
        std::uint32_t cursor = 0;
        while (cursor + 1 < track.size() && track.time(cursor + 1) <= at + tolerance) ++cursor;
        state.cursor[kind] = cursor;
    }
}

void dropBlend(ChannelState& state) {
    state.blendSource = nullptr;
    state.blendSourceAnimation.reset();
    state.blendStart = state.blendEnd = 0;
}

void evaluateLimb(Limb& limb, AnimationState& animationState) {
    // The animation system is the only one that attaches states to limbs.
    auto& state = static_cast<ChannelState&>(animationState);
    evaluateChannel(state, engineState().currentTick);
    limb.animationMatrix = state.pose;
}

}  // namespace

void installAnimationEvaluator() { setAnimationEvaluator(&evaluateLimb); }

double playbackPosition(const ChannelState& state, std::uint32_t t, bool* pastEnd) {
    if (pastEnd) *pastEnd = false;
    const std::uint32_t clock = state.playing ? t : state.pauseTime;
    const double raw = state.startOffset + state.rate * millisecondsBetween(state.startTime, clock) * 0.001;
    const double length = state.rangeLength;
    if (!(length > 0)) return 0;
    if (state.looping) {
        const double reduced = raw - std::floor(raw / length) * length;
        return reduced < length ? reduced : 0;  // rounding may land on the length itself
    }
    if (raw >= length) {
        if (pastEnd) *pastEnd = true;
        return length;
    }
    return std::max(raw, 0.0);
}

void restartClock(ChannelState& state, double position, std::uint32_t now) {
    state.startOffset = position;
    state.startTime = now;
    if (!state.playing) state.pauseTime = now;
}

void evaluateChannel(ChannelState& state, std::uint32_t t) {
    if (!state.playing && !state.refreshOnce) return;
    if (state.evaluatedOnce && notBefore(state.lastEvaluation, t)) return;
    // A stopped state asked for its pose keeps asking through the time it was evaluated at,
    // so that every limb showing it takes the pose; after that it is left alone, unless a
    // blend into it still lasts.
    if (!state.playing && state.evaluatedOnce && !state.blendSource) {
        state.refreshOnce = false;
        return;
    }

    bool pastEnd = false;
    const double position = playbackPosition(state, t, &pastEnd);
    if (pastEnd && state.playing) {
        // The end of a non-looping range: the pose stays there, and every limb showing the
        // state still takes it at this time.
        state.playing = false;
        state.finished = true;
        state.refreshOnce = true;
        restartClock(state, position, t);
    }
    const double at = rangeBeginning(state) + position;
    for (std::uint32_t kind = 0; kind < 3; ++kind) state.posed[kind] = sampleKind(state, kind, at);
    // Marked before the blend source is evaluated: a source blending back from this state
    // then takes this pose instead of evaluating it again.
    state.lastEvaluation = t;
    state.evaluatedOnce = true;

    if (state.blendSource) {
        if (state.blendSourceAnimation.expired() || notBefore(t, state.blendEnd)) {
            dropBlend(state);
        } else {
            ChannelState& source = *state.blendSource;
            if (!source.evaluatedOnce) source.refreshOnce = true;  // a source never posed is posed now
            evaluateChannel(source, t);
            const double length = millisecondsBetween(state.blendStart, state.blendEnd);
            const auto weight = static_cast<float>(length > 0 ? millisecondsBetween(t, state.blendEnd) / length : 0);
            for (std::uint32_t kind = 0; kind < 3; ++kind) {
                state.posed[kind] = interpolate(kind, state.posed[kind], source.posed[kind], std::clamp(weight, 0.0f, 1.0f));
            }
        }
    }
    state.pose = math::scaleRotationTranslation(math::xyz(state.posed[ScaleKeys]), state.posed[RotationKeys],
                                                math::xyz(state.posed[PositionKeys]));
}

void playChannel(ChannelState& state, bool loop, std::int32_t startFrame, std::int32_t endFrame,
                 std::int32_t currentFrame, std::uint32_t now) {
    const std::int32_t last = lastFrameOf(state);
    std::int32_t start = std::clamp(startFrame, 0, last);
    std::int32_t end = endFrame < 0 ? last : std::min(endFrame, last);
    const bool backwards = end < start;
    if (backwards) std::swap(start, end);
    // A range given backwards turns the animation's own direction around.
    const bool animationReversed = state.animation && state.animation->reversed;
    state.reversed = backwards != animationReversed;
    state.looping = loop;
    state.startFrame = start;
    state.endFrame = end;
    state.rangeLength = (end - start) * state.frameTime;
    state.currentFrame = std::clamp(currentFrame, start, end);
    if (!state.playing) {
        state.playing = true;
        state.finished = false;
        state.startTime = now;
        state.startOffset = (state.currentFrame - start) * state.frameTime;
    }
    placeCursors(state, rangeBeginning(state));
    state.evaluatedOnce = false;
}

void stopChannel(ChannelState& state, std::uint32_t now) {
    if (!state.playing) return;
    state.pauseTime = now;
    state.playing = false;
}

void resumeChannel(ChannelState& state, std::uint32_t now) {
    if (state.playing) return;
    state.playing = true;
    state.refreshOnce = false;
    state.startTime += now - state.pauseTime;
}

void setChannelFrame(ChannelState& state, std::int32_t frame, std::uint32_t now) {
    const std::int32_t start = state.startFrame, end = std::max(start, endFrameOf(state));
    state.currentFrame = std::clamp(frame, start, end);
    state.finished = false;
    restartClock(state, (state.currentFrame - start) * state.frameTime, now);
    state.refreshOnce = true;
    state.evaluatedOnce = false;
}

std::int32_t channelLastFrame(const ChannelState& state) { return lastFrameOf(state); }

std::int32_t channelFrame(const ChannelState& state, std::uint32_t t) {
    if (!(state.frameTime > 0)) return state.startFrame;
    // A hair of slack: a position a whole number of frames in must not read as the frame before.
    const double frames = playbackPosition(state, t) / state.frameTime + 1e-6;
    return state.startFrame + static_cast<std::int32_t>(std::floor(frames));
}

void setChannelReversed(ChannelState& state, bool reversed, std::uint32_t now) {
    if (state.reversed == reversed) return;
    // The mirrored range shows at rangeLength - p what the other direction showed at p.
    const double position = playbackPosition(state, now);
    state.reversed = reversed;
    state.finished = false;
    restartClock(state, state.rangeLength - position, now);
    state.cursor = {};
    state.refreshOnce = true;
    state.evaluatedOnce = false;
}

ChannelState* channelForLimb(const Animation& animation, const Limb& limb) {
    if (limb.flatIndex < 0) return nullptr;
    auto it = animation.byLimb.find(static_cast<std::uint32_t>(limb.flatIndex));
    return it == animation.byLimb.end() ? nullptr : it->second;
}

void setLimbAnimation(Limb& limb, const Animation& animation, bool loop, std::uint32_t blendMilliseconds,
                      std::uint32_t now) {
    auto* previous = static_cast<ChannelState*>(limb.animationState);
    ChannelState* next = channelForLimb(animation, limb);
    limb.animationState = next;
    if (!next) return;
    if (next != previous) {
        const bool play = previous && previous->playing;
        if (play && !next->playing) {
            // Its clock starts now from where it stands.
            restartClock(*next, playbackPosition(*next, now), now);
            next->playing = true;
            next->finished = false;
        } else if (!play) {
            stopChannel(*next, now);
        }
        if (blendMilliseconds > 0 && previous) {
            next->blendSource = previous;
            next->blendSourceAnimation =
                previous->animation ? previous->animation->weak_from_this() : std::weak_ptr<Animation>();
            next->blendStart = now;
            next->blendEnd = now + blendMilliseconds;
        } else {
            dropBlend(*next);
        }
    }
    next->looping = loop;
    next->refreshOnce = true;
    next->evaluatedOnce = false;
}

}  // namespace tavro
