#pragma once
// Every live sprite, engine-owned ones included: a sprite enters when it is made and
// leaves when it is destroyed, whoever held it. The sprite pass walks this set, so a
// sprite the host deleted while something else still holds it keeps drawing.
#include <cstddef>
#include <vector>

namespace tavro {

class Sprite;

class SpriteSet {
  public:
    void add(Sprite& sprite);
    void remove(Sprite& sprite);
    const std::vector<Sprite*>& sprites() const { return sprites_; }
    std::size_t size() const { return sprites_.size(); }

  private:
    std::vector<Sprite*> sprites_;
};

SpriteSet& spriteSet();

}  // namespace tavro
