// Window commands on the engine's render window (one engine for the whole program).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "core/source_lines.hpp"
#include "engine/display_modes.hpp"
#include "host/commands/window_commands.hpp"
#include "platform/dialog.hpp"
#include "platform/display.hpp"
#include "window_test_support.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;
using testing::ensureEngine;
using testing::settle;

// Fixture for the single shared engine: it is started once for the suite, and each test's changes
// to style and client size are undone afterwards.
class RenderWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ensureEngine(); }
    void TearDown() override {
        // Every test starts from the window TAVRO INIT made.
        tavroSetWindowStyle(windowStyle::Default);
        // Style first, then client size, so the size is set against the default frame rather than
        // one a test left behind.
        tavroSetWindowClientSize(testing::engineWidth, testing::engineHeight);
        // Without settling, the next test could read a size the window system has not applied yet.
        settle();
    }
    RenderWindow& window() { return *engine().window; }
};

TEST_F(RenderWindowTest, ClientSizeIsWhatWasAskedWhateverTheFrame) {
    // Odd and larger-than-engine sizes are included; whatever frame surrounds the client area, the
    // outer size can only be equal or larger.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{500, 376}, {641, 479}, {1000, 700}};
    for (auto [w, h] : sizes) {
        tavroSetWindowClientSize(w, h);
        settle();
        EXPECT_EQ(tavroGetWindowClientWidth(), w);
        EXPECT_EQ(tavroGetWindowClientHeight(), h);
        EXPECT_GE(tavroGetWindowWidth(), w);
        EXPECT_GE(tavroGetWindowHeight(), h);
    }
}

TEST_F(RenderWindowTest, WindowSizeSetsTheOuterSizeAndLeavesTheBackBuffer) {
    tavroSetWindowSize(600, 400);
    settle();
    EXPECT_EQ(tavroGetWindowWidth(), 600u);
    EXPECT_EQ(tavroGetWindowHeight(), 400u);
    // The outer size includes any frame, so the client area is at most 600 wide.
    EXPECT_LE(tavroGetWindowClientWidth(), 600u);
    // Sizing the window is not a display-mode change.
    tavroSync();
    EXPECT_EQ(tavroGetScreenWidth(), testing::engineWidth);
    EXPECT_EQ(tavroGetScreenHeight(), testing::engineHeight);
    EXPECT_EQ(engine().swapChain->backBuffer()->desc().width, testing::engineWidth);
}

TEST_F(RenderWindowTest, PositionMovesTheOuterTopLeftCorner) {
    // The negative x checks that off-screen positions are set and read back unchanged.
    const std::pair<std::int32_t, std::int32_t> positions[] = {{12, 34}, {0, 0}, {-20, 7}};
    for (auto [x, y] : positions) {
        tavroSetWindowPosition(x, y);
        settle();
        platform::WindowRect outer = window().windowRect();
        EXPECT_EQ(outer.left, x);
        EXPECT_EQ(outer.top, y);
    }
}

TEST_F(RenderWindowTest, CaptionChangesTheTitleNotTheStoredCaption) {
    tavroSetWindowCaption("another title");
    EXPECT_STREQ(SDL_GetWindowTitle(window().native().sdlWindow()), "another title");
    // caption() still holds "window tests" from ensureEngine's tavroInit; the command changes only
    // the native title.
    EXPECT_EQ(window().caption(), "window tests");
    // A null caption is accepted and leaves an empty native title.
    tavroSetWindowCaption(nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window().native().sdlWindow()), "");
}

TEST_F(RenderWindowTest, StyleBitsReadBackAndShapeTheNativeWindow) {
    SDL_Window* native = window().native().sdlWindow();
    tavroSetWindowStyle(0x80000000);  // popup, not visible
    EXPECT_EQ(window().style(), 0x80000000u);
    Uint32 flags = SDL_GetWindowFlags(native);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(flags & SDL_WINDOW_SHOWN);

    // All seven flags at 1 build 0x10CF0000, the same bits the style test expects for that case.
    tavroSetWindowStyle(tavroBuildWindowStyle(1, 1, 1, 1, 1, 1, 1));
    EXPECT_EQ(window().style(), 0x10CF0000u);
    flags = SDL_GetWindowFlags(native);
    EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
}

TEST_F(RenderWindowTest, ScanListsTheDisplaysSizesOnce) {
    std::vector<platform::DisplayModeDesc> offered = platform::displayModesOf(window().native());
    ASSERT_FALSE(offered.empty()) << "the display lists no 32-bit mode";
    // Collects each width-height pair once, in the order the display offered them, which is the
    // order the command list is expected to keep.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (const auto& m : offered) {
        std::pair size{m.width, m.height};
        if (std::find(expected.begin(), expected.end(), size) == expected.end()) expected.push_back(size);
    }

    // Checks the list, rescans, and checks again: the second pass proves that a rescan appends no
    // duplicates.
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_EQ(tavroGetDisplayModeCount(), expected.size()) << "scan " << scan;
        for (std::uint32_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(tavroGetDisplayModeWidth(i), expected[i].first);
            EXPECT_EQ(tavroGetDisplayModeHeight(i), expected[i].second);
            EXPECT_EQ(tavroIsValidDisplayMode(expected[i].first, expected[i].second), 1u);
            EXPECT_EQ((*engine().displayModes)[i].format, 87u);
        }
        tavroScanForDisplayModes();
    }
    auto count = static_cast<std::uint32_t>(expected.size());
    // An index one past the end answers 0 rather than failing.
    EXPECT_EQ(tavroGetDisplayModeWidth(count), 0u);
    EXPECT_EQ(tavroGetDisplayModeHeight(count), 0u);
    EXPECT_EQ(tavroIsValidDisplayMode(123, 45), 0u);
}

