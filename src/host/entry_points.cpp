// The plug-in's C entry points: what the host runtime calls besides the commands.
#include <cstdint>
#include <vector>

#include "engine/engine.hpp"
#include "engine/engine_lifecycle.hpp"
#include "host/command_table.hpp"
#include "host/host_bridge.hpp"
#include "image/image_format.hpp"
#include "image/picture_file.hpp"
#include "platform/dialog.hpp"

#define TAVRO_EXPORT extern "C" __attribute__((visibility("default")))

TAVRO_EXPORT void ReceiveCoreDataPtr(void* coreData) { tavro::host::receiveCoreData(coreData); }

TAVRO_EXPORT void Constructor() {}

TAVRO_EXPORT void Destructor() { tavro::shutdownEngine(); }

// The string-table resource: the command table entry with this id, or null.
TAVRO_EXPORT const char* TavroLoadString(std::uint32_t id) { return tavro::host::loadStringResource(id); }

// The command function a table entry's decorated symbol names, or null.
TAVRO_EXPORT void* TavroResolveSymbol(const char* decoratedName) {
    return decoratedName ? tavro::host::resolveCommandSymbol(decoratedName) : nullptr;
}

// Message boxes are shown only when the host runs interactively; otherwise they go to
// standard error.
TAVRO_EXPORT void TavroSetInteractiveDialogs(int interactive) {
    tavro::platform::setInteractiveDialogs(interactive != 0);
}

// Saves the back buffer as a picture file (chosen by extension); 1 on success.
TAVRO_EXPORT int TavroSaveBackBuffer(const char* path) {
    tavro::Engine& e = tavro::engine();
    if (!path || !e.swapChain) return 0;
    const auto& buffer = *e.swapChain->backBuffer();
    std::vector<std::uint8_t> pixels = e.context->readTexture(buffer);
    if (pixels.empty()) return 0;
    std::uint32_t width = buffer.desc().width, height = buffer.desc().height;
    return tavro::image::writePicture(path, tavro::image::dxgi::B8G8R8A8_UNorm, width, height, std::size_t{width} * 4,
                                      pixels.data())
               ? 1
               : 0;
}
