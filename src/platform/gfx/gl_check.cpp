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

#ifndef NDEBUG
namespace {
const char* debugTypeName(GLenum type) {
    switch (type) {
        case GL_DEBUG_TYPE_ERROR: return "error";
        case GL_DEBUG_TYPE_PERFORMANCE: return "performance";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behaviour";
        default: return "other";
    }
}
}  // namespace
#endif

void enableGlDebugOutput() {
#ifndef NDEBUG
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // Errors, undefined behaviour and the driver's performance warnings (stalls, copies it
    // had to make) are what a debug run must never show; the test runner fails any test
    // whose output carries this prefix. Notifications and other chatter are not printed.
    glDebugMessageCallback(
        [](GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
            const bool reported = type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR ||
                                  type == GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR || type == GL_DEBUG_TYPE_PERFORMANCE;
            if (reported && severity != GL_DEBUG_SEVERITY_NOTIFICATION) {
                std::fprintf(stderr, "GL debug output (%s): %s\n", debugTypeName(type), message);
            }
        },
        nullptr);
#endif
}

}  // namespace tavro::gfx
