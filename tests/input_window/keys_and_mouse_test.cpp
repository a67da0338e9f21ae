// Keys, buttons, pointer, motion and wheel sent through the X server, as the input commands
// report them frame by frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/engine.hpp"
#include "host/commands/input_commands.hpp"
#include "host/commands/window_commands.hpp"
#include "input_window_support.hpp"
#include "platform/scan_codes.hpp"

namespace tavro {
namespace {

using namespace host;
namespace scan = platform::scan;
using testing::syncFrame;
using testing::syncUntil;
using testing::xdotool;

// SetUp skips or fails without xdotool before touching the engine. It stores the X window id that
// the mousemove commands need.
class InputThroughTheXServer : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_XDOTOOL();
        testing::ensureFocusedEngine();
        window = testing::renderWindowId();
    }
    // Puts the pointer over client point (x, y) of the unscaled window and runs frames until
    // the engine has seen it there.
    bool movePointer(int x, int y) {
        // False when xdotool fails, or when the engine does not report (x, y) within three
        // seconds.
        return xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)) &&
               syncUntil([&] { return tavroGetMouseX() == x && tavroGetMouseY() == y; });
    }
    std::string window;
};

// The four commands of one key after one frame, as one value to compare.
struct KeyReport {
    std::int32_t down, hit, released;
    bool operator==(const KeyReport&) const = default;
};
std::ostream& operator<<(std::ostream& out, const KeyReport& r) {
    return out << "down " << r.down << ", hit " << r.hit << ", released " << r.released;
}
// Reads the three commands after the latest frame. buttonReport reuses the same struct for mouse
// buttons.
KeyReport keyReport(std::uint32_t key) { return {tavroIsKeyDown(key), tavroIsKeyHit(key), tavroIsKeyReleased(key)}; }
KeyReport buttonReport(std::uint32_t button) {
    return {tavroIsMouseButtonDown(button), tavroIsMouseButtonHit(button), tavroIsMouseButtonReleased(button)};
}

// For each key: one frame reads down and hit, then held frames read only down. The frame it goes
// up reads only released, and the next frame reads all zero.
TEST_F(InputThroughTheXServer, AKeyIsHitOnItsFirstFrameDownWhileHeldAndReleasedOnce) {
    const struct {
        const char* keysym;
        std::uint8_t code;
    } keys[] = {
        {"a", scan::A},           {"space", scan::Space},       {"Left", scan::Left},
        {"Delete", scan::Delete}, {"Shift_L", scan::LeftShift}, {"Control_R", scan::RightControl},
        {"KP_Enter", scan::NumpadEnter}, {"F5", scan::F5},      {"7", scan::Digit7},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.keysym);
        // Held releases the key at scope end, also when an ASSERT leaves the loop, so the next key
        // starts clean.
        testing::Held key(std::string("keydown ") + k.keysym, std::string("keyup ") + k.keysym);
        ASSERT_TRUE(key);
        ASSERT_TRUE(syncUntil([&] { return tavroIsKeyDown(k.code) == 1; }));
        EXPECT_EQ(keyReport(k.code), (KeyReport{1, 1, 0})) << "the frame the key went down";
        // S is used whenever the key under test is A, so the other key is never the same one.
        EXPECT_EQ(keyReport(k.code == scan::A ? scan::S : scan::A), (KeyReport{0, 0, 0})) << "another key";
        for (int frame = 0; frame < 3; ++frame) {
            syncFrame();
            EXPECT_EQ(keyReport(k.code), (KeyReport{1, 0, 0})) << "held, frame " << frame;
        }
        ASSERT_TRUE(key.release());
        ASSERT_TRUE(syncUntil([&] { return tavroIsKeyDown(k.code) == 0; }));
        EXPECT_EQ(keyReport(k.code), (KeyReport{0, 0, 1})) << "the frame the key went up";
        syncFrame();
        EXPECT_EQ(keyReport(k.code), (KeyReport{0, 0, 0})) << "the frame after";
    }
}

// Codes from 256 up and buttons from 4 up read 0 in every command, tavroIsKeyActive included, even
// while a key and a button are really down.
TEST_F(InputThroughTheXServer, KeyCodesAndButtonsPastTheTablesReadAsZeroWhileEveryKeyIsDown) {
    testing::Held held("keydown b mousedown 1", "keyup b mouseup 1");
    ASSERT_TRUE(held);
    ASSERT_TRUE(syncUntil([] { return tavroIsKeyDown(scan::B) == 1 && tavroIsMouseButtonDown(0) == 1; }));
    for (std::uint32_t key : {256u, 0x130u, 0xFFFFFFFFu}) {
        EXPECT_EQ(keyReport(key), (KeyReport{0, 0, 0})) << key;
        EXPECT_EQ(tavroIsKeyActive(key), 0) << key;
    }
    for (std::uint32_t button : {4u, 0xFFFFFFFFu}) EXPECT_EQ(buttonReport(button), (KeyReport{0, 0, 0})) << button;
    ASSERT_TRUE(held.release());
    ASSERT_TRUE(syncUntil([] { return tavroIsKeyDown(scan::B) == 0 && tavroIsMouseButtonDown(0) == 0; }));
}

