#include "overlay/sprite_set.hpp"

#include "overlay/sprite.hpp"

namespace tavro {

void SpriteSet::add(Sprite& sprite) {
    sprite.setIndex = static_cast<std::uint32_t>(sprites_.size());
    sprites_.push_back(&sprite);
}

void SpriteSet::remove(Sprite& sprite) {
    // The last sprite takes the leaving one's place: the pass sorts what it draws anyway.
    Sprite* last = sprites_.back();
    sprites_[sprite.setIndex] = last;
    last->setIndex = sprite.setIndex;
    sprites_.pop_back();
}

SpriteSet& spriteSet() {
    static auto& set = *new SpriteSet();  // sprites may outlive static destruction
    return set;
}

}  // namespace tavro
