#include "core/registries.hpp"

namespace tavro::core {

void Registries::clearAll() {
    animations.clear();
    objects.clear();
    limbs.clear();
    meshes.clear();
    images.clear();
    sprites.clear();
    spriteLayers.clear();
    cameras.clear();
    vertexLayouts.clear();
    shaderTechniques.clear();
    vertexShaders.clear();
    hullShaders.clear();
    domainShaders.clear();
    geometryShaders.clear();
    pixelShaders.clear();
    computeShaders.clear();
    arrayBuffers.clear();
    structuredBuffers.clear();
    byteAddressBuffers.clear();
    constantBuffers.clear();
    renderStates.clear();
    samplerStates.clear();
    blendStates.clear();
    depthStencilStates.clear();
    fonts.clear();
    labels.clear();
    pixelMaps.clear();
    vertices.clear();
}

Registries& registries() {
    // Never destroyed: the registries are emptied by Destructor, which may come after
    // static destruction has begun.
    static auto& instance = *new Registries();
    return instance;
}

}  // namespace tavro::core
