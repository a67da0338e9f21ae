#include "image/jpeg_tables.hpp"

namespace tavro::image {
namespace {

constexpr std::uint8_t startOfImage = 0xD8, endOfImage = 0xD9, huffmanTables = 0xC4;

bool standsAlone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9); }

std::string checkTables(std::span<const std::uint8_t> segment) {
    std::size_t at = 0;
    while (at < segment.size()) {
        if (segment.size() - at < 17) return "JPEG Huffman table segment ends inside a table header";
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += segment[at + i];
        if (codes > 256) return "JPEG Huffman table has " + std::to_string(codes) + " codes, more than 256";
        at += 17;
        if (codes > segment.size() - at) return "JPEG Huffman table runs past its segment";
        at += codes;
    }
    return {};
}

}  // namespace

std::string checkJpegHuffmanTables(std::span<const std::uint8_t> data) {
    if (data.size() < 2 || data[0] != 0xFF || data[1] != startOfImage) return {};
    std::size_t at = 2;
    while (at + 1 < data.size()) {
        if (data[at] != 0xFF) {
            ++at;  // entropy-coded data of a scan
            continue;
        }
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x00 || standsAlone(marker)) {  // a stuffed 0xFF, or a marker without a segment
            if (marker == endOfImage) return {};
            at += 2;
            continue;
        }
        if (at + 4 > data.size()) return {};  // stb reports the cut
        const std::size_t length = std::size_t{data[at + 2]} << 8 | data[at + 3];
        if (length < 2 || length > data.size() - at - 2) return {};
        if (marker == huffmanTables) {
            if (std::string fault = checkTables(data.subspan(at + 4, length - 2)); !fault.empty()) return fault;
        }
        at += 2 + length;  // after a scan header the loop walks the scan's coded bytes one by one
    }
    return {};
}

}  // namespace tavro::image
