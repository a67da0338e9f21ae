// Pixel map commands: CPU pictures edited pixel by pixel or by rectangles.
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "core/registries.hpp"
#include "host/values.hpp"
#include "image/pixel_map.hpp"

namespace tavro::host {
namespace {
// Resolves the handle or reports through the registry, with `fn` naming the command.
PixelMap& map(std::uint32_t h, const char* fn) { return registries().pixelMaps.resolve(h, fn); }
}  // namespace

std::uint32_t tavroCreatePixelMap(std::uint32_t w, std::uint32_t h, std::uint32_t fill) {
    // Every new pixel map is registered at once, and its handle is returned.
    return registries().pixelMaps.add(std::make_shared<PixelMap>(w, h, fill));
}
std::uint32_t tavroCreatePixelMapFromMemory(std::uint32_t w, std::uint32_t h, std::int64_t address) {
    // The address is checked before it becomes a pointer that the pixel map is built from.
    checkAddress(address, __func__);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(address));
    return registries().pixelMaps.add(std::make_shared<PixelMap>(w, h, pixels));
}
std::uint32_t tavroLoadPixelMap(const char* file) { return registries().pixelMaps.add(PixelMap::load(textOrEmpty(file))); }
void tavroDeletePixelMap(std::uint32_t h) { core::deleteEntry(registries().pixelMaps, h, __func__); }
// The boolean from contains becomes 1 or 0.
std::int32_t tavroPixelMapExists(std::uint32_t h) { return registries().pixelMaps.contains(h); }
std::uint32_t tavroGetPixelMapWidth(std::uint32_t h) { return map(h, __func__).width(); }
std::uint32_t tavroGetPixelMapHeight(std::uint32_t h) { return map(h, __func__).height(); }
std::int64_t tavroGetPixelMapBufferPtr(std::uint32_t h) {
    // The pixel pointer crosses as a signed 64-bit value, which matches the "R" return type in the
    // table.
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(map(h, __func__).pixels()));
}
void tavroSetPixelMapPixel(std::uint32_t h, std::uint32_t x, std::uint32_t y, std::uint32_t value) {
    map(h, __func__).setPixel(x, y, value);
}
std::uint32_t tavroGetPixelMapPixel(std::uint32_t h, std::uint32_t x, std::uint32_t y) { return map(h, __func__).pixel(x, y); }
std::uint32_t tavroGetPixelMapRect(std::uint32_t h, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t height) {
    auto rect = map(h, __func__).getRect(x, y, w, height);
    // When getRect produces no map the result is 0, and nothing is registered.
    return rect ? registries().pixelMaps.add(std::move(rect)) : 0;
}
void tavroSetPixelMapRect(std::uint32_t target, std::uint32_t source, std::uint32_t x, std::uint32_t y, std::uint32_t mask,
                          std::int32_t keyed, std::uint32_t tolerance) {
    PixelMap& t = map(target, __func__);
    // The source handle is checked before the get; the target is written from the source through a
    // raw pointer, and `keyed` counts as true when nonzero.
    checkHandle(source, __func__);
    auto s = registries().pixelMaps.get(source);
    t.setRect(x, y, s.get(), mask, keyed != 0, tolerance);
}
void tavroTrimPixelMap(std::uint32_t h, std::uint32_t padding, std::int32_t horizontal, std::int32_t vertical) {
    // Any nonzero value switches trimming on for horizontal or vertical.
    map(h, __func__).trim(padding, horizontal != 0, vertical != 0);
}

std::span<const CommandEntry> pixelMapCommands() {
    // CREATE PIXELMAP also takes two arguments, with a fill of 0. TRIM PIXELMAP takes one to four,
    // defaulting to a padding of 0 and trimming in both directions.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE PIXELMAP[", "DDDD", tavroCreatePixelMap, (3, 2), 0u),
        TAVRO_COMMAND("TAVRO CREATE PIXELMAP FROM MEMORY[", "DDDR", tavroCreatePixelMapFromMemory),
        TAVRO_COMMAND("TAVRO LOAD PIXELMAP[", "DS", tavroLoadPixelMap),
        TAVRO_COMMAND("TAVRO DELETE PIXELMAP", "D", tavroDeletePixelMap),
        TAVRO_COMMAND("TAVRO PIXELMAP EXISTS[", "DD", tavroPixelMapExists),
        TAVRO_COMMAND("TAVRO GET PIXELMAP WIDTH[", "DD", tavroGetPixelMapWidth),
        TAVRO_COMMAND("TAVRO GET PIXELMAP HEIGHT[", "DD", tavroGetPixelMapHeight),
        TAVRO_COMMAND("TAVRO GET PIXELMAP BUFFER[", "RD", tavroGetPixelMapBufferPtr),
        TAVRO_COMMAND("TAVRO SET PIXELMAP PIXEL", "DDDD", tavroSetPixelMapPixel),
        TAVRO_COMMAND("TAVRO GET PIXELMAP PIXEL[", "DDDD", tavroGetPixelMapPixel),
        TAVRO_COMMAND("TAVRO GET PIXELMAP RECT[", "DDDDDD", tavroGetPixelMapRect),
        // Every channel, no colour key, a key tolerance of 8.
        TAVRO_COMMAND_DEFAULTS("TAVRO SET PIXELMAP RECT", "DDDDDDD", tavroSetPixelMapRect, (7, 6, 5, 4), 0xFFFFFFFFu, 0,
                               8u),
        TAVRO_COMMAND_DEFAULTS("TAVRO TRIM PIXELMAP", "DDDD", tavroTrimPixelMap, (4, 3, 2, 1), 0u, 1, 1));
    return entries;
}

}  // namespace tavro::host
