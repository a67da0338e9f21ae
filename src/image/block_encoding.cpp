/*
 * Compresses an RGBA float surface into BC1..BC5 blocks. encodeBlocks walks the surface in 4x4
 * tiles and gathers sixteen texels per tile, clamping coordinates so edge tiles repeat the last
 * row or column. It passes each tile to encodeBlock, which writes one block at its row-major
 * position in dst. By block kind, encodeBlock combines the colour half (encodeColour), one or two
 * single-channel halves (encodeChannel) or BC2's explicit 4-bit alpha. Each half fits endpoints to
 * the per-channel bounding box of the texels and stores, per texel, the index of the nearest
 * palette entry; nothing carries over between blocks.
 */
#include "image/block_encoding.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/block_kind.hpp"

namespace tavro::image {
namespace {

using Texels = float[16][4];

// Clamps to [0, 1]; a NaN fails both comparisons and becomes 0.
float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Packs a colour as 5:6:5 with red in the top bits; e.g. (1, 0.5, 0) gives r 31, g lround(31.5) =
// 32, b 0, so 31 << 11 | 32 << 5 = 0xFC00.
std::uint16_t to565(const float c[3]) {
    auto r = static_cast<std::uint16_t>(std::lround(unit(c[0]) * 31.0f));
    auto g = static_cast<std::uint16_t>(std::lround(unit(c[1]) * 63.0f));
    auto b = static_cast<std::uint16_t>(std::lround(unit(c[2]) * 31.0f));
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

// Expands each field to 8 bits by repeating its high bits in the low ones, so the top code maps to
// 255 and 0 to 0; e.g. red 16 gives 128 | 4 = 132, then 132 / 255.
void from565(std::uint16_t c, float out[3]) {
    std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = static_cast<float>((r << 3) | (r >> 2)) / 255.0f;
    out[1] = static_cast<float>((g << 2) | (g >> 4)) / 255.0f;
    out[2] = static_cast<float>((b << 3) | (b >> 2)) / 255.0f;
}

// The colour half of BC1..BC3 (8 bytes). withTransparency: BC1 three-colour mode, texels with
// alpha below 0.5 get index 3 (transparent black).
void encodeColour(const Texels& texels, bool withTransparency, std::uint8_t* out) {
    // lo starts at the top and hi at the bottom, so the first opaque texel sets both ends.
    float lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0};
    bool anyOpaque = false;
    for (const auto& t : texels) {
        if (withTransparency && t[3] < 0.5f) continue;
        anyOpaque = true;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], unit(t[c]));
            hi[c] = std::max(hi[c], unit(t[c]));
        }
    }
    // With every texel transparent the box would stay inverted; both ends become black so the
    // endpoints are still well defined.
    if (!anyOpaque) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0.0f;
    // The box has four diagonals; take the one the colours run along: a channel falling while
    // the widest one rises swaps its ends.
    int widest = 0;
    for (int c = 1; c < 3; ++c) {
        if (hi[c] - lo[c] > hi[widest] - lo[widest]) widest = c;
    }
    // Each channel's covariance with the widest one about the box centre decides the diagonal: a
    // negative sum means the channel falls as the widest rises, so its ends swap. The widest
    // channel's covariance with itself is never negative, so it keeps lo below hi.
    float mean[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    for (int c = 0; c < 3; ++c) {
        float covariance = 0.0f;
        for (const auto& t : texels) {
            if (withTransparency && t[3] < 0.5f) continue;
            covariance += (unit(t[c]) - mean[c]) * (unit(t[widest]) - mean[widest]);
        }
        if (covariance < 0.0f) std::swap(lo[c], hi[c]);
    }
    // Inset the box a little: the ends of the range are reached by the palette's thirds too.
    for (int c = 0; c < 3; ++c) {
        float inset = (hi[c] - lo[c]) / 16.0f;  // signed: keeps working on a swapped channel
        lo[c] += inset;
        hi[c] -= inset;
    }
    // The decoder picks the mode from the endpoint order: c0 > c1 means four colours, c0 <= c1
    // means three colours plus transparent black. The swap below makes the order match
    // transparentMode.
    std::uint16_t c0 = to565(hi), c1 = to565(lo);
    bool transparentMode = false;
    // A single texel below half alpha puts the whole block in three-colour mode, and only when
    // transparency is allowed (BC1).
    for (const auto& t : texels) transparentMode = transparentMode || (withTransparency && t[3] < 0.5f);
    if (transparentMode ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    float palette[4][3];
    from565(c0, palette[0]);
    from565(c1, palette[1]);
    // Four-colour mode adds entries at one and two thirds; three-colour mode adds the midpoint and
    // leaves entry 3 unset, since only transparent texels take index 3.
    int colours = transparentMode ? 3 : 4;
    for (int c = 0; c < 3; ++c) {
        if (transparentMode) {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2.0f;
        } else {
            palette[2][c] = (2.0f * palette[0][c] + palette[1][c]) / 3.0f;
            palette[3][c] = (palette[0][c] + 2.0f * palette[1][c]) / 3.0f;
        }
    }
    std::uint32_t indices = 0;
    // Equal endpoints in four-colour mode make every entry the same colour, so all indices stay 0;
    // in three-colour mode the loop still runs so transparent texels get index 3.
    if (c0 != c1 || transparentMode) {
        for (int i = 0; i < 16; ++i) {
            std::uint32_t best = 0;
            if (transparentMode && texels[i][3] < 0.5f) {
                best = 3;
            } else {
                // Nearest entry by squared RGB distance; a tie keeps the lower index.
                float bestDistance = 1e30f;
                for (int p = 0; p < colours; ++p) {
                    float d = 0.0f;
                    for (int c = 0; c < 3; ++c) d += (unit(texels[i][c]) - palette[p][c]) * (unit(texels[i][c]) - palette[p][c]);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = static_cast<std::uint32_t>(p);
                    }
                }
            }
            // Texel i takes bits 2i and 2i + 1, texel 0 the lowest two.
            indices |= best << (2 * i);
        }
    }
    // Both endpoints and the index word are copied in the host's byte order.
    std::memcpy(out, &c0, 2);
    std::memcpy(out + 2, &c1, 2);
    std::memcpy(out + 4, &indices, 4);
}

