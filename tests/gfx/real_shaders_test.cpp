// Shaders written by others for Direct3D 10/11 compile and draw. The files come from the
// Debian package libmicroprofile-dev (its Direct3D 11 and 12 examples); every file listed
// here passes: Tutorial02.fx (VS, PS), Tutorial02_VS.hlsl and Tutorial02_PS.hlsl (which
// include Tutorial02.fx), d3d12/shaders.hlsl (VSMain, PSMain).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx_test_support.hpp"

namespace tavro::testing {
namespace {

// Every file name in realShaders is joined to this root, and CompileAndDraw skips or fails when
// the vertex file is absent under it.
const std::filesystem::path examples = "/usr/share/doc/libmicroprofile-dev/examples";

// Reads the whole file into a string, which is empty when the file cannot be opened.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Includes resolved beside the file being compiled.
class SiblingIncludes : public gfx::IncludeHandler {
  public:
    explicit SiblingIncludes(std::filesystem::path directory) : directory_(std::move(directory)) {}
    // Answers each include by reading the file of that name in directory_; if no such file exists
    // it returns false and leaves data and size unchanged.
    bool open(gfx::IncludeType, const std::string& name, const char*& data, std::size_t& size) override {
        if (!std::filesystem::exists(directory_ / name)) return false;
        // Each text has its own unique_ptr, so the pointer handed out through data stays valid
        // while later includes grow texts_, until the handler is destroyed; close therefore has
        // nothing to release.
        texts_.push_back(std::make_unique<std::string>(readFile(directory_ / name)));
        data = texts_.back()->c_str();
        size = texts_.back()->size();
        return true;
    }
    void close(const char*) override {}