TEST_F(InputThroughTheXServer, EachOfTheFourButtonsIsHitOnceDownWhileHeldAndReleasedOnce) {
    const struct {
        int xButton;
        std::uint32_t button;
    } buttons[] = {{1, 0}, {3, 1}, {2, 2}, {8, 3}};
    ASSERT_TRUE(movePointer(40, 40));
    for (const auto& b : buttons) {
        SCOPED_TRACE("X button " + std::to_string(b.xButton));
        testing::Held button("mousedown " + std::to_string(b.xButton), "mouseup " + std::to_string(b.xButton));
        ASSERT_TRUE(button);
        ASSERT_TRUE(syncUntil([&] { return tavroIsMouseButtonDown(b.button) == 1; }));
        EXPECT_EQ(buttonReport(b.button), (KeyReport{1, 1, 0}));
        // Only the pressed button reads down.
        for (std::uint32_t other = 0; other < 4; ++other) {
            if (other != b.button) {
                EXPECT_EQ(tavroIsMouseButtonDown(other), 0) << "button " << other;
            }
        }
        syncFrame();
        EXPECT_EQ(buttonReport(b.button), (KeyReport{1, 0, 0}));
        ASSERT_TRUE(button.release());
        ASSERT_TRUE(syncUntil([&] { return tavroIsMouseButtonDown(b.button) == 0; }));
        EXPECT_EQ(buttonReport(b.button), (KeyReport{0, 0, 1}));
        syncFrame();
        EXPECT_EQ(buttonReport(b.button), (KeyReport{0, 0, 0}));
    }
}

// xdotool's click and key send the press and the release together, while no frame runs:
// both reach the engine in the same frame, the way a quick click does on a slow frame.
TEST_F(InputThroughTheXServer, ClicksAndKeyTapsShorterThanAFrameAreHitAndReleasedInThatFrameAndNeverDown) {
    ASSERT_TRUE(movePointer(40, 40));
    const struct {
        const char* xdotoolArguments;
        KeyReport (*report)(std::uint32_t);
        std::uint32_t code;
    } taps[] = {
        {"click 1", buttonReport, 0},         {"click 3", buttonReport, 1},
        {"click 2", buttonReport, 2},         {"click 8", buttonReport, 3},
        {"key a", keyReport, scan::A},        {"key space", keyReport, scan::Space},
        {"key Left", keyReport, scan::Left},  {"key Shift_L", keyReport, scan::LeftShift},
        {"key KP_Enter", keyReport, scan::NumpadEnter},
    };
    for (const auto& t : taps) {
        SCOPED_TRACE(t.xdotoolArguments);
        // Runs a frame first so that the previous tap's hit and released are cleared before the
        // baseline check.
        syncFrame();
        ASSERT_EQ(t.report(t.code), (KeyReport{0, 0, 0})) << "before the tap";
        ASSERT_TRUE(xdotool(t.xdotoolArguments));
        bool downSeen = false;
        // Records whether any waited frame read down. A tap delivered within one frame must read
        // hit and released together, with down 0.
        ASSERT_TRUE(syncUntil([&] {
            const KeyReport r = t.report(t.code);
            downSeen |= r.down != 0;
            return r.hit || r.released;
        })) << "the tap was never seen";
        EXPECT_FALSE(downSeen);
        EXPECT_EQ(t.report(t.code), (KeyReport{0, 1, 1})) << "the frame the tap arrived";
        syncFrame();
        EXPECT_EQ(t.report(t.code), (KeyReport{0, 0, 0})) << "the frame after";
        if (t.report == keyReport) {
            EXPECT_EQ(tavroIsKeyActive(t.code), 0);
        }
    }
}

// Each X button 4 notch adds 120 and each button 5 notch subtracts 120. Two notches back from
// start + 120 give start - 120, with a motion of -240.
TEST_F(InputThroughTheXServer, WheelNotchesAddTheirDeltaOnceToTheWheelPositionAndMotion) {
    ASSERT_TRUE(movePointer(50, 50));
    const std::int32_t start = tavroGetMouseZ();
    // Motion accumulates until it is read, so this read discards anything earlier.
    tavroGetMouseMoveZ();
    ASSERT_TRUE(xdotool("click 4"));
    ASSERT_TRUE(syncUntil([&] { return tavroGetMouseZ() != start; }));
    EXPECT_EQ(tavroGetMouseZ(), start + 120) << "one notch away from the user";
    // This read resets the motion, so three frames later it is 0 while the position stays.
    EXPECT_EQ(tavroGetMouseMoveZ(), 120);
    for (int frame = 0; frame < 3; ++frame) syncFrame();
    EXPECT_EQ(tavroGetMouseZ(), start + 120);
    EXPECT_EQ(tavroGetMouseMoveZ(), 0);
    ASSERT_TRUE(xdotool("click --repeat 2 --delay 10 5"));
    ASSERT_TRUE(syncUntil([&] { return tavroGetMouseZ() == start - 120; }));
    for (int frame = 0; frame < 3; ++frame) syncFrame();
    EXPECT_EQ(tavroGetMouseZ(), start - 120) << "two notches back";
    EXPECT_EQ(tavroGetMouseMoveZ(), -240);
}

