// Sprite shaders: the engine's unit quad, once per sprite of a run. Each sprite's world
// matrix, its product with the overlay projection and its four texture corners come from
// its record at t24, so sprites sharing their images and shader draw together.

Texture2D DiffuseMap;
SamplerState DiffuseSampler
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct SpriteInstance
{
    float4x4 World;
    float4x4 WorldViewProj;
    float4 TopCorners;     // top-left u v, top-right u v
    float4 BottomCorners;  // bottom-left u v, bottom-right u v
};
StructuredBuffer<SpriteInstance> Sprites : register(t24);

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
    float4 worldPosition : POSITION;
    float4 colour : COLOR;
    float2 uv : TEXCOORD;
};

PixelInput VS(VertexInput input)
{
    PixelInput output;
    output.worldPosition = mul(input.position, Sprites[input.instance].World);
    output.position = mul(input.position, Sprites[input.instance].WorldViewProj);
    output.colour = input.colour;
    // The quad's own coordinates are 0 or 1 at its corners: they pick the sprite's corner
    // exactly (each weight is 0 or 1).
    float4 top = Sprites[input.instance].TopCorners;
    float4 bottom = Sprites[input.instance].BottomCorners;
    float a = input.uv.x, b = input.uv.y;
    output.uv = (1.0f - a) * (1.0f - b) * top.xy + a * (1.0f - b) * top.zw + (1.0f - a) * b * bottom.xy + a * b * bottom.zw;
    return output;
}

float4 PS(PixelInput input) : SV_TARGET
{
    float4 sampled = DiffuseMap.Sample(DiffuseSampler, input.uv);
    clip(sampled.a - 0.004f);
    return sampled;
}
