// Drawable shaders: the engine's unit quad, once per drawable of a run. Each drawable's
// World x ViewProjection and its four data values (the corner colours of a rectangle or a
// line, the centre and rim colours of a circle, an image's opacity) come from its record at
// t24, so a run of drawables of one kind and one texture is a single draw.

Texture2D DiffuseMap;
SamplerState DiffuseSampler
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct DrawableInstance
{
    float4x4 WorldViewProj;
    float4 DataA;  // top-left colour; circle centre colour; opacity in x; text image size in x y
    float4 DataB;  // top-right colour; circle rim colour
    float4 DataC;  // bottom-left colour
    float4 DataD;  // bottom-right colour
};
StructuredBuffer<DrawableInstance> Drawables : register(t24);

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
    float2 uv : TEXCOORD0;
    // The same for every pixel of a drawable: blending them across the quad's two triangles
    // would not give the rectangle's bilinear gradient.
    nointerpolation float4 dataA : TEXCOORD1;
    nointerpolation float4 dataB : TEXCOORD2;
    nointerpolation float4 dataC : TEXCOORD3;
    nointerpolation float4 dataD : TEXCOORD4;
};

PixelInput VS(VertexInput input)
{
    PixelInput output;
    output.position = mul(input.position, Drawables[input.instance].WorldViewProj);
    output.uv = input.uv;
    output.dataA = Drawables[input.instance].DataA;
    output.dataB = Drawables[input.instance].DataB;
    output.dataC = Drawables[input.instance].DataC;
    output.dataD = Drawables[input.instance].DataD;
    return output;
}

// Rectangles and lines: the corner colours blended bilinearly over the quad.
float4 RectPS(PixelInput input) : SV_TARGET
{
    float u = input.uv.x;
    float v = input.uv.y;
    return input.dataA * (1 - u) * (1 - v) + input.dataB * u * (1 - v) + input.dataC * (1 - u) * v + input.dataD * u * v;
}

// The disc inscribed in the quad, the centre colour running to the rim colour.
float4 CirclePS(PixelInput input) : SV_TARGET
{
    float d = length(input.uv - float2(0.5f, 0.5f));
    clip(0.5f - d);
    return input.dataA + (input.dataB - input.dataA) * (2 * d);
}

// Images under an opacity.
float4 ImagePS(PixelInput input) : SV_TARGET
{
    float4 colour = DiffuseMap.Sample(DiffuseSampler, input.uv);
    colour.a *= input.dataA.x;
    clip(colour.a - 0.004f);
    return colour;
}

// Printed texts. Their quads lie on whole pixels at the text image's own size, so each pixel
// centre falls on a texel centre, where filtering returns that texel alone: the texel is
// read directly (dataA.xy is the image's size), which a software rasterizer does far faster.
float4 TextPS(PixelInput input) : SV_TARGET
{
    float4 texel = DiffuseMap.Load(int3(int2(input.uv * input.dataA.xy), 0));
    clip(texel.a - 0.004f);
    return texel;
}
