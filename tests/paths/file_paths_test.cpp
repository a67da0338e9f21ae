// Search folders and the resolution of file names into the paths loaders open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/engine.hpp"
#include "core/file_paths.hpp"
#include "host/commands/engine_commands.hpp"
#include "host/host_bridge.hpp"
#include "math/command_calls.hpp"
#include "support/short_forms.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// The parent folders are created first. One byte is written, so the result is a regular file that
// is not empty.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A scratch tree; the process's directory is restored afterwards.
class FilePathsTest : public ::testing::Test {
  protected:
    // File paths left over from earlier tests are dropped first. The scratch root is named after
    // the process id, stale copies are removed, and the working directory moves into work so that
    // relative names resolve there.
    void SetUp() override {
        destroyFilePaths();
        previous_ = fs::current_path();
        root_ = fs::temp_directory_path() / ("tavro_paths_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        fs::current_path(root_ / "work");
    }
    void TearDown() override {
        // The working directory is restored before the tree is removed, because the working
        // directory lies inside that tree.
        fs::current_path(previous_);
        fs::remove_all(root_);
        destroyFilePaths();
    }
    // This gives the absolute string form that the resolver returns, so results compare as plain
    // text.
    std::string at(const std::string& relative) const { return (root_ / relative).string(); }

    fs::path previous_;
    fs::path root_;
};

TEST(NormalisePath, FoldsBackslashesAndCollapsesRuns) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Backslashes become slashes and runs of separators collapse to one, so `\\x\/y` becomes /x/y.
    // A trailing slash and an empty string are kept as they are.
    for (const Case& c : {Case{"a//b\\c.png", "a/b/c.png"}, Case{"/a//b.png", "/a/b.png"}, Case{"\\\\x\\/y", "/x/y"},
                          Case{"plain.png", "plain.png"}, Case{"dir/", "dir/"}, Case{"", ""}}) {
        EXPECT_EQ(normalisePath(c.text), c.expected) << c.text;
    }
}

TEST_F(FilePathsTest, TheCurrentDirectoryComesBeforeEveryFolder) {
    touch(root_ / "work/tex.png");
    touch(root_ / "g/tex.png");
    filePaths().registerPath(at("g"));
    std::string path = "tex.png";
    // On success, resolveFilePath returns true and overwrites the path it was given.
    EXPECT_TRUE(resolveFilePath("tex.png", path));
    EXPECT_EQ(path, at("work/tex.png"));
}

TEST_F(FilePathsTest, FoldersAreSearchedShortestKeyFirst) {
    touch(root_ / "g/both.png");
    touch(root_ / "g/media/both.png");
    touch(root_ / "g/media/only.png");
    filePaths().registerPath(at("g/media"));
    filePaths().registerPath(at("g"));
    // g was registered after g/media but is searched first. both.png is found there, and only.png
    // falls through to g/media.
    EXPECT_EQ(resolvedFilePath("both.png"), at("g/both.png"));
    EXPECT_EQ(resolvedFilePath("only.png"), at("g/media/only.png"));
    // An unresolved name is returned exactly as given: its backslashes are not folded and ".." is
    // not collapsed.
    EXPECT_EQ(resolvedFilePath("sub\\..\\only.png"), "sub\\..\\only.png") << "no folder has sub/";
}

TEST_F(FilePathsTest, ResolvedPathsAreNormalised) {
    touch(root_ / "g/a/b.png");
    // An absolute name that exists resolves to itself, normalised.
    EXPECT_EQ(resolvedFilePath(at("g") + "//a\\b.png"), at("g/a/b.png"));
    // A folder registered with a trailing separator and a name with backslashes.
    filePaths().registerPath(at("g") + "/");
    // A folder with a trailing slash and a doubled backslash in the name still join into a single
    // separator.
    EXPECT_EQ(resolvedFilePath("a\\\\b.png"), at("g/a/b.png"));
}

