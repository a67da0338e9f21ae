#pragma once
// Binding a drawn thing's texture or buffer views only when they differ from what the last
// draw bound, so runs of meshes and sprites sharing their resources bind them once.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/gfx/context.hpp"
#include "platform/gfx/resources.hpp"

namespace tavro {

// Binds `views` at `firstSlot` of every graphics stage when any differs from `bound` (view
// serials, 0: none), and records them there.
template <std::size_t N>
void bindViewsIfChanged(gfx::DeviceContext& context, std::uint32_t firstSlot,
                        const std::array<std::shared_ptr<gfx::ShaderResourceView>, N>& views,
                        std::array<gfx::SerialId, N>& bound) {
    bool changed = false;
    for (std::size_t slot = 0; slot < N; ++slot) {
        const gfx::SerialId serial = views[slot] ? views[slot]->serial() : 0;
        if (bound[slot] != serial) {
            bound[slot] = serial;
            changed = true;
        }
    }
    if (!changed) return;
    for (gfx::ShaderStage stage : gfx::graphicsStages) context.setShaderResources(stage, firstSlot, views);
}

}  // namespace tavro
