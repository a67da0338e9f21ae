// A frame of labels whose texts are set again unchanged allocates nothing, and measuring a
// text allocates nothing: every allocation of this test program is counted.
#include <gtest/gtest.h>

#include <string>

#include "overlay/default_font.hpp"
#include "overlay/font.hpp"
#include "sprites/sprite_scene.hpp"
#include "support/allocation_counter.hpp"

namespace tavro::testing {
namespace {

// Fifty labels sit on a grid five wide, at x = (i % 5) * 50 and y = (i / 5) * 12. The texts are
// kept so that each frame sets the very same characters again.
TEST(LabelAllocation, UnchangedTextsAndTheirFrameAllocateNothing) {
    SpriteScene scene;
    std::vector<std::uint32_t> labels;
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i) {
        texts.push_back("[c=0xFFFFE060]Score " + std::to_string(i * 37));
        labels.push_back(call<std::uint32_t>("TAVRO CREATE LABEL[", "DSDD", texts.back().c_str(), (i % 5) * 50, (i / 5) * 12));
    }
    call<void>("TAVRO RENDER CAMERA", "D", scene.camera);  // the sprite step's lists grow once
    // There are three frames, each counted on its own from its first SET LABEL TEXT to the end of
    // its render.
    for (int frame = 0; frame < 3; ++frame) {
        const std::uint64_t before = allocationsSoFar();
        for (std::size_t i = 0; i < labels.size(); ++i) call<void>("TAVRO SET LABEL TEXT", "DS", labels[i], texts[i].c_str());
        call<void>("TAVRO RENDER CAMERA", "D", scene.camera);
        EXPECT_EQ(allocationsSoFar() - before, 0u) << "frame " << frame;
    }
    // As a control, a changed text does allocate, so the zero counts above do not come from a
    // counter that misses allocations.
    const std::uint64_t before = allocationsSoFar();
    call<void>("TAVRO SET LABEL TEXT", "DS", labels[0], "changed");
    EXPECT_GT(allocationsSoFar() - before, 0u) << "a real change prints, so the counter sees allocations";
    for (std::uint32_t l : labels) call<void>("TAVRO DELETE LABEL", "D", l);
}

TEST(LabelAllocation, MeasuringATextAllocatesNothing) {
    ensureEngine(800, 600);
    const Font& font = *defaultFont();
    const std::string text = "[c=0xFF00FF00]FPS:\t60\n12 draw calls";
    const std::uint64_t before = allocationsSoFar();
    // The text holds one "\n", so its height is two lines: 34 is twice the 17 of a one-line label.
    const TextSize size = font.measure(text);
    EXPECT_EQ(allocationsSoFar() - before, 0u);
    EXPECT_EQ(size.height, 34u);
}

}  // namespace
}  // namespace tavro::testing
