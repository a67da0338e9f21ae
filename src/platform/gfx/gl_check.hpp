#pragma once
// GL errors are checked after each layer operation in debug builds and reported as fatal;
// release builds skip the round trip to the driver.
#include <string>

namespace tavro::gfx {

// Where GPU faults go: the engine installs its fatal error path, which does not return.
// Without a handler a fault is printed and the process aborts.
using GpuFaultHandler = void (*)(const std::string& text);
void installGpuFaultHandler(GpuFaultHandler handler);
[[noreturn]] void reportGpuFault(const std::string& text);

void checkGlError(const char* operation);
// In debug builds, prints the driver's errors and performance warnings to standard error
// as "GL debug output (kind): message".
void enableGlDebugOutput();

}  // namespace tavro::gfx

#ifndef NDEBUG
#define TAVRO_GL_CHECK(operation) ::tavro::gfx::checkGlError(operation)
#else
#define TAVRO_GL_CHECK(operation) ((void)0)
#endif
