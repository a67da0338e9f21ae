/*
 * Paces frames against a FrameClock that can be swapped, sleeping so frames come no faster than
 * the set rate. The cadence is measured from the first paced frame after each setRate, not from
 * when each frame starts.
 */
#include "frame_pacer.hpp"

#include <thread>

namespace tavro::hostrt::basic {

std::chrono::nanoseconds SteadyFrameClock::now() { return std::chrono::steady_clock::now().time_since_epoch(); }

void SteadyFrameClock::sleepUntil(std::chrono::nanoseconds when) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

void FramePacer::setRate(std::int64_t framesPerSecond) {
    rate_ = framesPerSecond > 0 ? framesPerSecond : 0;
    // Integer division: a rate of 60 gives 16,666,666 ns a frame.
    interval_ = rate_ > 0 ? std::chrono::nanoseconds(1'000'000'000 / rate_) : std::chrono::nanoseconds(0);
    started_ = false;  // a new rate counts from the next frame
}

void FramePacer::pace() {
    const std::chrono::nanoseconds now = clock_.now();
    if (!started_) {
        started_ = true;
        due_ = now + interval_;
        return;
    }
    // Example with a 10 ms interval and due at 100: at 95 it sleeps until 100 and the next is due
    // at 110; at 105 the next is due at 110 without sleeping; at 115 the cadence restarts with the
    // next due at 125.
    if (now < due_) {
        clock_.sleepUntil(due_);
        due_ += interval_;
    } else if (now - due_ < interval_) {
        due_ += interval_;  // a little late: the cadence holds
    } else {
        due_ = now + interval_;
    }
}

}  // namespace tavro::hostrt::basic