TEST_F(RenderWindowTest, UnlistedDisplayModeWarnsWithSizeLineAndFileAndChangesNothing) {
    Engine& e = engine();
    const gfx::Texture2D* backBuffer = e.swapChain->backBuffer().get();
    struct Case {
        std::uint32_t fileId, line;
        const char* expected;
    };
    // Registers file id 7 so one case resolves a name; ids 0 and 8 have no entry and fall back to
    // '<unknown source>'.
    core::sourceLines().sourceFiles[7] = "game";
    const Case cases[] = {
        {0, 0,
         "Display mode 123x45 is not supported at line 0 of '<unknown source>'.\r\n"
         "The previous display mode will be retained."},
        {7, 12,
         "Display mode 123x45 is not supported at line 12 of 'game'.\r\n"
         "The previous display mode will be retained."},
        {8, 3,
         "Display mode 123x45 is not supported at line 3 of '<unknown source>'.\r\n"
         "The previous display mode will be retained."},
    };
    for (const Case& c : cases) {
        core::sourceLines().currentSourceFile = c.fileId;
        core::sourceLines().currentSourceLine = c.line;
        // Cleared for each case so that shownDialogs()[0] is the box from this call alone.
        platform::clearShownDialogs();
        tavroSetDisplayMode(123, 45, 0);
        ASSERT_EQ(platform::shownDialogs().size(), 1u);
        const platform::DialogRecord& box = platform::shownDialogs()[0];
        EXPECT_EQ(box.text, c.expected);
        EXPECT_EQ(box.caption, "Attempt to set non-supported display mode");
        EXPECT_EQ(box.icon, platform::DialogIcon::Warning);
    }
    // The source-line state is shared by every later test in this process, so it is put back.
    core::sourceLines().sourceFiles.erase(7);
    core::sourceLines().currentSourceFile = 0;
    core::sourceLines().currentSourceLine = 0;

    // After three refused changes, a sync still shows the engine size, windowed, with the same
    // back buffer object.
    tavroSync();
    EXPECT_EQ(tavroGetScreenWidth(), testing::engineWidth);
    EXPECT_EQ(tavroGetScreenHeight(), testing::engineHeight);
    EXPECT_EQ(tavroIsFullscreenMode(), 0u);
    EXPECT_EQ(e.swapChain->backBuffer().get(), backBuffer);
}

class RecordingInputSink : public WindowInputSink {
  public:
    // Pairs of the first two queueEvent arguments; the third is ignored.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events;  // message, code
    std::vector<std::pair<int, int>> moves;
    void queueEvent(std::uint32_t message, std::uint32_t code, std::uint32_t) override {
        events.emplace_back(message, code);
    }
    void onMouseMove(int x, int y) override { moves.emplace_back(x, y); }
};

void pushKeyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = testing::windowId();
    e.key.keysym.sym = key;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

void pushInputEvents() {
    // Ten key-downs: seven are expected to reach the sink, while INSERT, a and PAGEDOWN must
    // produce no event.
    const SDL_Keycode keys[] = {SDLK_END,   SDLK_HOME, SDLK_LEFT,   SDLK_UP, SDLK_RIGHT,
                                SDLK_DOWN,  SDLK_DELETE, SDLK_INSERT, SDLK_a, SDLK_PAGEDOWN};
    for (SDL_Keycode key : keys) pushKeyDown(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = testing::windowId();
    // A one-character text event, expected to arrive as the character entry after the keys.
    std::strcpy(text.text.text, "h");
    SDL_PushEvent(&text);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = testing::windowId();
    // This pushed position is searched for among the recorded moves below.
    motion.motion.x = 17;
    motion.motion.y = 29;
    SDL_PushEvent(&motion);
}

TEST_F(RenderWindowTest, WindowProcedureForwardsNavigationKeysCharactersAndMouseMoves) {
    settle();  // what the window system queued on its own (the pointer entering) goes first
    RecordingInputSink sink;
    setWindowInputSink(&sink);
    pushInputEvents();
    settle();
    // Reset before sink leaves scope, so the window procedure is never left holding a pointer to a
    // destroyed object.
    setWindowInputSink(nullptr);

    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {0x100, 0x23}, {0x100, 0x24}, {0x100, 0x25}, {0x100, 0x26},
        {0x100, 0x27}, {0x100, 0x28}, {0x100, 0x2E}, {0x102, 'h'},
    };
    EXPECT_EQ(sink.events, expected) << "only the seven navigation keys and characters go to text capture";
    // The real pointer may move too; the pushed move must be among what arrived.
    EXPECT_NE(std::find(sink.moves.begin(), sink.moves.end(), std::pair<int, int>{17, 29}), sink.moves.end());
}

}  // namespace
}  // namespace tavro
