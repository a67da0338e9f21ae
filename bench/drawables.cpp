// Whole 2D frames of the engine's drawables against plain OpenGL drawing the same quads.
//
// BM_DrawablesVsPlainGL: per frame 1,000 rectangles (20 x 14, four corner colours), 1,000
// lines (30 pixels, 2 wide, a colour at each end) and 100 texts (the engine's own font, the
// same 100 texts every frame) on an 800 x 600 main camera. The engine frame is the 2,100
// DRAW RECT / DRAW LINE / DRAW TEXT calls and TAVRO SYNC; the plain GL frame computes each
// quad's centre, size, turn and corner colours, uploads the 2,100 records and draws them as
// one instanced draw, rectangles and lines blending their corner colours, texts sampled
// from one atlas holding the same printed texts (made once, as the engine's text cache keeps
// a text drawn every frame). Both end waiting for the GPU (glFinish); they alternate frame
// by frame in one benchmark, so load from elsewhere on the machine falls on both alike.
// Before timing, one frame of each is read back and compared by colour ("picture_mismatch":
// the share of pixels whose colour differs by more than 8 in a channel; "picture_covered":
// the share of the engine's pixels that are not the black backdrop).
// Reported: median frame times ("engine_ms", "plain_gl_ms", "ratio"), the host's command
// calls per drawable ("commands_ns_per_drawable"), the engine's draws and the texts it
// printed in the last frame.
//
// Run under a (virtual) X display with MESA_SHADER_CACHE_DISABLE=true, at least 1700 x 700
// so that the two 800 x 600 windows lie side by side.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "host/commands/camera_commands.hpp"
#include "host/commands/drawable_commands.hpp"
#include "host/commands/engine_commands.hpp"
#include "image/pixel_map.hpp"
#include "overlay/default_font.hpp"
#include "overlay/drawable.hpp"
#include "overlay/font.hpp"
#include "platform/gfx/context.hpp"

namespace {

using namespace tavro;
using Clock = std::chrono::steady_clock;

// Both windows, the engine's main camera and the picture comparison use this size; each read-back
// picture is 800 × 600 × 4 = 1,920,000 bytes.
constexpr int width = 800, height = 600;
// One record per drawable, 2,100 in all; the plain GL record buffer therefore holds 2,100 × 28 =
// 58,800 floats.
constexpr std::size_t rects = 1000, lines = 1000, texts = 100;

// Top-left corner in pixels with y growing downwards, and four corner colours that the plain GL
// path blends as top-left, top-right, bottom-left, bottom-right.
struct Rect {
    std::int32_t x, y;
    std::uint32_t colours[4];
};
// Endpoints in pixels with y down; colour1 belongs to (x1, y1) and colour2 to (x2, y2).
struct Line {
    std::int32_t x1, y1, x2, y2;
    std::uint32_t colour1, colour2;
};
// Top-left corner of the printed text in pixels with y down.
struct Text {
    std::int32_t x, y;
    std::string text;
};

// Where everything is in frame f (0xRRGGBBAA colours).
Rect rectAt(std::size_t i, std::int64_t f) {
    // Rectangles slide one pixel right per frame and wrap every 20 frames; for example i = 3 on
    // frame 18 gives (3 + 18) % 20 = 1.
    const auto shift = std::int32_t((i + std::size_t(f)) % 20);
    // The product is computed in size_t and then cut to 32 bits, which spreads the colour bits
    // differently for each index.
    const std::uint32_t c = std::uint32_t(i * 2654435761u);
    // x falls in 0..769 before the shift, and y in 0..579 so the 14-pixel height ends by row 593;
    // OR-ing 0xFF forces alpha 255, OR-ing 0xC0 gives alpha at least 192, and the fourth corner is
    // white at alpha 0x80.
    return {std::int32_t((i * 37) % 770) + shift, std::int32_t((i * 101) % 580),
            {c | 0xFF, (c >> 3) | 0xC0, (c << 5) | 0xFF, 0xFFFFFF80u}};
}
// Each line turns 0.05 radians per frame; its start point lies in 30..769 by 30..569, so an end 30
// pixels away still stays on the screen.
Line lineAt(std::size_t i, std::int64_t f) {
    const double a = double(i) * 0.7 + double(f) * 0.05;
    const std::int32_t x = std::int32_t((i * 53) % 740) + 30, y = std::int32_t((i * 29) % 540) + 30;
    return {x, y, x + std::int32_t(std::lround(30 * std::cos(a))), y + std::int32_t(std::lround(30 * std::sin(a))),
            0xFF4020FFu, 0x20FF40FFu};
}
// Texts are the same on every frame, which is why the atlas can be built once, e.g. "Unit 7: 1250
// HP" for i = 7.
Text textAt(std::size_t i) {
    return {std::int32_t((i * 97) % 700), std::int32_t((i * 43) % 580), "Unit " + std::to_string(i) + ": 1250 HP"};
}

// Channel c is read from bits 24 − 8c upwards, so red comes from the top byte; 0xFF4020FF becomes
// 1.0, 0.251, 0.125, 1.0.
void colourFloats(std::uint32_t rrggbbaa, float* out) {
    for (int c = 0; c < 4; ++c) out[c] = float((rrggbbaa >> (24 - 8 * c)) & 0xFF) / 255.0f;
}

// One instanced draw of textured or colour-blended quads, in a window of its own.
class PlainGlDrawables {
  public:
    // centre x, y (y up), width, height; cos, sin, textured, 0; uv rectangle; four colours.
    static constexpr std::size_t recordFloats = 12 + 16;