TEST_F(FilePathsTest, NothingFoundLeavesThePathAsGiven) {
    std::string path = "kept";
    EXPECT_FALSE(resolveFilePath("missing.png", path));
    EXPECT_EQ(path, "kept");
    // Without a match, the text is returned unchanged, even its "//".
    EXPECT_EQ(resolvedFilePath("a//missing.png"), "a//missing.png");
}

TEST_F(FilePathsTest, AFolderIsNotAFile) {
    fs::create_directories(root_ / "work/model.x");
    touch(root_ / "g/model.x");
    filePaths().registerPath(at("g"));
    // The folder named model.x in the working directory is skipped, so the registered folder's
    // file wins.
    EXPECT_EQ(resolvedFilePath("model.x"), at("g/model.x"));
}

TEST_F(FilePathsTest, RegisterUnregisterAndResetKeepPermanentEntries) {
    FilePaths& paths = filePaths();
    paths.addPermanentPath("/g/media");
    paths.addPermanentPath("/g");
    paths.registerPath("/extra");
    paths.registerPath("/extra");
    paths.registerPath("/g");  // already permanent: stays so
    // Entries are kept in text order, and duplicates collapse into one. Registering a path that is
    // already permanent keeps it permanent.
    EXPECT_EQ(paths.entries(), (FilePaths::Entries{{"/extra", false}, {"/g", true}, {"/g/media", true}}));
    paths.reset();
    EXPECT_EQ(paths.entries(), (FilePaths::Entries{{"/g", true}, {"/g/media", true}}));
    paths.unregisterPath("/g/");  // only the exact text matches
    paths.unregisterPath("/g");
    EXPECT_EQ(paths.entries(), (FilePaths::Entries{{"/g/media", true}}));
    paths.registerPath("/late");
    // Adding a path as permanent after registering it upgrades the entry, so it survives the
    // reset.
    paths.addPermanentPath("/late");
    paths.reset();
    EXPECT_EQ(paths.entries(), (FilePaths::Entries{{"/g/media", true}, {"/late", true}}));
}

TEST_F(FilePathsTest, HostFolderEntries) {
    addHostFolderPaths("/games/demo\\");
    // The trailing backslash is folded to a slash, and media is appended to the host folder. Both
    // entries are permanent.
    EXPECT_EQ(filePaths().entries(), (FilePaths::Entries{{"/games/demo/", true}, {"/games/demo/media", true}}));
    destroyFilePaths();
    addHostFolderPaths("");
    EXPECT_TRUE(filePaths().entries().empty()) << "no host folder, no root entries";
}

TEST_F(FilePathsTest, CommandsReachTheEngineSet) {
    using testing::call;
    call<void>("TAVRO REGISTER FILE PATH", "S", "/assets");
    call<void>("TAVRO REGISTER FILE PATH", "S", "/more");
    call<void>("TAVRO UNREGISTER FILE PATH", "S", "/more");
    // Unregistering a path never registered changes nothing.
    call<void>("TAVRO UNREGISTER FILE PATH", "S", "/never");
    EXPECT_EQ(filePaths().entries(), (FilePaths::Entries{{"/assets", false}}));
    call<void>("TAVRO RESET FILE PATHS", "0");
    // Every entry made by command was non-permanent, so the reset empties the set.
    EXPECT_TRUE(filePaths().entries().empty());
}

