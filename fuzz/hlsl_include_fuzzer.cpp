// The #include handler as glslang drives it: nested opens and closes of local and system
// names. The input is a list of lines; a line "<" closes the innermost open file, "L name"
// and "S name" open one. Names stay inside a scratch folder that holds a small file set
// (the handler follows a name anywhere, and /dev or /proc files never end). After
// every file is closed the directory stack is as it was, and each open file's text is
// exactly the file's.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/shader_include_handler.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path& fileSet() {
    static const fs::path root = [] {
        fs::path folder = fs::temp_directory_path() / "tavro_fuzz_includes";
        fs::create_directories(folder / "inner" / "deeper");
        std::ofstream(folder / "top.fx") << "#include \"inner/middle.fx\"\nfloat4 top;\n";
        std::ofstream(folder / "inner" / "middle.fx") << "#include \"deeper/leaf.fx\"\n";
        std::ofstream(folder / "inner" / "deeper" / "leaf.fx") << "float leaf;";
        std::ofstream(folder / "inner" / "empty.fx");
        fs::current_path(folder);  // system names that are no engine name are read from here
        return folder;
    }();
    return root;
}

bool staysInside(std::string_view name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavro::ShaderIncludeHandler handler;
    handler.addMapping("vorrin", "Vorrin/Vorrin.fx", 126);
    handler.addMapping("vlight", "Vorrin/Lighting.fx", 127);  // a name without an embedded source
    const std::string base = fileSet().string() + "/";
    handler.pushDirectory(base);
    const std::size_t depth = handler.directoryStack().size();

    std::vector<const char*> open;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty() && open.size() < 64) {
        std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line == "<") {
            if (!open.empty()) {
                handler.close(open.back());
                open.pop_back();
            }
            continue;
        }
        if (line.size() < 3 || (line[0] != 'L' && line[0] != 'S') || line[1] != ' ') continue;
        std::string name(line.substr(2));
        if (!staysInside(name)) continue;
        const char* text = nullptr;
        std::size_t length = 0;
        const auto type = line[0] == 'L' ? tavro::gfx::IncludeType::Local : tavro::gfx::IncludeType::System;
        if (!handler.open(type, name, text, length)) continue;
        if (text == nullptr || text[length] != '\0') std::abort();
        open.push_back(text);
    }
    while (!open.empty()) {
        handler.close(open.back());
        open.pop_back();
    }
    if (handler.directoryStack().size() != depth || handler.directoryStack().back() != base) std::abort();
    return 0;
}
