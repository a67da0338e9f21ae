// 3D line shaders: the vertices are world-space points carrying their segment's colour.

cbuffer MatrixBuffer : register(b0)
{
    float4x4 ViewProj;
};

struct LineVertex
{
    float3 position : POSITION;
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
    output.position = mul(float4(input.position, 1.0f), ViewProj);
    output.colour = input.colour;
    return output;
}

float4 PS(LinePixel input) : SV_TARGET
{
    return input.colour;
}
