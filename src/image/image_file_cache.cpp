/*
 * Loads image files through a key made of resolved path, size, modification time and options, so
 * loading an unchanged file again returns the shared decoded image. load first looks in the
 * least-recently-used list, then joins any decoding already running for the key. Otherwise it
 * registers a Decoding, reads and decodes outside the mutex, and hands the result to waiters
 * through decoded_. keep and evictOverBudget run only under mutex_ and keep bytes_ equal to the
 * summed sizes of the images in recentFirst_.
 */
#include "image/image_file_cache.hpp"

#include <filesystem>
#include <vector>

namespace tavro::image {
namespace {

// Resolved path, size, modification time and the options in one text; empty when the file
// cannot be looked at (the read that follows then says why).
std::string cacheKey(const std::string& path, const ImageLoadOptions& options) {
    // Any filesystem failure gives an empty key, which load treats as a file it cannot cache
    // rather than as an error.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) return {};
    const std::uintmax_t size = std::filesystem::file_size(resolved, error);
    if (error) return {};
    const auto modified = std::filesystem::last_write_time(resolved, error);
    if (error) return {};
    // The parts are separated by newlines. With generate-mips on, conversion off and a maximum of
    // 4096, the key ends in "m-4096", so the same file loaded with other options is a separate
    // entry.
    return resolved.string() + '\n' + std::to_string(size) + '\n' +
           std::to_string(modified.time_since_epoch().count()) + '\n' + (options.generateMips ? 'm' : '-') +
           (options.convertToB8G8R8A8 ? 'c' : '-') + std::to_string(options.maxDimension);
}

}  // namespace

CachedImageLoad ImageFileCache::readAndDecode(const std::string& path, const ImageLoadOptions& options) {
    CachedImageLoad result;
    std::vector<std::uint8_t> bytes;
    // A file that is not read leaves image null and no decode is tried; read tells the caller why.
    result.read = readRegularFile(path, bytes, maxImageFileSize);
    if (result.read != FileReadResult::Read) return result;
    LoadedImage loaded = loadImageData(bytes, options);
    result.dds = loaded.dds;
    result.unsupportedFormat = loaded.unsupportedFormat;
    if (!loaded.result.ok()) {
        result.error = std::move(loaded.result.error);
        return result;
    }
    // The shared pointer to const lets cache entries and callers share one decoded copy that
    // nobody changes.
    result.image = std::make_shared<const ImageData>(std::move(loaded.result.image));
    return result;
}

void ImageFileCache::keep(const std::string& key, CachedImageLoad& result) {
    const std::size_t size = result.image->bytes.size();
    // An image larger than the whole budget is still returned to the caller but not kept, so it
    // cannot push every other entry out for nothing.
    if (size > byteBudget_) return;
    if (auto found = byKey_.find(key); found != byKey_.end()) {
        // Loaded meanwhile by a thread that did not see this one decoding (the cache was
        // cleared in between): one copy is kept.
        recentFirst_.splice(recentFirst_.begin(), recentFirst_, found->second);
        // The caller is handed the kept image, so both threads end up with the same pointer and
        // bytes_ counts it once.
        result.image = found->second->image;
        return;
    }
    recentFirst_.push_front({key, result.image});
    byKey_.emplace(key, recentFirst_.begin());
    bytes_ += size;
    // The new entry is at the front, so eviction from the back removes older entries before it.
    evictOverBudget();
}

CachedImageLoad ImageFileCache::load(const std::string& path, const ImageLoadOptions& options) {
    const std::string key = cacheKey(path, options);
    // Without a key the file is read and decoded on every call and counted each time, and it is
    // neither kept nor shared with other threads.
    if (key.empty()) {
        {
            std::lock_guard lock(mutex_);
            ++decodedFiles_;
        }
        return readAndDecode(path, options);
    }

    std::shared_ptr<Decoding> decoding;
    {
        std::unique_lock lock(mutex_);
        if (auto found = byKey_.find(key); found != byKey_.end()) {
            // A hit moves the entry to the front, making it the most recently used.
            recentFirst_.splice(recentFirst_.begin(), recentFirst_, found->second);
            CachedImageLoad result;
            result.image = found->second->image;
            return result;
        }
        if (auto running = decoding_.find(key); running != decoding_.end()) {
            const std::shared_ptr<Decoding> other = running->second;
            // Waiting releases the lock. The shared pointer keeps the Decoding alive after the
            // decoding thread erases it from decoding_.
            decoded_.wait(lock, [&] { return other->done; });
            return other->result;
        }
        decoding = std::make_shared<Decoding>();
        decoding_.emplace(key, decoding);
        // The count grows once per read and decode, not once per call: waiters and cache hits do
        // not add to it.
        ++decodedFiles_;
    }

    CachedImageLoad result;
    try {
        result = readAndDecode(path, options);
    } catch (...) {
        // Whoever waits is told the file did not load rather than waiting for ever.
        std::lock_guard lock(mutex_);
        decoding->result.error = "The image could not be decoded";
        decoding->done = true;
        decoding_.erase(key);
        decoded_.notify_all();
        throw;
    }

    std::lock_guard lock(mutex_);
    // Only a decoded image is kept. A failure reaches current waiters through decoding->result,
    // but a later load tries the file again.
    if (result.image) keep(key, result);
    decoding->result = result;
    decoding->done = true;
    decoding_.erase(key);
    decoded_.notify_all();
    return result;
}

void ImageFileCache::setByteBudget(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    byteBudget_ = bytes;
    // Lowering the budget evicts at once; raising it keeps what is already there.
    evictOverBudget();
}

void ImageFileCache::clear() {
    std::lock_guard lock(mutex_);
    recentFirst_.clear();
    byKey_.clear();
    bytes_ = 0;
    // Decodings in progress are not touched; when one finishes, its keep finds no entry and adds
    // one.
    decodedFiles_ = 0;
}

std::size_t ImageFileCache::cachedBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t ImageFileCache::decodedFiles() const {
    std::lock_guard lock(mutex_);
    return decodedFiles_;
}

std::size_t ImageFileCache::cachedImages() const {
    std::lock_guard lock(mutex_);
    return recentFirst_.size();
}

void ImageFileCache::evictOverBudget() {
    // The oldest entries are removed first until the total fits within the budget.
    while (bytes_ > byteBudget_ && !recentFirst_.empty()) {
        const Entry& oldest = recentFirst_.back();
        bytes_ -= oldest.image->bytes.size();
        byKey_.erase(oldest.key);
        recentFirst_.pop_back();
    }
}

ImageFileCache& imageFileCache() {
    // Never destroyed: images may be loaded while static destruction runs elsewhere.
    static auto* cache = new ImageFileCache();
    return *cache;
}

}  // namespace tavro::image
