#include "core/file_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "core/fatal_error.hpp"

namespace tavro {
namespace {

// True when text names a file that can be opened for reading. Folders do not count: no
// loader can read one.
bool opensForReading(const std::string& text) {
    const int fd = ::open(normalisePath(text).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return regular;
}

std::string currentDirectory() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

std::optional<FilePaths>& theFilePaths() {
    static std::optional<FilePaths> paths;
    return paths;
}

}  // namespace

std::string normalisePath(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

void FilePaths::registerPath(std::string_view folder) {
    if (entries_.find(folder) == entries_.end()) entries_.emplace(std::string(folder), false);
}

void FilePaths::unregisterPath(std::string_view folder) {
    auto it = entries_.find(folder);
    if (it != entries_.end()) entries_.erase(it);
}

void FilePaths::reset() { std::erase_if(entries_, [](const auto& entry) { return !entry.second; }); }

void FilePaths::addPermanentPath(std::string_view folder) {
    auto it = entries_.find(folder);
    if (it == entries_.end()) entries_.emplace(std::string(folder), true);
    else it->second = true;
}

bool FilePaths::resolve(std::string_view name, std::string& path) const {
    const std::string given(name);
    if (opensForReading(given)) {
        const bool absolute = !given.empty() && (given[0] == '/' || given[0] == '\\');
        path = normalisePath(absolute ? given : currentDirectory() + "/" + given);
        return true;
    }
    for (const auto& [folder, permanent] : entries_) {
        std::string candidate = folder + "/" + given;
        if (opensForReading(candidate)) {
            path = normalisePath(candidate);
            return true;
        }
    }
    return false;
}

FilePaths& filePaths() {
    auto& paths = theFilePaths();
    if (!paths) paths.emplace();
    return *paths;
}

void destroyFilePaths() { theFilePaths().reset(); }

void addHostFolderPaths(const std::string& hostFolder) {
    // Without a host folder the two entries would turn every name into one at the root.
    if (hostFolder.empty()) return;
    FilePaths& paths = filePaths();
    paths.addPermanentPath(normalisePath(hostFolder + "/media"));
    paths.addPermanentPath(normalisePath(hostFolder));
}

bool resolveFilePath(std::string_view name, std::string& path) { return filePaths().resolve(name, path); }

std::string resolvedFilePath(std::string_view name) {
    std::string path(name);
    resolveFilePath(name, path);
    return path;
}

void reportMissingFile(std::string_view path) {
    core::reportFatalError("The file '" + std::string(path) + "' does not exist.", 4);
}

}  // namespace tavro
