// The engine's cache of loaded image files: one decode per file and options, a rewritten
// file loaded afresh, the least recently used images leaving when over budget, failures
// never kept, and a load shared by threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "image/image_file_cache.hpp"
#include "image/image_format.hpp"
#include "image/picture_file.hpp"
#include "image_test_support.hpp"

namespace tavro::image {
namespace {

using testing::allegroData;
using testing::scratchFolder;

// A width × height PNG of one colour at path.
void writeSolidPng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint8_t red) {
    // Only the red and alpha bytes of each 4-byte pixel are set. Green and blue keep what allocate
    // left.
    ImageData image = ImageData::allocate(dxgi::R8G8B8A8_UNorm, width, height);
    for (std::size_t i = 0; i < image.bytes.size(); i += 4) {
        image.bytes[i] = red;
        image.bytes[i + 3] = 255;
    }
    ASSERT_TRUE(writePicture(path.string(), image));
}

// These options differ only in generateMips, which lets the tests show that the options form part
// of what the cache tells apart.
ImageLoadOptions withMips(bool mips) {
    ImageLoadOptions options;
    options.generateMips = mips;
    return options;
}

TEST(ImageFileCacheTest, AFileLoadedAgainWithTheSameOptionsIsNotDecodedAgain) {
    const auto folder = scratchFolder("cache_same");
    writeSolidPng(folder / "red.png", 8, 4, 200);
    ImageFileCache cache;
    const CachedImageLoad first = cache.load((folder / "red.png").string(), withMips(true));
    ASSERT_TRUE(first.image);
    // With mips on, an 8 x 4 picture gets 4 levels from its larger side: 8, 4, 2, 1.
    EXPECT_EQ(first.image->mipLevels, 4u);
    EXPECT_EQ(first.image->bytes[0], 200);

    // The same file reached by another spelling of its path is the same entry.
    const CachedImageLoad again = cache.load((folder / "." / "red.png").string(), withMips(true));
    // These are shared pointers, so equality means the very same cached object, not just equal
    // pixels.
    EXPECT_EQ(again.image, first.image);
    EXPECT_EQ(cache.cachedImages(), 1u);
    // cachedBytes counts the image's whole byte vector, which here includes all four mip levels.
    EXPECT_EQ(cache.cachedBytes(), first.image->bytes.size());

    // Other options make another image of the file.
    const CachedImageLoad flat = cache.load((folder / "red.png").string(), withMips(false));
    ASSERT_TRUE(flat.image);
    EXPECT_NE(flat.image, first.image);
    EXPECT_EQ(flat.image->mipLevels, 1u);
    EXPECT_EQ(cache.cachedImages(), 2u);

    cache.clear();
    EXPECT_EQ(cache.cachedImages(), 0u);
    EXPECT_EQ(cache.cachedBytes(), 0u);
    // After clear, the same load decodes again: it gives a new object whose bytes match the old
    // one.
    const CachedImageLoad afterClear = cache.load((folder / "red.png").string(), withMips(true));
    EXPECT_NE(afterClear.image, first.image);
    EXPECT_EQ(afterClear.image->bytes, first.image->bytes);
}

TEST(ImageFileCacheTest, AFileRewrittenOnDiskIsLoadedAfresh) {
    const auto folder = scratchFolder("cache_rewritten");
    const std::string path = (folder / "picture.png").string();
    writeSolidPng(path, 4, 4, 10);
    ImageFileCache cache;
    const auto before = cache.load(path, withMips(false)).image;
    ASSERT_TRUE(before);

    struct Rewrite {
        const char* what;
        std::uint32_t width;
        std::uint8_t red;
    } rewrites[] = {{"another size on disk", 8, 20}, {"the same size, a later modification time", 8, 30}};
    auto previous = before;
    for (const Rewrite& r : rewrites) {
        SCOPED_TRACE(r.what);
        const auto stamp = std::filesystem::last_write_time(path);
        writeSolidPng(path, r.width, 4, r.red);
        // The modification time is pushed one second past the previous stamp. This way even a
        // rewrite finished within the same clock tick carries a later time for the cache to
        // notice.
        std::filesystem::last_write_time(path, stamp + std::chrono::seconds(1));
        const auto after = cache.load(path, withMips(false)).image;
        ASSERT_TRUE(after);
        EXPECT_NE(after, previous);
        EXPECT_EQ(after->width, r.width);
        EXPECT_EQ(after->bytes[0], r.red);
        previous = after;
    }
}

TEST(ImageFileCacheTest, TheLeastRecentlyUsedImagesLeaveWhenTheBudgetIsExceeded) {
    const auto folder = scratchFolder("cache_budget");
    const std::size_t pictureBytes = 16 * 16 * 4;
    for (const char* name : {"a.png", "b.png", "c.png"}) writeSolidPng(folder / name, 16, 16, 1);
    // The budget is exactly two 16x16 RGBA8 pictures of 1024 bytes each. When a, b, a, c are
    // loaded, the reload of a moves b to least recently used, so the third image pushes out b.
    ImageFileCache cache(2 * pictureBytes);
    auto load = [&](const char* name) { return cache.load((folder / name).string(), withMips(false)).image; };
    const auto a = load("a.png");
    const auto b = load("b.png");
    EXPECT_EQ(load("a.png"), a) << "a is now the most recently used";
    const auto c = load("c.png");
    EXPECT_EQ(cache.cachedImages(), 2u);
    EXPECT_EQ(cache.cachedBytes(), 2 * pictureBytes);
    EXPECT_EQ(load("a.png"), a);
    EXPECT_EQ(load("c.png"), c);
    EXPECT_NE(load("b.png"), b) << "b was the least recently used and left";

    // A smaller budget evicts at once; an image larger than the budget is given, not kept.
    cache.setByteBudget(pictureBytes);
    EXPECT_EQ(cache.cachedImages(), 1u);
    cache.setByteBudget(pictureBytes - 1);
    EXPECT_EQ(cache.cachedImages(), 0u);
    EXPECT_TRUE(load("a.png"));
    EXPECT_EQ(cache.cachedImages(), 0u);
}

TEST(ImageFileCacheTest, FailuresSayWhyAndAreNotKept) {
    const auto folder = scratchFolder("cache_failures");
    std::ofstream(folder / "damaged.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot a picture";
    ImageFileCache cache;
    // read separates a file that could not be found from one that was read but failed to decode.
    // Neither failure adds an entry.
    const CachedImageLoad missing = cache.load((folder / "missing.png").string(), withMips(true));
    EXPECT_FALSE(missing.image);
    EXPECT_EQ(missing.read, FileReadResult::Missing);
    const CachedImageLoad damaged = cache.load((folder / "damaged.png").string(), withMips(true));
    EXPECT_FALSE(damaged.image);
    EXPECT_EQ(damaged.read, FileReadResult::Read);
    EXPECT_FALSE(damaged.dds);
    EXPECT_FALSE(damaged.error.empty());
    EXPECT_EQ(cache.cachedImages(), 0u);

    // A DDS file is cached as the DDS reader gives it.
    const CachedImageLoad dds = cache.load(allegroData + "mysha_dxt1.dds", withMips(false));
    ASSERT_TRUE(dds.image);
    EXPECT_EQ(dds.image->format, dxgi::BC1_UNorm);
    EXPECT_EQ(cache.load(allegroData + "mysha_dxt1.dds", withMips(false)).image, dds.image);
}

TEST(ImageFileCacheTest, ThreadsLoadingOneFileShareOneImage) {
    const auto folder = scratchFolder("cache_threads");
    writeSolidPng(folder / "shared.png", 64, 64, 7);
    ImageFileCache cache;
    std::vector<std::shared_ptr<const ImageData>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // Four threads load the same path with the same options at once, and each stores its
        // result in its own slot.
        threads.emplace_back([&, t] { seen[t] = cache.load((folder / "shared.png").string(), withMips(true)).image; });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(cache.cachedImages(), 1u);
    // decodedFiles counts real decodes. A count of 1 shows that the other threads waited for the
    // first decode instead of decoding the file again.
    EXPECT_EQ(cache.decodedFiles(), 1u) << "the others waited for the one decoding it";
    const auto kept = cache.load((folder / "shared.png").string(), withMips(true)).image;
    for (const auto& image : seen) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->bytes, kept->bytes);
    }
}

}  // namespace
}  // namespace tavro::image
