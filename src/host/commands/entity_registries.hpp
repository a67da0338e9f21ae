/*
 * Specialises EntityRegistry for Camera, Object and Limb, so entity<Kind> and sharedEntity<Kind>
 * resolve handles through the matching member of core::registries(). These specialisations must be
 * visible wherever the shared command templates are instantiated.
 */
#pragma once
// Where the shared entity commands find each kind's handles.
#include "core/registries.hpp"
#include "host/commands/entity_transform_commands.hpp"

namespace tavro::host {

template <> struct entityCommands::EntityRegistry<Camera> {
    static core::Registry<Camera>& get() { return core::registries().cameras; }
};
template <> struct entityCommands::EntityRegistry<Object> {
    static core::Registry<Object>& get() { return core::registries().objects; }
};
template <> struct entityCommands::EntityRegistry<Limb> {
    static core::Registry<Limb>& get() { return core::registries().limbs; }
};

}  // namespace tavro::host
