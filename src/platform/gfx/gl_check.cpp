#include "platform/gfx/gl_check.hpp"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "host/fatal_error.hpp"

namespace tavro::gfx {

void checkGlError(const char* operation) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", error);
    host::reportFatalError(std::string("Graphics driver error ") + code + " in " + operation + ".", "GPU error", 1);
}

void enableGlDebugOutput() {
#ifndef NDEBUG
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(
        [](GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
            if (type == GL_DEBUG_TYPE_ERROR && severity == GL_DEBUG_SEVERITY_HIGH) {
                std::fprintf(stderr, "GL: %s\n", message);
            }
        },
        nullptr);
#endif
}

}  // namespace tavro::gfx
