/*
 * Keeps the table of system layers and the counter behind automatic layer priorities. Host layers
 * come from create, which keeps only the low 16 bits of the priority and draws from the counter
 * when those bits are 0. System layers come from createSystem, which hands back a layer already in
 * the table or appends the next one in index order, so a system layer's index equals its priority.
 * createSystemLayers resets the counter and fills the table; releaseSystemLayers empties it, and
 * systemLayer then returns the shared null pointer.
 */
#include "overlay/sprite_layer.hpp"

#include <vector>

#include "core/fatal_error.hpp"

namespace tavro {
namespace {

std::vector<std::shared_ptr<SpriteLayer>>& systemLayers() {
    static auto& layers = *new std::vector<std::shared_ptr<SpriteLayer>>();  // shutdown may follow static destruction
    return layers;
}

// Holds the last automatic priority handed out; starting at 1 makes the first automatic layer
// priority 2, just past the default layer.
std::uint16_t automaticPriority = 1;

std::uint16_t nextAutomaticPriority() {
    // 0 is the GUI layer's and stays out of the cycle: after 65535 the count goes on at 1.
    automaticPriority = automaticPriority == 0xFFFF ? 1 : static_cast<std::uint16_t>(automaticPriority + 1);
    return automaticPriority;
}

// An empty pointer that lives for the whole program, so systemLayer can return a reference even
// when the table has no entry at that index.
const std::shared_ptr<SpriteLayer> noLayer;

}  // namespace

std::shared_ptr<SpriteLayer> SpriteLayer::create(std::uint32_t priority) {
    // Only the low 16 bits count: 0x10005 gives 5, while 0x10000 gives 0 and so takes the next
    // automatic priority.
    const auto low = static_cast<std::uint16_t>(priority & 0xFFFF);
    return std::shared_ptr<SpriteLayer>(new SpriteLayer(low == 0 ? nextAutomaticPriority() : low, false));
}

std::shared_ptr<SpriteLayer> SpriteLayer::createSystem(std::uint32_t index) {
    auto& layers = systemLayers();
    // A repeated request returns the same shared layer, not a new one.
    if (index < layers.size()) return layers[index];
    // Past this check, index equals the table size: that is the only case that makes a new layer.
    if (index > layers.size()) core::reportFatalError("System SpriteLayers must be created in order!", 99);
    if (index > static_cast<std::uint32_t>(SystemLayer::Default)) {
        core::reportFatalError("Unknown SystemLayer enumeration provided to SpriteLayer::CreateSystem()!\r\nThis "
                               "function should only be used internally by the engine.",
                               99);
    }
    // The GUI layer is priority 0, the default layer 1.
    std::shared_ptr<SpriteLayer> layer(new SpriteLayer(static_cast<std::uint16_t>(index), true));
    layers.push_back(layer);
    return layer;
}

void SpriteLayer::setPriority(std::uint32_t priority) {
    if (system_) core::reportFatalError("Cannot change priority of a system level SpriteLayer!", 98);
    const auto low = static_cast<std::uint16_t>(priority & 0xFFFF);
    // Example: 0x20000 masks to 0 and is stored as 1, the default layer's priority.
    priority_ = low == 0 ? 1 : low;
}

const std::shared_ptr<SpriteLayer>& systemLayer(SystemLayer which) {
    const auto index = static_cast<std::size_t>(which);
    return index < systemLayers().size() ? systemLayers()[index] : noLayer;
}

void createSystemLayers() {
    // The counter restarts on every engine start, so the first automatic host layer after it is 2
    // again.
    automaticPriority = 1;
    SpriteLayer::createSystem(static_cast<std::uint32_t>(SystemLayer::Gui));
    SpriteLayer::createSystem(static_cast<std::uint32_t>(SystemLayer::Default));
}

void releaseSystemLayers() { systemLayers().clear(); }

}  // namespace tavro
