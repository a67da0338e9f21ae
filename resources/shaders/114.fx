// Drawable pixel shaders: they take what the sprite vertex shader gives.

cbuffer MatrixBuffer : register(b0)
{
    float4x4 World;
    float4x4 WorldViewProj;
};

struct PixelInput
{
    float4 position : SV_POSITION;
    float4 worldPosition : POSITION;
    float4 colour : COLOR;
    float2 uv : TEXCOORD;
};

cbuffer DataBuffer : register(b1)
{
    float Opacity;
};

Texture2D DiffuseMap;
SamplerState DiffuseSampler
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Clamp;
    AddressV = Clamp;
};

float4 ImagePS(PixelInput input) : SV_TARGET
{
    float4 colour = DiffuseMap.Sample(DiffuseSampler, input.uv);
    colour.a *= Opacity;
    clip(colour.a - 0.004f);
    return colour;
}