// One BC4 channel block (8 bytes) in the eight-value mode.
void encodeChannel(const Texels& texels, int ch, bool isSigned, std::uint8_t* out) {
    // Each range starts inverted (lo at the top, hi at the bottom of its range) so the first texel
    // sets both ends.
    float lo = 1.0f, hi = isSigned ? -1.0f : 0.0f;
    for (const auto& t : texels) {
        float v = isSigned ? std::clamp(t[ch], -1.0f, 1.0f) : unit(t[ch]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    auto quantise = [&](float v) -> int { return isSigned ? static_cast<int>(std::lround(v * 127.0f)) : static_cast<int>(std::lround(v * 255.0f)); };
    // e0 holds the larger value, so e0 > e1 whenever they differ, which selects the eight-value
    // mode; a signed endpoint is stored as its two's-complement byte, e.g. -127 as 0x81.
    int e0 = quantise(hi), e1 = quantise(lo);
    out[0] = static_cast<std::uint8_t>(e0);
    out[1] = static_cast<std::uint8_t>(e1);
    float scale = isSigned ? 127.0f : 255.0f;
    float palette[8];
    palette[0] = static_cast<float>(e0) / scale;
    palette[1] = static_cast<float>(e1) / scale;
    // Entries 2..7 step from e0 to e1 in sevenths; e.g. with palette[0] 1 and palette[1] 0, entry
    // 2 is 6/7 and entry 7 is 1/7.
    for (int i = 1; i < 7; ++i) palette[i + 1] = (static_cast<float>(7 - i) * palette[0] + static_cast<float>(i) * palette[1]) / 7.0f;
    std::uint64_t indices = 0;
    if (e0 != e1) {
        for (int i = 0; i < 16; ++i) {
            float v = isSigned ? std::clamp(texels[i][ch], -1.0f, 1.0f) : unit(texels[i][ch]);
            std::uint64_t best = 0;
            float bestDistance = 1e30f;
            for (int p = 0; p < 8; ++p) {
                float d = std::fabs(v - palette[p]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<std::uint64_t>(p);
                }
            }
            // Texel i takes bits 3i..3i + 2, so sixteen texels fill 48 bits; only the first six
            // bytes of the 64-bit word are copied after the two endpoints.
            indices |= best << (3 * i);
        }
    }
    std::memcpy(out + 2, &indices, 6);
}

// BC2 and BC3 put alpha in the first 8 bytes and colour in the second 8; BC5 puts red then green.
// Only BC1 allows the transparent colour mode.
void encodeBlock(BlockKind kind, const Texels& texels, std::uint8_t* out) {
    switch (kind) {
    case BlockKind::BC1: encodeColour(texels, true, out); break;
    case BlockKind::BC2:
        // BC2 alpha: 4 bits per texel, two per byte, even texels in the low nibble; e.g. alpha 0.5
        // gives lround(7.5) = 8.
        std::memset(out, 0, 8);
        for (int i = 0; i < 16; ++i) {
            auto a = static_cast<std::uint8_t>(std::lround(unit(texels[i][3]) * 15.0f));
            out[i / 2] = static_cast<std::uint8_t>(out[i / 2] | a << (4 * (i & 1)));
        }
        encodeColour(texels, false, out + 8);
        break;
    case BlockKind::BC3:
        encodeChannel(texels, 3, false, out);
        encodeColour(texels, false, out + 8);
        break;
    case BlockKind::BC4U: encodeChannel(texels, 0, false, out); break;
    case BlockKind::BC4S: encodeChannel(texels, 0, true, out); break;
    case BlockKind::BC5U:
        encodeChannel(texels, 0, false, out);
        encodeChannel(texels, 1, false, out + 8);
        break;
    case BlockKind::BC5S:
        encodeChannel(texels, 0, true, out);
        encodeChannel(texels, 1, true, out + 8);
        break;
    // Writes nothing; encodeBlocks returns before any call with this kind.
    case BlockKind::None: break;
    }
}

}  // namespace

bool canEncodeBlocks(std::uint32_t format) { return blockKind(format) != BlockKind::None; }

// Fails on a format without a block kind, a zero dimension, or a dst shorter than blocks times
// block size; e.g. a 5x3 BC1 surface needs 2 x 1 blocks of 8 bytes, 16 in all.
bool encodeBlocks(std::uint32_t format, const float* rgba, std::uint32_t width, std::uint32_t height,
                  std::span<std::uint8_t> dst) {
    BlockKind kind = blockKind(format);
    if (kind == BlockKind::None || width == 0 || height == 0) return false;
    std::size_t bytes = blockBytes(kind);
    std::uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    if (dst.size() < std::size_t{blocksWide} * blocksHigh * bytes) return false;
    Texels texels;
    for (std::uint32_t by = 0; by < blocksHigh; ++by) {
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx) {
            for (std::uint32_t i = 0; i < 16; ++i) {
                // Coordinates past the edge clamp to the last column or row; with width 5, the
                // second block column reads x = 4 four times.
                std::uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                std::memcpy(texels[i], rgba + (std::size_t{y} * width + x) * 4, sizeof(float) * 4);
            }
            // Blocks land row by row, blocksWide per row.
            encodeBlock(kind, texels, dst.data() + (std::size_t{by} * blocksWide + bx) * bytes);
        }
    }
    return true;
}

}  // namespace tavro::image
