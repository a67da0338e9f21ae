// Sprite shaders: one textured quad per sprite.

cbuffer MatrixBuffer
{
    float4x4 World;
    float4x4 WorldViewProj;
};

Texture2D DiffuseMap;
SamplerState DiffuseSampler
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VertexInput
{
    float4 position : POSITION;
    float4 colour : COLOR;
    float2 uv : TEXCOORD;
};

struct PixelInput
{
    float4 position : SV_POSITION;
    float4 worldPosition : POSITION;
    float4 colour : COLOR;
    float2 uv : TEXCOORD;
};

PixelInput VS(VertexInput input)
{
    PixelInput output;
    output.worldPosition = mul(input.position, World);
    output.position = mul(input.position, WorldViewProj);
    output.colour = input.colour;
    output.uv = input.uv;
    return output;
}

float4 PS(PixelInput input) : SV_TARGET
{
    float4 sampled = DiffuseMap.Sample(DiffuseSampler, input.uv);
    clip(sampled.a - 0.004f);
    return sampled;
}
