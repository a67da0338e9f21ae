/*
 * Empties and queries the single process-wide set of per-kind registries that registries() hands
 * out. clearAll drops each kind's table in a fixed shutdown order, holdsAnywhere asks every kind
 * whether a handle names a live entry, and the accessor builds the set on first call and never
 * frees it.
 */
#include "core/registries.hpp"

namespace tavro::core {

// Each Registry::clear swaps its table out before the owners in it are released, so a destructor
// that reaches back into its own registry finds it already empty. Animations go before objects and
// limbs.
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

// An entry matches only its whole handle, so a handle whose entry was removed, or whose slot now
// holds a different handle, is false in every kind.
bool Registries::holdsAnywhere(std::uint32_t handle) const {
    return objects.contains(handle) || limbs.contains(handle) || meshes.contains(handle) || images.contains(handle) ||
           sprites.contains(handle) || spriteLayers.contains(handle) || animations.contains(handle) ||
           cameras.contains(handle) || vertexLayouts.contains(handle) || shaderTechniques.contains(handle) ||
           vertexShaders.contains(handle) || pixelShaders.contains(handle) || geometryShaders.contains(handle) ||
           hullShaders.contains(handle) || domainShaders.contains(handle) || computeShaders.contains(handle) ||
           arrayBuffers.contains(handle) || structuredBuffers.contains(handle) ||
           byteAddressBuffers.contains(handle) || constantBuffers.contains(handle) || renderStates.contains(handle) ||
           samplerStates.contains(handle) || blendStates.contains(handle) || depthStencilStates.contains(handle) ||
           fonts.contains(handle) || labels.contains(handle) || pixelMaps.contains(handle) ||
           vertices.contains(handle);
}

Registries& registries() {
    // Never destroyed: the registries are emptied by Destructor, which may come after
    // static destruction has begun.
    static auto& instance = *new Registries();
    return instance;
}

}  // namespace tavro::core
