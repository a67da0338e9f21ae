/*
 * Turns the frame's queue of 2D drawables into instanced draws of the engine's unit quad. The
 * queue functions append plain Drawable entries, with all text bytes in one shared string, to a
 * single leaked DrawablePass. drawDrawables then walks the queue in order: each non-sprite entry
 * is resolved by place into a PlacedQuad, and consecutive quads with the same shading and texture
 * are drawn together. Each such run streams one 128-byte record per quad into the device's stream
 * ring and issues one instanced draw per piece. A sprite entry first flushes the quads gathered so
 * far, so the picture keeps queue order. startDrawables must run before anything is drawn; until
 * then, and after stopDrawables, drawDrawables only zeroes the stats.
 */
#include "overlay/drawable.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/default_shaders.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/shaders.hpp"
#include "image/image.hpp"
#include "overlay/drawable_text_cache.hpp"
#include "overlay/sprite.hpp"
#include "overlay/sprite_pass.hpp"
#include "platform/gfx/context.hpp"
#include "render/camera_pass.hpp"

namespace tavro {
namespace {

constexpr std::uint32_t recordSlot = 24;
constexpr std::uint32_t quadIndexCount = 6;
// World x ViewProjection (transposed), then four float4 of data.
constexpr std::uint32_t recordFloats = 32;
// 32 floats of 4 bytes each make 128 bytes: the transposed 4x4 matrix, then PlacedQuad::data's
// sixteen floats.
constexpr std::uint32_t recordBytes = recordFloats * 4;
// The priority the drawable quad is drawn at, as the engine's other 2D quads.
constexpr std::uint16_t quadPriority = 1;

// The shaders of drawables.fx; rectangles and lines share one.
enum class Shading : std::uint8_t { Rect, Circle, Image, Text, Sprite };

// Lines and rectangles map to one shading, so a mixed run of them can share a draw.
Shading shadingOf(DrawableKind kind) {
    switch (kind) {
        case DrawableKind::Line:
        case DrawableKind::Rect: return Shading::Rect;
        case DrawableKind::Circle: return Shading::Circle;
        case DrawableKind::Image: return Shading::Image;
        case DrawableKind::Text: return Shading::Text;
        case DrawableKind::Sprite: break;
    }
    // Sprite entries never reach the techniques: drawDrawables sends them to drawSprite, and place
    // returns false for them.
    return Shading::Sprite;
}

// There is one technique per shading from Rect to Text, in the enum's order; startDrawables fills
// them in that same order.
constexpr std::size_t quadShadings = 4;

// A drawable resolved for drawing: its quad and record data and its texture.
struct PlacedQuad {
    Shading shading = Shading::Rect;
    const Image* texture = nullptr;
    float centreX = 0, centreY = 0;  // target pixels, y down
    float width = 0, height = 0;
    float cosine = 1, sine = 0;      // the turn of the quad's x axis, y up
    // Four RGBA colours for rectangles and lines, two for circles, the opacity in data[0] for
    // images, and the pixel size in data[0..1] for texts.
    float data[16] = {};
};

struct DrawablePass {
    std::vector<Drawable> queue;
    std::string texts;
    std::vector<PlacedQuad> placed;
    std::shared_ptr<Font> currentFont;
    std::shared_ptr<VertexShader> vertexShader;
    std::array<std::shared_ptr<ShaderTechnique>, quadShadings> techniques;
    TextImageCache textCache;
    bool batching = true;
    bool started = false;
    DrawableStats stats;
};

DrawablePass& pass() {
    // The pass is created once and never deleted, so its vectors keep their capacity from frame to
    // frame.
    static auto& p = *new DrawablePass();  // shutdown may come after static destruction
    return p;
}

// Each byte becomes 0..1, red from the high byte. For example, 0xFF800040 gives 1, 0.502, 0 and
// 0.251.
void colourToFloats(std::uint32_t rrggbbaa, float* out) {
    out[0] = static_cast<float>((rrggbbaa >> 24) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((rrggbbaa >> 16) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((rrggbbaa >> 8) & 0xFF) / 255.0f;
    out[3] = static_cast<float>(rrggbbaa & 0xFF) / 255.0f;
}

// Callers give the top-left corner, but the record needs the centre. For example, x 10 with width
// 20 gives centreX 20.
void placeTopLeft(PlacedQuad& q, float x, float y, float width, float height) {
    q.width = width;
    q.height = height;
    q.centreX = x + width * 0.5f;
    q.centreY = y + height * 0.5f;
}

// For example, -1 with a 64-pixel image gives 64, and -5 gives 0, so the quad covers nothing.
float ownOr(std::int32_t wanted, std::uint32_t own) {
    // -1 is the resource's own size; other negative sizes cover nothing.
    if (wanted == -1) return static_cast<float>(own);
    return wanted < 0 ? 0.0f : static_cast<float>(wanted);
}

// Resolves a queued drawable (not a sprite copy) into its quad; false when there is nothing
// to draw.
bool place(DrawablePass& p, const Drawable& d, PlacedQuad& q) {
    q.shading = shadingOf(d.kind);
    q.texture = nullptr;
    q.cosine = 1;
    q.sine = 0;
    switch (d.kind) {
        // The line becomes a quad as long as the segment and lineWidth thick, turned about its
        // midpoint. For example, (0,0) to (3,4) gives width 5, centre (1.5,2), cosine 0.6 and sine
        // -0.8.
        case DrawableKind::Line: {
            // Both directions give the same quad: it is built from the end points in one
            // order, the colours following their ends.
            std::int32_t x1 = d.x, y1 = d.y, x2 = d.a, y2 = d.b;
            std::uint32_t start = d.colours[0], end = d.colours[1];
            // The line is ordered by x and then by y, so (3,4)->(0,0) is swapped into (0,0)->(3,4)
            // with its colours.
            if (x2 < x1 || (x2 == x1 && y2 < y1)) {
                std::swap(x1, x2);
                std::swap(y1, y2);
                std::swap(start, end);
            }
            const double dx = double(x2) - x1, dy = double(y2) - y1;
            const double distance = std::sqrt(dx * dx + dy * dy);
            // The length is rounded to the nearest pixel. A diagonal of length 1.414 gives 1.
            q.width = static_cast<float>(std::floor(distance + 0.5));
            q.height = static_cast<float>(d.lineWidth);
            q.centreX = static_cast<float>((double(x1) + x2) * 0.5);
            q.centreY = static_cast<float>((double(y1) + y2) * 0.5);
            // A zero-length line keeps cosine 1 and sine 0, which avoids dividing by zero.
            if (distance > 0) {
                q.cosine = static_cast<float>(dx / distance);
                q.sine = static_cast<float>(-dy / distance);  // target rows grow downwards
            }
            // The colours are written as the rectangle's four corners would be, start on the left
            // and end on the right, so the blend runs along the line's length.
            colourToFloats(start, q.data);
            colourToFloats(end, q.data + 4);
            colourToFloats(start, q.data + 8);
            colourToFloats(end, q.data + 12);
            return true;
        }
        case DrawableKind::Rect:
            // The sizes are stored as int32 in a and b but were queued as uint32, so casting back
            // recovers them.
            placeTopLeft(q, float(d.x), float(d.y), float(std::uint32_t(d.a)), float(std::uint32_t(d.b)));
            for (int i = 0; i < 4; ++i) colourToFloats(d.colours[i], q.data + 4 * i);
            return true;
        case DrawableKind::Circle:
            // A circle's size is both its width and its height.
            placeTopLeft(q, float(d.x), float(d.y), float(std::uint32_t(d.a)), float(std::uint32_t(d.a)));
            colourToFloats(d.colours[0], q.data);
            colourToFloats(d.colours[1], q.data + 4);
            return true;
        case DrawableKind::Image: {
            if (!d.image || !d.image->texture()) return false;
            // A camera never samples an image it renders into; it is left out.
            const std::span<const gfx::SerialId> targets = outputImageTextures();
            if (std::find(targets.begin(), targets.end(), d.image->texture()->serial()) != targets.end()) return false;
            const auto& desc = d.image->desc();
            placeTopLeft(q, float(d.x), float(d.y), ownOr(d.a, desc.width), ownOr(d.b, desc.height));
            q.texture = d.image.get();
            q.data[0] = d.value;
            return true;
        }
        case DrawableKind::Text: {
            const Font* font = d.font ? d.font.get() : p.currentFont.get();
            if (!font) return false;
            const std::string_view text(p.texts.data() + d.textOffset, d.textLength);
            // The cache is keyed by the font that is actually used: the entry's own font, or else
            // the current font at drawing time, not at queuing time.
            const Image* image = p.textCache.find(d.font ? d.font : p.currentFont, text);
            if (!image || !image->texture()) return false;
            const std::uint32_t w = image->desc().width, h = image->desc().height;
            std::int32_t x = d.x, y = d.y;
            // Centring uses integer halves. For example, a 17x9 text at (100,50) starts at
            // (92,46).
            if (d.centred) {
                x -= static_cast<std::int32_t>(w / 2);
                y -= static_cast<std::int32_t>(h / 2);
            }
            placeTopLeft(q, float(x), float(y), float(w), float(h));
            q.texture = image;
            q.data[0] = float(w);
            q.data[1] = float(h);
            return true;
        }
        case DrawableKind::Sprite: break;
    }
    return false;
}

// The quad's record: World x ViewProjection, transposed, with the depth of the quad's
// priority (as sprites), then the data.
void writeRecord(const PlacedQuad& q, float* out, const math::Float4x4& viewProjection, float targetHeight) {
    // This is a row-vector world matrix: the unit quad's x axis is scaled by width and turned by
    // cosine/sine, and its y axis by height. The target's y-down centre becomes y-up: with
    // targetHeight 600, centreY 100 gives 500.
    const float world[4][4] = {{q.width * q.cosine, q.width * q.sine, 0, 0},
                               {-q.height * q.sine, q.height * q.cosine, 0, 0},
                               {0, 0, 1, 0},
                               {q.centreX, targetHeight - q.centreY, float(quadPriority), 1}};
    const auto& vp = viewProjection.m;
    // This computes world x viewProjection and stores column c as four consecutive floats, which
    // is the transpose the shader reads.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out[c * 4 + r] = world[r][0] * vp[0][c] + world[r][1] * vp[1][c] + world[r][2] * vp[2][c] + world[r][3] * vp[3][c];
        }
    }
    // Overwriting the z column makes every corner's z equal the priority's overlay depth times the
    // vertex's w, whatever its x and y.
    out[8] = out[9] = out[10] = 0.0f;
    out[11] = overlayDepth(quadPriority);
    std::memcpy(out + 16, q.data, sizeof q.data);
}

void bindTexture(gfx::DeviceContext& context, const Image* image) {
    // A quad without a texture leaves whatever is bound, since rectangles, lines and circles don't
    // sample it.
    if (!image) return;
    const auto& view = image->shaderResourceView();
    if (!view) return;
    // A camera never samples an image it renders into: such an image draws as no texture
    // (transparent, so nothing), not as whatever was bound before.
    const std::span<const gfx::SerialId> targets = outputImageTextures();
    const gfx::SerialId texture = view->texture() ? view->texture()->serial() : 0;
    const bool isTarget = std::find(targets.begin(), targets.end(), texture) != targets.end();
    // Serial 0 stands for "no texture" in the bound-state cache, so a target image and a later
    // real texture are told apart.
    const gfx::SerialId serial = isTarget ? 0 : view->serial();
    BoundPipeline& bound = boundPipeline();
    // If slot 0 already holds this serial, the set calls are skipped.
    if (bound.meshTextures[0] == serial) return;
    bound.meshTextures[0] = serial;
    const std::shared_ptr<gfx::ShaderResourceView> views[] = {isTarget ? nullptr : view};
    // Slot 0 is set on every graphics stage, not only the pixel stage.
    for (gfx::ShaderStage stage : gfx::graphicsStages) context.setShaderResources(stage, 0, views);
}

// Quads [begin, end) of the placed list, all of one shading and texture: one instanced
// draw per piece of the stream ring.
void drawRun(DrawablePass& p, gfx::DeviceContext& context, std::size_t begin, std::size_t end,
             const math::Float4x4& viewProjection, float targetHeight) {
    const PlacedQuad& first = p.placed[begin];
    // Every quad in the run shares the first quad's shading and texture, so one technique and one
    // binding serve them all.
    p.techniques[static_cast<std::size_t>(first.shading)]->apply(false);
    bindTexture(context, first.texture);
    gfx::StreamRing& ring = context.streamRing();
    // Each piece takes at most a quarter of the ring. For example, a 1 MiB ring gives 2048 records
    // per draw; a ring smaller than one record still gets one record per draw.
    const std::size_t chunk = std::max<std::size_t>(1, ring.capacity() / 4 / recordBytes);
    for (std::size_t at = begin; at < end;) {
        const std::size_t count = std::min(chunk, end - at);
        const std::uint64_t bytes = std::uint64_t(count) * recordBytes;
        const gfx::StreamAllocation piece = ring.allocate(bytes);
        // A failed allocation is fatal with exit code 4.
        if (!piece) core::reportFatalError("Failed to stream drawable records!", 4);
        auto* out = reinterpret_cast<float*>(piece.data);
        for (std::size_t i = at; i < at + count; ++i, out += recordFloats) {
            writeRecord(p.placed[i], out, viewProjection, targetHeight);
        }
        // The records are bound at the piece's offset, so instance i of the draw reads record i.
        context.setStructuredBufferRange(gfx::ShaderStage::Vertex, recordSlot, ring.buffer(), piece.offset, bytes);
        context.drawIndexedInstanced(quadIndexCount, static_cast<std::uint32_t>(count), 0, 0, 0);
        ++p.stats.draws;
        at += count;
    }
}

// Draws the placed quads gathered so far, in runs, and forgets them.
void flushPlaced(DrawablePass& p, gfx::DeviceContext& context, const math::Float4x4& viewProjection,
                 float targetHeight) {
    const std::size_t n = p.placed.size();
    if (n == 0) return;
    bindSpriteQuad(context);
    // Runs are cut where the shading or the texture pointer changes. For example, rect, line,
    // circle, rect gives three runs; with batching off, each quad is its own run.
    for (std::size_t begin = 0; begin < n;) {
        const PlacedQuad& first = p.placed[begin];
        std::size_t end = begin + 1;
        if (p.batching) {
            while (end < n && p.placed[end].shading == first.shading && p.placed[end].texture == first.texture) ++end;
        }
        drawRun(p, context, begin, end, viewProjection, targetHeight);
        begin = end;
    }
    // Clearing keeps the capacity for the next flush.
    p.placed.clear();
}

// A copy of a sprite at (x, y) with the drawable's size and angle; the sprite's own
// placement is restored afterwards.
void drawSprite(DrawablePass& p, const Drawable& d, const math::Float4x4& viewProjection, float targetHeight) {
    Sprite& sprite = *d.sprite;
    // The sprite's own placement is saved first, because drawing a copy moves and resizes the real
    // sprite.
    const std::int32_t x = sprite.x(), y = sprite.y();
    const bool centred = sprite.centred();
    const std::uint32_t width = sprite.width(), height = sprite.height();
    const float angle = sprite.angle();
    // The copy is placed by its top-left corner, not centred, whatever the sprite's own setting.
    sprite.setPosition(d.x, d.y, false);
    sprite.setSize(d.a == -1 ? width : std::uint32_t(d.a), d.b == -1 ? height : std::uint32_t(d.b));
    // Only the spriteOwnAngle marker keeps the sprite's angle; any other value, even 0, replaces
    // it.
    if (d.value != spriteOwnAngle) sprite.setAngle(d.value);
    drawSpriteCopy(sprite, viewProjection, targetHeight);
    ++p.stats.draws;
    // The restore order is size, then position with its centred flag, then angle.
    sprite.setSize(width, height);
    sprite.setPosition(x, y, centred);
    sprite.setAngle(angle);
}

Drawable& append(DrawableKind kind, std::int32_t x, std::int32_t y) {
    // The entry is value-initialised, so fields that a queue function doesn't set keep the
    // Drawable defaults.
    Drawable& d = pass().queue.emplace_back();
    d.kind = kind;
    d.x = x;
    d.y = y;
    return d;
}

}  // namespace

void startDrawables(std::shared_ptr<Font> initialFont) {
    DrawablePass& p = pass();
    DrawableShaders shaders = compileDrawableShaders();
    p.vertexShader = shaders.vertex;
    // These are in Shading order: Rect, Circle, Image, Text.
    const std::shared_ptr<PixelShader> pixel[quadShadings] = {shaders.rect, shaders.circle, shaders.image, shaders.text};
    for (std::size_t i = 0; i < quadShadings; ++i) {
        p.techniques[i] =
            std::make_shared<ShaderTechnique>(defaultPipeline().spriteVertexLayout, p.vertexShader, pixel[i]);
        p.techniques[i]->depthStencilState = defaultPipeline().overlayDepthStencilState;
    }
    p.currentFont = std::move(initialFont);
    p.textCache.clear();
    p.started = true;
    // Sprites are listed before drawables, so drawables draw on top of the sprite step.
    setOverlayPasses({&drawSprites, &drawDrawables});
}

void stopDrawables() {
    DrawablePass& p = pass();
    // The sprite pass stays in place while the drawable pass is removed.
    setOverlayPasses({&drawSprites, nullptr});
    p.started = false;
    // Dropping the queue releases the images, fonts and sprites that the entries still hold.
    p.queue = {};
    p.texts = {};
    p.placed = {};
    p.textCache.clear();
    p.currentFont.reset();
    p.vertexShader.reset();
    for (auto& technique : p.techniques) technique.reset();
}

void queueLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour1,
               std::uint32_t colour2, std::uint32_t width) {
    Drawable& d = append(DrawableKind::Line, x1, y1);
    d.a = x2;
    d.b = y2;
    d.colours[0] = colour1;
    d.colours[1] = colour2;
    d.lineWidth = width;
}

