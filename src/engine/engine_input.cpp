/*
 * Joins the render window's input forwarding to the process's input object. A stateless sink
 * passes queued events and mouse moves on, and it and every other function here does nothing while
 * no input object exists. createEngineInput makes the input object and then installs the sink.
 */
#include "engine/engine_input.hpp"

#include "engine/render_window.hpp"
#include "input/input.hpp"
#include "platform/scan_codes.hpp"

namespace tavro {
namespace {

class ForwardingToInput final : public WindowInputSink {
  public:
    void queueEvent(std::uint32_t message, std::uint32_t code, std::uint32_t lParam) override {
        if (Input* input = inputObject()) input->capture().queueEvent(message, code, lParam);
    }
    void onMouseMove(int x, int y) override {
        if (Input* input = inputObject()) input->onMouseMove(x, y);
    }
};

}  // namespace

void createEngineInput(RenderWindow& window) {
    createInputObject(createSystemInputDevices(window.native()));
    // There is one sink for the process, and it holds no state, so every call installs the same
    // object.
    static ForwardingToInput forwarding;
    setWindowInputSink(&forwarding);
}

void updateEngineInput(std::uint32_t tick) {
    if (Input* input = inputObject()) input->update(tick);
}

bool escapeKeyHit() {
    const Input* input = inputObject();
    return input && input->isKeyHit(platform::scan::Escape);
}

void releaseEngineInput() {
    if (Input* input = inputObject()) input->releaseDevices();
}

}  // namespace tavro
