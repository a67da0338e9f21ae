#pragma once
// Text for a debugger's output window. No debugger listens here, so the text goes to
// standard error only when asked: the environment variable TAVRO_DEBUG_OUTPUT set to
// anything but "" or "0" (`tavro --debug-output` sets it). Listeners attached to the channel
// receive every text as well; that is how tests read it.
#include <string>
#include <string_view>
#include <vector>

namespace tavro::platform {

void debugOutput(std::string_view text);

// Whether debugOutput writes to standard error now.
bool debugOutputToStandardError();

class DebugOutputListener {
  public:
    virtual ~DebugOutputListener() = default;
    virtual void onDebugOutput(std::string_view text) = 0;
};

// A listener receives the texts written while it is attached; it must be detached before
// it goes away.
void attachDebugOutputListener(DebugOutputListener& listener);
void detachDebugOutputListener(DebugOutputListener& listener);

// The texts written to the channel while it lives, one entry per debugOutput call.
class DebugOutputCapture final : public DebugOutputListener {
  public:
    DebugOutputCapture() { attachDebugOutputListener(*this); }
    ~DebugOutputCapture() override { detachDebugOutputListener(*this); }
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    void onDebugOutput(std::string_view text) override { texts_.emplace_back(text); }
    const std::vector<std::string>& texts() const { return texts_; }

  private:
    std::vector<std::string> texts_;
};

}  // namespace tavro::platform
