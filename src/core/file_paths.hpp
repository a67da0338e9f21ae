#pragma once
// The folders loaders search when a host program names a file, and the one way a file
// name becomes the path that is opened. '/' is the separator; a '\' in a name is read as
// one too, so programs written for either kind of path work. A name is absolute when it
// starts with '/'.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Every '\' becomes '/', then each run of separators becomes one '/'.
std::string normalisePath(std::string_view text);

class FilePaths {
  public:
    // Folder text -> permanent. Keys compare as bytes, so a folder sorts before the folders
    // below it; that order is the search order. Texts are kept exactly as given.
    using Entries = std::map<std::string, bool, std::less<>>;

    // Adds a non-permanent entry; an existing entry keeps its flag.
    void registerPath(std::string_view folder);
    // Removes the entry with exactly this text, permanent or not.
    void unregisterPath(std::string_view folder);
    // Removes every non-permanent entry.
    void reset();
    // Adds a permanent entry or makes an existing one permanent.
    void addPermanentPath(std::string_view folder);

    // Finds the file to open for name: the name itself (relative to the current directory)
    // first, then folder + "/" + name for each folder in order. On success path is the
    // normalised absolute path and the result is true; otherwise path is left unchanged.
    bool resolve(std::string_view name, std::string& path) const;

    const Entries& entries() const { return entries_; }

  private:
    Entries entries_;
};

// The engine's search folders. They are made on first use, so a folder registered before
// TAVRO INIT is kept; shutdown removes them.
FilePaths& filePaths();
void destroyFilePaths();

// TAVRO INIT: the host program's folder + "/media" and the folder itself, both permanent.
void addHostFolderPaths(const std::string& hostFolder);

// What loaders call: resolveFilePath sets path when the file is found (the search above);
// resolvedFilePath returns that path, or name unchanged when nothing was found, so an
// error names the file as the host program gave it.
bool resolveFilePath(std::string_view name, std::string& path);
std::string resolvedFilePath(std::string_view name);

// The error every loader reports when it cannot open a file: "The file '<path>' does not
// exist." with exit code 4.
[[noreturn]] void reportMissingFile(std::string_view path);

// The one way loaders read a file. Only regular files are opened: a pipe would block the
// open for ever and a device such as /dev/zero never ends. At most the size the file had
// when it was opened is read, so a file growing meanwhile cannot make a read endless.
// Whether `path` is a regular file that opens for reading.
bool canOpenRegularFile(const std::string& path);

enum class FileReadResult { Read, Missing, NotARegularFile, TooLarge, ReadFailed };
FileReadResult readRegularFile(const std::string& path, std::string& contents, std::uint64_t maxSize);
FileReadResult readRegularFile(const std::string& path, std::vector<std::uint8_t>& contents, std::uint64_t maxSize);

// What is wrong with a file whose read gave `result` (other than Read), naming the file.
std::string unreadableFileText(std::string_view path, FileReadResult result, std::uint64_t maxSize);

// The loader's error for a result other than Read, naming the file; exit code 4.
[[noreturn]] void reportUnreadableFile(std::string_view path, FileReadResult result, std::uint64_t maxSize);

// Reads the file or ends the program with the error above.
template <class Bytes>
void readFileOrFatal(const std::string& path, Bytes& contents, std::uint64_t maxSize) {
    const FileReadResult result = readRegularFile(path, contents, maxSize);
    if (result != FileReadResult::Read) reportUnreadableFile(path, result, maxSize);
}

}  // namespace tavro
