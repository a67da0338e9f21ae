// Pixel map commands: CPU pictures edited pixel by pixel or by rectangles.
#include "host/commands/command_lists.hpp"
#include "core/registries.hpp"
#include "host/values.hpp"
#include "image/pixel_map.hpp"

namespace tavro::host {
namespace {
PixelMap& map(std::uint32_t h, const char* fn) { return registries().pixelMaps.resolve(h, fn); }
}  // namespace

std::uint32_t tavroCreatePixelMap(std::uint32_t w, std::uint32_t h, std::uint32_t fill) {
    return registries().pixelMaps.add(std::make_shared<PixelMap>(w, h, fill));
}
std::uint32_t tavroCreatePixelMap(std::uint32_t w, std::uint32_t h) { return tavroCreatePixelMap(w, h, 0); }
std::uint32_t tavroCreatePixelMapFromMemory(std::uint32_t w, std::uint32_t h, std::int64_t address) {
    checkAddress(address, __func__);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(address));
    return registries().pixelMaps.add(std::make_shared<PixelMap>(w, h, pixels));
}
std::uint32_t tavroLoadPixelMap(const char* file) { return registries().pixelMaps.add(PixelMap::load(textOrEmpty(file))); }
void tavroDeletePixelMap(std::uint32_t h) { registries().pixelMaps.remove(h); }
std::int32_t tavroPixelMapExists(std::uint32_t h) { return registries().pixelMaps.contains(h); }
std::uint32_t tavroGetPixelMapWidth(std::uint32_t h) { return map(h, __func__).width(); }
std::uint32_t tavroGetPixelMapHeight(std::uint32_t h) { return map(h, __func__).height(); }
std::int64_t tavroGetPixelMapBufferPtr(std::uint32_t h) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(map(h, __func__).pixels()));
}
void tavroSetPixelMapPixel(std::uint32_t h, std::uint32_t x, std::uint32_t y, std::uint32_t value) {
    map(h, __func__).setPixel(x, y, value);
}
std::uint32_t tavroGetPixelMapPixel(std::uint32_t h, std::uint32_t x, std::uint32_t y) { return map(h, __func__).pixel(x, y); }
std::uint32_t tavroGetPixelMapRect(std::uint32_t h, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t height) {
    auto rect = map(h, __func__).getRect(x, y, w, height);
    return rect ? registries().pixelMaps.add(std::move(rect)) : 0;
}
void tavroSetPixelMapRect(std::uint32_t target, std::uint32_t source, std::uint32_t x, std::uint32_t y, std::uint32_t mask,
                          std::int32_t keyed, std::uint32_t tolerance) {
    PixelMap& t = map(target, __func__);
    checkHandle(source, __func__);
    auto s = registries().pixelMaps.get(source);
    t.setRect(x, y, s.get(), mask, keyed != 0, tolerance);
}
void tavroSetPixelMapRect(std::uint32_t target, std::uint32_t source, std::uint32_t x, std::uint32_t y, std::uint32_t mask,
                          std::int32_t keyed) {
    tavroSetPixelMapRect(target, source, x, y, mask, keyed, 8);
}
void tavroSetPixelMapRect(std::uint32_t target, std::uint32_t source, std::uint32_t x, std::uint32_t y, std::uint32_t mask) {
    tavroSetPixelMapRect(target, source, x, y, mask, 0, 8);
}
void tavroSetPixelMapRect(std::uint32_t target, std::uint32_t source, std::uint32_t x, std::uint32_t y) {
    tavroSetPixelMapRect(target, source, x, y, 0xFFFFFFFF, 0, 8);
}
void tavroTrimPixelMap(std::uint32_t h, std::uint32_t padding, std::int32_t horizontal, std::int32_t vertical) {
    map(h, __func__).trim(padding, horizontal != 0, vertical != 0);
}
void tavroTrimPixelMap(std::uint32_t h, std::uint32_t padding, std::int32_t horizontal) {
    tavroTrimPixelMap(h, padding, horizontal, 1);
}
void tavroTrimPixelMap(std::uint32_t h, std::uint32_t padding) { tavroTrimPixelMap(h, padding, 1, 1); }
void tavroTrimPixelMap(std::uint32_t h) { tavroTrimPixelMap(h, 0, 1, 1); }

std::span<const CommandEntry> pixelMapCommands() {
    using U = std::uint32_t;
    using I = std::int32_t;
    static const CommandEntry entries[] = {
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE PIXELMAP[", "DDDD", tavroCreatePixelMap, U(U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE PIXELMAP[", "DDD", tavroCreatePixelMap, U(U, U)),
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
        TAVRO_COMMAND_OVERLOAD("TAVRO SET PIXELMAP RECT", "DDDDDDD", tavroSetPixelMapRect, void(U, U, U, U, U, I, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET PIXELMAP RECT", "DDDDDD", tavroSetPixelMapRect, void(U, U, U, U, U, I)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET PIXELMAP RECT", "DDDDD", tavroSetPixelMapRect, void(U, U, U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET PIXELMAP RECT", "DDDD", tavroSetPixelMapRect, void(U, U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRIM PIXELMAP", "DDDD", tavroTrimPixelMap, void(U, U, I, I)),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRIM PIXELMAP", "DDD", tavroTrimPixelMap, void(U, U, I)),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRIM PIXELMAP", "DD", tavroTrimPixelMap, void(U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRIM PIXELMAP", "D", tavroTrimPixelMap, void(U)),
    };
    return entries;
}

}  // namespace tavro::host
