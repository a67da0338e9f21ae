/*
 * Serves the shader compiler's include requests. open resolves a name to bytes, either an embedded
 * source for a mapped system include or a file read from disk, and close frees them. Each open may
 * push the included file's directory onto the directory stack and records that in its buffer. The
 * matching close pops it again, so nested local includes resolve against the file that includes
 * them.
 */
#include "gpu/shader_include_handler.hpp"

#include <cstring>
#include <filesystem>

#include "core/file_paths.hpp"

#include "platform/resources.hpp"

namespace tavro {
namespace {

// Makes a null-terminated heap copy owned through openBuffers_, so the data handed to the compiler
// outlives the source string until close.
std::unique_ptr<char[]> copyOf(std::string_view text) {
    auto bytes = std::make_unique<char[]>(text.size() + 1);
    if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());  // an empty view may have no data
    bytes[text.size()] = '\0';
    return bytes;
}

// Only a leading slash or backslash counts; a drive-letter path such as C:/x is treated as
// relative.
bool isAbsolute(const std::string& path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

}  // namespace

// With current directory /w: "s/a.fx" gives /w/s/, "/x/a.fx" gives /x/, and "a.fx" gives /w/.
std::string directoryOfPath(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    std::string directory;
    std::error_code noCurrentDirectory;  // a removed working folder leaves the path relative
    const std::string current = std::filesystem::current_path(noCurrentDirectory).string();
    if (cut == std::string::npos) {
        directory = current;
    } else {
        directory = path.substr(0, cut);
        if (!isAbsolute(path)) directory = current + "/" + directory;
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

// Example: with /p/ on top of the stack, local "inc/a.h" reads /p/inc/a.h and pushes /p/inc/ for
// its own includes. An unmapped system include reads its name as written, without the base.
bool ShaderIncludeHandler::open(gfx::IncludeType type, const std::string& fileName, const char*& data,
                                std::size_t& size) {
    // Cleared first so that lastError describes only this request.
    lastError_.clear();
    std::string base;
    if (!isAbsolute(fileName) && !directoryStack_.empty()) base = directoryStack_.back();

    const std::string directory = directoryOfPath(base + fileName);
    bool pushed = false;
    if (directoryStack_.empty() || directoryStack_.back() != directory) {
        directoryStack_.push_back(directory);
        pushed = true;
    }
    // Undoes this open's push, so a failed open leaves the stack as it found it.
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
        // Keyed by the pointer the compiler later passes to close; the pushed flag lets close pop
        // exactly the directory this open added.
        openBuffers_[data] = {std::move(bytes), pushed};
        return true;
    }

    std::string text;
    const FileReadResult read = readRegularFile(name, text, maxShaderFileSize);
    if (read != FileReadResult::Read) {
        if (read == FileReadResult::NotARegularFile) {
            lastError_ = "#include \"" + fileName + "\" names '" + name + "', which is not a regular file";
        } else if (read == FileReadResult::TooLarge) {
            lastError_ = "#include \"" + fileName + "\" names '" + name + "', which is larger than " +
                         std::to_string(maxShaderFileSize) + " bytes";
        } else if (read == FileReadResult::ReadFailed) {
            lastError_ = "#include \"" + fileName + "\" names '" + name + "', which could not be read";
        }
        return fail();
    }
    auto bytes = copyOf(text);
    data = bytes.get();
    size = text.size();
    openBuffers_[data] = {std::move(bytes), pushed};
    return true;
}

// An unknown pointer is ignored. Erasing frees the bytes, so the compiler must not read them after
// close.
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