void queueRect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t topLeft,
               std::uint32_t topRight, std::uint32_t bottomLeft, std::uint32_t bottomRight) {
    Drawable& d = append(DrawableKind::Rect, x, y);
    d.a = static_cast<std::int32_t>(width);
    d.b = static_cast<std::int32_t>(height);
    d.colours[0] = topLeft;
    d.colours[1] = topRight;
    d.colours[2] = bottomLeft;
    d.colours[3] = bottomRight;
}

void queueCircle(std::int32_t x, std::int32_t y, std::uint32_t size, std::uint32_t centre, std::uint32_t rim) {
    Drawable& d = append(DrawableKind::Circle, x, y);
    d.a = static_cast<std::int32_t>(size);
    d.colours[0] = centre;
    d.colours[1] = rim;
}

void queueImage(std::int32_t x, std::int32_t y, std::shared_ptr<Image> image, float opacity, std::int32_t width,
                std::int32_t height) {
    Drawable& d = append(DrawableKind::Image, x, y);
    d.a = width;
    d.b = height;
    // NaN fails every comparison, so it is mapped to 0 explicitly before clamping.
    d.value = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    d.image = std::move(image);
}

void queueText(std::int32_t x, std::int32_t y, std::string_view text, bool centred, std::shared_ptr<Font> font) {
    DrawablePass& p = pass();
    Drawable& d = append(DrawableKind::Text, x, y);
    d.centred = centred;
    d.font = std::move(font);
    // An offset is stored rather than a pointer, because later appends may reallocate texts.
    d.textOffset = static_cast<std::uint32_t>(p.texts.size());
    d.textLength = static_cast<std::uint32_t>(text.size());
    p.texts.append(text);
}

