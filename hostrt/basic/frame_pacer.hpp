#pragma once
// `sync rate n`: holds the program's frames (its TAVRO SYNC calls) to at most n a second,
// so that movement per frame is the same on a fast machine as on a slow one.
#include <chrono>
#include <cstdint>

namespace tavro::hostrt::basic {

// Where the pacer reads the time and waits. Tests give a clock of their own that moves
// only when told to.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    virtual std::chrono::nanoseconds now() = 0;
    // Returns at `when` (or at once when it has passed).
    virtual void sleepUntil(std::chrono::nanoseconds when) = 0;
};

// The steady clock of the machine and a real sleep.
class SteadyFrameClock final : public FrameClock {
  public:
    std::chrono::nanoseconds now() override;
    void sleepUntil(std::chrono::nanoseconds when) override;
};

class FramePacer {
  public:
    explicit FramePacer(FrameClock& clock) : clock_(clock) {}

    // At most `framesPerSecond` frames a second from now on; 0 lifts the limit.
    void setRate(std::int64_t framesPerSecond);
    std::int64_t rate() const { return rate_; }

    // Called before each frame is shown: waits until its time has come. Frames keep a
    // steady cadence from the first one; a frame that comes more than a whole frame
    // late starts the cadence again instead of letting the next frames hurry to catch up.
    void beforeFrame() {
        if (rate_ > 0) pace();
    }

  private:
    void pace();

    FrameClock& clock_;
    std::int64_t rate_ = 0;
    std::chrono::nanoseconds interval_{0};
    std::chrono::nanoseconds due_{0};
    bool started_ = false;
};

}  // namespace tavro::hostrt::basic
