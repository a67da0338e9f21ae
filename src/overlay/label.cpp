/*
 * Keeps one sprite on the GUI layer showing a label's printed text. The text is reprinted and the
 * sprite resized only when setText gets different bytes. Position and camera mask pass straight to
 * the sprite.
 */
#include "overlay/label.hpp"

#include "image/image.hpp"
#include "image/pixel_map.hpp"
#include "overlay/font.hpp"
#include "overlay/sprite.hpp"
#include "overlay/sprite_layer.hpp"

namespace tavro {
namespace {
constexpr std::uint32_t labelPriority = 1;
}  // namespace

Label::Label(std::shared_ptr<Font> font, std::string_view text, std::int32_t x, std::int32_t y)
    : text_(text), font_(std::move(font)) {
    // The sprite is made in the body because printed() needs font_ already moved in.
    sprite_ = std::make_unique<Sprite>(printed(text_), x, y, labelPriority, systemLayer(SystemLayer::Gui));
}

Label::~Label() = default;

std::shared_ptr<Image> Label::printed(std::string_view text) {
    ++printCount_;
    return Image::fromPixelMap(*font_->print(text), false, ImageAccess::GpuReadOnly);
}

void Label::setText(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    std::shared_ptr<Image> picture = printed(text_);
    // The size is read before the image is moved into the sprite. It is then set explicitly,
    // because setImage only replaces the slot.
    const std::uint32_t width = picture->desc().width, height = picture->desc().height;
    sprite_->setImage(0, std::move(picture));
    sprite_->setSize(width, height);
}

void Label::setPosition(std::int32_t x, std::int32_t y) { sprite_->setPosition(x, y, false); }

void Label::setCameraMask(std::uint32_t mask) { sprite_->cameraMask = mask; }

}  // namespace tavro
