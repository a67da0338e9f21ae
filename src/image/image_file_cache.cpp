#include "image/image_file_cache.hpp"

#include <filesystem>
#include <vector>

namespace tavro::image {
namespace {

// Resolved path, size, modification time and the options in one text; empty when the file
// cannot be looked at (the read that follows then says why).
std::string cacheKey(const std::string& path, const ImageLoadOptions& options) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) return {};
    const std::uintmax_t size = std::filesystem::file_size(resolved, error);
    if (error) return {};
    const auto modified = std::filesystem::last_write_time(resolved, error);
    if (error) return {};
    return resolved.string() + '\n' + std::to_string(size) + '\n' +
           std::to_string(modified.time_since_epoch().count()) + '\n' + (options.generateMips ? 'm' : '-') +
           (options.convertToB8G8R8A8 ? 'c' : '-') + std::to_string(options.maxDimension);
}

}  // namespace

CachedImageLoad ImageFileCache::load(const std::string& path, const ImageLoadOptions& options) {
    CachedImageLoad result;
    const std::string key = cacheKey(path, options);
    if (!key.empty()) {
        std::lock_guard lock(mutex_);
        if (auto found = byKey_.find(key); found != byKey_.end()) {
            recentFirst_.splice(recentFirst_.begin(), recentFirst_, found->second);
            result.image = found->second->image;
            return result;
        }
    }

    std::vector<std::uint8_t> bytes;
    result.read = readRegularFile(path, bytes, maxImageFileSize);
    if (result.read != FileReadResult::Read) return result;
    LoadedImage loaded = loadImageData(bytes, options);
    result.dds = loaded.dds;
    if (!loaded.result.ok()) {
        result.error = std::move(loaded.result.error);
        return result;
    }
    result.image = std::make_shared<const ImageData>(std::move(loaded.result.image));
    if (key.empty()) return result;

    const std::size_t size = result.image->bytes.size();
    std::lock_guard lock(mutex_);
    if (size > byteBudget_) return result;
    if (auto found = byKey_.find(key); found != byKey_.end()) {
        // Another thread loaded the same file meanwhile: one copy is kept.
        recentFirst_.splice(recentFirst_.begin(), recentFirst_, found->second);
        result.image = found->second->image;
        return result;
    }
    recentFirst_.push_front({key, result.image});
    byKey_.emplace(key, recentFirst_.begin());
    bytes_ += size;
    evictOverBudget();
    return result;
}

void ImageFileCache::setByteBudget(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    byteBudget_ = bytes;
    evictOverBudget();
}

void ImageFileCache::clear() {
    std::lock_guard lock(mutex_);
    recentFirst_.clear();
    byKey_.clear();
    bytes_ = 0;
}

std::size_t ImageFileCache::cachedBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t ImageFileCache::cachedImages() const {
    std::lock_guard lock(mutex_);
    return recentFirst_.size();
}

void ImageFileCache::evictOverBudget() {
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