  private:
    std::filesystem::path directory_;
    std::vector<std::unique_ptr<std::string>> texts_;
};

// Looks up includes in the compiled file's own directory, which is how the _VS and _PS files find
// Tutorial02.fx; on failure it reports the messages and returns null for the test's ASSERT to stop
// on.
std::shared_ptr<gfx::Shader> compileFile(const std::filesystem::path& path, const char* entry, const char* profile) {
    SiblingIncludes includes(path.parent_path());
    gfx::CompileResult r = gfx::compileHlsl(readFile(path), path.filename().string(), entry, profile, &includes);
    // This is EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
    // functions returning void.
    EXPECT_TRUE(r.succeeded()) << path << " " << entry << ": " << r.messages;
    return r.succeeded() ? device().createShader(r.bytecode->stage, r.bytecode) : nullptr;
}

struct RealShader {
    const char* vertexFile;
    const char* vertexEntry;
    const char* pixelFile;
    const char* pixelEntry;
    // Appended to "vs" and "ps" to form each profile: "_4_0" gives "vs_4_0" and "ps_4_0".
    const char* profileSuffix;
    // Set only for the shader whose vertex stage reads COLOR; it adds that element to the layout
    // and turns on the red check.
    bool hasColourInput;
    Rgba expected;  // at the centre of a full-screen triangle
};

const RealShader realShaders[] = {
    // The loop of sin() leaves red below 1; green is 1, blue 0.
    {"d3d11/Tutorial02.fx", "VS", "d3d11/Tutorial02.fx", "PS", "_4_0", false, {0, 255, 0, 255}},
    {"d3d11/Tutorial02_VS.hlsl", "VS", "d3d11/Tutorial02_PS.hlsl", "PS", "_5_0", false, {0, 255, 0, 255}},
    {"d3d12/shaders.hlsl", "VSMain", "d3d12/shaders.hlsl", "PSMain", "_5_0", true, {255, 0, 255, 255}},
};

class RealShaders : public ::testing::TestWithParam<RealShader> {};

TEST_P(RealShaders, CompileAndDraw) {
    const RealShader& s = GetParam();
    // Only the vertex file is checked, since each row of realShaders takes its pixel file from the
    // same directory.
    if (!std::filesystem::exists(examples / s.vertexFile)) {
        // Under CI the package is installed by the set-up, so a missing file is a failure.
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << examples / s.vertexFile << " is missing: install libmicroprofile-dev";
        GTEST_SKIP() << "libmicroprofile-dev is not installed";
    }
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    auto vs = compileFile(examples / s.vertexFile, s.vertexEntry, (std::string("vs") + s.profileSuffix).c_str());
    auto ps = compileFile(examples / s.pixelFile, s.pixelEntry, (std::string("ps") + s.profileSuffix).c_str());
    ASSERT_TRUE(vs && ps);
    struct Vertex {
        float x, y, z, w;
        float r, g, b, a;
    };
    // The corners (-1, 1), (3, 1) and (-1, -3) cover the whole clip square, so the centre pixel is
    // shaded; the colour (1, 0, 1, 1) matches the expected {255, 0, 255, 255} of the COLOR-reading
    // row.
    std::vector<Vertex> triangle{{-1, 1, 0.5f, 1, 1, 0, 1, 1}, {3, 1, 0.5f, 1, 1, 0, 1, 1}, {-1, -3, 0.5f, 1, 1, 0, 1, 1}};
    auto vertices = makeBuffer(gfx::bind::VertexBuffer, triangle);
    std::vector<gfx::InputElementDesc> elements{{"POSITION", 0, 2, 0, 0}};
    // Byte offset 16 is where r begins in Vertex, after the four position floats.
    if (s.hasColourInput) elements.push_back({"COLOR", 0, 2, 0, 16});
    std::string error;
    auto layout = d.createInputLayout(elements, vs->bytecode(), &error);
    ASSERT_TRUE(layout) << error;

    Target target = makeTarget(8, 8, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 0};
    bindAndClear(*target.view, nullptr, clear);
    // Clears stages an earlier test may have left bound, so that only this vertex and pixel pair
    // runs.
    for (auto stage : {gfx::ShaderStage::Hull, gfx::ShaderStage::Domain, gfx::ShaderStage::Geometry}) {
        c.setShader(stage, nullptr);
    }
    c.setShader(gfx::ShaderStage::Vertex, vs);
    c.setShader(gfx::ShaderStage::Pixel, ps);
    c.setInputLayout(layout);
    std::uint32_t stride = sizeof(Vertex), offset = 0;
    c.setVertexBuffers(0, std::span(&vertices, 1), std::span(&stride, 1), std::span(&offset, 1));
    c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    c.setBlendState(nullptr);
    c.setDepthStencilState(nullptr);
    // Culling is off so the triangle is drawn whichever way its winding faces.
    gfx::RasterizerDesc noCull;
    noCull.cullMode = gfx::CullMode::None;
    c.setRasterizerState(d.createRasterizerState(noCull));
    c.draw(3, 0);
    ASSERT_EQ(c.lastProgramError(), "");
    // Index 4 * 8 + 4 is column 4 of row 4 of the 8 x 8 target, its centre.
    Rgba got = readPixels(*target.texture)[4 * 8 + 4];
    EXPECT_EQ(got.g, s.expected.g);
    EXPECT_EQ(got.b, s.expected.b);
    EXPECT_EQ(got.a, s.expected.a);
    // Red is compared only in the COLOR row, because the Tutorial02 shaders leave red at a value
    // below 255 that the table does not pin down.
    if (s.hasColourInput) {
        EXPECT_EQ(got.r, s.expected.r);
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// for example d3d12/shaders.hlsl_d3d12/shaders.hlsl becomes d3d12_shaders_hlsl_d3d12_shaders_hlsl.
INSTANTIATE_TEST_SUITE_P(Microprofile, RealShaders, ::testing::ValuesIn(realShaders), [](const auto& info) {
    std::string n = std::string(info.param.vertexFile) + "_" + info.param.pixelFile;
    for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
});

}  // namespace
}  // namespace tavro::testing