    // Saves the context that is current (the engine's), opens a separate window and context, then
    // restores the saved one so that engine calls keep working on their own context.
    PlainGlDrawables(int x, int y, const std::vector<std::uint32_t>& atlas, int atlasWidth, int atlasHeight)
        : restoreWindow_(SDL_GL_GetCurrentWindow()), restoreContext_(SDL_GL_GetCurrentContext()) {
        open(x, y, atlas, atlasWidth, atlasHeight);
        if (restoreContext_) SDL_GL_MakeCurrent(restoreWindow_, restoreContext_);
    }
    // The GL objects belong to this context, so it is made current to delete them before the
    // context itself goes; the caller's context is restored afterwards.
    ~PlainGlDrawables() {
        if (context_) {
            SDL_GL_MakeCurrent(window_, context_);
            glDeleteProgram(program_);
            glDeleteBuffers(1, &instances_);
            glDeleteVertexArrays(1, &vertexArray_);
            glDeleteTextures(1, &texture_);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        if (restoreContext_) SDL_GL_MakeCurrent(restoreWindow_, restoreContext_);
    }
    PlainGlDrawables(const PlainGlDrawables&) = delete;
    PlainGlDrawables& operator=(const PlainGlDrawables&) = delete;
    // Empty after a successful open; otherwise it holds the first failure, and both benchmarks
    // skip.
    const std::string& error() const { return error_; }

    // Scoped switch to the plain GL context: GL calls inside the scope, glFinish included, act on
    // that context, and the previous context comes back when the scope ends, if there was one.
    struct Activation {
        explicit Activation(PlainGlDrawables& d) : window(SDL_GL_GetCurrentWindow()), context(SDL_GL_GetCurrentContext()) {
            SDL_GL_MakeCurrent(d.window_, d.context_);
        }
        ~Activation() {
            if (context) SDL_GL_MakeCurrent(window, context);
        }
        SDL_Window* window;
        SDL_GLContext context;
    };

    // Filled by plainFrame and uploaded whole by draw; its length divided by recordFloats is the
    // instance count.
    std::vector<float> data;

    // Pumping and then flushing events keeps the window responsive without letting events pile up;
    // the swap does not wait for vsync because open sets the swap interval to 0.
    void drawFrame() {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        draw();
        SDL_GL_SwapWindow(window_);
    }
    // Reads the back buffer before any swap; GL rows come bottom-up, so they are flipped so that
    // row 0 is the top, bytes in BGRA order, for a byte-by-byte comparison with the engine's
    // picture.
    std::vector<std::uint8_t> drawAndRead() {
        draw();
        std::vector<std::uint8_t> bottomUp(std::size_t(width) * height * 4), topDown(bottomUp.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        const std::size_t row = std::size_t(width) * 4;
        for (int y = 0; y < height; ++y) {
            std::copy_n(&bottomUp[std::size_t(height - 1 - y) * row], row, &topDown[std::size_t(y) * row]);
        }
        return topDown;
    }

  private:
    // Uploads the whole buffer again every frame and draws a four-vertex strip per instance; it
    // relies on the program, vertex array and texture that open left bound on this context.
    void draw() {
        glNamedBufferData(instances_, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(data.size() / recordFloats));
    }
    void fail(std::string text) { error_ = std::move(text); }
    // On a compile failure it appends the info log and still returns the shader; open treats any
    // log text as a failure.
    static GLuint compile(GLenum stage, const char* source, std::string& log) {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char text[1024] = {};
            glGetShaderInfoLog(shader, sizeof text, nullptr, text);
            log += text;
        }
        return shader;
    }
    // Each failure records a message and returns early, leaving later handles at 0; the destructor
    // copes with that.
    void open(int x, int y, const std::vector<std::uint32_t>& atlas, int atlasWidth, int atlasHeight) {
        // Attributes must be set before the window is created; the 4.5 core profile is needed for
        // the direct-state-access calls used below.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("plain GL drawables", x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!window_) return fail("window: " + std::string(SDL_GetError()));
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return fail("GL 4.5 context: " + std::string(SDL_GetError()));
        // No wait for vertical refresh, so swapping does not add display timing to the plain
        // frames.
        SDL_GL_SetSwapInterval(0);
        // Corner order forms a triangle strip; the corner is scaled, rotated by cos/sin, moved to
        // the centre and mapped to clip space, e.g. x = 400 on an 800-wide target gives 0; corner
        // runs 0→1 across and top→bottom.
        static const char* vertexSource = R"(#version 450 core
layout(location = 0) in vec4 place;   // centre x, y (y up), width, height
layout(location = 1) in vec4 turn;    // cos, sin, textured
layout(location = 2) in vec4 uvRect;  // u0, v0, u1, v1
layout(location = 3) in vec4 c0;
layout(location = 4) in vec4 c1;
layout(location = 5) in vec4 c2;
layout(location = 6) in vec4 c3;
layout(location = 0) uniform vec2 target;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec2 corner;
layout(location = 2) flat out vec4 o0;
layout(location = 3) flat out vec4 o1;
layout(location = 4) flat out vec4 o2;
layout(location = 5) flat out vec4 o3;
layout(location = 6) flat out float textured;
const vec2 corners[4] = vec2[](vec2(-0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
void main() {
    vec2 c = corners[gl_VertexID] * place.zw;
    vec2 p = vec2(c.x * turn.x - c.y * turn.y, c.x * turn.y + c.y * turn.x) + place.xy;
    gl_Position = vec4(p * 2.0 / target - 1.0, 0.5, 1.0);
    corner = vec2(corners[gl_VertexID].x + 0.5, 0.5 - corners[gl_VertexID].y);
    uv = mix(uvRect.xy, uvRect.zw, corner);
    o0 = c0; o1 = c1; o2 = c2; o3 = c3;
    textured = turn.z;
}
)";
        // Textured quads drop texels whose alpha is below 0.004; the other quads mix their four
        // flat corner colours bilinearly with the corner weights.
        static const char* fragmentSource = R"(#version 450 core
layout(binding = 0) uniform sampler2D atlas;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec2 corner;
layout(location = 2) flat in vec4 o0;
layout(location = 3) flat in vec4 o1;
layout(location = 4) flat in vec4 o2;
layout(location = 5) flat in vec4 o3;
layout(location = 6) flat in float textured;
layout(location = 0) out vec4 result;
void main() {
    if (textured > 0.5) {
        vec4 sampled = texture(atlas, uv);
        if (sampled.a - 0.004 < 0.0) discard;
        result = sampled;
    } else {
        float u = corner.x, v = corner.y;
        result = o0 * (1 - u) * (1 - v) + o1 * u * (1 - v) + o2 * (1 - u) * v + o3 * u * v;
    }
}
)";
        std::string log;
        const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, log);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        glLinkProgram(program_);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        // A failed link, or any compile log at all, ends the setup.
        if (!linked || !log.empty()) return fail("shaders: " + log);
        glUseProgram(program_);
        // Location 0 is `target`, the window size in pixels used for the mapping to clip space.
        glProgramUniform2f(program_, 0, float(width), float(height));
        glCreateBuffers(1, &instances_);
        glCreateVertexArrays(1, &vertexArray_);
        // One record is 28 floats (112 bytes) apart, and divisor 1 steps it once per instance
        // instead of once per vertex.
        glVertexArrayVertexBuffer(vertexArray_, 0, instances_, 0, GLsizei(recordFloats * sizeof(float)));
        glVertexArrayBindingDivisor(vertexArray_, 0, 1);
        // Seven vec4 attributes at byte offsets 0, 16 … 96 cover place, turn, uvRect and the four
        // colours, 28 floats in all.
        for (GLuint a = 0; a < 7; ++a) {
            glVertexArrayAttribFormat(vertexArray_, a, 4, GL_FLOAT, GL_FALSE, a * 16);
            glVertexArrayAttribBinding(vertexArray_, a, 0);
            glEnableVertexArrayAttrib(vertexArray_, a);
        }
        glBindVertexArray(vertexArray_);
        glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
        // There is only one level, so the minifying filter below has to be a non-mipmap one, or
        // the texture would be incomplete.
        glTextureStorage2D(texture_, 1, GL_RGBA8, atlasWidth, atlasHeight);
        glTextureSubImage2D(texture_, 0, 0, 0, atlasWidth, atlasHeight, GL_BGRA, GL_UNSIGNED_BYTE, atlas.data());
        glTextureParameteri(texture_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(texture_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping stops linear filtering at an edge of the atlas from reading the opposite edge.
        glTextureParameteri(texture_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTextureParameteri(texture_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTextureUnit(0, texture_);
        // Straight-alpha blending, so the half-transparent white corners and the text edges mix
        // with what lies beneath them.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Quads overlap in record order alone, and rotated quads draw whatever their winding.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, width, height);
        // Opaque black, the same backdrop that scene() gives the engine's camera.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    SDL_Window* restoreWindow_;
    SDL_GLContext restoreContext_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint program_ = 0, instances_ = 0, vertexArray_ = 0, texture_ = 0;
    std::string error_;
};

// labels and atlasPlaces share indices; plain is non-null once setup has run.
struct Scene {
    std::vector<Text> labels;
    // Each text's place in the atlas: v0, v1, u1, and its width and height in pixels.
    std::vector<std::array<float, 5>> atlasPlaces;
    std::unique_ptr<PlainGlDrawables> plain;
};

// Built on first use only; plain is set even when its window failed, so a failure is reported
// through error() and the setup does not run again.
Scene& scene() {
    static Scene s;
    if (s.plain) return s;
    host::tavroInit(width, height, 0, "drawables", 0xB000u, 0u);
    host::tavroSetCameraBackdrop(host::tavroGetMainCamera(), 0xFF000000, 0);
    // The atlas: the texts printed with the engine's font, one under another.
    std::vector<std::shared_ptr<PixelMap>> printed;
    // The width starts at 1 so the atlas is never zero wide; it becomes the widest text by the sum
    // of all text heights.
    int atlasWidth = 1, atlasHeight = 0;
    for (std::size_t i = 0; i < texts; ++i) {
        s.labels.push_back(textAt(i));
        printed.push_back(engineFont()->print(s.labels.back().text));
        atlasWidth = std::max(atlasWidth, int(printed.back()->width()));
        atlasHeight += int(printed.back()->height());
    }
    // Zero-filled, so texels beyond a narrower text's width are fully transparent and get
    // discarded.
    std::vector<std::uint32_t> atlas(std::size_t(atlasWidth) * atlasHeight, 0u);
    int y = 0;
    for (const auto& map : printed) {
        for (std::uint32_t row = 0; row < map->height(); ++row) {
            // Copies row by row because a text can be narrower than the atlas; each row is width ×
            // 4 bytes.
            std::memcpy(&atlas[std::size_t(y + int(row)) * atlasWidth], map->pixels() + row * map->width(), map->width() * 4);
        }
        // Texel centres map to the same pixels as the engine's image of the text alone.
        s.atlasPlaces.push_back({float(y) / float(atlasHeight), float(y + int(map->height())) / float(atlasHeight),
                                 float(map->width()) / float(atlasWidth), float(map->width()), float(map->height())});
        y += int(map->height());
    }
    // Placed at x = 820, next to the engine's window.
    s.plain = std::make_unique<PlainGlDrawables>(width + 20, 0, atlas, atlasWidth, atlasHeight);
    // Sized once here; plainFrame overwrites it in place every frame.
    s.plain->data.assign((rects + lines + texts) * PlainGlDrawables::recordFloats, 0.0f);
    return s;
}

// commandSeconds covers only the 2,100 host calls; the sync that renders and presents falls
// outside it.
void engineFrame(Scene& s, std::int64_t frame, double& commandSeconds) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < rects; ++i) {
        const Rect r = rectAt(i, frame);
        host::tavroDrawRect(r.x, r.y, 20, 14, r.colours[0], r.colours[1], r.colours[2], r.colours[3]);
    }
    for (std::size_t i = 0; i < lines; ++i) {
        const Line l = lineAt(i, frame);
        host::tavroDrawLine(l.x1, l.y1, l.x2, l.y2, l.colour1, l.colour2, 2);
    }
    for (const Text& t : s.labels) host::tavroDrawText(t.x, t.y, t.text.c_str(), 0, 0);
    commandSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The sync runs with every bit of its mask set.
    host::tavroSync(0xFFFFFFFFu);
}

// Records go in the same order as the engine calls: rectangles, then lines, then texts, so
// overlaps blend in the same order.
void plainFrame(Scene& s, std::int64_t frame) {
    float* out = s.plain->data.data();
    const auto quad = [&](float cx, float cy, float w, float h, float cosine, float sine, bool textured,
                          std::array<float, 4> uv, const std::uint32_t* colours) {
        // y is flipped to point up (height − cy); slot 7 is padding.
        const float record[12] = {cx, float(height) - cy, w, h, cosine, sine, textured ? 1.0f : 0.0f, 0,
                                  uv[0], uv[1], uv[2], uv[3]};
        std::memcpy(out, record, sizeof record);
        // Texts pass no colours and get zeros, which the textured branch of the shader never
        // reads.
        for (int c = 0; c < 4; ++c) colourFloats(colours ? colours[c] : 0u, out + 12 + 4 * c);
        out += PlainGlDrawables::recordFloats;
    };
    for (std::size_t i = 0; i < rects; ++i) {
        const Rect r = rectAt(i, frame);
        // Centre = top-left corner + half the size, so +10 and +7 for a 20 × 14 rectangle.
        quad(float(r.x) + 10.0f, float(r.y) + 7.0f, 20, 14, 1, 0, false, {0, 0, 1, 1}, r.colours);
    }
    for (std::size_t i = 0; i < lines; ++i) {
        Line l = lineAt(i, frame);
        // Orders the endpoints by x, then by y, swapping the colours with them, so a line and its
        // reverse give the same quad.
        if (l.x2 < l.x1 || (l.x2 == l.x1 && l.y2 < l.y1)) {
            std::swap(l.x1, l.x2);
            std::swap(l.y1, l.y2);
            std::swap(l.colour1, l.colour2);
        }
        // The endpoints are rounded, so the length varies: (21, 21) gives 29.70, which floor(d +
        // 0.5) makes 30; a zero-length line falls back to no turn.
        const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, d = std::sqrt(dx * dx + dy * dy);
        const std::uint32_t colours[4] = {l.colour1, l.colour2, l.colour1, l.colour2};
        // The sine is negated because y is flipped to point up in the record.
        quad(float((l.x1 + l.x2) * 0.5), float((l.y1 + l.y2) * 0.5), float(std::floor(d + 0.5)), 2,
             d > 0 ? float(dx / d) : 1.0f, d > 0 ? float(-dy / d) : 0.0f, false, {0, 0, 1, 1}, colours);
    }
    for (std::size_t i = 0; i < texts; ++i) {
        const Text& t = s.labels[i];
        const auto& place = s.atlasPlaces[i];
        const float w = place[3], h = place[4];
        // The quad covers the printed size from the text's top-left corner; its uv spans u 0..u1
        // and v0..v1 of that text's band in the atlas.
        quad(float(t.x) + w * 0.5f, float(t.y) + h * 0.5f, w, h, 1, 0, true, {0, place[0], place[2], place[1]}, nullptr);
    }
}

// The vector is taken by value so nth_element can reorder the copy; for even counts this is the
// upper of the two middle values, and 0 when there are none.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// range(0) chooses batched or per-drawable drawing; the argument 1 run is registered first.
void BM_DrawablesVsPlainGL(benchmark::State& state) {
    Scene& s = scene();
    if (!s.plain->error().empty()) return state.SkipWithError(s.plain->error().c_str());
    state.SetLabel(state.range(0) ? "batched" : "one draw per drawable");
    setDrawableBatching(state.range(0) != 0);
    const double n = double(rects + lines + texts);

    double ignored = 0;
    // Stats are reset so instance_stream_draws counts frame 0 alone.
    engine().context->resetStats();
    engineFrame(s, 0, ignored);
    state.counters["instance_stream_draws"] = double(engine().context->stats().instanceStreamDraws);
    const std::vector<std::uint8_t> engined = engine().context->readTexture(*engine().swapChain->backBuffer());
    plainFrame(s, 0);
    std::vector<std::uint8_t> plained;
    {
        PlainGlDrawables::Activation active(*s.plain);
        plained = s.plain->drawAndRead();
    }
    // The byte comparison below is only meaningful for pictures of equal size.
    if (engined.size() != plained.size()) return state.SkipWithError("pictures of different sizes");
    std::size_t differing = 0, covered = 0;
    // Each pixel is 4 bytes; only the first three are compared, and a pixel counts once however
    // many channels differ; it is covered when any of those bytes is not zero.
    for (std::size_t p = 0; p + 3 < engined.size(); p += 4) {
        covered += engined[p] != 0 || engined[p + 1] != 0 || engined[p + 2] != 0;
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(engined[p + c]) - int(plained[p + c])) > 8) {
                ++differing;
                break;
            }
        }
    }

