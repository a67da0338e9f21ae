/*
 * Checks how shader sources are found, read and compiled: ShaderFolder writes each test's sources
 * under a temporary folder, compileShaderFile, compileGenericShader and the host load calls
 * compile them, and hasResource reads the reflection data of the result. The include tests check
 * that the handler's directory stack is balanced after each compile and that the names <vorrin>
 * and <vlight> resolve with no file on disk. The death tests run each failing load in a child
 * process through EXPECT_EXIT and match both its exit code and a regex over its output. Tests that
 * need a running engine call ensureEngine or tavroInit first.
 */
#include <gtest/gtest.h>

#include "support/death_test_paths.hpp"
#include "support/engine_session.hpp"
#include "gpu/default_pipeline.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/engine.hpp"
#include "gpu/shader_include_handler.hpp"
#include "gpu/shaders.hpp"
#include "host/commands/engine_commands.hpp"
#include "core/registries.hpp"
#include "support/short_forms.hpp"

namespace tavro::host {
// Declared here so the tests can call the host entry points directly; the load calls take a path,
// an entry point and (except for the hull call) a profile, in the order the tests pass them.
std::uint32_t tavroLoadVertexShader(const char*, const char*, const char*);
std::uint32_t tavroLoadPixelShader(const char*, const char*, const char*);
std::uint32_t tavroLoadHullShader(const char*, const char*);
std::uint32_t tavroGetDefaultVertexShader();
void tavroDeleteVertexShader(std::uint32_t);
std::int32_t tavroVertexShaderExists(std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

namespace fs = std::filesystem;

// A folder of shader files for one test, removed afterwards. A death test's child ends
// without removing its own, so one left by an earlier process with the same id is removed
// first: writing a file where it left a pipe would wait for a reader for ever.
class ShaderFolder {
  public:
    // The folder name carries the process id, so two test processes running at once never share
    // files; remove_all before create_directories clears anything left by an earlier process that
    // had the same id.
    ShaderFolder() : root_(fs::temp_directory_path() / ("tavro_shaders_" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // Runs only when the object leaves scope normally; a child that exits inside EXPECT_EXIT never
    // reaches it.
    ~ShaderFolder() { fs::remove_all(root_); }
    // Creates any missing parent folders, so relative paths such as "lib/colour.hlsl" work, and
    // overwrites any file already there. The temporary ofstream is destroyed at the end of its
    // statement, so the text is flushed and closed before the path is returned to the compiler.
    std::string write(const std::string& relative, const std::string& text) const {
        fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }

  private:
    fs::path root_;
};

// Has only the entry point PS, so the vertex-shader load below can only fail by not finding its
// entry.
const char* passThroughPixelShader = R"(
float4 Tint;
float4 PS(float4 position : SV_POSITION) : SV_TARGET { return Tint; }
)";

// Matches the name as a substring and not as an exact name, and also requires the register class
// and slot to match; true if any reflected resource fits all three.
bool hasResource(const gfx::ShaderBytecode& code, const std::string& name, gfx::RegisterClass cls, std::uint32_t slot) {
    return std::any_of(code.reflection.resources.begin(), code.reflection.resources.end(), [&](const auto& r) {
        return r.name.find(name) != std::string::npos && r.registerClass == cls && r.slot == slot;
    });
}

// "tint.hlsl" exists only in lib/, so the nested include compiles only if it is searched for
// beside colour.hlsl and not beside main.fx. The shared handler is used, so the stack depth is
// compared with its depth before the compile rather than with zero.
TEST(ShaderIncludes, LocalIncludesFollowTheIncludingFilesDirectory) {
    ShaderFolder folder;
    folder.write("lib/colour.hlsl", "#include \"tint.hlsl\"\nfloat4 Colour() { return TintColour(); }\n");
    folder.write("lib/tint.hlsl", "float4 TintColour() { return float4(1, 0.5, 0.25, 1); }\n");
    std::string main = folder.write("main.fx",
                                    "#include \"lib/colour.hlsl\"\n"
                                    "float4 PS(float4 p : SV_POSITION) : SV_TARGET { return Colour(); }\n");
    ShaderIncludeHandler& includes = shaderIncludeHandler();
    const std::size_t depthBefore = includes.directoryStack().size();
    auto code = compileShaderFile(gfx::ShaderStage::Pixel, main, "PS", "ps_5_0");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(includes.directoryStack().size(), depthBefore) << "every directory pushed for an include is popped";
}

// The main file is empty because only its directory is used, as the base for the local includes.
TEST(ShaderIncludes, TwoIncludesFromOneDirectoryPushOneEntry) {
    ShaderFolder folder;
    folder.write("a.hlsl", "float A() { return 1; }\n");
    folder.write("b.hlsl", "float B() { return 2; }\n");
    std::string main = folder.write("main.fx", "");
    ShaderIncludeHandler handler;
    handler.pushDirectory(directoryOfPath(main));
    const char* a = nullptr;
    const char* b = nullptr;
    std::size_t size = 0;
    // Each open overwrites size, so only b's text is checked against it.
    ASSERT_TRUE(handler.open(gfx::IncludeType::Local, "a.hlsl", a, size));
    ASSERT_TRUE(handler.open(gfx::IncludeType::Local, "b.hlsl", b, size));
    EXPECT_EQ(handler.directoryStack().size(), 1u);
    EXPECT_EQ(std::string(b, size), "float B() { return 2; }\n");
    // Closed in the reverse order of opening, as nested includes would be.
    handler.close(b);
    handler.close(a);
    EXPECT_EQ(handler.directoryStack().size(), 1u);
    const char* missing = nullptr;
    EXPECT_FALSE(handler.open(gfx::IncludeType::Local, "nowhere/none.hlsl", missing, size));
    EXPECT_EQ(handler.directoryStack().size(), 1u) << "a failed open leaves the stack as it was";
}

// The shader uses Transform, ViewProj and CameraPos without declaring them, so it compiles only if
// <vorrin> supplies them. The reflection must then show the per-frame constant buffer at slot 0
// and Transform as a shader resource at slot 24.
TEST(ShaderIncludes, VorrinComesFromTheEngineWithNoFileOnDisk) {
    ShaderFolder folder;
    std::string main = folder.write("user.fx",
                                    "#include <vorrin>\n"
                                    "float4 VS(float4 p : POSITION, uint id : SV_InstanceID) : SV_POSITION {\n"
                                    "  return mul(p, mul(Transform[id].World, ViewProj)) + CameraPos;\n"
                                    "}\n");
    auto code = compileShaderFile(gfx::ShaderStage::Vertex, main, "VS", "vs_5_0");
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(hasResource(*code, "Vorrin__PerFrameData", gfx::RegisterClass::ConstantBuffer, 0));
    EXPECT_TRUE(hasResource(*code, "Transform", gfx::RegisterClass::ShaderResource, 24));
}

// Each case compiles one entry point of an embedded source, selected by its resource number, with
// a shader model 4 profile; one source can hold several entry points.
TEST(ShaderIncludes, EmbeddedDefaultSourcesCompileAsShaderModel4) {
    struct Case {
        std::uint32_t resource;
        gfx::ShaderStage stage;
        const char* entry;
        const char* profile;
    } cases[] = {
        {101, gfx::ShaderStage::Vertex, "VS", "vs_4_0"},        {101, gfx::ShaderStage::Pixel, "PS", "ps_4_0"},
        {101, gfx::ShaderStage::Vertex, "DepthOnlyVS", "vs_4_0"}, {101, gfx::ShaderStage::Pixel, "DepthOnlyPS", "ps_4_0"},
        {117, gfx::ShaderStage::Vertex, "VS", "vs_4_0"},        {117, gfx::ShaderStage::Pixel, "PS", "ps_4_0"},
        {111, gfx::ShaderStage::Vertex, "VS", "vs_4_0"},        {111, gfx::ShaderStage::Pixel, "PS", "ps_4_0"},
        {114, gfx::ShaderStage::Pixel, "ImagePS", "ps_4_0"},    {115, gfx::ShaderStage::Pixel, "RectPS", "ps_4_0"},
        {116, gfx::ShaderStage::Pixel, "CirclePS", "ps_4_0"},
    };
    for (const Case& c : cases) {
        // The first argument is the name the compile is reported under; the resource number goes
        // in as text.
        auto result = compileGenericShader("resource", ShaderSourceKind::Resource, std::to_string(c.resource), c.entry,
                                           c.profile);
        EXPECT_TRUE(result.succeeded()) << c.resource << " " << c.entry << ":\n" << result.messages;
    }
    // Compiled again under a file name so that its reflection can be inspected, not only its
    // success.
    auto objects = compileGenericShader("ds.fx", ShaderSourceKind::Resource, "101", "VS", "vs_4_0");
    ASSERT_TRUE(objects.succeeded());
    EXPECT_TRUE(hasResource(*objects.bytecode, "Transform", gfx::RegisterClass::ShaderResource, 24));
    auto rect = compileGenericShader("dps.fx", ShaderSourceKind::Resource, "115", "RectPS", "ps_4_0");
    ASSERT_TRUE(rect.succeeded());
    EXPECT_TRUE(hasResource(*rect.bytecode, "DataBuffer", gfx::RegisterClass::ConstantBuffer, 1));
}

using ShaderLoadingDeathTest = ::testing::Test;

using tavro::testing::pathPattern;

// The same broken source is loaded twice so that two separate regexes can match the caption and
// the located error line.
TEST(ShaderLoadingDeathTest, CompileErrorsAndMissingFilesAreFatal) {
    testing::ensureEngine();
    ShaderFolder folder;
    std::string broken = folder.write("broken.fx", "float4 PS() : SV_TARGET\n{\n  return undefinedThing;\n}\n");
    EXPECT_EXIT(host::tavroLoadPixelShader(broken.c_str(), "PS", "ps_5_0"), ::testing::ExitedWithCode(99),
                "Error compiling pixel shader");
    EXPECT_EXIT(host::tavroLoadPixelShader(broken.c_str(), "PS", "ps_5_0"), ::testing::ExitedWithCode(99),
                "broken\\.fx\\(3\\): error: 'undefinedThing' : unknown variable");
    std::string fine = folder.write("fine.fx", passThroughPixelShader);
    EXPECT_EXIT(host::tavroLoadVertexShader(fine.c_str(), "NoSuchEntry", "vs_5_0"), ::testing::ExitedWithCode(99),
                "Error compiling vertex shader");
    // A missing file exits with code 4, not the 99 of a compile error.
    EXPECT_EXIT(host::tavroLoadPixelShader("no/such/file.fx", "PS", "ps_5_0"), ::testing::ExitedWithCode(4),
                "The file 'no/such/file\\.fx' does not exist\\.");
}

// Every case must fail before compiling, with the stage's caption followed by the file path and a
// message naming the valid profiles or the attribute the stage cannot have.
TEST(ShaderLoadingDeathTest, ProfilesMustBeValidModelsOfTheLoadingStage) {
    ShaderFolder folder;
    const std::string stages = folder.write("stages.fx", R"(
struct V { float4 p : SV_POSITION; };
V VS(float4 p : POSITION) { V v; v.p = p; return v; }
float4 PS(V v) : SV_TARGET { return v.p; }
[maxvertexcount(3)] void GS(triangle V input[3], inout TriangleStream<V> output) {
    for (int i = 0; i < 3; ++i) output.Append(input[i]);
}
RWStructuredBuffer<float> Values;
[numthreads(8, 1, 1)] void CS(uint3 id : SV_DispatchThreadID) { Values[id.x] = 1; }
)");
    const std::string vertexModels = "vertex shaders take vs_4_0_level_9_1, vs_4_0_level_9_3, vs_4_0, vs_4_1, vs_5_0";
    const std::string pixelModels = "pixel shaders take ps_4_0_level_9_1, ps_4_0_level_9_3, ps_4_0, ps_4_1, ps_5_0";
    const struct {
        gfx::ShaderStage stage;
        const char* entry;
        const char* profile;
        std::string message;
    } cases[] = {
        {gfx::ShaderStage::Vertex, "VS", "vs_9_9", "invalid profile 'vs_9_9': " + vertexModels},
        {gfx::ShaderStage::Vertex, "VS", "", "invalid profile '': " + vertexModels},
        {gfx::ShaderStage::Pixel, "PS", "vs_5_0", "profile 'vs_5_0' is for vertex shaders; " + pixelModels},
        {gfx::ShaderStage::Vertex, "GS", "gs_5_0", "profile 'gs_5_0' is for geometry shaders; " + vertexModels},
        {gfx::ShaderStage::Hull, "HS", "hs_4_0", "invalid profile 'hs_4_0': hull shaders take hs_5_0"},
        {gfx::ShaderStage::Vertex, "GS", "vs_5_0",
         "entry point 'GS' declares a vertex count \\(\\[maxvertexcount\\] or \\[outputcontrolpoints\\]\\), which a "
         "vertex shader cannot have"},
        {gfx::ShaderStage::Pixel, "GS", "ps_4_0",
         "entry point 'GS' declares a vertex count \\(\\[maxvertexcount\\] or \\[outputcontrolpoints\\]\\), which a "
         "pixel shader cannot have"},
        {gfx::ShaderStage::Vertex, "CS", "vs_5_0", "entry point 'CS' declares \\[numthreads\\], which a vertex shader cannot have"},
    };
    for (const auto& c : cases) {
        // The caption comes from the stage's own info, so the expected output follows whatever
        // caption that stage reports.
        const std::string caption = shaderKindInfo(c.stage).errorCaption;
        EXPECT_EXIT(compileShaderFile(c.stage, stages, c.entry, c.profile), ::testing::ExitedWithCode(99),
                    "\\[error\\] " + caption + "\n" + pathPattern(stages) + ": error: " + c.message + "\n")
            << c.profile;
    }
    // Valid vertex profiles on the same file compile, so the failures above come from the profile
    // or the stage, not from the source.
    for (const char* profile : {"vs_4_0_level_9_3", "vs_4_1", "vs_5_0"}) {
        EXPECT_NE(compileShaderFile(gfx::ShaderStage::Vertex, stages, "VS", profile), nullptr) << profile;
    }
    // GS compiles as a geometry shader, so its rejections above as a vertex or pixel shader are
    // caused only by the stage.
    EXPECT_NE(compileShaderFile(gfx::ShaderStage::Geometry, stages, "GS", "gs_5_0"), nullptr);
}

TEST(ShaderLoadingDeathTest, PipesDevicesAndFoldersAreNeverReadAsSources) {
    ShaderFolder folder;
    // A file is written first to get its full path, then replaced by a named pipe at that path.
    const std::string fifo = folder.write("pipe.fx", "");
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A folder with a source-like name, used only as an include target below.
    fs::create_directories(fs::path(fifo).parent_path() / "folder.fxh");
    const std::string notRegular = "' is not a regular file \\(a folder, device or pipe\\) and cannot be loaded\\.\n";
    // As main sources, a pipe and a device must both exit with code 4, the same as a missing file.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // Without the alarm a pipe would hold the load for ever.
        EXPECT_EXIT((::alarm(20), compileShaderFile(gfx::ShaderStage::Pixel, path, "PS", "ps_5_0")),
                    ::testing::ExitedWithCode(4), "\nThe file '" + pathPattern(path) + notRegular);
    }
    // As includes, the same three kinds of path are reported as errors in the including file, with
    // exit code 99.
    for (const std::string& include : {std::string("pipe.fx"), std::string("/dev/zero"), std::string("folder.fxh")}) {
        // includes.fx is rewritten on every pass, so each pass compiles only its own include.
        const std::string main =
            folder.write("includes.fx", "#include \"" + include + "\"\nfloat4 PS() : SV_TARGET { return 0; }\n");
        // An absolute include is reported as written; a relative one is reported joined to the
        // including file's directory.
        const std::string named = include[0] == '/' ? include : directoryOfPath(main) + include;
        EXPECT_EXIT((::alarm(20), compileShaderFile(gfx::ShaderStage::Pixel, main, "PS", "ps_5_0")),
                    ::testing::ExitedWithCode(99),
                    "\n" + pathPattern(main) + ": error: #include \"" + pathPattern(include) + "\" names '" +
                        pathPattern(named) + "', which is not a regular file\n");
    }
}

// <vlight> resolves to no source at all, so the shader that includes it still compiles.
TEST(ShaderIncludes, TheLightingNameHasNoSourceAndIncludesAsEmpty) {
    ShaderFolder folder;
    const std::string main = folder.write("lit.fx", "#include <vlight>\nfloat4 PS() : SV_TARGET { return 1; }\n");
    EXPECT_NE(compileShaderFile(gfx::ShaderStage::Pixel, main, "PS", "ps_5_0"), nullptr);
    ShaderIncludeHandler handler;
    handler.addMapping("vlight", "Vorrin/Lighting.fx", 127);
    const char* data = nullptr;
    // Starts at 1 so the check below shows that open set it to 0.
    std::size_t size = 1;
    // Opening the mapped name still succeeds and gives a non-null pointer to empty, NUL-terminated
    // text.
    ASSERT_TRUE(handler.open(gfx::IncludeType::System, "vlight", data, size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data[0], '\0');
    handler.close(data);
}

// When initialised with the mode argument 0xA000, loading a hull shader exits with code 95 before
// any file is read.
TEST(ShaderLoadingDeathTest, HullShadersNeedTavroMode) {
    auto run = [] {
        host::tavroInit(320, 240, 0, "x", 0xA000);
        host::tavroLoadHullShader("any.fx", "HS");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(95), "Hull shaders are only available in TAVRO mode!");
}

// Runs in a child process: after start-up all six default pipeline shaders exist and the engine's
// per-process temporary folder and its two files are gone.
TEST(ShaderLoadingDeathTest, EngineStartCompilesTheDefaultSetAndLeavesNoFiles) {
    auto run = [] {
        host::tavroInit(320, 240, 0, "x");
        Engine& e = engine();
        bool ok = defaultPipeline().defaultVertexShader && defaultPipeline().defaultPixelShader && defaultPipeline().depthOnlyVertexShader && defaultPipeline().depthOnlyPixelShader &&
                  defaultPipeline().spriteVertexShader && defaultPipeline().spritePixelShader;
        const std::string own = e.tempFolder + "tavro-" + std::to_string(::getpid());
        ok = ok && !fs::exists(own + "/ss.fx") && !fs::exists(own + "/ds.fx") && !fs::exists(own);
        std::uint32_t vs = host::tavroGetDefaultVertexShader();
        // Deleting the default vertex shader must remove it, and the next get must re-create it
        // under the same id.
        host::tavroDeleteVertexShader(vs);
        ok = ok && host::tavroVertexShaderExists(vs) == 0;
        ok = ok && host::tavroGetDefaultVertexShader() == vs && host::tavroVertexShaderExists(vs) == 1;
        // _Exit skips destructors and atexit handlers, so only ok decides the child's exit code.
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavro
