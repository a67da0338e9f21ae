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
    float4 TLColour;
    float4 TRColour;
    float4 BLColour;
    float4 BRColour;
};

float4 RectPS(PixelInput input) : SV_TARGET
{
    float u = input.uv.x;
    float v = input.uv.y;
    return TLColour * (1 - u) * (1 - v) + TRColour * u * (1 - v) + BLColour * (1 - u) * v + BRColour * u * v;
}