    std::vector<double> engineTimes, plainTimes, commandNs;
    std::uint32_t draws = 0, printed = 0;
    // Frame 0 was the comparison frame, so the timed frames start at 1.
    std::int64_t frame = 1;
    for (auto _ : state) {
        double commandSeconds = 0;
        auto start = Clock::now();
        engineFrame(s, frame, commandSeconds);
        // Outside any Activation this waits on the engine's context.
        glFinish();
        engineTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        commandNs.push_back(commandSeconds * 1e9 / n);
        // Overwritten on each iteration, so the counters report the last frame.
        draws = drawableStats().draws;
        printed = drawableStats().textsPrinted;

        start = Clock::now();
        {
            PlainGlDrawables::Activation active(*s.plain);
            plainFrame(s, frame);
            s.plain->drawFrame();
            // Inside the Activation, so it waits for the plain GL context's work.
            glFinish();
        }
        plainTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        ++frame;
    }
    // Turned back on so later runs start batched.
    setDrawableBatching(true);
    const double engineMs = median(engineTimes) * 1e3, plainMs = median(plainTimes) * 1e3;
    state.counters["engine_ms"] = engineMs;
    state.counters["plain_gl_ms"] = plainMs;
    // Stays 0 rather than dividing by a zero median.
    state.counters["ratio"] = plainMs > 0 ? engineMs / plainMs : 0;
    state.counters["commands_ns_per_drawable"] = median(commandNs);
    state.counters["engine_draws"] = draws;
    state.counters["texts_printed"] = printed;
    // Shares of all 480,000 pixels.
    state.counters["picture_mismatch"] = double(differing) / double(width * height);
    state.counters["picture_covered"] = double(covered) / double(width * height);
}
BENCHMARK(BM_DrawablesVsPlainGL)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What an engine frame without drawables costs (clears, the empty 3D and sprite steps,
// presenting), against an empty plain GL frame: the part of the ratio that is not the
// drawables'.
void BM_EmptyFrames(benchmark::State& state) {
    Scene& s = scene();
    if (!s.plain->error().empty()) return state.SkipWithError(s.plain->error().c_str());
    std::vector<double> engineTimes, plainTimes;
    // Moving the records out leaves data empty, so drawFrame uploads nothing and draws no
    // instances but still clears and swaps.
    const std::vector<float> records = std::move(s.plain->data);
    for (auto _ : state) {
        auto start = Clock::now();
        // A sync with no drawables queued: the engine's frame without any 2D work.
        host::tavroSync(0xFFFFFFFFu);
        glFinish();
        engineTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        {
            PlainGlDrawables::Activation active(*s.plain);
            s.plain->drawFrame();
            glFinish();
        }
        plainTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Copied back so that a later BM_DrawablesVsPlainGL finds 2,100 records again.
    s.plain->data = records;
    state.counters["engine_ms"] = median(engineTimes) * 1e3;
    state.counters["plain_gl_ms"] = median(plainTimes) * 1e3;
}
BENCHMARK(BM_EmptyFrames)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
