// Blend, depth-stencil, rasterizer and sampler state commands.
#include "gpu/pipeline_states.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "core/registries.hpp"

namespace tavro::host {
namespace {

// Each resolver looks a handle up in its own registry and returns a reference to the stored state.
// It passes on the calling command's __func__ name to the lookup. Every setter below starts with
// one of these calls, so the handle is resolved before any field is touched.
BlendState& blend(std::uint32_t h, const char* fn) { return registries().blendStates.resolve(h, fn); }
DepthStencilState& depth(std::uint32_t h, const char* fn) { return registries().depthStencilStates.resolve(h, fn); }
RenderState& raster(std::uint32_t h, const char* fn) { return registries().renderStates.resolve(h, fn); }
SamplerState& sampler(std::uint32_t h, const char* fn) { return registries().samplerStates.resolve(h, fn); }

// Any nonzero value counts as on, so -1, 1 and 7 all give 1 and only 0 gives 0. With exactlyOne
// below, 7 gives 0 instead.
std::uint32_t flag(std::int32_t value) { return value != 0 ? 1u : 0u; }
// Depth and stencil tests count only the value 1 as "on".
std::uint32_t exactlyOne(std::int32_t value) { return value == 1 ? 1u : 0u; }

}  // namespace

// ---- blend ----

std::uint32_t tavroCreateBlendState(std::uint32_t renderTargets) {
    // The requested render-target count goes straight to the BlendState constructor. The
    // registry's add returns the new handle, which the host uses for every later blend command.
    return registries().blendStates.add(std::make_shared<BlendState>(renderTargets));
}
// Deletion goes through core::deleteEntry with this function's name, the same helper every delete
// command in this file uses.
void tavroDeleteBlendState(std::uint32_t h) { core::deleteEntry(registries().blendStates, h, __func__); }
// The registry's contains answer is returned to the host as a signed 32-bit integer.
std::int32_t tavroBlendStateExists(std::uint32_t h) { return registries().blendStates.contains(h); }
void tavroEnableBlendStateAlphaCoverage(std::uint32_t h, std::int32_t on) {
    BlendState& s = blend(h, __func__);
    // flag turns the host integer into 0 or 1, so passing 5 stores 1. The state's dirty flag is
    // handed to assignMarking together with the field.
    assignMarking(s.desc.alphaToCoverageEnable, flag(on), s.dirty);
}
void tavroSetBlendStateMultipleRenderTargets(std::uint32_t h, std::int32_t on) {
    BlendState& s = blend(h, __func__);
    // This is the state-wide switch, normalised by flag. The per-target setters below each address
    // one entry through target(index).
    assignMarking(s.desc.independentBlendEnable, flag(on), s.dirty);
}

// Expands to a setter that takes the handle, then the value, then the render-target index, in that
// order. The value is passed through Convert and then cast to the field's Type. target(index)
// picks which render target's description receives it.
#define TAVRO_BLEND_TARGET_SETTER(Function, Field, Type, Convert)                                            \
    void Function(std::uint32_t h, std::uint32_t value, std::uint32_t index) {                             \
        BlendState& s = blend(h, __func__);                                                                \
        assignMarking(s.target(index).Field, static_cast<Type>(Convert(value)), s.dirty);                 \
    }

// Identity converter for enum fields: the raw host number is cast straight to the enum with no
// range check here.
inline std::uint32_t same(std::uint32_t v) { return v; }
// 0 stays 0 and every other value becomes 1, so 255 and 1 both enable.
inline std::uint32_t nonZero(std::uint32_t v) { return v != 0 ? 1u : 0u; }
// Keeps bits 0 to 7 only: 0x1FF becomes 0xFF and 0x100 becomes 0, so masks never exceed eight
// bits.
inline std::uint32_t lowByte(std::uint32_t v) { return v & 0xFF; }

// Blending on/off is normalised with nonZero. The six blend factor and operation setters cast the
// host number straight to a gfx enum. The colour write mask keeps only its low byte.
TAVRO_BLEND_TARGET_SETTER(tavroEnableBlending, blendEnable, std::uint32_t, nonZero)
TAVRO_BLEND_TARGET_SETTER(tavroSetSourceBlend, srcBlend, gfx::Blend, same)
TAVRO_BLEND_TARGET_SETTER(tavroSetDestinationBlend, destBlend, gfx::Blend, same)
TAVRO_BLEND_TARGET_SETTER(tavroSetBlendOperation, blendOp, gfx::BlendOp, same)
TAVRO_BLEND_TARGET_SETTER(tavroSetSourceBlendAlpha, srcBlendAlpha, gfx::Blend, same)
TAVRO_BLEND_TARGET_SETTER(tavroSetDestinationBlendAlpha, destBlendAlpha, gfx::Blend, same)
TAVRO_BLEND_TARGET_SETTER(tavroSetBlendOperationAlpha, blendOpAlpha, gfx::BlendOp, same)
TAVRO_BLEND_TARGET_SETTER(tavroSetBlendStateColourWriteMask, renderTargetWriteMask, std::uint32_t, lowByte)

void tavroSetBlendFactor(std::uint32_t h, float red, float green, float blue, float alpha) {
    // The factor is not part of desc: the four channels are written directly, in red, green, blue,
    // alpha order, without assignMarking.
    BlendState& s = blend(h, __func__);
    s.blendFactor[0] = red;
    s.blendFactor[1] = green;
    s.blendFactor[2] = blue;
    s.blendFactor[3] = alpha;
    // factorChanged is raised on every call, even when the four values are unchanged, and dirty is
    // left alone. The factor is therefore tracked apart from the blend description.
    s.factorChanged = true;
}

// ---- depth-stencil ----

std::uint32_t tavroCreateDepthStencilState() {
    // Takes no arguments and builds a default-constructed state; its handle comes back from the
    // registry's add.
    return registries().depthStencilStates.add(std::make_shared<DepthStencilState>());
}
void tavroDeleteDepthStencilState(std::uint32_t h) { core::deleteEntry(registries().depthStencilStates, h, __func__); }
std::int32_t tavroDepthStencilStateExists(std::uint32_t h) { return registries().depthStencilStates.contains(h); }

// Same shape as the blend setter but with no render-target index, since the description has one
// set of fields. Field may be a nested path such as frontFace.stencilFunc.
#define TAVRO_DEPTH_SETTER(Function, Field, Type, Convert)                         \
    void Function(std::uint32_t h, std::uint32_t value) {                          \
        DepthStencilState& s = depth(h, __func__);                                 \
        assignMarking(s.desc.Field, static_cast<Type>(Convert(value)), s.dirty);   \
    }

// Reinterprets the host's unsigned value as signed before applying the exactly-one rule. So 1
// gives 1, while 0, 2 and 0xFFFFFFFF (which becomes -1) all give 0.
inline std::uint32_t exactlyOneU(std::uint32_t v) { return exactlyOne(static_cast<std::int32_t>(v)); }

// The two enable switches use the exactly-one rule, and the stencil read and write masks keep only
// their low byte. The depth write mask, comparison functions and stencil operations are cast
// straight to their enums. Front and back faces have separate field sets.
TAVRO_DEPTH_SETTER(tavroSetDepthTestEnabled, depthEnable, std::uint32_t, exactlyOneU)
TAVRO_DEPTH_SETTER(tavroSetDepthWriteMask, depthWriteMask, gfx::DepthWriteMask, same)
TAVRO_DEPTH_SETTER(tavroSetDepthTestFunction, depthFunc, gfx::ComparisonFunc, same)
TAVRO_DEPTH_SETTER(tavroSetStencilTestEnabled, stencilEnable, std::uint32_t, exactlyOneU)
TAVRO_DEPTH_SETTER(tavroSetStencilReadMask, stencilReadMask, std::uint32_t, lowByte)
TAVRO_DEPTH_SETTER(tavroSetStencilWriteMask, stencilWriteMask, std::uint32_t, lowByte)
TAVRO_DEPTH_SETTER(tavroSetFrontfaceStencilTestFunction, frontFace.stencilFunc, gfx::ComparisonFunc, same)
TAVRO_DEPTH_SETTER(tavroSetFrontfaceStencilFailOperation, frontFace.stencilFailOp, gfx::StencilOp, same)
TAVRO_DEPTH_SETTER(tavroSetFrontfaceStencilDepthFailOperation, frontFace.stencilDepthFailOp, gfx::StencilOp, same)
TAVRO_DEPTH_SETTER(tavroSetFrontfaceStencilPassOperation, frontFace.stencilPassOp, gfx::StencilOp, same)
TAVRO_DEPTH_SETTER(tavroSetBackfaceStencilTestFunction, backFace.stencilFunc, gfx::ComparisonFunc, same)
TAVRO_DEPTH_SETTER(tavroSetBackfaceStencilFailOperation, backFace.stencilFailOp, gfx::StencilOp, same)
TAVRO_DEPTH_SETTER(tavroSetBackfaceStencilDepthFailOperation, backFace.stencilDepthFailOp, gfx::StencilOp, same)
TAVRO_DEPTH_SETTER(tavroSetBackfaceStencilPassOperation, backFace.stencilPassOp, gfx::StencilOp, same)

// ---- rasterizer ----

std::uint32_t tavroCreateRasterizerState() { return registries().renderStates.add(std::make_shared<RenderState>()); }
// Deletes through the same helper as the other state kinds, acting on the rasterizer registry.
void tavroDeleteRasterizerState(std::uint32_t h) { core::deleteEntry(registries().renderStates, h, __func__); }
std::int32_t tavroRasterizerStateExists(std::uint32_t h) { return registries().renderStates.contains(h); }
// The object from defaultRasterizerState is handed to the registry's reRegistered, and its result
// is the handle given to the host. The host can then pass the default around like any other
// rasterizer handle.
std::uint32_t tavroGetDefaultRasterizerState() {
    return registries().renderStates.reRegistered(defaultRasterizerState());
}

// Takes a separate ParamType so float and signed fields keep their host type up to the cast. The
// blend and depth macros accept only std::uint32_t values.
#define TAVRO_RASTER_SETTER(Function, Field, ParamType, Type, Convert)            \
    void Function(std::uint32_t h, ParamType value) {                             \
        RenderState& s = raster(h, __func__);                                     \
        assignMarking(s.desc.Field, static_cast<Type>(Convert(value)), s.dirty);  \
    }

// sameFloat and sameInt are identity converters for the float and signed bias fields.
inline float sameFloat(float v) { return v; }
inline std::int32_t sameInt(std::int32_t v) { return v; }
// Inverted switch: 0 gives 1 and any other value gives 0.
inline std::uint32_t zeroMeansOn(std::uint32_t v) { return v == 0 ? 1u : 0u; }

// Fill and cull mode are cast straight to their enums. The bias values pass through in their own
// types. Each boolean field goes through the converter named in its line.
TAVRO_RASTER_SETTER(tavroSetRasterizerStateFillMode, fillMode, std::uint32_t, gfx::FillMode, same)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateCullMode, cullMode, std::uint32_t, gfx::CullMode, same)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateClockwiseFrontFace, frontCounterClockwise, std::uint32_t, std::uint32_t,
                    nonZero)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateDepthBias, depthBias, std::int32_t, std::int32_t, sameInt)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateMaxDepthBias, depthBiasClamp, float, float, sameFloat)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateSlopeScaledDepthBias, slopeScaledDepthBias, float, float, sameFloat)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateDepthClippingEnabled, depthClipEnable, std::uint32_t, std::uint32_t,
                    nonZero)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateAntialiasedLineEnabled, antialiasedLineEnable, std::uint32_t,
                    std::uint32_t, nonZero)
