// Key, button, wheel and motion states of the input object, frame by frame, over devices
// the test scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "input_test_support.hpp"
#include "platform/scan_codes.hpp"

namespace tavro {
namespace {

using testing::ScriptedInputTest;
namespace scan = platform::scan;

// Each test gets the fixture's fresh input object over a shared DeviceScript, with the back buffer
// set to 640 by 480 and restored afterwards.
class KeyStates : public ScriptedInputTest {};

// What the four key commands report for one key over a run of frames.
struct KeyHistory {
    // Each set holds the frame numbers on which that query returned true, so one comparison checks
    // a whole run of frames.
    std::set<int> hit, down, active, released;
};

// Called after each update, so it records what that frame reports.
void recordKey(const Input& input, std::uint32_t key, int frame, KeyHistory& history) {
    if (input.isKeyHit(key)) history.hit.insert(frame);
    if (input.isKeyDown(key)) history.down.insert(frame);
    if (input.isKeyActive(key)) history.active.insert(frame);
    if (input.isKeyReleased(key)) history.released.insert(frame);
}

// Inclusive at both ends: frameRange(0, 38) holds 39 frames.
std::set<int> frameRange(int first, int last) {
    std::set<int> frames;
    for (int f = first; f <= last; ++f) frames.insert(f);
    return frames;
}

TEST_F(KeyStates, AKeyHeld620MillisecondsAt16MillisecondFramesPulsesFrom500MillisecondsOn) {
    // Frame f reads at tick start + 16 f; the key is down from frame 0 until 620 ms later,
    // so frames 0..38 see it down and frame 39 sees it up.
    const struct {
        const char* what;
        std::uint32_t start;
    } starts[] = {{"from tick 1000", 1000}, {"across the clock's wrap", 0xFFFFFF00u}};
    for (const auto& s : starts) {
        // A new input object for each start keeps the first run's states out of the second. The
        // script still holds A lifted from the first run's last frames, so the second run starts
        // with it up.
        input = std::make_unique<Input>(std::make_unique<testing::ScriptedDevices>(script));
        KeyHistory history;
        for (int frame = 0; frame < 45; ++frame) {
            // The arithmetic is unsigned: at frame 16 of the second start the tick is 0, yet tick
            // - start is still 256.
            const std::uint32_t tick = s.start + 16u * static_cast<std::uint32_t>(frame);
            // Frame 38 is at +608, so A is held; frame 39 is at +624, so A is up.
            if (tick - s.start < 620) press(scan::A);
            else lift(scan::A);
            input->update(tick);
            recordKey(*input, scan::A, frame, history);
        }
        // Hit shows only on the frame of the press, not on the later repeat pulses.
        EXPECT_EQ(history.hit, std::set<int>{0}) << s.what;
        EXPECT_EQ(history.down, frameRange(0, 38)) << s.what;
        // 500 ms after the press is frame 32 (tick + 512); then the first frame 50 ms or more
        // after each pulse: frame 36 (+576). The next would be due at +626, after the release.
        EXPECT_EQ(history.active, (std::set<int>{32, 36})) << s.what;
        // Released shows on frame 39 alone, the first frame that reads the key up.
        EXPECT_EQ(history.released, std::set<int>{39}) << s.what;
    }
}

TEST_F(KeyStates, APressAndAReleaseEachShowForOneFrameAndOtherKeysStayUp) {
    KeyHistory left, space;
    // Left is down on frames 1, 2 and 5, so it goes down on 1 and 5 and up on 3 and 6. No hold
    // lasts anywhere near 500 ms, so it is never active.
    const bool downAt[] = {false, true, true, false, false, true, false};
    for (int frame = 0; frame < 7; ++frame) {
        if (downAt[frame]) press(scan::Left);
        else lift(scan::Left);
        // The ticks run 100, 116, ..., 196.
        input->update(100u + 16u * static_cast<std::uint32_t>(frame));
        recordKey(*input, scan::Left, frame, left);
        recordKey(*input, scan::Space, frame, space);
    }
    EXPECT_EQ(left.hit, (std::set<int>{1, 5}));
    EXPECT_EQ(left.down, (std::set<int>{1, 2, 5}));
    EXPECT_EQ(left.released, (std::set<int>{3, 6}));
    EXPECT_TRUE(left.active.empty());
    // Space is never pressed, so none of Left's changes may show on it.
    EXPECT_TRUE(space.down.empty() && space.hit.empty() && space.released.empty());
}

TEST_F(KeyStates, CodesPastTheTableReadAsUp) {
    const std::uint32_t outside[] = {256u, 1000u, 0x80000000u, 0xFFFFFFFFu};
    // Every byte of the keyboard state is held, so code 255, the last in the table, reads down.
    script->keys.fill(0x80);
    input->update(10);
    EXPECT_TRUE(input->isKeyHit(255));
    // 256 and 0x80000000 have a low byte of 0 and 0xFFFFFFFF one of 255, and both of those keys
    // are held. A lookup that kept only the low byte would report them as hit.
    for (std::uint32_t key : outside) EXPECT_FALSE(input->isKeyHit(key)) << key;
    // This update is 590 ms after the press at tick 10, past the 500 ms repeat delay, so key 255
    // is active.
    input->update(600);
    EXPECT_TRUE(input->isKeyDown(255));
    EXPECT_TRUE(input->isKeyActive(255));
    for (std::uint32_t key : outside) {
        EXPECT_FALSE(input->isKeyDown(key)) << key;
        EXPECT_FALSE(input->isKeyActive(key)) << key;
    }
    script->keys.fill(0);
    input->update(700);
    // Lifting every key makes 255 released on this frame, while the out-of-range codes stay up
    // throughout.
    EXPECT_TRUE(input->isKeyReleased(255));
    for (std::uint32_t key : outside) EXPECT_FALSE(input->isKeyReleased(key)) << key;
}

TEST_F(KeyStates, DevicesNotReadyAreAskedAgainAtEveryUpdateAndNothingChangesMeanwhile) {
    script->ready = false;
    script->initialiseCalls = 0;
    // The constructor asks the devices once; with ready false, that is the first of the counted
    // calls.
    input = std::make_unique<Input>(std::make_unique<testing::ScriptedDevices>(script));
    EXPECT_EQ(script->initialiseCalls, 1);
    press(scan::Return);
    script->mouse.moveX = 9;
    script->mouse.buttons[0] = 0x80;
    input->update(16);
    input->update(32);
    // Each of the two updates asks again, giving 3, and reads nothing, so the pending press,
    // button and motion stay unseen.
    EXPECT_EQ(script->initialiseCalls, 3);
    EXPECT_FALSE(input->isKeyDown(scan::Return));
    EXPECT_FALSE(input->isButtonDown(0));
    EXPECT_EQ(input->readMoveX(), 0);

    script->ready = true;
    // The devices are ready now: this update initialises them (the fourth call) and reads the
    // script. The motion of 9 is still there because readMouse, which consumes it, was never
    // reached.
    input->update(48);
    EXPECT_TRUE(input->isKeyHit(scan::Return));
    EXPECT_TRUE(input->isButtonHit(0));
    EXPECT_EQ(input->readMoveX(), 9);
    input->update(64);
    // Once the devices are ready, updates only read them, so the count stays at 4.
    EXPECT_EQ(script->initialiseCalls, 4) << "ready devices are not set up again";
}

TEST_F(KeyStates, AfterTheDevicesAreReleasedUpdatesKeepTheLastStates) {
    press(scan::Z);
    input->update(16);
    input->releaseDevices();
    lift(scan::Z);
    input->update(32);
    // The update after releaseDevices reads nothing, so the previous frame's states are kept
    // rather than advanced. Even hit, which marks a frame of change, stays true.
    EXPECT_TRUE(input->isKeyDown(scan::Z));
    EXPECT_TRUE(input->isKeyHit(scan::Z));
}

// Presses and releases that came between two reads, as the devices latch them, for keys
// and buttons alike: what the frame of the read and the frame after report.
struct LatchedReport {
    bool down, hit, released;
    // The defaulted comparison goes member by member, so EXPECT_EQ can compare whole reports.
    bool operator==(const LatchedReport&) const = default;
};
// Lets gtest print both reports when a comparison fails.
std::ostream& operator<<(std::ostream& out, const LatchedReport& r) {
    return out << "down " << r.down << ", hit " << r.hit << ", released " << r.released;
}

struct LatchedCase {
    const char* what;
    bool downBefore;       // at the previous read
    std::uint8_t reading;  // the byte of this read
    LatchedReport thisFrame, nextFrame;
};

// Bit flags of a device byte; each case's reading combines them with |.
constexpr std::uint8_t downNow = platform::downNow, pressed = platform::pressedSinceReading,
                       released = platform::releasedSinceReading;
// "A tap shorter than a frame" reads pressed and released without downNow. The frame of the read
// shows hit and released but not down, and the next frame shows nothing because the scripted read
// cleared the latched bits. "A press seen only in the state" has no latch bit, so its hit comes
// from the up-to-down change alone.
const LatchedCase latchedCases[] = {
    {"a tap shorter than a frame", false, pressed | released, {false, true, true}, {false, false, false}},
    {"a press still held", false, downNow | pressed, {true, true, false}, {true, false, false}},
    {"a press seen only in the state", false, downNow, {true, true, false}, {true, false, false}},
    {"a release of a held key", true, released, {false, false, true}, {false, false, false}},
    {"a release seen only in the state", true, 0, {false, false, true}, {false, false, false}},
    {"released and pressed again while held", true, downNow | released | pressed, {true, true, true},
     {true, false, false}},
    {"released, tapped and up again", true, released | pressed, {false, true, true}, {false, false, false}},
    {"held without a change", true, downNow, {true, false, false}, {true, false, false}},
    {"up without a change", false, 0, {false, false, false}, {false, false, false}},
};

TEST_F(KeyStates, PressesAndReleasesBetweenTwoReadsEachShowForTheFrameOfTheRead) {
    for (const LatchedCase& c : latchedCases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case. The update at 100 sets the earlier state, the one at 116
        // takes c.reading, and the one at 132 rereads that byte with its latched bits cleared.
        input = std::make_unique<Input>(std::make_unique<testing::ScriptedDevices>(script));
        script->keys[scan::A] = c.downBefore ? downNow : 0;
        input->update(100);
        script->keys[scan::A] = c.reading;
        input->update(116);
        const auto report = [&] {
            return LatchedReport{input->isKeyDown(scan::A), input->isKeyHit(scan::A), input->isKeyReleased(scan::A)};
        };
        EXPECT_EQ(report(), c.thisFrame);
        // Only 16 ms separate the reads, far below the 500 ms delay, so A is never active.
        EXPECT_FALSE(input->isKeyActive(scan::A));
        // S is never touched, so it must report nothing.
        EXPECT_FALSE(input->isKeyDown(scan::S) || input->isKeyHit(scan::S) || input->isKeyReleased(scan::S));
        input->update(132);
        EXPECT_EQ(report(), c.nextFrame);
    }
}

TEST_F(KeyStates, AKeyPressedAgainWithinAFrameStartsItsRepeatDelayAfresh) {
    press(scan::A);
    // Holds A with updates at 0, 16, ..., 592.
    for (std::uint32_t tick = 0; tick <= 600; tick += 16) input->update(tick);
    ASSERT_TRUE(input->isKeyDown(scan::A));
    // A release and a new press are latched between two reads while A stays down.
    script->keys[scan::A] = downNow | released | pressed;
    input->update(616);
    // The new press shows as a hit even though the key reads down on both sides of it.
    EXPECT_TRUE(input->isKeyHit(scan::A));
    std::set<int> pulses;
    for (int frame = 1; frame <= 40; ++frame) {
        // Frame n is at tick 616 + 16 n.
        input->update(616u + 16u * static_cast<std::uint32_t>(frame));
        if (input->isKeyActive(scan::A)) pulses.insert(frame);
    }
    // 500 ms after the new press at 616 is frame 32 (+512), then every 50 ms or more: 36 (+576), 40.
    EXPECT_EQ(pulses, (std::set<int>{32, 36, 40}));
}

class MouseStates : public ScriptedInputTest {};

TEST_F(MouseStates, ButtonsShowHitWhileGoingDownAndReleasedWhileGoingUpEachOnTheirOwn) {
    // Per frame, which of the four buttons are down.
    const std::uint8_t downMasks[] = {0b0000, 0b0001, 0b0011, 0b1010, 0b1000, 0b0000};
    // Frame 3, for example (0b1010 after 0b0011), releases button 0, keeps 1 down and hits 3, all
    // in one read.
    for (std::size_t frame = 0; frame < std::size(downMasks); ++frame) {
        const std::uint8_t now = downMasks[frame], before = frame ? downMasks[frame - 1] : 0;
        // Bit b of the mask drives button b.
        for (int b = 0; b < 4; ++b) script->mouse.buttons[b] = (now >> b) & 1 ? 0x80 : 0;
        input->update(static_cast<std::uint32_t>(frame) * 16);
        for (std::uint32_t b = 0; b < 4; ++b) {
            const bool isDown = (now >> b) & 1, wasDown = (before >> b) & 1;
            EXPECT_EQ(input->isButtonDown(b), isDown) << "frame " << frame << " button " << b;
            EXPECT_EQ(input->isButtonHit(b), isDown && !wasDown) << "frame " << frame << " button " << b;
            EXPECT_EQ(input->isButtonReleased(b), !isDown && wasDown) << "frame " << frame << " button " << b;
        }
    }
}

TEST_F(MouseStates, ClicksBetweenTwoReadsEachShowForTheFrameOfTheRead) {
    // Runs every button through every latched case. The neighbour (button + 1) % buttonCount wraps
    // the last button round to 0, and it must stay quiet.
    for (std::uint32_t button = 0; button < Input::buttonCount; ++button) {
        for (const LatchedCase& c : latchedCases) {
            SCOPED_TRACE(std::string(c.what) + ", button " + std::to_string(button));
            input = std::make_unique<Input>(std::make_unique<testing::ScriptedDevices>(script));
            // Clears any buttons left held by the previous case.
            script->mouse.buttons.fill(0);
            script->mouse.buttons[button] = c.downBefore ? downNow : 0;
            input->update(100);
            script->mouse.buttons[button] = c.reading;
            input->update(116);
            const auto report = [&](std::uint32_t b) {
                return LatchedReport{input->isButtonDown(b), input->isButtonHit(b), input->isButtonReleased(b)};
            };
            EXPECT_EQ(report(button), c.thisFrame);
            EXPECT_EQ(report((button + 1) % Input::buttonCount), (LatchedReport{false, false, false}));
            input->update(132);
            EXPECT_EQ(report(button), c.nextFrame);
        }
    }
}

TEST_F(MouseStates, ButtonNumbersPastTheFourthReadAsUp) {
    // Every entry of the script's buttons is held, yet numbers 4 and above, including 0xFFFFFFFF,
    // read up while 3 reads down.
    script->mouse.buttons.fill(0x80);
    input->update(16);
    EXPECT_TRUE(input->isButtonDown(3));
    for (std::uint32_t button : {4u, 5u, 255u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(input->isButtonDown(button)) << button;
        EXPECT_FALSE(input->isButtonHit(button)) << button;
    }
    script->mouse.buttons.fill(0);
    input->update(32);
    EXPECT_TRUE(input->isButtonReleased(3));
    EXPECT_FALSE(input->isButtonReleased(4));
}

TEST_F(MouseStates, MotionReadEveryFrameIsThatFramesAndReadOnceIsTheSumSinceTheLastRead) {
    const std::int32_t xs[] = {3, -1, 4, 1, -5, 9, 2, 6, -5, 3};
    std::int32_t sumY = 0;
    // X is read every frame, so each read gives that frame's delta. Y is never read, so its motion
    // piles up: the xs sum to 17, and Y reads 34.
    for (std::size_t frame = 0; frame < std::size(xs); ++frame) {
        script->mouse.moveX = xs[frame];
        script->mouse.moveY = 2 * xs[frame];
        sumY += 2 * xs[frame];
        input->update(static_cast<std::uint32_t>(frame) * 16);
        EXPECT_EQ(input->readMoveX(), xs[frame]) << "frame " << frame;
    }
    EXPECT_EQ(input->readMoveY(), sumY) << "y was never read in the ten frames";
    EXPECT_EQ(input->readMoveY(), sumY) << "a second read before the next update repeats the value";
    // The scripted read cleared the motion after the last frame, and this update follows a read of
    // each axis, so both axes start a new sum at 0.
    input->update(200);
    EXPECT_EQ(input->readMoveY(), 0);
    EXPECT_EQ(input->readMoveX(), 0);
}

TEST_F(MouseStates, OneWheelNotchAddsItsDeltaOnceToTheWheelPosition) {
    input->update(0);
    // The test expects one notch to be worth 120.
    script->mouse.wheel = platform::wheelNotchDelta;
    input->update(16);
    EXPECT_EQ(input->mouseZ(), 120);
    EXPECT_EQ(input->readMoveZ(), 120);
    // The scripted read cleared the wheel, so these updates add nothing: the position stays at 120
    // and the motion is 0.
    input->update(32);
    input->update(48);
    EXPECT_EQ(input->mouseZ(), 120);
    EXPECT_EQ(input->readMoveZ(), 0);
    // Three notches down from 120 gives 120 - 360 = -240.
    script->mouse.wheel = -3 * platform::wheelNotchDelta;
    input->update(64);
    EXPECT_EQ(input->mouseZ(), -240);
}

TEST_F(MouseStates, PointerMovesAreScaledFromClientToBackBufferPixels) {
    const struct {
        std::uint32_t backWidth, backHeight;
        int clientWidth, clientHeight, x, y;
        std::int32_t expectedX, expectedY;
    } cases[] = {
        {1280, 720, 640, 360, 100, 50, 200, 100},
        {640, 480, 640, 480, 17, 29, 17, 29},
        {800, 600, 1000, 700, 999, 699, 799, 599},  // 799.2 and 599.14, truncated
        {300, 300, 900, 900, 2, 1, 0, 0},           // two thirds of a pixel is still pixel 0
    };
    // Each axis scales on its own by back-buffer size over client size, truncated: 100 * 1280 /
    // 640 = 200 and 50 * 720 / 360 = 100.
    for (const auto& c : cases) {
        // The fixture restores the back-buffer size after the test.
        setBackBuffer(c.backWidth, c.backHeight);
        script->client = {0, 0, c.clientWidth, c.clientHeight};
        // Moves arrive in client pixels.
        input->onMouseMove(c.x, c.y);
        EXPECT_EQ(input->mouseX(), c.expectedX) << c.backWidth << " in " << c.clientWidth;
        EXPECT_EQ(input->mouseY(), c.expectedY) << c.backHeight << " in " << c.clientHeight;
    }
}

TEST_F(MouseStates, AMoveOverAnEmptyClientAreaChangesNothing) {
    input->onMouseMove(10, 20);
    // A client area of 0 by 0 gives no scale, so the move to 300, 400 is dropped. The first move
    // stands; it came at 640 by 480 over a 640 by 480 back buffer.
    script->client = {0, 0, 0, 0};
    input->onMouseMove(300, 400);
    EXPECT_EQ(input->mouseX(), 10);
    EXPECT_EQ(input->mouseY(), 20);
}

TEST_F(MouseStates, SetPositionKeepsBackBufferPixelsAndPutsThePointerOverTheScaledClientPoint) {
    setBackBuffer(1280, 720);
    // A frame of 10 pixels at the sides and the bottom and 30 at the top, at (100, 60).
    script->outer = {100, 60, 760, 460};
    script->client = {0, 0, 640, 360};
    // The position is kept in back-buffer pixels as given, while the pointer goes to the scaled
    // client point: 200 * 640 / 1280 = 100 and 100 * 360 / 720 = 50.
    input->setMousePosition(200, 100, true);
    EXPECT_EQ(input->mouseX(), 200);
    EXPECT_EQ(input->mouseY(), 100);
    // Points outside the back buffer are kept, not clamped. With false, the scaled point (-20,
    // 1000) is placed without the window's offset, as the expected list shows.
    input->setMousePosition(-40, 2000, false);
    EXPECT_EQ(input->mouseX(), -40);
    EXPECT_EQ(input->mouseY(), 2000);
    // With true, the client point is offset by the window. x is the outer left 100 plus the side
    // frame 10 plus 100, giving 210. y is the outer bottom 460 less the bottom frame 10 and the
    // client height 360, giving 90, plus 50, giving 140.
    const std::vector<std::pair<int, int>> expected = {{100 + 10 + 100, 460 - 10 - 360 + 50}, {-20, 1000}};
    EXPECT_EQ(script->pointerPlacements, expected);
}

}  // namespace
}  // namespace tavro
