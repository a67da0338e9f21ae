#pragma once
// An input object over devices the test sets frame by frame, and the back-buffer size
// mouse positions are scaled to.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/engine_state.hpp"
#include "input/input.hpp"

namespace tavro::testing {

struct DeviceScript {
    bool ready = true;
    int initialiseCalls = 0;
    platform::KeyboardState keys{};  // bytes as the system devices give them, latched bits included
    // Motion and wheel of the next read; a read takes them, as a device reports each movement once.
    platform::MouseState mouse{};
    platform::WindowRect outer{0, 0, 640, 480}, client{0, 0, 640, 480};
    std::vector<std::pair<int, int>> pointerPlacements;  // screen points
};

class ScriptedDevices final : public InputDevices {
  public:
    explicit ScriptedDevices(std::shared_ptr<DeviceScript> script) : script_(std::move(script)) {}
    bool initialise() override {
        ++script_->initialiseCalls;
        return script_->ready;
    }
    // Presses and releases latched since the previous read are reported once, as the
    // system devices do; what is down stays.
    bool readKeyboard(platform::KeyboardState& keys) override {
        keys = script_->keys;
        for (std::uint8_t& key : script_->keys) key &= platform::downNow;
        return true;
    }
    bool readMouse(platform::MouseState& mouse) override {
        mouse = script_->mouse;
        script_->mouse.moveX = script_->mouse.moveY = script_->mouse.wheel = 0;
        for (std::uint8_t& button : script_->mouse.buttons) button &= platform::downNow;
        return true;
    }
    platform::WindowRect windowRect() const override { return script_->outer; }
    platform::WindowRect clientRect() const override { return script_->client; }
    void placePointerOnScreen(int x, int y) override { script_->pointerPlacements.emplace_back(x, y); }

  private:
    std::shared_ptr<DeviceScript> script_;
};

// A fresh input object per test, and the back buffer's size restored afterwards.
class ScriptedInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedWidth_ = engineState().screenWidth;
        savedHeight_ = engineState().screenHeight;
        setBackBuffer(640, 480);
        input = std::make_unique<Input>(std::make_unique<ScriptedDevices>(script));
    }
    void TearDown() override { setBackBuffer(savedWidth_, savedHeight_); }

    static void setBackBuffer(std::uint32_t width, std::uint32_t height) {
        engineState().screenWidth = width;
        engineState().screenHeight = height;
    }
    void press(std::uint8_t key) { script->keys[key] = 0x80; }
    void lift(std::uint8_t key) { script->keys[key] = 0; }

    std::shared_ptr<DeviceScript> script = std::make_shared<DeviceScript>();
    std::unique_ptr<Input> input;

  private:
    std::uint32_t savedWidth_ = 0, savedHeight_ = 0;
};

}  // namespace tavro::testing