TAVRO_RASTER_SETTER(tavroSetRasterizerStateAlphaLineAntialiasingEnabled, multisampleEnable, std::uint32_t,
                    std::uint32_t, zeroMeansOn)

// ---- sampler ----

std::uint32_t tavroCreateSamplerState() { return registries().samplerStates.add(std::make_shared<SamplerState>()); }
// Deletes through the shared helper, acting on the sampler registry.
void tavroDeleteSamplerState(std::uint32_t h) { core::deleteEntry(registries().samplerStates, h, __func__); }
std::int32_t tavroSamplerStateExists(std::uint32_t h) { return registries().samplerStates.contains(h); }

void tavroSetSamplerStateFilter(std::uint32_t h, std::uint32_t filter) {
    SamplerState& s = sampler(h, __func__);
    // The filter is stored as the raw host number, with no cast or range change.
    assignMarking(s.desc.filter, filter, s.dirty);
}
// All three coordinates are set in one call; when the host leaves out w, the command table below
// supplies the wrap mode.
void tavroSetSamplerStateTextureAddressMode(std::uint32_t h, std::uint32_t u, std::uint32_t v, std::uint32_t w) {
    SamplerState& s = sampler(h, __func__);
    // Each mode is cast straight to gfx::TextureAddressMode and assigned separately.
    assignMarking(s.desc.addressU, static_cast<gfx::TextureAddressMode>(u), s.dirty);
    assignMarking(s.desc.addressV, static_cast<gfx::TextureAddressMode>(v), s.dirty);
    assignMarking(s.desc.addressW, static_cast<gfx::TextureAddressMode>(w), s.dirty);
}
void tavroSetSamplerStateLOD(std::uint32_t h, float minLod, float maxLod) {
    SamplerState& s = sampler(h, __func__);
    // Both bounds are stored exactly as given, minimum first.
    assignMarking(s.desc.minLod, minLod, s.dirty);
    assignMarking(s.desc.maxLod, maxLod, s.dirty);
}
void tavroSetSamplerStateMipLODBias(std::uint32_t h, float bias) {
    SamplerState& s = sampler(h, __func__);
    // The bias is stored unchanged as a float.
    assignMarking(s.desc.mipLodBias, bias, s.dirty);
}
void tavroSetSamplerStateMaxAnisotropy(std::uint32_t h, std::uint32_t n) {
    SamplerState& s = sampler(h, __func__);
    // Clamped to 1..16: 0 becomes 1, 20 becomes 16 and 8 stays 8.
    assignMarking(s.desc.maxAnisotropy, n < 1 ? 1u : n > 16 ? 16u : n, s.dirty);
}
void tavroSetSamplerStateComparisonFunction(std::uint32_t h, std::uint32_t func) {
    SamplerState& s = sampler(h, __func__);
    // Cast straight to gfx::ComparisonFunc with no range check.
    assignMarking(s.desc.comparisonFunc, static_cast<gfx::ComparisonFunc>(func), s.dirty);
}
void tavroSetSamplerStateBorderColor(std::uint32_t h, std::uint32_t argb) {
    SamplerState& s = sampler(h, __func__);
    // Unpacks the 32-bit host colour, which holds alpha in the top byte, then red, green and blue,
    // and scales each byte to 0..1. For 0x80FF0000 that gives red 1.0, green 0.0, blue 0.0 and
    // alpha 128/255, about 0.502.
    const float colour[4] = {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                             static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                             static_cast<float>((argb >> 24) & 0xFF) / 255.0f};
    // The array is in red, green, blue, alpha order, so each channel is assigned into the matching
    // border colour slot.
    for (int i = 0; i < 4; ++i) assignMarking(s.desc.borderColor[i], colour[i], s.dirty);
}

