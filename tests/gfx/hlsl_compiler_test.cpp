// The HLSL compiler on its own: effect blocks, messages, includes and reflection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "platform/gfx/hlsl_compiler.hpp"

namespace tavro::gfx {
namespace {

// One input for stripEffectBlocks; each case checks one kind of effect syntax, or one look-alike
// that must be left alone.
struct StripCase {
    const char* name;
    const char* source;
    const char* kept;     // text that must survive (empty: none checked)
    const char* removed;  // text that must be gone (empty: none checked)
};

// The last three cases are ordinary HLSL that resembles effect syntax (template brackets, a
// less-than and a greater-than in one expression, and a comment); they set no removed text, so
// only survival is checked.
const StripCase stripCases[] = {
    {"technique11 with passes", "float4 f(){return 0;}\ntechnique11 T\n{\n pass P0 { SetVertexShader(0); }\n}\n",
     "float4 f()", "SetVertexShader"},
    {"technique10 with annotations", "technique10 T < string s = \"x\"; > { pass { } }\nfloat a;", "float a;",
     "technique10"},
    {"plain technique", "technique Old { pass P { VertexShader = compile vs_2_0 f(); } }", "", "compile"},
    {"variable annotation", "float4 tint < string UIName = \"Tint\"; > = float4(1,1,1,1);", "= float4(1,1,1,1);",
     "UIName"},
    {"annotation in a cbuffer", "cbuffer B { float k < string UIWidget = \"slider\"; >; };", "float k", "UIWidget"},
    {"sampler initialiser", "SamplerState s : register(s1) { Filter = MIN_MAG_MIP_LINEAR; AddressU = Wrap; };",
     "SamplerState s : register(s1)", "Filter"},
    {"sampler_state initialiser", "sampler2D t = sampler_state { Texture = <x>; };", "sampler2D t", "Texture ="},
    {"state block", "BlendState Alpha { BlendEnable[0] = TRUE; };\nfloat b;", "float b;", "BlendEnable"},
    {"template type is not an annotation", "Texture2D<float4> tex; StructuredBuffer<float3> p;",
     "Texture2D<float4> tex; StructuredBuffer<float3> p;", ""},
    {"comparison in a function", "float f(float a, float b) { return a < b ? a : b > a; }", "a < b ? a : b > a",
     ""},
    {"comment mentioning technique", "// technique11 T { }\nfloat c;", "// technique11 T { }", ""},
};

class EffectBlocks : public ::testing::TestWithParam<StripCase> {};

TEST_P(EffectBlocks, AreBlankedWithLinesKept) {
    const StripCase& c = GetParam();
    std::string out = stripEffectBlocks(c.source);
    std::string in = c.source;
    // The output must keep every newline, so each surviving line stays at its original line
    // number.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(in.begin(), in.end(), '\n'));
    // An empty kept or removed string skips that check.
    if (*c.kept) {
        EXPECT_NE(out.find(c.kept), std::string::npos) << out;
    }
    if (*c.removed) {
        EXPECT_EQ(out.find(c.removed), std::string::npos) << out;
    }
}

// Names are built from each case's name with every non-alphanumeric character turned into '_', as
// GoogleTest allows only letters, digits and underscores; 'technique11 with passes' becomes
// technique11_with_passes.
INSTANTIATE_TEST_SUITE_P(Cases, EffectBlocks, ::testing::ValuesIn(stripCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Valid on its own, so the failing cases built on it fail only through the entry point or profile
// given.
const char* minimalVS = "float4 VS(float4 p : POSITION) : SV_POSITION { return p; }\n";

struct FailCase {
    const char* name;
    const char* source;
    const char* entry;
    const char* profile;
    const char* expected;  // part of the message
};

const FailCase failCases[] = {
    {"syntax error names file and line", "float4 VS() : SV_POSITION\n{\n  return float4(0,0,0,1)\n}\n", "VS",
     "vs_4_0", "shader.fx(4): error:"},
    {"unknown identifier", "float4 PS() : SV_TARGET\n{\n  return colour;\n}\n", "PS", "ps_4_0",
     "shader.fx(3): error:"},
    {"missing entry point", minimalVS, "Main", "vs_4_0", "entry point 'Main' not found"},
    {"unknown profile", minimalVS, "VS", "xs_4_0", "invalid profile 'xs_4_0'"},
    {"missing include", "#include \"nowhere.fxh\"\nfloat4 VS() : SV_POSITION { return 0; }\n", "VS", "vs_4_0",
     "nowhere.fxh"},
};

class CompileFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(CompileFailure, ComesBackAsText) {
    const FailCase& c = GetParam();
    // No include handler is given, so the missing-include case cannot be resolved.
    CompileResult r = compileHlsl(c.source, "shader.fx", c.entry, c.profile, nullptr);
    EXPECT_FALSE(r.succeeded());
    // Only part of the messages is matched, so other text around it does not matter.
    EXPECT_NE(r.messages.find(c.expected), std::string::npos) << r.messages;
}

INSTANTIATE_TEST_SUITE_P(Cases, CompileFailure, ::testing::ValuesIn(failCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Each profile's two-letter prefix should give its stage; a prefix with no model, and fx_5_0, must
// give false.
TEST(Profiles, PickTheStage) {
    const std::pair<const char*, ShaderStage> cases[] = {
        {"vs_4_0", ShaderStage::Vertex}, {"ps_4_1", ShaderStage::Pixel},   {"gs_5_0", ShaderStage::Geometry},
        {"hs_5_0", ShaderStage::Hull},   {"ds_5_0", ShaderStage::Domain}, {"cs_5_0", ShaderStage::Compute},
    };
    for (auto [profile, stage] : cases) {
        ShaderStage got;
        ASSERT_TRUE(stageOfProfile(profile, got)) << profile;
        EXPECT_EQ(got, stage) << profile;
    }
    ShaderStage ignored;
    EXPECT_FALSE(stageOfProfile("vs", ignored));
    EXPECT_FALSE(stageOfProfile("fx_5_0", ignored));
}

// Only listed shader models pass: vs and ps accept level_9_1 and level_9_3 but not level_9_2, gs
// and cs accept 4_0 and 4_1, hs and ds fail at 4_0 and 4_1, and matching is case-sensitive, since
// VS_5_0 fails.
TEST(Profiles, OnlyTheStagesShaderModelsAreValid) {
    const std::pair<const char*, ShaderStage> valid[] = {
        {"vs_4_0_level_9_1", ShaderStage::Vertex}, {"vs_4_0_level_9_3", ShaderStage::Vertex},
        {"vs_4_1", ShaderStage::Vertex},           {"vs_5_0", ShaderStage::Vertex},
        {"ps_4_0_level_9_1", ShaderStage::Pixel},  {"ps_4_0", ShaderStage::Pixel},
        {"gs_4_0", ShaderStage::Geometry},         {"gs_4_1", ShaderStage::Geometry},
        {"cs_4_0", ShaderStage::Compute},          {"cs_4_1", ShaderStage::Compute},
    };
    for (auto [profile, stage] : valid) {
        ShaderStage got;
        ASSERT_TRUE(stageOfProfile(profile, got)) << profile;
        EXPECT_EQ(got, stage) << profile;
    }
    for (const char* profile : {"vs_9_9", "vs_2_0", "ps_3_0", "vs_6_0", "vs_5_", "vs_5_0x", "vs_4_0_level_9_2",
                                "gs_4_0_level_9_3", "hs_4_0", "hs_4_1", "ds_4_0", "cs_4_0_level_9_1", "VS_5_0",
                                "vs_"}) {
        ShaderStage ignored;
        EXPECT_FALSE(stageOfProfile(profile, ignored)) << profile;
    }
    // validProfiles joins a stage's accepted profiles with ', ', lowest model first.
    EXPECT_EQ(validProfiles(ShaderStage::Vertex), "vs_4_0_level_9_1, vs_4_0_level_9_3, vs_4_0, vs_4_1, vs_5_0");
    EXPECT_EQ(validProfiles(ShaderStage::Hull), "hs_5_0");
    CompileResult r = compileHlsl("float4 VS() : SV_POSITION { return 0; }", "bad.fx", "VS", "vs_9_9", nullptr);
    EXPECT_FALSE(r.succeeded());
    // An invalid profile is reported with the file name but no line number, as the only message.
    EXPECT_EQ(r.messages, "bad.fx: error: invalid profile 'vs_9_9'\n");
}

// Texts the front end must never be given: it recurses once per bracket and the
// preprocessor expands a macro argument completely in one step.
std::string nested(char open, char close, std::size_t depth, std::string_view inside) {
    // For example nested('(', ')', 2, "1") gives ((1)).
    return std::string(depth, open) + std::string(inside) + std::string(depth, close);
}

// M0 is 1 and each M(i) expands to two copies of M(i-1), so M2 becomes 1+1+1+1 and M40 would
// become 2 to the 40 ones.
std::string doublingMacros(const char* lastLine) {
    std::string text = "#define M0 1\n";
    for (int i = 1; i <= 40; ++i) {
        text += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "+M" + std::to_string(i - 1) + "\n";
    }
    return text + lastLine;
}

// Each case must fail with exactly one message line: 100000 nested brackets against the 256-level
// limit, or macros whose expansion doubles with each level.
TEST(Bounds, TextsBeyondTheFrontEndsLimitsAreRefusedBeforeParsing) {
    // Both doubling cases end with this message: expanding M40, or D nested so each level doubles
    // its argument, runs out of the preprocessor's budget.
    const std::string budget = "main.fx: error: the preprocessor ran out of its memory or time budget (a macro that "
                               "expands without end?)\n";
    // In the macro case the brackets appear only after expansion, six O's opening more than 256 of
    // them, so the depth is checked on the expanded text.
    const struct {
        const char* name;
        std::string source;
        std::string message;
    } cases[] = {
        {"parentheses", "float4 PS() : SV_TARGET { return " + nested('(', ')', 100000, "1") + "; }",
         "main.fx: error: brackets ( [ { nest deeper than 256 levels\n"},
        {"braces", "float4 PS() : SV_TARGET " + nested('{', '}', 100000, "") + "",
         "main.fx: error: brackets ( [ { nest deeper than 256 levels\n"},
        {"brackets from a macro",
         "#define O ((((((((((((((((((((((((((((((((((((((((((((((((((\n"
         "#define C ))))))))))))))))))))))))))))))))))))))))))))))))))\n"
         "float4 PS() : SV_TARGET { return O O O O O O 1 C C C C C C; }",
         "main.fx: error: brackets ( [ { nest deeper than 256 levels\n"},
        {"doubling object-like macros", doublingMacros("float4 PS() : SV_TARGET { return M40; }"), budget},
        {"doubling macro arguments",
         "#define D(x) x+x\nfloat4 PS() : SV_TARGET { return "
             "D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(D(1))))))))))))))))))))))))))))))))"
             "; }",
         budget},
    };
    for (const auto& c : cases) {
        CompileResult r = compileHlsl(c.source, "main.fx", "PS", "ps_5_0", nullptr);
        EXPECT_FALSE(r.succeeded()) << c.name;
        EXPECT_EQ(r.messages, c.message) << c.name;
    }
}

TEST(Bounds, NestingUpToTheLimitCompiles) {
    // Brackets in string and character literals are not counted: a(b[c{d}]) reaches 3, the "((("
    // and '{' add nothing, and (e) only reaches 1.
    EXPECT_EQ(bracketDepth("a(b[c{d}]) \"(((\" '{' (e)"), 3u) << "literals do not count";
    // The function body's brace and float4's parenthesis add two levels to the nested ones, so the
    // text reaches exactly maxBracketDepth, the deepest that must still compile.
    const std::string deep = "float4 PS() : SV_TARGET { return float4(" + nested('(', ')', maxBracketDepth - 2, "1") +
                             ", 0, 0, 1); }";
    ASSERT_EQ(bracketDepth(deep), maxBracketDepth);
    CompileResult r = compileHlsl(deep, "deep.fx", "PS", "ps_5_0", nullptr);
    EXPECT_TRUE(r.succeeded()) << r.messages;
}

// Resolves local includes against a stack of directories, the way the engine's handler
// does, and records every call.
class DirectoryIncludes : public IncludeHandler {
  public:
    // The root is the bottom of the directory stack and is never popped, since close pops only
    // directories that open pushed.
    explicit DirectoryIncludes(std::string root) { stack.push_back(root); }
    bool open(IncludeType type, const std::string& name, const char*& data, std::size_t& size) override {
        // Every call is logged, including ones that fail, so tests can check the order.
        calls.push_back(std::string(type == IncludeType::Local ? "local " : "system ") + name);
        // System includes come only from systemFiles and never touch the disk; they push no
        // directory, so their close pops nothing.
        if (type == IncludeType::System) {
            auto it = systemFiles.find(name);
            if (it == systemFiles.end()) return false;
            data = it->second.c_str();
            size = it->second.size();
            pushed.push_back(false);
            return true;
        }
        // A local name is resolved against the top of the stack, the directory of the file
        // currently being included.
        std::filesystem::path path = std::filesystem::path(stack.back()) / name;
        std::ifstream in(path);
        // A missing file returns false with nothing recorded in pushed.
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        // The text is kept in an owned buffer, so the pointer handed back stays valid for the
        // handler's lifetime.
        buffers.push_back(std::make_unique<std::string>(text.str()));
        // Written with a trailing slash to match the stack's entries: root/ plus broken.fxh gives
        // root/ again, so nothing is pushed, while root/ plus sub/common.fxh gives root/sub/,
        // which is pushed so colours.fxh is then found in sub.
        std::string directory = path.parent_path().string() + "/";
        bool push = directory != stack.back();
        if (push) stack.push_back(directory);
        pushed.push_back(push);
        data = buffers.back()->c_str();
        size = buffers.back()->size();
        return true;
    }
    void close(const char*) override {
        calls.push_back("close");
        // Pops only if the matching open pushed, so opens and closes must pair in nesting order.
        if (pushed.back()) stack.pop_back();
        pushed.pop_back();
    }
    std::vector<std::string> stack;
    std::vector<bool> pushed;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<std::string>> buffers;
    std::map<std::string, std::string> systemFiles;
};

// Clears any earlier directory of this process, then writes each file, creating the subfolders
// named in its key.
std::filesystem::path writeFiles(const std::map<std::string, std::string>& files) {
    // Of this process alone: test programs of other builds may run at the same time.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tavro_include_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    return root;
}

TEST(Includes, ALocalIncludeInASubfolderFindsItsNeighbourByBareName) {
    std::filesystem::path root = writeFiles({
        {"sub/common.fxh", "#include \"colours.fxh\"\nfloat4 tint() { return RED; }\n"},
        {"sub/colours.fxh", "#define RED float4(1, 0, 0, 1)\n"},
    });
    DirectoryIncludes includes(root.string() + "/");
    const char* source = "#include \"sub/common.fxh\"\nfloat4 PS() : SV_TARGET { return tint(); }\n";
    CompileResult r = compileHlsl(source, (root / "main.fx").string(), "PS", "ps_4_0", &includes);
    ASSERT_TRUE(r.succeeded()) << r.messages;
    // The handler sees the bare name colours.fxh, found in sub because common.fxh pushed its
    // directory; each include gets one close.
    std::vector<std::string> expected{"local sub/common.fxh", "local colours.fxh", "close", "close"};
    EXPECT_EQ(includes.calls, expected);
    // After both closes only the root is left on the stack.
    EXPECT_EQ(includes.stack, std::vector<std::string>{root.string() + "/"});
}

TEST(Includes, AnErrorInAnIncludedFileNamesThatFile) {
    std::filesystem::path root = writeFiles({{"broken.fxh", "float4 f()\n{\n  return 1\n}\n"}});
    DirectoryIncludes includes(root.string() + "/");
    CompileResult r =
        compileHlsl("#include \"broken.fxh\"\nfloat4 PS() : SV_TARGET { return f(); }\n", "main.fx", "PS", "ps_4_0",
                    &includes);
    EXPECT_FALSE(r.succeeded());
    EXPECT_NE(r.messages.find("broken.fxh(4): error:"), std::string::npos) << r.messages;
}

TEST(Includes, NestingAndIncludedTextAreBounded) {
    std::map<std::string, std::string> files = {
        {"self.fxh", "#include \"self.fxh\"\nfloat f;\n"},
        {"once.fxh", "#pragma once\n#include \"once.fxh\"\nfloat g;\n"},
        {"a.fxh", "#include \"b.fxh\"\n"},
        {"b.fxh", "#include \"a.fxh\"\n"},
        {"leaf.fxh", "// " + std::string(1 << 20, 'x') + "\n"},
    };
    // double0 includes leaf.fxh twice and each level includes the one below twice, so double19
    // would pull in 2 to the 20 copies of leaf.
    for (int level = 0; level < 20; ++level) {
        const std::string inner = level == 0 ? "leaf.fxh" : "double" + std::to_string(level - 1) + ".fxh";
        files["double" + std::to_string(level) + ".fxh"] = "#include \"" + inner + "\"\n#include \"" + inner + "\"\n";
    }
    std::filesystem::path root = writeFiles(files);
    const std::string deep = "main.fx: error: #include \"";
    const struct {
        const char* include;
        std::string message;
    } cases[] = {
        {"self.fxh", deep + "self.fxh\" nests deeper than 32 files (does a file include itself?)\n"},
        {"once.fxh", deep + "once.fxh\" nests deeper than 32 files (does a file include itself?)\n"},
        {"a.fxh", deep + "a.fxh\" nests deeper than 32 files (does a file include itself?)\n"},
        {"double19.fxh", deep + "leaf.fxh\" brings the included text above 16777216 bytes\n"},
    };
    for (const auto& c : cases) {
        DirectoryIncludes includes(root.string() + "/");
        const std::string source =
            "#include \"" + std::string(c.include) + "\"\nfloat4 PS() : SV_TARGET { return 0; }\n";
        CompileResult r = compileHlsl(source, "main.fx", "PS", "ps_5_0", &includes);
        EXPECT_FALSE(r.succeeded()) << c.include;
        // Only the first message line is compared.
        EXPECT_EQ(r.messages.substr(0, r.messages.find('\n') + 1), c.message) << c.include << "\n" << r.messages;
    }
}

TEST(Includes, SystemIncludeNeedsNoFileAndGivesItsRegisters) {
    DirectoryIncludes includes("/nonexistent/");
    // Served from memory under the name vorrin; the handler's root does not exist, so a disk read
    // would fail.
    includes.systemFiles["vorrin"] =
        "#define CBID_PERFRAME b0\n"
        "cbuffer Vorrin__PerFrameData : register(CBID_PERFRAME) { float4x4 View; float4x4 Projection; "
        "float4x4 ViewProj; float4 CameraPos; };\n"
        "struct sInstanceTransform { float4x4 World; float4x4 WorldViewProjection; };\n"
        "StructuredBuffer<sInstanceTransform> Transform : register(t24);\n";
    const char* source =
        "#include <vorrin>\n"
        "float4 VS(float4 p : POSITION, uint i : SV_InstanceID) : SV_POSITION\n"
        "{ return mul(p, mul(Transform[i].World, ViewProj)) + CameraPos; }\n";
    CompileResult r = compileHlsl(source, "user.fx", "VS", "vs_5_0", &includes);
    ASSERT_TRUE(r.succeeded()) << r.messages;
    // One system open and its close, with no local lookups.
    EXPECT_EQ(includes.calls, (std::vector<std::string>{"system vorrin", "close"}));
    bool frame = false, transform = false;
    for (const ResourceBinding& b : r.bytecode->reflection.resources) {
        if (b.name == "Vorrin__PerFrameData") {
            frame = true;
            EXPECT_EQ(b.registerClass, RegisterClass::ConstantBuffer);
            // b0 reaches the register through the CBID_PERFRAME macro.
            EXPECT_EQ(b.slot, 0u);
            // Three float4x4 of 64 bytes and one float4 of 16: 3 × 64 + 16 = 208.
            EXPECT_EQ(b.byteSize, 208u);
        }
        if (b.name == "Transform") {
            transform = true;
            EXPECT_EQ(b.registerClass, RegisterClass::ShaderResource);
            EXPECT_EQ(b.slot, 24u);
        }
    }
    EXPECT_TRUE(frame);
    EXPECT_TRUE(transform);
}

TEST(Reflection, SemanticsAndRegistersByOrder) {
    const char* source = R"(
cbuffer First { float4 a; };
cbuffer Second { float4 b; };
Texture2D One;
Texture2D Two : register(t5);
Texture2D Three;
SamplerState Sampler;
struct In { float4 p : POSITION; float3 n : normal; float2 uv : TEXCOORD1; float4 c : COLOR; };
struct Out { float4 p : SV_POSITION; float2 uv : TEXCOORD; float4 c : COLOR1; };
Out VS(In i) { Out o; o.p = i.p * a * b + One.SampleLevel(Sampler, i.uv, 0) + Two.SampleLevel(Sampler, i.uv, 0)
  + Three.SampleLevel(Sampler, i.uv, 0) + float4(i.n, 0); o.uv = i.uv; o.c = i.c; return o; }
)";
    CompileResult r = compileHlsl(source, "reflect.fx", "VS", "vs_4_0", nullptr);
    ASSERT_TRUE(r.succeeded()) << r.messages;
    const ShaderReflection& refl = r.bytecode->reflection;
    std::vector<std::string> inputs, outputs;
    for (const auto& e : refl.inputs) inputs.push_back(e.semantic);
    for (const auto& e : refl.outputs) outputs.push_back(e.semantic);
    // Semantics come back normalised: normal becomes NORMAL0 and COLOR gets index 0.
    EXPECT_EQ(inputs, (std::vector<std::string>{"POSITION0", "NORMAL0", "TEXCOORD1", "COLOR0"}));
    // SV_POSITION is not among the listed outputs.
    EXPECT_EQ(outputs, (std::vector<std::string>{"TEXCOORD0", "COLOR1"}));
    std::map<std::string, std::uint32_t> slots;
    for (const auto& b : refl.resources) slots[b.name] = b.slot;
    EXPECT_EQ(slots["First"], 0u);
    EXPECT_EQ(slots["Second"], 1u);
    // One and Three, which have no register, get 0 and 1 in declaration order, while Two keeps its
    // explicit t5; constant buffers and samplers are numbered in their own classes.
    EXPECT_EQ(slots["One"], 0u);
    EXPECT_EQ(slots["Two"], 5u);
    EXPECT_EQ(slots["Three"], 1u);
    EXPECT_EQ(slots["Sampler"], 0u);
}

TEST(Semantics, NormaliseToUpperCaseWithIndex) {
    // A semantic with no trailing digits gets index 0, and all letters are upper-cased.
    EXPECT_EQ(normaliseSemantic("COLOR"), "COLOR0");
    EXPECT_EQ(normaliseSemantic("texcoord3"), "TEXCOORD3");
    EXPECT_EQ(normaliseSemantic("Position0"), "POSITION0");
}

}  // namespace
}  // namespace tavro::gfx
