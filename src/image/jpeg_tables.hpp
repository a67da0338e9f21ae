#pragma once
// JPEG Huffman tables checked before stb_image sees them: its table builder writes one entry
// per code into arrays of 256, trusting the 16 code counts of a DHT segment to add up to no
// more than that.
#include <cstdint>
#include <span>
#include <string>

namespace tavro::image {

// Empty when the data is no JPEG or every Huffman table in it has at most 256 codes that
// fit in its segment; otherwise what is wrong.
std::string checkJpegHuffmanTables(std::span<const std::uint8_t> data);

}  // namespace tavro::image
