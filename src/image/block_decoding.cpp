/*
 * Decodes BC1 through BC5 compressed blocks into float RGBA texels. decodeBlocks finds the block
 * kind of a format and checks that the source holds every 4x4 block. It then decodes the blocks
 * row by row into a 16-texel scratch array and copies the texels that fall inside the surface into
 * the caller's buffer, which must hold width * height * 4 floats. decodeBlock starts each texel as
 * black with alpha 1. BC1 to BC3 colours come from the colour decoder, while the single-channel
 * decoder supplies BC3 alpha and the BC4 and BC5 red and green channels.
 */
#include "image/block_decoding.hpp"

#include <algorithm>
#include <cstring>

#include "image/block_kind.hpp"

namespace tavro::image {
namespace {

using Texels = float[16][4];

// Widens each field to 8 bits by repeating its top bits in the low bits, so 31 gives 255 and 16
// gives 128 | 4 = 132, which is then divided by 255.
void expand565(std::uint16_t c, float out[3]) {
    std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = static_cast<float>((r << 3) | (r >> 2)) / 255.0f;
    out[1] = static_cast<float>((g << 2) | (g >> 4)) / 255.0f;
    out[2] = static_cast<float>((b << 3) | (b >> 2)) / 255.0f;
}

// The colour half of BC1..BC3. Only BC1 has the three-colour mode with transparent black.
void decodeColour(const std::uint8_t* block, bool threeColourAllowed, Texels& texels) {
    std::uint16_t c0, c1;
    std::uint32_t indices;
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    std::memcpy(&indices, block + 4, 4);
    float palette[4][4];
    expand565(c0, palette[0]);
    expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 1.0f;
    // The three-colour mode applies only when it is allowed and c0 <= c1, equal endpoints
    // included.
    bool fourColour = !threeColourAllowed || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        if (fourColour) {
            // Four-colour mode places entries 2 and 3 one third and two thirds of the way from
            // endpoint 0 to endpoint 1.
            palette[2][ch] = (2.0f * palette[0][ch] + palette[1][ch]) / 3.0f;
            palette[3][ch] = (palette[0][ch] + 2.0f * palette[1][ch]) / 3.0f;
        } else {
            palette[2][ch] = (palette[0][ch] + palette[1][ch]) / 2.0f;
            palette[3][ch] = 0.0f;
        }
    }
    // In three-colour mode, entry 3 is transparent black: alpha is set to 0 after the loop above
    // has set its colour to 0.
    if (!fourColour) palette[3][3] = 0.0f;
    // Each texel takes 2 bits of the index word, with texel 0 in the lowest bits.
    for (int i = 0; i < 16; ++i) std::memcpy(texels[i], palette[(indices >> (2 * i)) & 3], sizeof(float) * 4);
}

// One 8-byte BC4 channel block into channel ch of the texels.
void decodeChannel(const std::uint8_t* block, bool isSigned, int ch, Texels& texels) {
    float e0, e1;
    if (isSigned) {
        // The clamp maps the endpoint -128 (-128/127, just below -1) to exactly -1.
        e0 = std::max(static_cast<std::int8_t>(block[0]) / 127.0f, -1.0f);
        e1 = std::max(static_cast<std::int8_t>(block[1]) / 127.0f, -1.0f);
    } else {
        e0 = block[0] / 255.0f;
        e1 = block[1] / 255.0f;
    }
    float palette[8];
    palette[0] = e0;
    palette[1] = e1;
    // The endpoints are compared in their own signedness, so the signed bytes 0x80 and 0x01
    // compare as -128 < 1 and choose the six-value mode.
    bool eightValues = isSigned ? static_cast<std::int8_t>(block[0]) > static_cast<std::int8_t>(block[1]) : block[0] > block[1];
    if (eightValues) {
        // With eight values, i = 1 gives (6 * e0 + e1) / 7, down to i = 6 giving (e0 + 6 * e1) /
        // 7.
        for (int i = 1; i < 7; ++i) palette[i + 1] = (static_cast<float>(7 - i) * e0 + static_cast<float>(i) * e1) / 7.0f;
    } else {
        for (int i = 1; i < 5; ++i) palette[i + 1] = (static_cast<float>(5 - i) * e0 + static_cast<float>(i) * e1) / 5.0f;
        palette[6] = isSigned ? -1.0f : 0.0f;
        palette[7] = 1.0f;
    }
    std::uint64_t indices = 0;
    // The 48 bits of 3-bit indices are copied into a zeroed 64-bit word, leaving the top two bytes
    // 0.
    std::memcpy(&indices, block + 2, 6);
    for (int i = 0; i < 16; ++i) texels[i][ch] = palette[(indices >> (3 * i)) & 7];
}

void decodeBlock(BlockKind kind, const std::uint8_t* block, Texels& texels) {
    for (auto& t : texels) {
        t[0] = t[1] = t[2] = 0.0f;
        t[3] = 1.0f;
    }
    switch (kind) {
    case BlockKind::BC1: decodeColour(block, true, texels); break;
    case BlockKind::BC2:
        decodeColour(block + 8, false, texels);
        // BC2 alpha takes the first 8 bytes, 4 bits per texel and two texels per byte, low nibble
        // first, scaled from 0..15 to 0..1.
        for (int i = 0; i < 16; ++i) texels[i][3] = static_cast<float>((block[i / 2] >> (4 * (i & 1))) & 15) / 15.0f;
        break;
    case BlockKind::BC3:
        decodeColour(block + 8, false, texels);
        decodeChannel(block, false, 3, texels);
        break;
    case BlockKind::BC4U: decodeChannel(block, false, 0, texels); break;
    case BlockKind::BC4S: decodeChannel(block, true, 0, texels); break;
    case BlockKind::BC5U:
        decodeChannel(block, false, 0, texels);
        decodeChannel(block + 8, false, 1, texels);
        break;
    case BlockKind::BC5S:
        decodeChannel(block, true, 0, texels);
        decodeChannel(block + 8, true, 1, texels);
        break;
    case BlockKind::None: break;
    }
}

}  // namespace

bool canDecodeBlocks(std::uint32_t format) { return blockKind(format) != BlockKind::None; }

bool decodeBlocks(std::uint32_t format, std::span<const std::uint8_t> src, std::uint32_t width, std::uint32_t height,
                  float* rgba) {
    BlockKind kind = blockKind(format);
    if (kind == BlockKind::None) return false;
    // Partial blocks are rounded up, so a width of 5 needs 2 blocks across.
    std::uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    std::size_t bytes = blockBytes(kind);
    // The whole source is checked before any block is read; a 5 x 5 surface needs 2 * 2 blocks of
    // blockBytes each.
    if (src.size() < std::size_t{blocksWide} * blocksHigh * bytes) return false;
    Texels texels;
    for (std::uint32_t by = 0; by < blocksHigh; ++by) {
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx) {
            decodeBlock(kind, src.data() + (std::size_t{by} * blocksWide + bx) * bytes, texels);
            // Texels past the edge of a surface that is not a multiple of 4 are dropped.
            for (std::uint32_t ty = 0; ty < 4 && by * 4 + ty < height; ++ty) {
                for (std::uint32_t tx = 0; tx < 4 && bx * 4 + tx < width; ++tx) {
                    // The output is row-major with 4 floats per texel, so the texel (x, y) starts
                    // at (y * width + x) * 4.
                    float* out = rgba + ((std::size_t{by} * 4 + ty) * width + bx * 4 + tx) * 4;
                    std::memcpy(out, texels[ty * 4 + tx], sizeof(float) * 4);
                }
            }
        }
    }
    return true;
}

}  // namespace tavro::image