TEST_F(InputThroughTheXServer, MotionIsCountedUntilReadAndThenFromZero) {
    ASSERT_TRUE(movePointer(10, 10));
    // Reads both motions to start from zero.
    tavroGetMouseMoveX();
    tavroGetMouseMoveY();
    syncFrame();
    EXPECT_EQ(tavroGetMouseMoveX(), 0);
    EXPECT_EQ(tavroGetMouseMoveY(), 0);
    syncFrame();

    ASSERT_TRUE(movePointer(17, 13));
    ASSERT_TRUE(movePointer(12, 33));
    syncFrame();
    // X went 10, 17, 12, which nets +2. Y went 10, 13, 33, which nets +23. Both sums carry across
    // frames because no read came in between.
    EXPECT_EQ(tavroGetMouseMoveX(), 2) << "7 right then 5 left, over several unread frames";
    EXPECT_EQ(tavroGetMouseMoveY(), 23);
    syncFrame();
    EXPECT_EQ(tavroGetMouseMoveX(), 0);
    EXPECT_EQ(tavroGetMouseMoveY(), 0);
}

// The client is shrunk to 320 x 240 while the back buffer stays 640 x 480. Each client pixel is
// then 2 back-buffer pixels, so client (33, 7) reads (66, 14).
class ScaledWindow : public InputThroughTheXServer {
  protected:
    void SetUp() override {
        InputThroughTheXServer::SetUp();
        // Nothing is resized when the base SetUp skipped or failed fatally.
        if (IsSkipped() || HasFatalFailure()) return;
        // The back buffer keeps its 640 x 480 in a client area half as wide and high.
        tavroSetWindowClientSize(320, 240);
        ASSERT_TRUE(syncUntil([] { return tavroGetWindowClientWidth() == 320u; }));
    }
    // Restores the unscaled size so later tests find client and back-buffer pixels equal.
    void TearDown() override {
        if (IsSkipped()) return;
        tavroSetWindowClientSize(testing::backBufferWidth, testing::backBufferHeight);
        syncUntil([] { return tavroGetWindowClientWidth() == testing::backBufferWidth; });
    }
    // Both helpers read SDL's screen coordinates: the global pointer, and the position of the
    // engine's window, which the test takes as the client origin.
    static void pointerOnScreen(int& x, int& y) { SDL_GetGlobalMouseState(&x, &y); }
    void clientOrigin(int& x, int& y) {
        SDL_GetWindowPosition(SDL_GetWindowFromID(engine().windowHandle), &x, &y);
    }
};

TEST_F(ScaledWindow, PointerPositionsAreInBackBufferPixels) {
    const struct {
        int clientX, clientY;
        std::int32_t x, y;
    } cases[] = {{100, 50, 200, 100}, {0, 0, 0, 0}, {319, 239, 638, 478}, {33, 7, 66, 14}};
    for (const auto& c : cases) {
        ASSERT_TRUE(xdotool("mousemove --window " + window + " " + std::to_string(c.clientX) + " " +
                            std::to_string(c.clientY)));
        EXPECT_TRUE(syncUntil([&] { return tavroGetMouseX() == c.x && tavroGetMouseY() == c.y; }))
            << "client " << c.clientX << ", " << c.clientY << " gave " << tavroGetMouseX() << ", " << tavroGetMouseY();
    }
}

TEST_F(ScaledWindow, SetMousePositionPutsThePointerOverTheClientPointOrTheScreenPoint) {
    // With 1, the new position reads back at once. The pointer then lands at client point (100,
    // 50), half the back-buffer values.
    tavroSetMousePosition(200, 100, 1);
    EXPECT_EQ(tavroGetMouseX(), 200);
    EXPECT_EQ(tavroGetMouseY(), 100);
    int originX, originY, x, y;
    clientOrigin(originX, originY);
    ASSERT_TRUE(syncUntil([&] {
        pointerOnScreen(x, y);
        return x == originX + 100 && y == originY + 50;
    })) << "pointer at " << x << ", " << y << "; client origin " << originX << ", " << originY;
    // The motion that the pointer's move produces still reports (200, 100) after frames.
    for (int frame = 0; frame < 3; ++frame) syncFrame();
    EXPECT_EQ(tavroGetMouseX(), 200) << "the move the pointer made reports the same place";
    EXPECT_EQ(tavroGetMouseY(), 100);

    // With 0, the position also reads back as given, but the pointer ends at screen point (20,
    // 15).
    tavroSetMousePosition(40, 30, 0);
    EXPECT_EQ(tavroGetMouseX(), 40);
    EXPECT_EQ(tavroGetMouseY(), 30);
    ASSERT_TRUE(syncUntil([&] {
        pointerOnScreen(x, y);
        return x == 20 && y == 15;
    })) << "pointer at " << x << ", " << y;
}

}  // namespace
}  // namespace tavro
