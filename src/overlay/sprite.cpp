/*
 * Keeps a sprite's placement, texture corners, frame animation and resources, and turns them into
 * the matrices and 40-float instance record the sprite pass reads. Placement and priority setters
 * mark the cached world matrix dirty, and world() rebuilds it lazily per target height. Frame
 * changes from showFrame, play, resume and advance all go through setCorners, which keeps the
 * mirror and flip state. Construction adds the sprite to the engine's sprite set and destruction
 * removes it.
 */
#include "overlay/sprite.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shaders.hpp"
#include "image/image.hpp"
#include "math/scalar.hpp"
#include "overlay/sprite_layer.hpp"
#include "overlay/sprite_set.hpp"

namespace tavro {
namespace {

// The quad's slot errors are those of any mesh.
constexpr int slotErrorExitCode = 4;

// Priorities and sheet sizes keep only the low 16 bits: 65537 becomes 1.
std::uint16_t low16(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

}  // namespace

Sprite::Sprite(std::shared_ptr<Image> image, std::int32_t x, std::int32_t y, std::uint32_t priority,
               std::shared_ptr<SpriteLayer> layer)
    : priority_(low16(priority)),
      x_(x),
      y_(y),
      pixelShader_(defaultPipeline().spritePixelShader),
      lastAdvance_(engineState().currentTick) {
    // Only an image with a texture sets the size; otherwise the 1 × 1 default stays.
    if (image && image->texture()) setSize(image->desc().width, image->desc().height);
    images_[0] = std::move(image);
    setLayer(std::move(layer));
    spriteSet().add(*this);
}

Sprite::~Sprite() { spriteSet().remove(*this); }

// ---- placement ----

void Sprite::setPosition(std::int32_t x, std::int32_t y, bool centred) {
    if (x == x_ && y == y_ && centred == centred_) return;
    x_ = x;
    y_ = y;
    centred_ = centred;
    markDirty();
}

void Sprite::setSize(std::uint32_t width, std::uint32_t height) {
    // A centred sprite is marked dirty even at the same size, because dropping centring moves its
    // matrix.
    if (width != width_ || height != height_ || centred_) markDirty();
    width_ = width;
    height_ = height;
    // A size is given for a top-left position.
    centred_ = false;
}

void Sprite::setAngle(float degrees) {
    if (degrees == angle_) return;
    angle_ = degrees;
    const float radians = math::degreesToRadians(angle_);
    cosine_ = std::cos(radians);
    sine_ = std::sin(radians);
    markDirty();
}

void Sprite::applyAngle(float degrees) {
    float turned = angle_ + degrees;
    // Only sums of 360 or more are wrapped: 350 + 30 gives 20.
    if (turned >= 360.0f) turned = std::fmod(turned, 360.0f);  // negative angles stay negative, as objects'
    setAngle(turned);
}

void Sprite::setPriority(std::uint32_t priority) {
    const std::uint16_t value = low16(priority);
    if (value == priority_) return;
    priority_ = value;
    markDirty();  // the quad's depth
}

bool Sprite::overlaps(const Sprite& b) const {
    const std::int64_t ax = x_, ay = y_, bx = b.x_, by = b.y_;
    // 64-bit sums keep x + width from overflowing. Only boxes strictly apart on an axis fail, so x
    // 0 with width 10 overlaps x 10.
    return !(bx + b.width_ < ax || ax + width_ < bx || by + b.height_ < ay || ay + height_ < by);
}

const math::Float4x4& Sprite::world(float targetHeight) {
    // y is mirrored against the target height, so a height change also needs a rebuild.
    if (!dirty_ && targetHeight == cachedTargetHeight_) return world_;
    // The overlay projection has y up: H - y turns target rows into it.
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    float tx, ty;
    if (centred_) {
        tx = static_cast<float>(x_);
        ty = targetHeight - static_cast<float>(y_);
    } else {
        // A top-left position moves to the quad's centre: x 10 and width 20 give tx 20; with
        // height 600, y 10 and h 20 give ty 580.
        tx = static_cast<float>(x_) + w * 0.5f;
        ty = targetHeight - (static_cast<float>(y_) + h * 0.5f);
    }
    // Scale (w, h, 1), then the turn about z, then the translation; the quad's depth is the priority.
    auto& m = world_.m;
    m[0][0] = w * cosine_;
    m[0][1] = w * sine_;
    m[0][2] = m[0][3] = 0.0f;
    m[1][0] = h * -sine_;
    m[1][1] = h * cosine_;
    m[1][2] = m[1][3] = 0.0f;
    m[2][0] = m[2][1] = m[2][3] = 0.0f;
    m[2][2] = 1.0f;
    m[3][0] = tx;
    m[3][1] = ty;
    // Products built from this matrix replace this depth with overlayDepth.
    m[3][2] = static_cast<float>(priority_);
    m[3][3] = 1.0f;
    cachedTargetHeight_ = targetHeight;
    dirty_ = false;
    return world_;
}

// ---- texture corners, sheets and frames ----

void Sprite::setCorners(const SpriteCorners& wanted) {
    SpriteCorners c = wanted;
    // A mirrored or flipped sprite stays so through every change of its corners.
    if (mirrored_) {
        c.topLeft[0] = wanted.topRight[0];
        c.topRight[0] = wanted.topLeft[0];
        c.bottomLeft[0] = wanted.bottomRight[0];
        c.bottomRight[0] = wanted.bottomLeft[0];
    }
    if (flipped_) {
        c.topLeft[1] = wanted.bottomLeft[1];
        c.bottomLeft[1] = wanted.topLeft[1];
        c.topRight[1] = wanted.bottomRight[1];
        c.bottomRight[1] = wanted.topRight[1];
    }
    corners_ = c;
}

void Sprite::mirror() {
    std::swap(corners_.topLeft[0], corners_.topRight[0]);
    std::swap(corners_.bottomLeft[0], corners_.bottomRight[0]);
    mirrored_ = !mirrored_;
}

void Sprite::flip() {
    std::swap(corners_.topLeft[1], corners_.bottomLeft[1]);
    std::swap(corners_.topRight[1], corners_.bottomRight[1]);
    flipped_ = !flipped_;
}

void Sprite::setSheetSplit(std::uint32_t columns, std::uint32_t rows) {
    // Zero becomes one, so frameCount_ is at least 1 and frameCount_ - 1 below cannot wrap.
    columns_ = std::max<std::uint16_t>(low16(columns), 1);
    rows_ = std::max<std::uint16_t>(low16(rows), 1);
    frameCount_ = std::uint32_t{columns_} * rows_;
}

void Sprite::showFrame(std::uint32_t frame) {
    // Frames past the sheet show the last cell. Frame 5 of a 4 × 2 sheet is column 1, row 1, so u
    // runs from 0.25 to 0.5 and v from 0.5 to 1.
    frame = std::min(frame, frameCount_ - 1);
    const std::uint32_t column = frame % columns_, row = frame / columns_;
    const float left = static_cast<float>(column) / static_cast<float>(columns_);
    const float right = left + 1.0f / static_cast<float>(columns_);
    const float top = static_cast<float>(row) / static_cast<float>(rows_);
    const float bottom = top + 1.0f / static_cast<float>(rows_);
    setCorners({{left, top}, {right, top}, {left, bottom}, {right, bottom}});
    currentFrame_ = frame;
}

// ---- playback ----

void Sprite::play(std::uint32_t first, std::uint32_t last, bool loop, float fps) {
    // The range restarts only when it changes or the sprite is neither playing nor looping;
    // replaying the same range keeps the current frame and clock.
    if (first != firstFrame_ || last != lastFrame_ || (!playing_ && !looping_)) {
        firstFrame_ = std::min(first, frameCount_ - 1);
        lastFrame_ = std::min(last, frameCount_ - 1);
        showFrame(firstFrame_);
        lastAdvance_ = engineState().currentTick;
    }
    looping_ = loop;
    playing_ = true;
    // A rate the millisecond tick cannot show (not above 0, NaN, above 1000 fps) is one
    // frame per drawn tick; a very slow one lasts at most the whole tick range.
    const double duration = fps > 0.0f ? 1000.0 / static_cast<double>(fps) : 0.0;
    // Durations are truncated to whole milliseconds: 60 fps gives 16, and 1500 fps gives 0, one
    // frame per call.
    frameDuration_ = duration >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(duration);
    direction_ = firstFrame_ < lastFrame_ ? 1 : (firstFrame_ > lastFrame_ ? -1 : 0);
}

void Sprite::stop() { playing_ = false; }

void Sprite::stop(std::uint32_t frame) {
    showFrame(frame);
    playing_ = false;
}

void Sprite::resume(std::uint32_t frame) {
    if (frame != 0xFFFFFFFFu && frame != currentFrame_) showFrame(frame);
    // Back into the range, whichever way it runs, and shown as well as counted.
    const std::uint32_t low = std::min(firstFrame_, lastFrame_), high = std::max(firstFrame_, lastFrame_);
    // A frame outside the range is pulled to the nearer end: in range 2..6, frame 9 shows 6.
    const std::uint32_t clamped = std::clamp(currentFrame_, low, high);
    if (clamped != currentFrame_) showFrame(clamped);
    lastAdvance_ = engineState().currentTick;
    playing_ = true;
}

void Sprite::advance(std::uint32_t now) {
    if (!playing_) return;
    // Tick differences are taken modulo 2^32, so the clock may wrap; a tick behind the last
    // advance (half the range back) is no time at all.
    const std::uint32_t elapsed = now - lastAdvance_;
    if (elapsed == 0 || elapsed >= 0x80000000u) return;
    if (elapsed < frameDuration_) return;
    // Several durations elapsed step that many frames at once.
    const std::uint64_t steps = frameDuration_ ? elapsed / frameDuration_ : 1;
    const std::uint64_t length = (firstFrame_ > lastFrame_ ? firstFrame_ - lastFrame_ : lastFrame_ - firstFrame_) + 1u;
    const std::uint64_t position = currentFrame_ > firstFrame_ ? currentFrame_ - firstFrame_ : firstFrame_ - currentFrame_;
    if (looping_ || position + steps < length) {
        // Frames 3..7 (length 5) at position 3 with 4 steps wrap to offset 2, frame 5; direction
        // -1 counts down from firstFrame_ instead.
        const auto offset = static_cast<std::int64_t>((position + steps) % length);
        showFrame(static_cast<std::uint32_t>(static_cast<std::int64_t>(firstFrame_) + direction_ * offset));
        // Setting now, not now minus the leftover, drops any remainder shorter than a frame.
        lastAdvance_ = now;
    } else {
        // Playback stops on the frame already shown; it does not move to the last frame.
        playing_ = false;
    }
}

// ---- resources ----

void Sprite::setImage(std::uint32_t slot, std::shared_ptr<Image> image) {
    if (slot >= spriteTextureSlots) {
        core::reportFatalError("Only up to 16 individual texture stages can be set!", slotErrorExitCode);
    }
    images_[slot] = std::move(image);
}

const std::shared_ptr<Image>& Sprite::image(std::uint32_t slot) const {
    if (slot >= spriteTextureSlots) {
        core::reportFatalError("Only up to 16 individual texture stages can be set!", slotErrorExitCode);
    }
    return images_[slot];
}

void Sprite::setBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer) {
    if (slot >= spriteBufferSlots) {
        core::reportFatalError("Only up to 8 individual buffer stages can be set!", slotErrorExitCode);
    }
    buffers_[slot] = std::move(buffer);
}

void Sprite::setPixelShader(std::shared_ptr<PixelShader> shader) {
    pixelShader_ = shader ? std::move(shader) : defaultPipeline().spritePixelShader;
}

void Sprite::setLayer(std::shared_ptr<SpriteLayer> layer) {
    layer_ = layer ? std::move(layer) : systemLayer(SystemLayer::Default);
}

// Priority 0 maps to 0.5/65536 and 65535 to just below 1, so every 16-bit priority stays inside
// 0..1 and in order.
float overlayDepth(std::uint16_t priority) { return (static_cast<float>(priority) + 0.5f) / 65536.0f; }

math::Float4x4 Sprite::worldViewProjection(float targetHeight, const math::Float4x4& viewProjection) {
    math::Float4x4 product = world(targetHeight) * viewProjection;
    // Zeroing the z column drops the projection's depth, so every corner takes its z from the
    // fixed value in the last row.
    for (int row = 0; row < 3; ++row) product.m[row][2] = 0.0f;
    product.m[3][2] = overlayDepth(priority_);
    return product;
}

bool Sprite::batchable() const { return pixelShader_ == defaultPipeline().spritePixelShader && !constantBuffer_; }

void Sprite::writeRecord(float* out, const math::Float4x4& viewProjection, float targetHeight) {
    // World and World x ViewProjection, each transposed, as object instance records; then
    // the corners.
    math::TransposedRecord record = math::transposedRecord(world(targetHeight), viewProjection);
    // In transposed form, row 2 is the product's z column, set as in worldViewProjection.
    record.product[2] = math::Lanes4{0.0f, 0.0f, 0.0f, overlayDepth(priority_)};
    const float corners[8] = {corners_.topLeft[0],    corners_.topLeft[1],    corners_.topRight[0],
                              corners_.topRight[1],   corners_.bottomLeft[0], corners_.bottomLeft[1],
                              corners_.bottomRight[0], corners_.bottomRight[1]};
    // Offsets 0, 16 and 32 lay out the 40 floats of spriteRecordFloats; out must have room for all
    // of them.
    std::memcpy(out, record.world, sizeof record.world);
    std::memcpy(out + 16, record.product, sizeof record.product);
    std::memcpy(out + 32, corners, sizeof corners);
}

}  // namespace tavro
