#pragma once
// Direct3D 11 enumerations by their documented numbers, as host programs pass them, and
// the pipeline stages of the layer.
#include <cstddef>
#include <cstdint>

namespace tavro::gfx {

// Pipeline order: each stage reads what the one before it wrote.
enum class ShaderStage : std::uint8_t { Vertex = 0, Hull, Domain, Geometry, Pixel, Compute };
constexpr std::size_t shaderStageCount = 6;
constexpr std::size_t graphicsStageCount = 5;
// The stages of a draw, as the engine binds per-draw resources to all of them.
inline constexpr ShaderStage graphicsStages[graphicsStageCount] = {ShaderStage::Vertex, ShaderStage::Pixel,
                                                                    ShaderStage::Hull, ShaderStage::Domain,
                                                                    ShaderStage::Geometry};
constexpr std::size_t stageIndex(ShaderStage s) { return static_cast<std::size_t>(s); }

// Slots per stage, as D3D11 has them.
constexpr std::size_t constantBufferSlots = 14;
constexpr std::size_t shaderResourceSlots = 128;
constexpr std::size_t samplerSlots = 16;
constexpr std::size_t unorderedAccessSlots = 8;
constexpr std::size_t vertexBufferSlots = 32;
constexpr std::size_t renderTargetSlots = 8;
// The largest side of a texture, and so of a back buffer.
constexpr std::uint32_t maxTextureDimension = 16384;

namespace cpuAccess {
constexpr std::uint32_t Write = 0x10000, Read = 0x20000;
}

namespace resourceMisc {
constexpr std::uint32_t GenerateMips = 0x1, TextureCube = 0x4, DrawIndirectArgs = 0x10, BufferAllowRawViews = 0x20,
                        BufferStructured = 0x40;
}

enum class MapType : std::uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

enum class PrimitiveTopology : std::uint32_t {
    Undefined = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    LineListAdj = 10,
    LineStripAdj = 11,
    TriangleListAdj = 12,
    TriangleStripAdj = 13,
    PatchList1 = 33,  // PatchList1 + n - 1 for n control points, up to 32
    PatchList32 = 64,
};

enum class Blend : std::uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BlendFactor = 14,
    InvBlendFactor = 15,
    Src1Color = 16,
    InvSrc1Color = 17,
    Src1Alpha = 18,
    InvSrc1Alpha = 19,
};

enum class BlendOp : std::uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

enum class ComparisonFunc : std::uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class StencilOp : std::uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8,
};

enum class FillMode : std::uint32_t { Wireframe = 2, Solid = 3 };
enum class CullMode : std::uint32_t { None = 1, Front = 2, Back = 3 };
enum class DepthWriteMask : std::uint32_t { Zero = 0, All = 1 };

// D3D11_FILTER is a bit field: mip linear 0x1, mag linear 0x4, min linear 0x10,
// anisotropic 0x40, comparison 0x80.
namespace filter {
constexpr std::uint32_t MinMagMipPoint = 0x0, MinMagMipLinear = 0x15, Anisotropic = 0x55,
                        ComparisonMinMagMipLinear = 0x95;
constexpr std::uint32_t MipLinearBit = 0x1, MagLinearBit = 0x4, MinLinearBit = 0x10, AnisotropicBit = 0x40,
                        ComparisonBit = 0x80;
}  // namespace filter

enum class TextureAddressMode : std::uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };

namespace colorWrite {
constexpr std::uint8_t Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15;
}

enum class InputClassification : std::uint32_t { PerVertex = 0, PerInstance = 1 };

}  // namespace tavro::gfx
