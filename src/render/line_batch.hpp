#pragma once
// Coloured world-space line segments the host queues one by one between two camera passes.
// Each set fills a fixed dynamic mesh whose vertex data stays locked while it fills, and
// goes to the GPU in one indexed draw when a pass draws the set, after which it is empty
// again. The early set is drawn at the start of the next camera pass, before the scene, by
// whichever camera renders; the late set after the scene, by cameras with 3D lines on.
#include <array>
#include <cstdint>
#include <memory>

#include "math/matrix.hpp"
#include "math/vector.hpp"

namespace tavro {

class Mesh;

enum class LineSet : std::uint32_t { Late = 0, Early = 1 };

// Segments a set holds between two draws; more are dropped, the batch never grows.
inline constexpr std::uint32_t lineSetCapacity = 2048;

class LineBatch {
  public:
    // Makes the line layout, technique and constant buffer of the default pipeline when
    // they are missing, then one mesh per set with its index list 0, 1, 2, ... in place.
    LineBatch();
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // `argb` is 0xAARRGGBB. A full set drops the segment silently.
    void queue(LineSet set, const math::Float3& from, const math::Float3& to, std::uint32_t argb);
    // Draws the set's segments into the bound outputs and empties the set; nothing happens
    // while it is empty. Leaves the line constant buffer at b0 of the vertex and pixel
    // stages, so a pass that draws the scene afterwards binds its own per-frame buffer then.
    void draw(LineSet set, const math::Float4x4& viewProjection);

    std::uint32_t count(LineSet set) const { return sets_[index(set)].count; }
    Mesh& mesh(LineSet set) const { return *sets_[index(set)].mesh; }

  private:
    struct Set {
        std::shared_ptr<Mesh> mesh;
        std::uint32_t count = 0;
    };
    static std::size_t index(LineSet set) { return set == LineSet::Early ? 1 : 0; }

    std::array<Set, 2> sets_;
    std::uint32_t positionOffset_ = 0, colourOffset_ = 0;
};

// The process's batch, made while the engine starts and gone after shutdown (null then).
void createLineBatch();
void destroyLineBatch();
LineBatch* lineBatch();

// What a camera pass calls: draws a set of the process's batch when there is one.
void drawLines(LineSet set, const math::Float4x4& viewProjection);

}  // namespace tavro