TEST_F(FilePathsTest, OnlyRegularFilesAreReadAndNeverPastTheirSize) {
    std::ofstream(root_ / "five.txt") << "12345";
    const std::string fifo = (root_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The alarm ends the program should an open wait for a writer.
    ::alarm(20);
    const struct {
        std::string path;
        std::uint64_t maxSize;
        FileReadResult result;
        std::string contents;
    } cases[] = {
        {(root_ / "five.txt").string(), 5, FileReadResult::Read, "12345"},
        {(root_ / "five.txt").string(), 4, FileReadResult::TooLarge, ""},
        {(root_ / "none.txt").string(), 100, FileReadResult::Missing, ""},
        {(root_ / "work").string(), 100, FileReadResult::NotARegularFile, ""},
        {fifo, 100, FileReadResult::NotARegularFile, ""},
        {"/dev/zero", 100, FileReadResult::NotARegularFile, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(readRegularFile(c.path, text, c.maxSize), c.result) << c.path;
        // The text and byte overloads must give the same result for every case.
        EXPECT_EQ(readRegularFile(c.path, bytes, c.maxSize), c.result) << c.path;
        if (c.result == FileReadResult::Read) {
            EXPECT_EQ(text, c.contents);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.contents);
        }
    }
    // A pipe or device is found by name, so its loader can say what it is; a folder is not.
    std::string path;
    EXPECT_TRUE(resolveFilePath(fifo, path));
    EXPECT_TRUE(resolveFilePath("/dev/zero", path));
    // A name is resolved only when it is not a folder, even if it is a pipe or a device.
    EXPECT_FALSE(resolveFilePath((root_ / "work").string(), path));
    ::alarm(0);
}

TEST(FilePathsDeathTest, EachUnreadableKindHasItsOwnText) {
    const struct {
        FileReadResult result;
        std::string text;
    } cases[] = {
        {FileReadResult::Missing, "The file 'a\\.png' does not exist\\."},
        {FileReadResult::NotARegularFile,
         "The file 'a\\.png' is not a regular file \\(a folder, device or pipe\\) and cannot be loaded\\."},
        {FileReadResult::TooLarge, "The file 'a\\.png' is too large: at most 4096 bytes can be loaded\\."},
        {FileReadResult::ReadFailed, "The file 'a\\.png' could not be read\\."},
    };
    for (const auto& c : cases) {
        // Each message must appear as a whole line of its own, and every kind exits with code 4.
        EXPECT_EXIT(reportUnreadableFile("a.png", c.result, 4096), ::testing::ExitedWithCode(4), "\n" + c.text + "\n");
    }
}

TEST(FilePathsDeathTest, AMissingFileEndsTheProgramWithExitCode4) {
    // The backslash appears in the message as given, so the regex escapes it twice.
    EXPECT_EXIT(reportMissingFile("gfx\\nothing.png"), ::testing::ExitedWithCode(4),
                "The file 'gfx\\\\nothing.png' does not exist\\.");
}

// Starts the engine with a host folder, then checks the permanent entries survive a reset.
[[noreturn]] void initWithHostFolderAndCheck() {
    // The block is zero-filled, so the folder name written at folderOffset ends with a terminator.
    alignas(16) static unsigned char block[1024]{};
    std::strcpy(reinterpret_cast<char*>(block + host::coreData::folderOffset), "/games/demo");
    host::receiveCoreData(block);
    host::tavroInit(64, 64, 0, "paths");
    filePaths().registerPath("/scratch");
    // The reset drops the scratch entry and keeps only what init made permanent.
    filePaths().reset();
    const FilePaths::Entries expected{{"/games/demo", true}, {"/games/demo/media", true}};
    const bool ok = filePaths().entries() == expected;
    std::fprintf(stderr, ok ? "entries as expected\n" : "unexpected entries\n");
    // _Exit ends the child process at once. Its exit code and stderr line are what EXPECT_EXIT
    // checks.
    std::_Exit(ok ? 0 : 1);
}

// TAVRO INIT needs a display and runs once a process: give it its own.
TEST(FilePathsDeathTest, InitRegistersTheHostFolderAndItsMediaFolderPermanently) {
    // The check runs in a child process, so init's once-per-process start never touches the test
    // runner.
    EXPECT_EXIT(initWithHostFolderAndCheck(), ::testing::ExitedWithCode(0), "entries as expected");
}

}  // namespace
}  // namespace tavro
