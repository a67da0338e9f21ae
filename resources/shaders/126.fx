// The engine's declarations for user shaders: #include <vorrin>

#ifndef VORRIN_INCLUDED
#define VORRIN_INCLUDED

#define CBID_PERFRAME b0

cbuffer Vorrin__PerFrameData : register(CBID_PERFRAME)
{
    float4x4 View;
    float4x4 Projection;
    float4x4 ViewProj;
    float4 CameraPos;
};

struct InstanceTransform
{
    float4x4 World;
    float4x4 WorldViewProjection;
};
StructuredBuffer<InstanceTransform> Transform : register(t24);

#endif
