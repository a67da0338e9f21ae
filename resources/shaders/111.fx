// 3D line shaders: vertices are already in world space.

cbuffer MatrixBuffer
{
    float4x4 ViewProj;
};

struct LineVertex
{
    float4 position : POSITION;
    float4 colour : COLOR;
};

struct LinePixel
{
    float4 position : SV_POSITION;
    float4 colour : COLOR;
};

LinePixel VS(LineVertex input)
{
    LinePixel output;
    output.position = mul(input.position, ViewProj);
    output.colour = input.colour;
    return output;
}

float4 PS(LinePixel input) : SV_TARGET
{
    return input.colour;
}
