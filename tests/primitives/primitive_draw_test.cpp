// A box drawn through the default technique, read back: from outside only the faces
// turned to the viewer show, each with its texture upright; from inside nothing shows,
// unless a mirroring world turns every triangle round.
#include "support/frame_target.hpp"
#include "primitive_test_support.hpp"

#include "engine/engine.hpp"
#include "gpu/constant_buffer.hpp"
#include "image/image.hpp"
#include "image/image_data.hpp"
#include "platform/gfx/context.hpp"

namespace tavro {
namespace {

using namespace testing;

constexpr U red = 0xFFFF0000, green = 0xFF00FF00, yellow = 0xFFFFFF00, magenta = 0xFFFF00FF, blue = 0xFF0000FF;
constexpr float pi = 3.1415927f;

gfx::DeviceContext& context() { return *engine().context; }

using Target = testing::FrameTarget;

// 4 x 4 texels, a colour to each quadrant of 2 x 2: red top left, green top right,
// yellow bottom left, magenta bottom right. Filtering inside a quadrant keeps its colour.
std::shared_ptr<Image> quadrantTexture() {
    image::ImageData data = image::ImageData::allocate(gfx::dxgi::B8G8R8A8_UNorm, 4, 4);
    for (U y = 0; y < 4; ++y) {
        for (U x = 0; x < 4; ++x) {
            const U colour = y < 2 ? (x < 2 ? red : green) : (x < 2 ? yellow : magenta);
            std::memcpy(&data.bytes[(y * 4 + x) * 4], &colour, 4);
        }
    }
    return Image::fromData(data, ImageAccess::GpuReadOnly);
}

struct Expected {
    float x, y;
    U colour;
};

TEST(PrimitiveDraw, ABoxShowsOnlyTheFacesTurnedToTheViewer) {
    ensureEngine();
    PrimitiveOptions options;
    options.layout = defaultPipeline().defaultVertexLayout;
    options.defaultTexture = quadrantTexture();
    Mesh& box = meshOf(registered(createBoxMesh(1, 1, 1, options)));

    // Looking along +Z: the unit box spans -0.5..0.5 of the screen, its quadrants' centres
    // at +-0.25. The face behind, drawn later or not, would show the texture mirrored.
    const math::Float4x4 front = math::orthographicOffCenterLH(-1, 1, -1, 1, -4, 4);
    const std::vector<Expected> upright = {{-0.25f, 0.25f, red},     {0.25f, 0.25f, green}, {-0.25f, -0.25f, yellow},
                                           {0.25f, -0.25f, magenta}, {0.75f, 0, blue},      {0, 0.75f, blue},
                                           {-0.75f, -0.75f, blue}};
    const std::vector<Expected> nothing = {
        {0, 0, blue}, {-0.25f, 0.25f, blue}, {0.25f, -0.25f, blue}, {0.5f, 0.5f, blue}, {-0.5f, -0.5f, blue}};
    // From the box's centre, scaled to 2 so that its faces lie at distance 1 and fill a
    // 90-degree view: the quadrants' centres at +-0.5.
    auto inside = [](const math::Float3& direction, const math::Float3& up = {0, 1, 0}) {
        return math::lookToLH({0, 0, 0}, direction, up) * math::perspectiveFovLH(pi / 2, 1, 0.1f, 10);
    };
    const std::vector<Expected> uprightInside = {
        {-0.5f, 0.5f, red}, {0.5f, 0.5f, green}, {-0.5f, -0.5f, yellow}, {0.5f, -0.5f, magenta}};

    const struct {
        const char* what;
        math::Float4x4 world, viewProjection;
        const std::vector<Expected>& expected;
    } cases[] = {
        {"-Z face", math::identityMatrix(), front, upright},
        {"+X face", math::rotationY(pi / 2), front, upright},
        {"+Z face", math::rotationY(pi), front, upright},
        {"-X face", math::rotationY(-pi / 2), front, upright},
        {"+Y face", math::rotationX(-pi / 2), front, upright},
        {"-Y face", math::rotationX(pi / 2), front, upright},
        {"from inside towards +Z", math::scaling(2, 2, 2), inside({0, 0, 1}), nothing},
        {"from inside towards -Z", math::scaling(2, 2, 2), inside({0, 0, -1}), nothing},
        {"from inside towards +Y", math::scaling(2, 2, 2), inside({0, 1, 0}, {0, 0, 1}), nothing},
        {"mirrored, from inside towards +Z", math::scaling(-2, 2, 2), inside({0, 0, 1}), uprightInside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Target target(64, c.viewProjection);
        box.queueInstance(0, &c.world);
        ASSERT_EQ(box.draw(c.viewProjection), 1u);
        EXPECT_EQ(context().stats().skippedDraws, 0u) << context().lastProgramError();
        for (const Expected& e : c.expected) {
            EXPECT_EQ(target.at(e.x, e.y), e.colour) << std::hex << "at (" << e.x << ", " << e.y << ")";
        }
    }
}

}  // namespace
}  // namespace tavro
