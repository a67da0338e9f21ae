#pragma once
// The images of the texts the drawables show, keyed by font and text. A text drawn in every
// drawable step is printed once and its image reused; a text not drawn in a step is dropped
// at the end of that step, so a text that changes every frame (a frame-rate counter) is
// printed once per frame and nothing piles up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavro {

class Font;
class Image;

class TextImageCache {
  public:
    // The image of `text` printed with `font`, printed now when the last step did not draw
    // it; null when the font printed nothing.
    const Image* find(const std::shared_ptr<Font>& font, std::string_view text);
    void beginStep();
    // Drops what this step did not draw.
    void endStep();
    void clear();
    std::size_t size() const { return entries_.size(); }
    std::uint32_t printedThisStep() const { return printed_; }

  private:
    struct Key {
        const Font* font;
        std::string text;
    };
    struct KeyView {
        const Font* font;
        std::string_view text;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const {
            return std::hash<std::string_view>{}(k.text) ^ (std::hash<const void*>{}(k.font) * 0x9E3779B97F4A7C15ull);
        }
        std::size_t operator()(const Key& k) const { return (*this)(KeyView{k.font, k.text}); }
    };
    struct Equal {
        using is_transparent = void;
        static KeyView view(const Key& k) { return {k.font, k.text}; }
        static KeyView view(const KeyView& k) { return k; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            const KeyView x = view(a), y = view(b);
            return x.font == y.font && x.text == y.text;
        }
    };
    struct Entry {
        std::shared_ptr<Font> font;  // keeps the key's font alive, so its address names it alone
        std::shared_ptr<Image> image;
        std::uint64_t lastStep = 0;
    };

    std::unordered_map<Key, Entry, Hash, Equal> entries_;
    std::uint64_t step_ = 0;
    std::uint32_t printed_ = 0;
};

}  // namespace tavro
