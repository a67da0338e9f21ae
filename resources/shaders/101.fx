// Default object shaders: instanced meshes with one diffuse texture.

cbuffer MatrixBuffer
{
    float4x4 View;
    float4x4 Projection;
    float4x4 ViewProj;
};

Texture2D DiffuseMap;
SamplerState DiffuseSampler
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Wrap;
    AddressV = Wrap;
};

struct InstanceTransform
{
    float4x4 World;
    float4x4 WorldViewProjection;
};
StructuredBuffer<InstanceTransform> Transform : register(t24);

struct VertexInput
{
    float4 position : POSITION;
    float4 colour : COLOR;
    float2 uv : TEXCOORD;
    uint instance : SV_InstanceId;
};

struct PixelInput
{
    float4 position : SV_POSITION;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD;
};

struct DepthOnlyPixelInput
{
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD;
};

PixelInput VS(VertexInput input)
{
    PixelInput output;
    output.position = mul(input.position, mul(Transform[input.instance].World, ViewProj));
    output.colour = input.colour;
    output.uv = input.uv;
    return output;
}

float4 PS(PixelInput input) : SV_TARGET
{
    float4 sampled = DiffuseMap.Sample(DiffuseSampler, input.uv);
    clip(sampled.a - 0.10f);
    return sampled;
}

DepthOnlyPixelInput DepthOnlyVS(VertexInput input)
{
    DepthOnlyPixelInput output;
    output.position = mul(input.position, mul(Transform[input.instance].World, ViewProj));
    output.uv = input.uv;
    return output;
}

void DepthOnlyPS(DepthOnlyPixelInput input)
{
    clip(DiffuseMap.Sample(DiffuseSampler, input.uv).a - 0.1f);
}
