/*
 * Tests for VertexLayout, which packs each added element directly after the previous one and fixes
 * its vertex size only at finalise, after which further additions are ignored. The element
 * descriptions carry their own copies of the semantic names and mark every element after the first
 * as appended. Lookup by name and index returns the first exact match. The instance layout and
 * layouts decoded from FVF codes come out already final. FVF layouts are cached per code, and any
 * code with bits the decoder cannot use shows one warning dialog.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/vertex_layout.hpp"
#include "platform/dialog.hpp"

namespace tavro {
namespace {

// Format identifiers passed to addElement; the tests imply sizes of 16 bytes for float4, 12 for
// float3, 8 for float2 and 4 for rgba8.
constexpr std::uint32_t float4 = 2, float3 = 6, float2 = 16, rgba8 = 28;

// Offsets build up as 0, then 0 + 12 = 12, then 12 + 4 = 16, and 16 + 8 = 24 becomes the size,
// which reads 0 until finalise sets it.
TEST(VertexLayout, ElementsArePackedWithoutPaddingAndSizedOnlyWhenFinal) {
    VertexLayout layout;
    layout.addElement("POSITION", 0, float3);
    layout.addElement("COLOR", 0, rgba8);
    layout.addElement("TEXCOORD", 0, float2);

    EXPECT_EQ(layout.findOffset("POSITION", 0), 0u);
    EXPECT_EQ(layout.findOffset("COLOR", 0), 12u);
    EXPECT_EQ(layout.findOffset("TEXCOORD", 0), 16u);
    EXPECT_EQ(layout.vertexSize(), 0u);
    EXPECT_FALSE(layout.isFinal());

    layout.finalise();
    EXPECT_TRUE(layout.isFinal());
    EXPECT_EQ(layout.vertexSize(), 24u);
    // A second finalise leaves the size unchanged.
    layout.finalise();
    EXPECT_EQ(layout.vertexSize(), 24u);
}

TEST(VertexLayout, ElementDescriptionsOwnTheirNamesAndAppendAfterTheFirstOfTheSlot) {
    VertexLayout layout;
    {
        // The name is long enough that the string must store it outside its own object, so the
        // overwrite below would show if the layout kept a pointer into it.
        std::string name = "A_SEMANTIC_NAME_TOO_LONG_FOR_SMALL_STRING_STORAGE";
        layout.addElement(name, 3, float4);
        name.assign(name.size(), 'x');
    }
    // The 100 further elements check that the first name is still readable after the list has
    // grown a lot.
    for (int i = 0; i < 100; ++i) layout.addElement("TEXCOORD", static_cast<std::uint32_t>(i), float2);

    auto elements = layout.elements();
    ASSERT_EQ(elements.size(), 101u);
    EXPECT_STREQ(elements[0].semanticName, "A_SEMANTIC_NAME_TOO_LONG_FOR_SMALL_STRING_STORAGE");
    EXPECT_EQ(elements[0].semanticIndex, 3u);
    EXPECT_EQ(elements[0].format, float4);
    EXPECT_EQ(elements[0].alignedByteOffset, 0u);
    EXPECT_STREQ(elements[1].semanticName, "TEXCOORD");
    // Every element after the first carries appendAlignedElement, while elementInfo keeps the
    // computed byte offset.
    for (std::size_t i = 1; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].alignedByteOffset, appendAlignedElement);
        EXPECT_EQ(elements[i].inputSlot, 0u);
        EXPECT_EQ(elements[i].inputSlotClass, InputClassification::PerVertexData);
        EXPECT_EQ(elements[i].instanceDataStepRate, 0u);
    }
    // 16 bytes for the float4, then 99 float2 elements of 8 bytes each come before the last one,
    // giving 16 + 792 = 808.
    EXPECT_EQ(layout.elementInfo()[100].offset, 16u + 99u * 8u);
    EXPECT_EQ(layout.elementInfo()[100].size, 8u);
    EXPECT_TRUE(layout.slotUsed(0));
    EXPECT_FALSE(layout.slotUsed(1));
}

// Once a layout is final, addElement does nothing, even if the layout was finalised while still
// empty.
TEST(VertexLayout, AFinalLayoutIgnoresNewElements) {
    VertexLayout layout;
    layout.addElement("POSITION", 0, float3);
    layout.finalise();
    layout.addElement("NORMAL", 0, float3);
    EXPECT_EQ(layout.elementCount(), 1u);
    EXPECT_EQ(layout.vertexSize(), 12u);
    EXPECT_EQ(layout.findOffset("NORMAL", 0), VertexLayout::noSuchElement);

    VertexLayout empty;
    empty.finalise();
    EXPECT_TRUE(empty.isFinal());
    EXPECT_EQ(empty.vertexSize(), 0u);
    empty.addElement("POSITION", 0, float3);
    EXPECT_EQ(empty.elementCount(), 0u);
}

// A duplicate name and index is still appended, so 8 + 16 = 24, but findOffset stops at the first
// match, which is at offset 0.
TEST(VertexLayout, ARepeatedSemanticIsAppendedButLookupKeepsTheFirstOffset) {
    VertexLayout layout;
    layout.addElement("TEXCOORD", 0, float2);
    layout.addElement("TEXCOORD", 0, float4);
    layout.finalise();
    EXPECT_EQ(layout.elementCount(), 2u);
    EXPECT_EQ(layout.vertexSize(), 24u);
    EXPECT_EQ(layout.findOffset("TEXCOORD", 0), 0u);
}

// Matching needs the exact name, including its case, and the exact index; a shared prefix is not
// enough.
TEST(VertexLayout, LookupTellsNamesAndIndicesApart) {
    VertexLayout layout;
    layout.addElement("TEXCOORD", 1, float2);
    layout.addElement("TEXCOORDS", 0, float2);
    layout.addElement("TEX", 0, float2);
    EXPECT_EQ(layout.findOffset("TEXCOORD", 1), 0u);
    EXPECT_EQ(layout.findOffset("TEXCOORD", 0), VertexLayout::noSuchElement);
    EXPECT_EQ(layout.findOffset("TEXCOORDS", 0), 8u);
    EXPECT_EQ(layout.findOffset("TEX", 0), 16u);
    EXPECT_EQ(layout.findOffset("texcoord", 1), VertexLayout::noSuchElement);
}

// Format 200 (0xc8) is not a known format, so the process exits with code 99 after writing this
// message. EXPECT_EXIT runs the call in a child process.
TEST(VertexLayoutDeathTest, AnElementWithAnUnknownFormatIsFatal) {
    VertexLayout layout;
    EXPECT_EXIT(layout.addElement("POSITION", 0, 200), ::testing::ExitedWithCode(99),
                "Invalid format identifier \\(0xc8\\) provided to util::SizeofDXFormat\\.");
}

// Eight float4 elements of 16 bytes make 128 bytes, at offsets i * 16, stepped once per instance
// in slot 1.
TEST(VertexLayout, TheInstanceLayoutHoldsTwoMatricesPerInstanceInSlotOne) {
    auto layout = VertexLayout::createInstanceLayout();
    ASSERT_EQ(layout->elementCount(), 8u);
    EXPECT_EQ(layout->vertexSize(), 128u);
    EXPECT_TRUE(layout->isFinal());
    for (std::uint32_t i = 0; i < 8; ++i) {
        const InputElementDesc& e = layout->elements()[i];
        EXPECT_STREQ(e.semanticName, i < 4 ? "INSTANCEWORLD" : "INSTANCEWVP");
        EXPECT_EQ(e.semanticIndex, i % 4);
        EXPECT_EQ(e.format, float4);
        EXPECT_EQ(e.inputSlot, 1u);
        EXPECT_EQ(e.alignedByteOffset, i == 0 ? 0u : appendAlignedElement);
        EXPECT_EQ(e.inputSlotClass, InputClassification::PerInstanceData);
        EXPECT_EQ(e.instanceDataStepRate, 1u);
        EXPECT_EQ(layout->elementInfo()[i].offset, i * 16);
    }
    EXPECT_TRUE(layout->slotUsed(1));
    EXPECT_FALSE(layout->slotUsed(0));
}

// FVF decoding.
struct Element {
    const char* name;
    std::uint32_t index;
    std::uint32_t format;
    std::uint32_t offset;
};

struct FvfCase {
    std::uint32_t code;
    std::vector<Element> elements;
    std::uint32_t size;
};

// Clearing the cache and the dialog record on both sides keeps each test from receiving another
// test's cached layout or counting another test's dialogs.
class FvfLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        VertexLayout::clearFVFCache();
        platform::clearShownDialogs();
    }
    void TearDown() override { VertexLayout::clearFVFCache(); }
};

// The cases show that 0x002 decodes to POSITION and 0x050 to NORMAL and COLOR, so in 0x152 the
// remaining 0x100 gives TEXCOORD 0: 12 + 12 + 4 + 8 = 36. A zero code gives an empty final layout
// of size 0.
TEST_F(FvfLayout, CodesDecodeIntoTheirElements) {
    const FvfCase cases[] = {
        {0x152,
         {{"POSITION", 0, float3, 0}, {"NORMAL", 0, float3, 12}, {"COLOR", 0, rgba8, 24}, {"TEXCOORD", 0, float2, 28}},
         36},
        {0x002, {{"POSITION", 0, float3, 0}}, 12},
        {0x050, {{"NORMAL", 0, float3, 0}, {"COLOR", 0, rgba8, 12}}, 16},
        // The texture-count field is read as bit masks: 2 gives set 1 alone, 3 gives 0..2,
        // 4 gives set 3 alone, 8 gives set 7 alone.
        {0x200, {{"TEXCOORD", 1, float2, 0}}, 8},
        {0x300, {{"TEXCOORD", 0, float2, 0}, {"TEXCOORD", 1, float2, 8}, {"TEXCOORD", 2, float2, 16}}, 24},
        {0x400, {{"TEXCOORD", 3, float2, 0}}, 8},
        {0x800, {{"TEXCOORD", 7, float2, 0}}, 8},
        {0x000, {}, 0},
    };
    for (const FvfCase& c : cases) {
        // Tags each failure with the code in hex so the failing case can be told apart.
        SCOPED_TRACE(::testing::Message() << "FVF 0x" << std::hex << c.code);
        auto layout = VertexLayout::fromFVF(c.code);
        ASSERT_EQ(layout->elementCount(), c.elements.size());
        for (std::size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_STREQ(layout->elements()[i].semanticName, c.elements[i].name);
            EXPECT_EQ(layout->elements()[i].semanticIndex, c.elements[i].index);
            EXPECT_EQ(layout->elements()[i].format, c.elements[i].format);
            EXPECT_EQ(layout->elementInfo()[i].offset, c.elements[i].offset);
            // findOffset must agree with the offset stored in elementInfo.
            EXPECT_EQ(layout->findOffset(c.elements[i].name, c.elements[i].index), c.elements[i].offset);
        }
        EXPECT_TRUE(layout->isFinal());
        EXPECT_EQ(layout->vertexSize(), c.size);
    }
    // Codes that use only supported bits raise no dialog.
    EXPECT_TRUE(platform::shownDialogs().empty());
}

// Repeated calls return the same cached pointer, and 0x10152 matches 0x152 because only the low 16
// bits of the code are read.
TEST_F(FvfLayout, ACodeIsBuiltOnceAndReadAsSixteenBits) {
    auto first = VertexLayout::fromFVF(0x152);
    EXPECT_EQ(VertexLayout::fromFVF(0x152), first);
    EXPECT_EQ(VertexLayout::fromFVF(0x10152), first);
    EXPECT_TRUE(platform::shownDialogs().empty());
}

// 0x004 sets no supported bit, so it decodes to an empty final layout. The second call is served
// from the cache and shows no second dialog.
TEST_F(FvfLayout, UnsupportedBitsWarnOnceAndTheSupportedBitsStillCount) {
    auto layout = VertexLayout::fromFVF(0x004);
    EXPECT_EQ(layout->elementCount(), 0u);
    EXPECT_EQ(layout->vertexSize(), 0u);
    EXPECT_TRUE(layout->isFinal());
    EXPECT_EQ(VertexLayout::fromFVF(0x004), layout);
    ASSERT_EQ(platform::shownDialogs().size(), 1u);
    const platform::DialogRecord& box = platform::shownDialogs()[0];
    EXPECT_EQ(box.caption, "VertexLayout::CreateFromFVF");
    EXPECT_EQ(box.icon, platform::DialogIcon::Warning);
    EXPECT_EQ(box.text,
              "Could not process all members of the provided FVF value.\r\nSupported flags are:\r\n\t- FVF_XYZ\r\n"
              "\t- FVF_NORMAL\r\n\t- FVF_DIFFUSE\r\n\t- FVF_TEX0\r\n\t- FVF_TEX1\r\n\t- FVF_TEX2\r\n\t- FVF_TEX3\r\n"
              "\t- FVF_TEX4\r\n\t- FVF_TEX5\r\n\t- FVF_TEX6\r\n\t- FVF_TEX7\r\n\r\nThe vertex layout has been created "
              "to use the discernable flags but the end result may not be as expected.");

    // Clears the first warning so the next count sees only the new one.
    platform::clearShownDialogs();
    // The supported bits still decode to 12 + 12 = 24 bytes, and the unsupported bit still
    // triggers a warning.
    auto mixed = VertexLayout::fromFVF(0x8012);  // XYZ | NORMAL with an unsupported high bit
    EXPECT_EQ(mixed->elementCount(), 2u);
    EXPECT_EQ(mixed->vertexSize(), 24u);
    EXPECT_EQ(platform::shownDialogs().size(), 1u);
}

}  // namespace
}  // namespace tavro
