#pragma once
// A label: a text printed once with a font and shown on a sprite of its own on the GUI
// layer, so that it stays on screen, above the sprites of the other layers, until it is
// deleted. The text is printed again only when it really changes; the sprite then shows
// the new picture at the new size and keeps everything else (layer, camera mask, position,
// priority), so a HUD label stays in front and a hidden label stays hidden.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/handles.hpp"

namespace tavro {

class Font;
class Image;
class Sprite;

class Label : public core::HandleOwner {
  public:
    // Top-left corner at (x, y); priority 1 on the GUI layer, seen by every camera.
    Label(std::shared_ptr<Font> font, std::string_view text, std::int32_t x, std::int32_t y);
    ~Label();
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    // Exactly the bytes given; CR-LF pairs are folded only when printing.
    const std::string& text() const { return text_; }
    // Same bytes as now: nothing happens.
    void setText(std::string_view text);
    void setPosition(std::int32_t x, std::int32_t y);
    void setCameraMask(std::uint32_t mask);

    const Sprite& sprite() const { return *sprite_; }
    const std::shared_ptr<Font>& font() const { return font_; }
    // Times the text was printed (at creation and on each real change).
    std::uint64_t printCount() const { return printCount_; }

  private:
    std::shared_ptr<Image> printed(std::string_view text);

    std::string text_;
    std::shared_ptr<Font> font_;
    std::unique_ptr<Sprite> sprite_;
    std::uint64_t printCount_ = 0;
};

}  // namespace tavro