// Without a render target index a blend setter changes the first target.
#define TAVRO_TARGET_SETTER_ENTRIES(NAME, Function) TAVRO_COMMAND_DEFAULTS(NAME, "DDD", Function, (3, 2), 0u)

// Returns the host command table for every state command in this file.
std::span<const CommandEntry> stateCommands() {
    // Built once, on the first call, as a function-local static, so the returned span stays valid
    // for the rest of the program. In each type string D is an unsigned 32-bit value, L a signed
    // one and F a float. Names ending in "[" return a value, whose type is the first letter. So
    // CREATE DEPTH STENCIL STATE[ with "D" takes nothing and returns a handle.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND("TAVRO CREATE BLEND STATE[", "DD", tavroCreateBlendState),
        TAVRO_COMMAND("TAVRO DELETE BLEND STATE", "D", tavroDeleteBlendState),
        TAVRO_COMMAND("TAVRO BLEND STATE EXISTS[", "DD", tavroBlendStateExists),
        TAVRO_COMMAND("TAVRO ENABLE BLEND STATE ALPHA COVERAGE", "DD", tavroEnableBlendStateAlphaCoverage),
        TAVRO_COMMAND("TAVRO SET BLEND STATE MULTIPLE RENDER TARGETS", "DD", tavroSetBlendStateMultipleRenderTargets),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO ENABLE BLENDING", tavroEnableBlending),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO SET SOURCE BLEND", tavroSetSourceBlend),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO SET DESTINATION BLEND", tavroSetDestinationBlend),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO SET BLEND OPERATION", tavroSetBlendOperation),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO SET SOURCE BLEND ALPHA", tavroSetSourceBlendAlpha),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO SET DESTINATION BLEND ALPHA", tavroSetDestinationBlendAlpha),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO SET BLEND OPERATION ALPHA", tavroSetBlendOperationAlpha),
        TAVRO_TARGET_SETTER_ENTRIES("TAVRO SET BLEND STATE COLOUR WRITE MASK", tavroSetBlendStateColourWriteMask),
        TAVRO_COMMAND("TAVRO SET BLEND FACTOR", "DFFFF", tavroSetBlendFactor),

        TAVRO_COMMAND("TAVRO CREATE DEPTH STENCIL STATE[", "D", tavroCreateDepthStencilState),
        TAVRO_COMMAND("TAVRO DELETE DEPTH STENCIL STATE", "D", tavroDeleteDepthStencilState),
        TAVRO_COMMAND("TAVRO DEPTH STENCIL STATE EXISTS[", "DD", tavroDepthStencilStateExists),
        TAVRO_COMMAND("TAVRO SET DEPTH TEST ENABLED", "DD", tavroSetDepthTestEnabled),
        TAVRO_COMMAND("TAVRO SET DEPTH WRITE MASK", "DD", tavroSetDepthWriteMask),
        TAVRO_COMMAND("TAVRO SET DEPTH TEST FUNCTION", "DD", tavroSetDepthTestFunction),
        TAVRO_COMMAND("TAVRO SET STENCIL TEST ENABLED", "DD", tavroSetStencilTestEnabled),
        TAVRO_COMMAND("TAVRO SET STENCIL READ MASK", "DD", tavroSetStencilReadMask),
        TAVRO_COMMAND("TAVRO SET STENCIL WRITE MASK", "DD", tavroSetStencilWriteMask),
        TAVRO_COMMAND("TAVRO SET FRONTFACE STENCIL TEST FUNCTION", "DD", tavroSetFrontfaceStencilTestFunction),
        TAVRO_COMMAND("TAVRO SET FRONTFACE STENCIL FAIL OPERATION", "DD", tavroSetFrontfaceStencilFailOperation),
        TAVRO_COMMAND("TAVRO SET FRONTFACE STENCIL DEPTH FAIL OPERATION", "DD",
                      tavroSetFrontfaceStencilDepthFailOperation),
        TAVRO_COMMAND("TAVRO SET FRONTFACE STENCIL PASS OPERATION", "DD", tavroSetFrontfaceStencilPassOperation),
        TAVRO_COMMAND("TAVRO SET BACKFACE STENCIL TEST FUNCTION", "DD", tavroSetBackfaceStencilTestFunction),
        TAVRO_COMMAND("TAVRO SET BACKFACE STENCIL FAIL OPERATION", "DD", tavroSetBackfaceStencilFailOperation),
        TAVRO_COMMAND("TAVRO SET BACKFACE STENCIL DEPTH FAIL OPERATION", "DD", tavroSetBackfaceStencilDepthFailOperation),
        TAVRO_COMMAND("TAVRO SET BACKFACE STENCIL PASS OPERATION", "DD", tavroSetBackfaceStencilPassOperation),

        TAVRO_COMMAND("TAVRO CREATE RASTERIZER STATE[", "D", tavroCreateRasterizerState),
        TAVRO_COMMAND("TAVRO DELETE RASTERIZER STATE", "D", tavroDeleteRasterizerState),
        TAVRO_COMMAND("TAVRO RASTERIZER STATE EXISTS[", "DD", tavroRasterizerStateExists),
        TAVRO_COMMAND("TAVRO GET DEFAULT RASTERIZER STATE[", "D", tavroGetDefaultRasterizerState),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE FILL MODE", "DD", tavroSetRasterizerStateFillMode),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE CULL MODE", "DD", tavroSetRasterizerStateCullMode),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE CLOCKWISE FRONT FACE", "DD", tavroSetRasterizerStateClockwiseFrontFace),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE DEPTH BIAS", "DL", tavroSetRasterizerStateDepthBias),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE MAX DEPTH BIAS", "DF", tavroSetRasterizerStateMaxDepthBias),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE SLOPE SCALED DEPTH BIAS", "DF",
                      tavroSetRasterizerStateSlopeScaledDepthBias),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE DEPTH CLIPPING ENABLED", "DD",
                      tavroSetRasterizerStateDepthClippingEnabled),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE ANTIALIASED LINE ENABLED", "DD",
                      tavroSetRasterizerStateAntialiasedLineEnabled),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE ALPHA LINE ANTIALIASING ENABLED", "DD",
                      tavroSetRasterizerStateAlphaLineAntialiasingEnabled),

        TAVRO_COMMAND("TAVRO CREATE SAMPLER STATE[", "D", tavroCreateSamplerState),
        TAVRO_COMMAND("TAVRO DELETE SAMPLER STATE", "D", tavroDeleteSamplerState),
        TAVRO_COMMAND("TAVRO SAMPLER STATE EXISTS[", "DD", tavroSamplerStateExists),
        TAVRO_COMMAND("TAVRO SET SAMPLER STATE FILTER", "DD", tavroSetSamplerStateFilter),
        // Without a W mode the third coordinate wraps.
        TAVRO_COMMAND_DEFAULTS("TAVRO SET SAMPLER STATE TEXTURE ADDRESS MODE", "DDDD",
                               tavroSetSamplerStateTextureAddressMode, (4, 3),
                               static_cast<std::uint32_t>(gfx::TextureAddressMode::Wrap)),
        TAVRO_COMMAND("TAVRO SET SAMPLER STATE LOD", "DFF", tavroSetSamplerStateLOD),
        TAVRO_COMMAND("TAVRO SET SAMPLER STATE MIP LOD BIAS", "DF", tavroSetSamplerStateMipLODBias),
        TAVRO_COMMAND("TAVRO SET SAMPLER STATE MAX ANISOTROPY", "DD", tavroSetSamplerStateMaxAnisotropy),
        TAVRO_COMMAND("TAVRO SET SAMPLER STATE COMPARISON FUNCTION", "DD", tavroSetSamplerStateComparisonFunction),
        TAVRO_COMMAND("TAVRO SET SAMPLER STATE BORDER COLOR", "DD", tavroSetSamplerStateBorderColor));
    // The span views the static vector without copying it.
    return entries;
}

}  // namespace tavro::host
