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
    float4 ColourA;
    float4 ColourB;
};

float4 CirclePS(PixelInput input) : SV_TARGET
{
    float d = length(input.uv - float2(0.5f, 0.5f));
    clip(0.5f - d);
    return ColourA + (ColourB - ColourA) * (2 * d);
}
