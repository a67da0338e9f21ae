#include "gpu/shader_include_handler.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/resources.hpp"

namespace tavro {
namespace {

std::unique_ptr<char[]> copyOf(std::string_view text) {
    auto bytes = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(bytes.get(), text.data(), text.size());
    bytes[text.size()] = '\0';
    return bytes;
}

bool isAbsolute(const std::string& path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

}  // namespace

std::string directoryOfPath(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    std::string directory;
    if (cut == std::string::npos) {
        directory = std::filesystem::current_path().string();
    } else {
        directory = path.substr(0, cut);
        if (!isAbsolute(path)) directory = std::filesystem::current_path().string() + "/" + directory;
    }
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

std::string_view shaderResource(std::uint32_t id) {
    return platform::findResource("shaders/" + std::to_string(id) + ".fx");
}

void ShaderIncludeHandler::addMapping(const std::string& name, const std::string& virtualFileName,
                                      std::uint32_t resourceId) {
    includeMappings_[name] = {virtualFileName, resourceId};
}

void ShaderIncludeHandler::pushDirectory(const std::string& directory) { directoryStack_.push_back(directory); }

void ShaderIncludeHandler::popDirectory() {
    if (!directoryStack_.empty()) directoryStack_.pop_back();
}

bool ShaderIncludeHandler::open(gfx::IncludeType type, const std::string& fileName, const char*& data,
                                std::size_t& size) {
    std::string base;
    if (!isAbsolute(fileName) && !directoryStack_.empty()) base = directoryStack_.back();

    const std::string directory = directoryOfPath(base + fileName);
    bool pushed = false;
    if (directoryStack_.empty() || directoryStack_.back() != directory) {
        directoryStack_.push_back(directory);
        pushed = true;
    }
    auto fail = [&] {
        if (pushed) popDirectory();
        return false;
    };

    std::string name = fileName;
    if (type == gfx::IncludeType::Local) {
        name = base + fileName;
    } else if (auto it = includeMappings_.find(fileName); it != includeMappings_.end()) {
        std::string_view text = shaderResource(it->second.resourceId);  // "vlight" has no source: empty
        auto bytes = copyOf(text);
        data = bytes.get();
        size = text.size();
        openBuffers_[data] = {std::move(bytes), pushed};
        return true;
    }

    std::ifstream file(name, std::ios::binary);
    if (!file) return fail();
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto bytes = copyOf(text);
    data = bytes.get();
    size = text.size();
    openBuffers_[data] = {std::move(bytes), pushed};
    return true;
}

void ShaderIncludeHandler::close(const char* data) {
    auto it = openBuffers_.find(data);
    if (it == openBuffers_.end()) return;
    if (it->second.pushed) popDirectory();
    openBuffers_.erase(it);
}

ShaderIncludeHandler& shaderIncludeHandler() {
    static auto& handler = *[] {
        auto* h = new ShaderIncludeHandler();  // one per process, outlives static destruction
        h->addMapping("vorrin", "Vorrin/Vorrin.fx", 126);
        h->addMapping("vlight", "Vorrin/Lighting.fx", 127);
        return h;
    }();
    return handler;
}

}  // namespace tavro
