// The engine's layers, bottom to top: platform -> core -> math, image -> gpu -> scene, render
// -> overlay, input -> engine -> host. An #include may point down this list or stay in its
// own folder, never up; scene and render are one layer, so they may include each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders under src/ each folder may include from, besides itself.
const std::map<std::string, std::set<std::string>>& allowedIncludes() {
    static const std::map<std::string, std::set<std::string>> table = [] {
        std::map<std::string, std::set<std::string>> t;
        t["platform"] = {};
        t["core"] = {"platform"};
        t["math"] = {"core", "platform"};
        t["image"] = {"core", "platform"};
        t["gpu"] = {"math", "image", "core", "platform"};
        t["scene"] = {"render", "gpu", "math", "image", "core", "platform"};
        t["render"] = {"scene", "gpu", "math", "image", "core", "platform"};
        t["overlay"] = {"scene", "render", "gpu", "math", "image", "core", "platform"};
        t["input"] = {"scene", "render", "gpu", "math", "image", "core", "platform"};
        t["engine"] = {"overlay", "input", "scene", "render", "gpu", "math", "image", "core", "platform"};
        t["host"] = {"engine", "overlay", "input", "scene", "render", "gpu", "math", "image", "core", "platform"};
        return t;
    }();
    return table;
}

struct Violation {
    std::string where;  // file:line
    std::string text;
};

// Every quoted #include under `root` that leaves its folder for one the table does not allow.
// Unknown top folders are violations too, so a new folder has to be placed in the list.
std::vector<Violation> findViolations(const fs::path& root) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
    std::vector<Violation> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".hpp" && extension != ".cpp" && extension != ".h" && extension != ".inc") continue;
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        const std::string layer = relative.substr(0, relative.find('/'));
        const auto rules = allowedIncludes().find(layer);
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, includeLine)) continue;
            const std::string target = match[1];
            const bool allowed =
                rules != allowedIncludes().end() && (target == layer || rules->second.count(target) != 0);
            if (!allowed) found.push_back({relative + ":" + std::to_string(number), line});
        }
    }
    return found;
}

std::string describe(const std::vector<Violation>& violations) {
    std::string text;
    for (const Violation& v : violations) text += "  src/" + v.where + ": " + v.text + "\n";
    return text;
}

TEST(IncludeDirection, EveryIncludeUnderSrcPointsDownTheLayerList) {
    const fs::path src = fs::path(TAVRO_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    const std::vector<Violation> violations = findViolations(src);
    EXPECT_TRUE(violations.empty()) << "includes that point up or sideways:\n" << describe(violations);
}

// The checker itself: a small tree with one include in each direction.
TEST(IncludeDirection, CheckerNamesTheFileAndLineOfUpwardAndSidewaysIncludes) {
    const fs::path root = fs::temp_directory_path() / ("tavro-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    const std::map<std::string, std::string> files = {
        {"gpu/ok.cpp", "#include \"gpu/ok.hpp\"\n#include \"core/handles.hpp\"\n#include <vector>\n"},
        {"core/up.cpp", "// a comment\n#include \"engine/engine.hpp\"\n"},
        {"math/sideways.hpp", "#pragma once\n#include \"image/image.hpp\"\n"},
        {"render/same_layer.cpp", "#include \"scene/entity3d.hpp\"\n"},
        {"newfolder/x.cpp", "#include \"core/handles.hpp\"\n"},
    };
    for (const auto& [name, text] : files) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    std::vector<Violation> violations = findViolations(root);
    fs::remove_all(root);

    std::set<std::string> where;
    for (const Violation& v : violations) where.insert(v.where);
    EXPECT_EQ(where, (std::set<std::string>{"core/up.cpp:2", "math/sideways.hpp:2", "newfolder/x.cpp:1"}))
        << describe(violations);
}

}  // namespace
