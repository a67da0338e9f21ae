#include "platform/gfx/gl_check.hpp"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>


namespace tavro::gfx {
namespace {
GpuFaultHandler faultHandler = nullptr;
}

void installGpuFaultHandler(GpuFaultHandler handler) { faultHandler = handler; }

void reportGpuFault(const std::string& text) {
    if (faultHandler) faultHandler(text);  // does not return
    std::fprintf(stderr, "GPU error: %s\n", text.c_str());
    std::abort();
}

void checkGlError(const char* operation) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", error);
    reportGpuFault(std::string("Graphics driver error ") + code + " in " + operation + ".");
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
