#pragma once
// The least a program can do to draw the cube grids of frame_cubes.cpp with OpenGL alone:
// a window of its own with a depth buffer, one cube mesh, every instance's world matrix
// uploaded each frame, one instanced draw, a trivial shader, back faces culled. Optionally
// it also does the fixed GPU work the engine's defaults ask of every frame (PlainGlWork), so
// that what is left between the two is the engine's own cost. Nothing of the engine is used
// here; its own context is made current only while it draws, and the context that was
// current before (the engine's) is put back after.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tavro::bench {

// Row-major, row vectors (p' = p * M), the engine's convention; GL reads these bytes as the
// transposed matrix, which is what a column-vector shader needs.
using Matrix = std::array<float, 16>;

inline Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
            r[row * 4 + column] = sum;
        }
    }
    return r;
}

// Left-handed view from `eye` towards `target`, y up.
inline Matrix lookAtLH(const float eye[3], const float target[3]) {
    auto normalise = [](std::array<float, 3> v) {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<float, 3>{v[0] / length, v[1] / length, v[2] / length};
    };
    auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto dot = [](const std::array<float, 3>& a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto z = normalise({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    const auto x = normalise(cross({0, 1, 0}, z));
    const auto y = cross(z, x);
    return {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
}

// Left-handed perspective with depth 0..1.
inline Matrix perspectiveLH(float fovDegrees, float aspect, float nearRange, float farRange) {
    const float yScale = 1.0f / std::tan(fovDegrees * 3.14159265358979f / 360.0f);
    const float depth = farRange / (farRange - nearRange);
    return {yScale / aspect, 0, 0, 0, 0, yScale, 0, 0, 0, 0, depth, 1, 0, 0, -nearRange * depth, 0};
}

// Depth-buffer value of a point `distance` in front of a camera with that projection.
inline float depthAt(float distance, float nearRange, float farRange) {
    const float depth = farRange / (farRange - nearRange);
    return depth - nearRange * depth / distance;
}

// What the plain GL frame does beyond the least.
struct PlainGlWork {
    // The engine's framebuffer and blending: a 24-bit depth buffer with 8 bits of stencil,
    // cleared together, and alpha blending (source alpha, one minus source alpha), which the
    // engine's default blend state has on for every technique. With a software rasterizer
    // both cost per covered pixel.
    bool engineStates = false;
    // The default object shaders' work: the 36-byte default vertex, the world matrix times
    // the view-projection matrix per vertex, and a light-grey 8 x 8 texture sampled per pixel
    // with the discard of transparent texels.
    bool defaultShaderWork = false;
    bool operator==(const PlainGlWork&) const = default;
};

class PlainGlCubes {
  public:
    // The window's top-left corner is at `x`, `y` on the screen.
    PlainGlCubes(int width, int height, std::uint32_t clearArgb, PlainGlWork work = {}, int x = 0, int y = 0)
        : width_(width), height_(height), work_(work), restoreWindow_(SDL_GL_GetCurrentWindow()),
          restoreContext_(SDL_GL_GetCurrentContext()) {
        open(clearArgb, x, y);
        if (restoreContext_) SDL_GL_MakeCurrent(restoreWindow_, restoreContext_);
    }

    ~PlainGlCubes() {
        if (context_) {
            SDL_GL_MakeCurrent(window_, context_);
            glDeleteProgram(program_);
            glDeleteBuffers(1, &cubeVertices_);
            glDeleteBuffers(1, &cubeIndices_);
            glDeleteBuffers(1, &worlds_);
            glDeleteVertexArrays(1, &vertexArray_);
            glDeleteTextures(1, &texture_);
            glDeleteSamplers(1, &sampler_);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        if (restoreContext_) SDL_GL_MakeCurrent(restoreWindow_, restoreContext_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    PlainGlCubes(const PlainGlCubes&) = delete;
    PlainGlCubes& operator=(const PlainGlCubes&) = delete;

    const std::string& error() const { return error_; }

    // While an Activation lives, this renderer's context is current.
    class Activation {
      public:
        explicit Activation(PlainGlCubes& cubes)
            : cubes_(cubes), window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {
            SDL_GL_MakeCurrent(cubes_.window_, cubes_.context_);
        }
        ~Activation() {
            if (context_) SDL_GL_MakeCurrent(window_, context_);
        }
        Activation(const Activation&) = delete;
        Activation& operator=(const Activation&) = delete;

      private:
        PlainGlCubes& cubes_;
        SDL_Window* window_;
        SDL_GLContext context_;
    };

    // Cubes of size 1 at `positions` (x, y, z each), seen through `viewProjection`.
    void setScene(const std::vector<float>& positions, const Matrix& viewProjection) {
        count_ = static_cast<GLsizei>(positions.size() / 3);
        worldData_.assign(std::size_t(count_) * 16, 0.0f);
        for (GLsizei i = 0; i < count_; ++i) {
            float* m = &worldData_[std::size_t(i) * 16];
            m[0] = m[5] = m[10] = m[15] = 1;
            setPosition(i, positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]);
        }
        glNamedBufferData(worlds_, static_cast<GLsizeiptr>(worldData_.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
        glProgramUniformMatrix4fv(program_, 0, 1, GL_FALSE, viewProjection.data());
    }

    void setPosition(GLsizei instance, float x, float y, float z) {
        float* m = &worldData_[std::size_t(instance) * 16];
        m[12] = x;
        m[13] = y;
        m[14] = z;
    }

    // One frame: this frame's matrices uploaded, cleared, one draw, swapped.
    void drawFrame() {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        glNamedBufferSubData(worlds_, 0, static_cast<GLsizeiptr>(worldData_.size() * sizeof(float)), worldData_.data());
        glClearDepth(1.0);
        glClear(clearBits());
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr, count_);
        SDL_GL_SwapWindow(window_);
    }

    // The picture of a frame drawn now, without presenting it: BGRA bytes, top row first,
    // as the engine's back buffer reads back.
    std::vector<std::uint8_t> drawAndRead() {
        glNamedBufferSubData(worlds_, 0, static_cast<GLsizeiptr>(worldData_.size() * sizeof(float)), worldData_.data());
        glClear(clearBits());
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr, count_);
        std::vector<std::uint8_t> bottomUp(std::size_t(width_) * height_ * 4), topDown(bottomUp.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        const std::size_t row = std::size_t(width_) * 4;
        for (int y = 0; y < height_; ++y) {
            std::copy_n(&bottomUp[std::size_t(height_ - 1 - y) * row], row, &topDown[std::size_t(y) * row]);
        }
        return topDown;
    }

    // Depth at the centre of a frame drawn now (not presented).
    float drawAndReadCentreDepth() {
        glNamedBufferSubData(worlds_, 0, static_cast<GLsizeiptr>(worldData_.size() * sizeof(float)), worldData_.data());
        glClear(clearBits());
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr, count_);
        float depth = -1;
        glReadPixels(width_ / 2, height_ / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

  private:
    void fail(std::string text) { error_ = std::move(text); }

    GLbitfield clearBits() const {
        return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (work_.engineStates ? GL_STENCIL_BUFFER_BIT : 0);
    }

    void open(std::uint32_t clearArgb, int x, int y) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video: " + std::string(SDL_GetError()));
        videoStarted_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, work_.engineStates ? 8 : 0);
        window_ = SDL_CreateWindow("plain GL cubes", x, y, width_, height_, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!window_) return fail("window: " + std::string(SDL_GetError()));
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return fail("GL 4.5 context: " + std::string(SDL_GetError()));
        SDL_GL_SetSwapInterval(0);
        createObjects(clearArgb);
    }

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

    void createObjects(std::uint32_t clearArgb) {
        static const char* trivialVertexSource = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in mat4 world;
layout(location = 0) uniform mat4 viewProjection;
void main() { gl_Position = viewProjection * (world * vec4(position, 1.0)); }
)";
        static const char* trivialFragmentSource = R"(#version 450 core
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.9, 0.9, 0.9, 1.0); }
)";
        // The default object shaders' arithmetic, in GL's column-vector form.
        static const char* defaultVertexSource = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in mat4 world;
layout(location = 5) in vec4 colour;
layout(location = 6) in vec2 uv;
layout(location = 0) uniform mat4 viewProjection;
layout(location = 0) out vec4 outColour;
layout(location = 1) out vec2 outUv;
void main() {
    gl_Position = (viewProjection * world) * vec4(position, 1.0);
    outColour = colour;
    outUv = uv;
}
)";
        static const char* defaultFragmentSource = R"(#version 450 core
layout(binding = 0) uniform sampler2D diffuse;
layout(location = 0) in vec4 colour;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec4 result;
void main() {
    vec4 sampled = texture(diffuse, uv);
    if (sampled.a - 0.1 < 0.0) discard;
    result = sampled;
}
)";
        std::string log;
        const bool shaded = work_.defaultShaderWork;
        const GLuint vertex = compile(GL_VERTEX_SHADER, shaded ? defaultVertexSource : trivialVertexSource, log);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, shaded ? defaultFragmentSource : trivialFragmentSource, log);
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        glLinkProgram(program_);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked || !log.empty()) return fail("shaders: " + log);

        // 24 corners (4 per face) and 36 indices, as the engine's cube has. Each face's two
        // triangles wind so that (b - a) x (c - a) points out of the cube: clockwise when
        // seen from outside in a left-handed frame, the front faces of the engine's default
        // rasterizer. A corner is a position alone, or the 36-byte default vertex: position,
        // normal, colour (4 bytes), texture coordinate.
        const std::size_t cornerFloats = shaded ? 9 : 3;
        std::vector<float> corners;
        std::vector<std::uint32_t> indices;
        for (int axis = 0; axis < 3; ++axis) {
            for (float side : {-0.5f, 0.5f}) {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const auto first = static_cast<std::uint32_t>(corners.size() / cornerFloats);
                for (auto [a, b] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
                    float p[9] = {};
                    p[axis] = side;
                    p[u] = a;
                    p[v] = b;
                    if (shaded) {
                        p[3 + axis] = side * 2;
                        const std::uint32_t white = 0xFFFFFFFFu;
                        std::memcpy(&p[6], &white, 4);
                        p[7] = a + 0.5f;
                        p[8] = b + 0.5f;
                    }
                    corners.insert(corners.end(), p, p + cornerFloats);
                }
                // (axis, u, v) is a right-handed cycle, so (b - a) x (c - a) of the corners
                // above points along +axis: outward on the + side, inward on the - side.
                const bool reverse = side < 0;
                const std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
                for (int i = 0; i < 6; i += 3) {
                    indices.push_back(first + quad[i]);
                    indices.push_back(first + quad[reverse ? i + 2 : i + 1]);
                    indices.push_back(first + quad[reverse ? i + 1 : i + 2]);
                }
            }
        }
        glCreateBuffers(1, &cubeVertices_);
        glNamedBufferStorage(cubeVertices_, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(), 0);
        glCreateBuffers(1, &cubeIndices_);
        glNamedBufferStorage(cubeIndices_, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), 0);
        glCreateBuffers(1, &worlds_);
        glNamedBufferData(worlds_, 64, nullptr, GL_STREAM_DRAW);

        glCreateVertexArrays(1, &vertexArray_);
        glVertexArrayVertexBuffer(vertexArray_, 0, cubeVertices_, 0, GLsizei(cornerFloats * 4));
        auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalised, GLuint offset, GLuint binding) {
            glVertexArrayAttribFormat(vertexArray_, location, size, type, normalised, offset);
            glVertexArrayAttribBinding(vertexArray_, location, binding);
            glEnableVertexArrayAttrib(vertexArray_, location);
        };
        attribute(0, 3, GL_FLOAT, GL_FALSE, 0, 0);
        if (shaded) {
            attribute(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, 0);
            attribute(6, 2, GL_FLOAT, GL_FALSE, 28, 0);
        }
        glVertexArrayVertexBuffer(vertexArray_, 1, worlds_, 0, 64);
        glVertexArrayBindingDivisor(vertexArray_, 1, 1);
        for (GLuint column = 0; column < 4; ++column) attribute(1 + column, 4, GL_FLOAT, GL_FALSE, column * 16, 1);
        glVertexArrayElementBuffer(vertexArray_, cubeIndices_);

        if (shaded) {
            // The engine's default image: 8 x 8, light grey (0.9), opaque; sampled with
            // linear filtering between mips and wrapping, as the default sampler does.
            const std::vector<std::uint32_t> texels(64, 0xFFE6E6E6u);
            glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
            glTextureStorage2D(texture_, 1, GL_RGBA8, 8, 8);
            glTextureSubImage2D(texture_, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            glCreateSamplers(1, &sampler_);
            glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glBindTextureUnit(0, texture_);
            glBindSampler(0, sampler_);
        }

        glBindVertexArray(vertexArray_);
        glUseProgram(program_);
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        if (work_.engineStates) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        }
        glViewport(0, 0, width_, height_);
        glClearColor(float((clearArgb >> 16) & 0xFF) / 255.0f, float((clearArgb >> 8) & 0xFF) / 255.0f,
                     float(clearArgb & 0xFF) / 255.0f, float(clearArgb >> 24) / 255.0f);
        if (glGetError() != GL_NO_ERROR) fail("GL set-up failed");
    }

    int width_, height_;
    PlainGlWork work_;
    SDL_Window* restoreWindow_ = nullptr;
    SDL_GLContext restoreContext_ = nullptr;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
    GLuint program_ = 0, cubeVertices_ = 0, cubeIndices_ = 0, worlds_ = 0, vertexArray_ = 0, texture_ = 0, sampler_ = 0;
    GLsizei count_ = 0;
    std::vector<float> worldData_;
};

}  // namespace tavro::bench
