/*
 * Turns file names from host programs into paths to open, and reads those files. A name is
 * normalised to '/' separators and looked up as given, then under each search folder in key order.
 * A file is read only when it is a regular file no larger than the caller's limit. The folders
 * live in one FilePaths made on first use and removed by destroyFilePaths, and read failures are
 * reported as fatal errors with exit code 4.
 */
#include "core/file_paths.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/fatal_error.hpp"

namespace tavro {
namespace {

// True when text names something a loader may be given. Folders do not count: no loader can
// read one. Nothing is opened here: opening a pipe would wait for a writer.
bool opensForReading(const std::string& text) {
    const std::string path = normalisePath(text);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

template <class Bytes>
FileReadResult readRegular(const std::string& path, Bytes& contents, std::uint64_t maxSize) {
    struct stat info {};
    // The stat before open turns away pipes and devices, whose open could otherwise wait or never
    // end.
    if (::stat(path.c_str(), &info) != 0) return FileReadResult::Missing;
    if (!S_ISREG(info.st_mode)) return FileReadResult::NotARegularFile;
    // O_NONBLOCK: should the name be swapped for a pipe after the check, the open still returns.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) return errno == ENOENT ? FileReadResult::Missing : FileReadResult::ReadFailed;
    // Checked again on the opened descriptor, because the name may now point at something other
    // than what the first stat saw.
    if (::fstat(file.get(), &info) != 0) return FileReadResult::ReadFailed;
    if (!S_ISREG(info.st_mode)) return FileReadResult::NotARegularFile;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // The limit is checked against the size at open, and the read stops at that many bytes even if
    // the file grows.
    if (size > maxSize) return FileReadResult::TooLarge;
    contents.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < contents.size()) {
        // A read may return fewer bytes than asked, so the loop goes on from `done` until the
        // buffer is full; EINTR retries the same read.
        const ssize_t got = ::read(file.get(), reinterpret_cast<char*>(contents.data()) + done, contents.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return FileReadResult::ReadFailed;  // an error, or the file shrank
        done += static_cast<std::size_t>(got);
    }
    return FileReadResult::Read;
}

std::string currentDirectory() {
    std::error_code ec;
    // On failure the error code is set and the path is empty, so resolve then builds "/name" for a
    // relative name.
    return std::filesystem::current_path(ec).string();
}

std::optional<FilePaths>& theFilePaths() {
    static std::optional<FilePaths> paths;
    return paths;
}

}  // namespace

bool canOpenRegularFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

std::string normalisePath(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') c = '/';
        // Example: "a\b//c" becomes "a/b/c"; a trailing '/' is kept, so "dir/" stays "dir/".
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
        // A leading '\' also counts as absolute, since normalisation turns it into '/'.
        const bool absolute = !given.empty() && (given[0] == '/' || given[0] == '\\');
        path = normalisePath(absolute ? given : currentDirectory() + "/" + given);
        return true;
    }
    // Folders are tried in the map's byte order, not in the order they were added, e.g. "/a"
    // before "/a/media" before "/b"; the first readable hit wins.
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
    // Made on first use, so folders registered before TAVRO INIT land in the same object; after
    // destroyFilePaths the next call starts empty.
    if (!paths) paths.emplace();
    return *paths;
}

void destroyFilePaths() { theFilePaths().reset(); }

void addHostFolderPaths(const std::string& hostFolder) {
    // Without a host folder the two entries would turn every name into one at the root.
    if (hostFolder.empty()) return;
    FilePaths& paths = filePaths();
    // Stored normalised, so a host folder written with '\' or doubled separators always gives the
    // same entry texts.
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

FileReadResult readRegularFile(const std::string& path, std::string& contents, std::uint64_t maxSize) {
    return readRegular(path, contents, maxSize);
}

FileReadResult readRegularFile(const std::string& path, std::vector<std::uint8_t>& contents, std::uint64_t maxSize) {
    return readRegular(path, contents, maxSize);
}

std::string unreadableFileText(std::string_view path, FileReadResult result, std::uint64_t maxSize) {
    const std::string file = "The file '" + std::string(path) + "'";
    switch (result) {
        // Read has no error text of its own and is worded as a missing file, as in
        // reportUnreadableFile.
        case FileReadResult::Read:
        case FileReadResult::Missing: return file + " does not exist.";
        case FileReadResult::NotARegularFile:
            return file + " is not a regular file (a folder, device or pipe) and cannot be loaded.";
        case FileReadResult::TooLarge:
            return file + " is too large: at most " + std::to_string(maxSize) + " bytes can be loaded.";
        case FileReadResult::ReadFailed: break;
    }
    return file + " could not be read.";
}

void reportUnreadableFile(std::string_view path, FileReadResult result, std::uint64_t maxSize) {
    // reportMissingFile never returns, so these two results end here with the plain missing-file
    // message.
    if (result == FileReadResult::Read || result == FileReadResult::Missing) reportMissingFile(path);
    core::reportFatalError(unreadableFileText(path, result, maxSize), 4);
}

}  // namespace tavro
