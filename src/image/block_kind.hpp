#pragma once
// The block-compressed formats the encoder and decoder handle, by their DXGI numbers.
#include <cstdint>

namespace tavro::image {

enum class BlockKind { None, BC1, BC2, BC3, BC4U, BC4S, BC5U, BC5S };

constexpr BlockKind blockKind(std::uint32_t format) {
    switch (format) {
    case 70: case 71: case 72: return BlockKind::BC1;
    case 73: case 74: case 75: return BlockKind::BC2;
    case 76: case 77: case 78: return BlockKind::BC3;
    case 79: case 80: return BlockKind::BC4U;
    case 81: return BlockKind::BC4S;
    case 82: case 83: return BlockKind::BC5U;
    case 84: return BlockKind::BC5S;
    default: return BlockKind::None;
    }
}

// Bytes of one 4x4 block.
constexpr std::uint32_t blockBytes(BlockKind kind) {
    return kind == BlockKind::BC1 || kind == BlockKind::BC4U || kind == BlockKind::BC4S ? 8 : 16;
}

}  // namespace tavro::image
