// The layouts TAVRO INIT builds. Needs a display (run under a virtual X server).
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/vertex_layout.hpp"
#include "layout/layout_test_support.hpp"

namespace tavro {
namespace {

using testing::tableCommand;
using U = std::uint32_t;

// TAVRO INIT creates the default vertex layout. Before it the handle is 0; after it, the handle is
// the same 36-byte layout that GET VERTEX LAYOUT BY FVF gives for 0x152.
TEST(DefaultVertexLayout, IsNoLayoutBeforeInitAndTheSharedFvfLayoutAfter) {
    auto getDefault = tableCommand<U()>("TAVRO GET DEFAULT VERTEX LAYOUT[", "D");
    auto byFvf = tableCommand<U(U)>("TAVRO GET VERTEX LAYOUT BY FVF[", "DD");
    auto layoutSize = tableCommand<U(U)>("TAVRO GET VERTEX LAYOUT SIZE[", "DD");
    auto deleteLayout = tableCommand<void(U)>("TAVRO DELETE VERTEX LAYOUT", "D");
    auto init = tableCommand<void(U, U, std::int32_t, const char*)>("TAVRO INIT", "DDDS");
    // Each lookup fails the test and gives null when the table lacks that name and type string, so
    // all of them are checked before any call.
    ASSERT_TRUE(getDefault && byFvf && layoutSize && deleteLayout && init);

    EXPECT_EQ(getDefault(), 0u);
    init(320, 240, 0, "layouts");

    U layout = getDefault();
    ASSERT_NE(layout, 0u);
    EXPECT_EQ(layoutSize(layout), 36u);
    EXPECT_EQ(byFvf(0x152), layout);
    // A delete does not lose the default layout: the handle answers again with its size.
    deleteLayout(layout);
    EXPECT_EQ(getDefault(), layout) << "the handle resolves again after a delete";
    EXPECT_EQ(layoutSize(layout), 36u);

    // INIT also gives the default pipeline a 128-byte instance layout fed from input slot 1.
    ASSERT_TRUE(defaultPipeline().instanceLayout);
    EXPECT_EQ(defaultPipeline().instanceLayout->vertexSize(), 128u);
    EXPECT_EQ(defaultPipeline().instanceLayout->elements()[0].inputSlot, 1u);
}

}  // namespace
}  // namespace tavro
