#pragma once
// What the HLSL compiler hands back for one entry point: SPIR-V plus the reflection the
// layer needs to create input layouts and to bind D3D slots when it links GL programs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx_enums.hpp"

namespace tavro::gfx {

// One varying or vertex attribute, matched between stages by semantic as D3D does.
struct SignatureElement {
    std::string semantic;  // upper case, index always written: "TEXCOORD0", "COLOR1"
    std::uint32_t location = 0;
    bool patch = false;  // per-patch data between hull and domain stages
};

// The register file a resource sits in: b, t, s or u.
enum class RegisterClass : std::uint8_t { ConstantBuffer, ShaderResource, Sampler, UnorderedAccess };

enum class ResourceKind : std::uint8_t {
    ConstantBuffer,   // cbuffer
    Texture,          // Texture1D/2D/3D/Cube and arrays
    TexelBuffer,      // Buffer<T>
    Sampler,          // SamplerState, SamplerComparisonState
    StorageBuffer,    // StructuredBuffer, ByteAddressBuffer and their RW forms
    StorageImage,     // RWTexture*
    StorageTexelBuffer,  // RWBuffer<T>
};

struct ResourceBinding {
    std::string name;
    RegisterClass registerClass = RegisterClass::ShaderResource;
    ResourceKind kind = ResourceKind::Texture;
    std::uint32_t slot = 0;       // register number
    std::uint32_t byteSize = 0;   // constant buffers: declared size in bytes
    bool hasCounter = false;      // append/consume and counter-carrying structured buffers
};

struct ShaderReflection {
    std::vector<SignatureElement> inputs;
    std::vector<SignatureElement> outputs;
    std::vector<ResourceBinding> resources;
    std::uint32_t threadGroupSize[3] = {1, 1, 1};  // compute
    std::uint32_t outputControlPoints = 0;         // hull
    // Tessellation modes (SPIR-V execution mode numbers) the hull stage declares and GL
    // wants on the evaluation stage.
    std::vector<std::uint32_t> tessellationModes;
};

// The "bytecode" of a shader: kept for the shader's life; input layouts are made against it.
struct ShaderBytecode {
    ShaderStage stage = ShaderStage::Vertex;
    std::string entryPoint;
    std::string sourceName;
    std::vector<std::uint32_t> spirv;
    ShaderReflection reflection;
};

// "COLOR" and "color0" both become "COLOR0".
std::string normaliseSemantic(const std::string& semantic);

}  // namespace tavro::gfx
