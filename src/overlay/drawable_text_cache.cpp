/*
 * Serves text images from a map keyed by font address and text, printing and uploading on a miss.
 * Lookups use a string_view key, so a hit builds no string. beginStep and endStep bracket a step,
 * and endStep erases every entry that no lookup in the current step touched.
 */
#include "overlay/drawable_text_cache.hpp"

#include "image/image.hpp"
#include "image/pixel_map.hpp"
#include "overlay/font.hpp"

namespace tavro {

const Image* TextImageCache::find(const std::shared_ptr<Font>& font, std::string_view text) {
    if (!font) return nullptr;
    const auto found = entries_.find(KeyView{font.get(), text});
    if (found != entries_.end()) {
        // Stamping the current step is what lets this entry survive endStep.
        found->second.lastStep = step_;
        return found->second.image.get();
    }
    const std::shared_ptr<PixelMap> printed = font->print(text);
    if (!printed) return nullptr;
    // Counts only misses that printed something, and is reset by beginStep and clear.
    ++printed_;
    Entry entry{font, Image::fromPixelMap(*printed, false, ImageAccess::GpuReadOnly), step_};
    const Image* image = entry.image.get();
    entries_.emplace(Key{font.get(), std::string(text)}, std::move(entry));
    return image;
}

void TextImageCache::beginStep() {
    ++step_;
    printed_ = 0;
}

void TextImageCache::endStep() {
    std::erase_if(entries_, [this](const auto& item) { return item.second.lastStep != step_; });
}

void TextImageCache::clear() {
    entries_.clear();
    printed_ = 0;
}

}  // namespace tavro
