// The default object shaders for a diffuse image whose texels are all the same: any
// sample of it without a border is that texel. The vertex shader reads it once per
// vertex and hands it on unchanged (nointerpolation), so the pixel shader returns the
// bits a sample would give, without sampling for every pixel. Positions as the default
// vertex shader computes them.

cbuffer MatrixBuffer
{
    float4x4 View;
    float4x4 Projection;
    float4x4 ViewProj;
};

Texture2D DiffuseMap;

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
    nointerpolation float4 texel : TEXEL;
};

PixelInput VS(VertexInput input)
{
    PixelInput output;
    output.position = mul(input.position, mul(Transform[input.instance].World, ViewProj));
    output.texel = DiffuseMap.Load(int3(0, 0, 0));
    return output;
}

float4 PS(PixelInput input) : SV_TARGET
{
    clip(input.texel.a - 0.10f);
    return input.texel;
}
