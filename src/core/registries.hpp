/*
 * Gathers one Registry per kind of engine object into a struct reached through registries(). The
 * kinds are only forward-declared, so including this header does not pull in their definitions.
 * Each member's text is what a failed lookup of that kind reports, and clearAll decides the order
 * in which the kinds are emptied at shutdown.
 */
#pragma once
// The 28 registries of named engine objects, created at load in this order and emptied at
// shutdown in the order of Registries::clearAll.
#include "core/registry.hpp"

namespace tavro {
class Object;
class Limb;
class Mesh;
class Image;
class Sprite;
class SpriteLayer;
class Animation;
class Camera;
class VertexLayout;
class VertexLayoutVertex;
class ShaderTechnique;
class VertexShader;
class PixelShader;
class GeometryShader;
class HullShader;
class DomainShader;
class ComputeShader;
class ArrayBuffer;
class StructuredBuffer;
class ByteAddressBuffer;
class ConstantBuffer;
class RenderState;
class SamplerState;
class BlendState;
class DepthStencilState;
class Font;
class Label;
class PixelMap;
}  // namespace tavro

namespace tavro::core {

// Members are constructed in declaration order when registries() first runs. Handles are looked up
// per member, so the same handle value can be asked of any kind. holdsAnywhere checks all of them.
struct Registries {
    Registry<Object> objects{"No such Object exists!"};
    Registry<Limb> limbs{"No such Limb exists!"};
    Registry<Mesh> meshes{"No such Mesh exists!"};
    Registry<Image> images{"No such Image exists!"};
    Registry<Sprite> sprites{"No such Sprite exists!"};
    Registry<SpriteLayer> spriteLayers{"No such SpriteLayer exists!"};
    Registry<Animation> animations{"No such Animation exists!"};
    Registry<Camera> cameras{"No such Camera exists!"};
    Registry<VertexLayout> vertexLayouts{"No such VertexLayout exists!"};
    Registry<ShaderTechnique> shaderTechniques{"No such ShaderTechnique exists!"};
    Registry<VertexShader> vertexShaders{"No such VertexShader exists!"};
    Registry<PixelShader> pixelShaders{"No such PixelShader exists!"};
    Registry<GeometryShader> geometryShaders{"No such GeometryShader exists!"};
    Registry<HullShader> hullShaders{"No such HullShader exists!"};
    Registry<DomainShader> domainShaders{"No such DomainShader exists!"};
    // A null text makes a failed lookup or refuseOtherKind report the generic "No such resource
    // exists!" instead of naming the kind.
    Registry<ComputeShader> computeShaders{nullptr};
    Registry<ArrayBuffer> arrayBuffers{"No such ArrayBuffer exists!"};
    Registry<StructuredBuffer> structuredBuffers{"No such StructuredBuffer exists!"};
    Registry<ByteAddressBuffer> byteAddressBuffers{"No such ByteAddressBuffer exists!"};
    Registry<ConstantBuffer> constantBuffers{"No such ConstantBuffer exists!"};
    Registry<RenderState> renderStates{"No such RenderState exists!"};
    Registry<SamplerState> samplerStates{"No such SamplerState exists!"};
    Registry<BlendState> blendStates{"No such BlendState exists!"};
    Registry<DepthStencilState> depthStencilStates{"No such DepthStencilState exists!"};
    Registry<Font> fonts{"No such Font exists!"};
    Registry<Label> labels{"No such Label exists!"};
    Registry<PixelMap> pixelMaps{"No such PixelMap exists!"};
    // This member holds VertexLayoutVertex objects. Like computeShaders it has no kind-specific
    // lookup text.
    Registry<VertexLayoutVertex> vertices{nullptr};

    // Shutdown order.
    void clearAll();
};

// Returns the same instance on every call. It is created on the first call and never destroyed.
Registries& registries();

}  // namespace tavro::core
