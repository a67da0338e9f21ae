#pragma once
// A sprite: a textured quad on the target with a pixel position (origin top-left, y down),
// a pixel size, an angle about its centre, a draw priority and a layer. It can show one
// cell of a sprite sheet and play a range of cells, mirror or flip its texture, and carry
// its own pixel shader, constant buffer, images and buffers. All sprites share the engine's
// one unit quad; what differs between them (the world matrix and the four texture corners)
// goes into the per-instance record the sprite pass streams, so that sprites that share
// their images, buffers and shader are drawn together.
#include <array>
#include <cstdint>
#include <memory>

#include "core/handles.hpp"
#include "math/matrix.hpp"

namespace tavro {

class Image;
class SRBuffer;
class PixelShader;
class ConstantBuffer;
class SpriteLayer;

constexpr std::uint32_t spriteTextureSlots = 16;
constexpr std::uint32_t spriteBufferSlots = 8;

// Texture coordinates of the quad's corners.
struct SpriteCorners {
    float topLeft[2] = {0, 0}, topRight[2] = {1, 0}, bottomLeft[2] = {0, 1}, bottomRight[2] = {1, 1};
};

// What the sprite vertex shader reads per sprite at t24: World and World x ViewProjection
// (both transposed, as object instance records), then the corners (top-left u v, top-right
// u v) and (bottom-left u v, bottom-right u v).
constexpr std::uint32_t spriteRecordFloats = 40;
constexpr std::uint32_t spriteRecordBytes = spriteRecordFloats * 4;

// The depth a sprite of that priority is drawn at, 0..1 in clip space: the overlay
// projection's depth range (1..3000) would clip priorities 0 and above 3000, and overlays
// draw without a depth test, so the depth only has to stay in range and in order.
float overlayDepth(std::uint16_t priority);

class Sprite : public core::HandleOwner {
  public:
    // Enters the engine's sprite set; the image goes into texture slot 0 and gives the size.
    // A null layer is the default layer.
    Sprite(std::shared_ptr<Image> image, std::int32_t x, std::int32_t y, std::uint32_t priority,
           std::shared_ptr<SpriteLayer> layer);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // ---- placement ----
    void setPosition(std::int32_t x, std::int32_t y, bool centred);
    void setSize(std::uint32_t width, std::uint32_t height);
    void setAngle(float degrees);
    void applyAngle(float degrees);
    void setPriority(std::uint32_t priority);
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    bool centred() const { return centred_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    float angle() const { return angle_; }
    std::uint16_t priority() const { return priority_; }
    // Edges that only touch overlap; the centring and the angle are not considered.
    bool overlaps(const Sprite& other) const;
    // The world matrix for a target `targetHeight` pixels high, rebuilt only when the
    // placement or the height changed.
    const math::Float4x4& world(float targetHeight);

    // ---- texture corners, sheets and frames ----
    void setCorners(const SpriteCorners& corners);
    const SpriteCorners& corners() const { return corners_; }
    void mirror();
    void flip();
    bool mirrored() const { return mirrored_; }
    bool flipped() const { return flipped_; }
    void setSheetSplit(std::uint32_t columns, std::uint32_t rows);
    std::uint32_t frameCount() const { return frameCount_; }
    void showFrame(std::uint32_t frame);
    std::uint32_t frame() const { return currentFrame_; }

    // ---- playback on the engine tick ----
    // fps at or below 0, or so high that a frame lasts under a millisecond, advances one
    // frame per drawn tick.
    void play(std::uint32_t first, std::uint32_t last, bool loop, float fps);
    void stop();
    void stop(std::uint32_t frame);
    // 0xFFFFFFFF keeps the current frame.
    void resume(std::uint32_t frame);
    bool playing() const { return playing_; }
    bool looping() const { return playing_ && looping_; }
    std::uint32_t frameDuration() const { return frameDuration_; }
    // Moves the animation on to tick `now`; frames change only when the sprite is drawn.
    void advance(std::uint32_t now);

    // ---- resources ----
    // Fatal (exit code 4) for slots past the quad's 16 texture and 8 buffer slots.
    void setImage(std::uint32_t slot, std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& image(std::uint32_t slot) const;
    void setBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer);
    const std::array<std::shared_ptr<Image>, spriteTextureSlots>& images() const { return images_; }
    const std::array<std::shared_ptr<SRBuffer>, spriteBufferSlots>& buffers() const { return buffers_; }
    // Null takes the default sprite shader.
    void setPixelShader(std::shared_ptr<PixelShader> shader);
    const std::shared_ptr<PixelShader>& pixelShader() const { return pixelShader_; }
    void setConstantBuffer(std::shared_ptr<ConstantBuffer> buffer) { constantBuffer_ = std::move(buffer); }
    const std::shared_ptr<ConstantBuffer>& constantBuffer() const { return constantBuffer_; }

    // ---- drawing ----
    // A null layer is the default layer.
    void setLayer(std::shared_ptr<SpriteLayer> layer);
    const std::shared_ptr<SpriteLayer>& layer() const { return layer_; }
    bool excluded = false;
    std::uint32_t cameraMask = 0xFFFFFFFF;
    // Whether it draws with the default sprite shader and no constant buffer of its own,
    // and so may share an instanced draw with its neighbours.
    bool batchable() const;
    // Whether it shows the same images and buffers as `other`.
    bool sharesResourcesWith(const Sprite& other) const { return images_ == other.images_ && buffers_ == other.buffers_; }
    // World x viewProjection with the depth of the priority kept inside the clip range
    // whatever the priority (overlayDepth); x, y and w are the product's.
    math::Float4x4 worldViewProjection(float targetHeight, const math::Float4x4& viewProjection);
    // Writes its instance record (World, World x viewProjection as above, corners).
    void writeRecord(float* out, const math::Float4x4& viewProjection, float targetHeight);

    // Place in the engine's sprite set (sprite_set.hpp).
    std::uint32_t setIndex = 0;

  private:
    void markDirty() { dirty_ = true; }

    std::uint16_t priority_;
    std::int32_t x_, y_;
    std::uint32_t width_ = 1, height_ = 1;
    float angle_ = 0, cosine_ = 1, sine_ = 0;
    std::shared_ptr<PixelShader> pixelShader_;
    std::shared_ptr<ConstantBuffer> constantBuffer_;
    std::shared_ptr<SpriteLayer> layer_;
    bool playing_ = false, looping_ = false;
    std::uint16_t columns_ = 1, rows_ = 1;
    std::uint32_t frameCount_ = 1;
    std::uint32_t currentFrame_ = 0, firstFrame_ = 0, lastFrame_ = 0;
    std::uint32_t lastAdvance_;
    std::uint32_t frameDuration_ = 0;
    std::int32_t direction_ = 1;
    bool flipped_ = false, mirrored_ = false, centred_ = false;
    bool dirty_ = true;
    float cachedTargetHeight_ = 0;
    math::Float4x4 world_;
    SpriteCorners corners_;
    std::array<std::shared_ptr<Image>, spriteTextureSlots> images_;
    std::array<std::shared_ptr<SRBuffer>, spriteBufferSlots> buffers_;
};

}  // namespace tavro
