/*
 * Opens its own SDL window and OpenGL 4.5 core context, builds a shader program, a per-instance
 * vertex layout, and a linearly sampled texture, then draws every sprite as one instanced triangle
 * strip with alpha blending. The constructor and destructor each leave the context that was
 * current at construction current again. Drawing needs this renderer's context current, which an
 * Activation provides for its lifetime. Call resize before place; each draw re-uploads the whole
 * record array. A failed setup leaves the text in error() and the object half built.
 */
#pragma once
// The least a program can do to draw sprites.cpp's picture with OpenGL alone: a window of
// its own, one 32 x 32 texture sampled linearly, each sprite's centre and turn (x, y, cos,
// sin) uploaded every frame, and one instanced draw of textured, alpha-blended quads.
// Nothing of the engine is used; its context is current only while it draws.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro::bench {

// Holds one window, one context and the GL objects made in it; copying is deleted because the
// destructor frees them.
class PlainGlSprites {
  public:
    // `texels` are side x side 0xAARRGGBB values, row 0 at the top.
    PlainGlSprites(int width, int height, int x, int y, const std::vector<std::uint32_t>& texels, int side)
        : width_(width), height_(height), side_(side), restoreWindow_(SDL_GL_GetCurrentWindow()),
          restoreContext_(SDL_GL_GetCurrentContext()) {
        // Creating the context makes it current, so the previous window and context are restored
        // right after setup, whether or not setup succeeded.
        open(x, y, texels);
        if (restoreContext_) SDL_GL_MakeCurrent(restoreWindow_, restoreContext_);
    }
    // GL objects can only be deleted with their own context current, so it is made current first.
    // If setup failed before a context existed, only the window is destroyed.
    ~PlainGlSprites() {
        if (context_) {
            SDL_GL_MakeCurrent(window_, context_);
            glDeleteProgram(program_);
            glDeleteBuffers(1, &instances_);
            glDeleteVertexArrays(1, &vertexArray_);
            glDeleteTextures(1, &texture_);
            glDeleteSamplers(1, &sampler_);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        // Restores the context saved at construction, not whatever was current when destruction
        // began.
        if (restoreContext_) SDL_GL_MakeCurrent(restoreWindow_, restoreContext_);
    }
    PlainGlSprites(const PlainGlSprites&) = delete;
    PlainGlSprites& operator=(const PlainGlSprites&) = delete;

    const std::string& error() const { return error_; }

    // While an Activation lives, this renderer's context is current.
    class Activation {
      public:
        // Saves the current window and context, then switches to the renderer's; nested
        // activations unwind in reverse order.
        explicit Activation(PlainGlSprites& s) : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {
            SDL_GL_MakeCurrent(s.window_, s.context_);
        }
        ~Activation() {
            // Restores only when something was current before, so a thread with no context is left
            // with the renderer's.
            if (context_) SDL_GL_MakeCurrent(window_, context_);
        }
        Activation(const Activation&) = delete;
        Activation& operator=(const Activation&) = delete;

      private:
        SDL_Window* window_;
        SDL_GLContext context_;
    };

    // Sprite i is centred on target pixel (x, y) (y down), turned by `degrees`.
    void resize(std::size_t count) { data_.assign(count * 4, 0.0f); }
    // Requires i < the count last given to resize. Degrees become radians by multiplying by
    // pi/180. The target's y-down pixel row is flipped to GL's y-up: with height 600, y = 100 is
    // stored as 500.
    void place(std::size_t i, float x, float y, float degrees) {
        const float radians = degrees * 0.017453292519943295f;
        float* d = &data_[i * 4];
        d[0] = x;
        d[1] = static_cast<float>(height_) - y;
        d[2] = std::cos(radians);
        d[3] = std::sin(radians);
    }

    void drawFrame() {
        // Events are pumped and then discarded, so the window keeps responding without anyone
        // handling them.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        draw();
        SDL_GL_SwapWindow(window_);
    }

    // Renders without swapping and reads the frame as B, G, R, A bytes per pixel. GL returns rows
    // bottom first, so they are reversed: target row y comes from read row height - 1 - y.
    std::vector<std::uint8_t> drawAndRead() {
        draw();
        std::vector<std::uint8_t> bottomUp(std::size_t(width_) * height_ * 4), topDown(bottomUp.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        const std::size_t row = std::size_t(width_) * 4;
        for (int y = 0; y < height_; ++y) {
            std::copy_n(&bottomUp[std::size_t(height_ - 1 - y) * row], row, &topDown[std::size_t(y) * row]);
        }
        return topDown;
    }

  private:
    void fail(std::string text) { error_ = std::move(text); }

    // Gives the buffer new storage of exactly n * 16 bytes each frame and draws n instances of 4
    // strip vertices; n = 0 draws nothing.
    void draw() {
        // Orphaned and filled each frame, as a streaming upload does.
        const auto bytes = static_cast<GLsizeiptr>(data_.size() * sizeof(float));
        glNamedBufferData(instances_, bytes, data_.data(), GL_STREAM_DRAW);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(data_.size() / 4));
    }

    // Appends the info log only on failure and returns the shader either way; the caller treats
    // any text in the log as failure.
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

    // Requests a double-buffered 4.5 core context with no depth or stencil, and a swap interval of
    // 0 so swaps do not wait for vertical blank.
    void open(int x, int y, const std::vector<std::uint32_t>& texels) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        window_ = SDL_CreateWindow("plain GL sprites", x, y, width_, height_, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!window_) return fail("window: " + std::string(SDL_GetError()));
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return fail("GL 4.5 context: " + std::string(SDL_GetError()));
        SDL_GL_SetSwapInterval(0);

        // Corners in strip order with their texture coordinates: (0, 1) at the bottom-left.
        static const char* vertexSource = R"(#version 450 core
layout(location = 0) in vec4 sprite;  // centre x, y (y up), cos, sin
layout(location = 0) uniform vec2 target;
layout(location = 1) uniform float side;
layout(location = 0) out vec2 uv;
const vec2 corners[4] = vec2[](vec2(-0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
void main() {
    vec2 c = corners[gl_VertexID] * side;
    vec2 p = vec2(c.x * sprite.z - c.y * sprite.w, c.x * sprite.w + c.y * sprite.z) + sprite.xy;
    gl_Position = vec4(p * 2.0 / target - 1.0, 0.5, 1.0);
    uv = vec2(corners[gl_VertexID].x + 0.5, 0.5 - corners[gl_VertexID].y);
}
)";
        // Corners are scaled by side, turned by (cos, sin) and moved to the centre, then mapped to
        // clip space as p * 2 / target - 1. For example, (400, 300) on 800 x 600 lands at (0, 0).
        // The fragment stage discards texels whose alpha is below 0.004.
        static const char* fragmentSource = R"(#version 450 core
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() {
    vec4 sampled = texture(picture, uv);
    if (sampled.a - 0.004 < 0.0) discard;
    result = sampled;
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
        // A compile failure counts even if linking reports success.
        if (!linked || !log.empty()) return fail("shaders: " + log);
        glUseProgram(program_);
        // Locations 0 and 1 match the target and side uniforms declared in the vertex shader.
        glProgramUniform2f(program_, 0, static_cast<float>(width_), static_cast<float>(height_));
        glProgramUniform1f(program_, 1, static_cast<float>(side_));

        glCreateBuffers(1, &instances_);
        glCreateVertexArrays(1, &vertexArray_);
        // Stride 16 bytes is one record of four floats. Divisor 1 advances the record once per
        // instance, so all four corners of a strip share one sprite.
        glVertexArrayVertexBuffer(vertexArray_, 0, instances_, 0, 16);
        glVertexArrayBindingDivisor(vertexArray_, 0, 1);
        glVertexArrayAttribFormat(vertexArray_, 0, 4, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vertexArray_, 0, 0);
        glEnableVertexArrayAttrib(vertexArray_, 0);
        glBindVertexArray(vertexArray_);

        glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
        glTextureStorage2D(texture_, 1, GL_RGBA8, side_, side_);
        // GL_BGRA with unsigned bytes matches 0xAARRGGBB words as a little-endian host stores
        // them. Row 0 lands at t = 0, the top of each quad.
        glTextureSubImage2D(texture_, 0, 0, 0, side_, side_, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glCreateSamplers(1, &sampler_);
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Unit 0 matches binding = 0 of the fragment shader's sampler.
        glBindTextureUnit(0, texture_);
        glBindSampler(0, sampler_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, width_, height_);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    int width_, height_, side_;
    SDL_Window* restoreWindow_;
    SDL_GLContext restoreContext_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    // Zero until created; deleting a zero name is a no-op in GL.
    GLuint program_ = 0, instances_ = 0, vertexArray_ = 0, texture_ = 0, sampler_ = 0;
    std::vector<float> data_;
    std::string error_;
};

}  // namespace tavro::bench
