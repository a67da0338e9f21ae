#pragma once
// Image files loaded before, kept decoded (with their mip chain when one was asked for) so
// that a file loaded again (a model loaded twice, models sharing a texture, a program
// loading one picture many times) is read and decoded once. A file stays the same file while
// its resolved path, size and modification time are: a file rewritten on disk loads afresh.
// The least recently used images leave first once the cache holds more bytes than its
// budget. Safe to use from several threads; reading and decoding happen outside the lock, and
// a thread asking for a file another thread is decoding waits for that decoding rather than
// doing it again.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/file_paths.hpp"
#include "image/image_file.hpp"

namespace tavro::image {

struct CachedImageLoad {
    std::shared_ptr<const ImageData> image;  // null when the file could not be read or decoded
    FileReadResult read = FileReadResult::Read;
    bool dds = false;
    const char* unsupportedFormat = nullptr;  // as LoadedImage has it
    std::string error;
};

class ImageFileCache {
  public:
    // Decoded pictures stay in memory beside their GPU copies, so the budget is kept modest.
    static constexpr std::size_t defaultByteBudget = std::size_t{64} << 20;

    explicit ImageFileCache(std::size_t byteBudget = defaultByteBudget) : byteBudget_(byteBudget) {}

    // The file at `path` decoded with `options` (loadImageData), from the cache when the same
    // file was loaded with the same options before. Failures are not kept.
    CachedImageLoad load(const std::string& path, const ImageLoadOptions& options);

    // Images larger than the budget are loaded but not kept.
    void setByteBudget(std::size_t bytes);
    void clear();

    std::size_t cachedBytes() const;
    std::size_t cachedImages() const;
    // Files read and decoded since the cache was made or last cleared, kept or not.
    std::size_t decodedFiles() const;

  private:
    struct Entry {
        std::string key;
        std::shared_ptr<const ImageData> image;
    };
    // A file one thread is reading and decoding; others asking for it wait for its result.
    struct Decoding {
        bool done = false;
        CachedImageLoad result;
    };

    CachedImageLoad readAndDecode(const std::string& path, const ImageLoadOptions& options);
    // Keeps a decoded image under `key`, or gives the copy kept already. Under the lock.
    void keep(const std::string& key, CachedImageLoad& result);

    void evictOverBudget();

    mutable std::mutex mutex_;
    std::size_t byteBudget_;
    std::size_t bytes_ = 0;
    std::list<Entry> recentFirst_;
    std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
    std::unordered_map<std::string, std::shared_ptr<Decoding>> decoding_;
    std::condition_variable decoded_;
    std::size_t decodedFiles_ = 0;
};

// The engine's one cache, used by every load of an image file.
ImageFileCache& imageFileCache();

}  // namespace tavro::image