void queueSprite(std::int32_t x, std::int32_t y, std::shared_ptr<Sprite> sprite, std::int32_t width,
                 std::int32_t height, float angle) {
    Drawable& d = append(DrawableKind::Sprite, x, y);
    d.a = width;
    d.b = height;
    // The angle is raw: spriteOwnAngle passes through unchanged.
    d.value = angle;
    d.sprite = std::move(sprite);
}

std::size_t queuedDrawables() { return pass().queue.size(); }

void setCurrentFont(std::shared_ptr<Font> font) { pass().currentFont = std::move(font); }
const std::shared_ptr<Font>& currentFont() { return pass().currentFont; }

void drawDrawables(const math::Float4x4& viewProjection, float targetHeight) {
    DrawablePass& p = pass();
    // The stats are cleared before the started check, so a stopped pass reports zeros.
    p.stats = {};
    if (!p.started) return;
    gfx::DeviceContext& context = *engineState().context;
    p.textCache.beginStep();
    for (const Drawable& d : p.queue) {
        if (d.kind == DrawableKind::Sprite) {
            // Pending quads are drawn first, so quads queued before the sprite appear beneath it.
            flushPlaced(p, context, viewProjection, targetHeight);
            if (d.sprite) drawSprite(p, d, viewProjection, targetHeight);
            continue;
        }
        PlacedQuad& q = p.placed.emplace_back();
        // The slot is reused when nothing can be drawn, such as a missing image, a missing font or
        // a camera's own target.
        if (!place(p, d, q)) p.placed.pop_back();
    }
    flushPlaced(p, context, viewProjection, targetHeight);
    // This counts every queued entry, including ones that drew nothing.
    p.stats.drawables = static_cast<std::uint32_t>(p.queue.size());
    // The count is read before endStep, which drops cached texts not drawn this step.
    p.stats.textsPrinted = p.textCache.printedThisStep();
    p.textCache.endStep();
    p.stats.cachedTexts = static_cast<std::uint32_t>(p.textCache.size());
    p.queue.clear();
    // The texts are cleared together with the queue, because every textOffset points into them.
    p.texts.clear();
}

void setDrawableBatching(bool enabled) { pass().batching = enabled; }

const DrawableStats& drawableStats() { return pass().stats; }

}  // namespace tavro
