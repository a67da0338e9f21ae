// Primitive shape commands: each builds one mesh of its shape in the given vertex layout
// and returns a new object showing it. The shapes take the default texture like any new mesh.
#include <memory>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/vertex_layout.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/host_bridge.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"
#include "scene/primitive_shapes.hpp"

namespace tavro::host {
namespace {

// Slice and stack counts for the sphere forms that leave them out, so `tavroCreateObjectSphere(r)`
// builds a 16 by 16 sphere.
constexpr std::uint32_t sphereSlices = 16, sphereStacks = 16;
// Cylinder forms without slices and stacks use 18 slices around and a single stack along the
// height.
constexpr std::uint32_t cylinderSlices = 18, cylinderStacks = 1;

// 0 or the engine's default layout's handle give the default layout, as for TAVRO CREATE MESH.
std::shared_ptr<VertexLayout> layoutOf(std::uint32_t handle, const char* fn) {
    // A null fallback is still returned for handle 0. The fallback's handle is only compared when
    // a fallback exists, so the default layout never goes through a registry lookup.
    const auto& fallback = defaultPipeline().defaultVertexLayout;
    if (handle == 0 || (fallback && handle == fallback->handle())) return fallback;
    // Any other handle must be in the vertex layout registry. The command's name goes along with
    // it for the lookup's error report.
    return registries().vertexLayouts.resolveShared(handle, fn);
}

// Every create command builds its options here, so every primitive gets the same layout rule and
// the engine's default image as its texture.
PrimitiveOptions optionsFor(std::uint32_t layout, const char* fn) {
    PrimitiveOptions options;
    options.layout = layoutOf(layout, fn);
    options.defaultTexture = engine().defaultImage;
    return options;
}

// The mesh is moved into a new object, and the value that `registries().objects.add` returns is
// handed back as the command's result.
std::uint32_t objectShowing(std::shared_ptr<Mesh> mesh) {
    return registries().objects.add(Object::create(std::move(mesh)));
}

}  // namespace

// Any nonzero `facesNegativeZ`, such as 2, turns the quad to face negative Z; 0 keeps it facing
// positive Z.
std::uint32_t tavroCreateObjectQuad(float width, float height, std::uint32_t facesNegativeZ, std::uint32_t layout) {
    return objectShowing(createQuadMesh(width, height, facesNegativeZ != 0, optionsFor(layout, __func__)));
}

// A cube takes one edge size; a box takes a separate width, height and depth.
std::uint32_t tavroCreateObjectCube(float size, std::uint32_t layout) {
    return objectShowing(createCubeMesh(size, optionsFor(layout, __func__)));
}

std::uint32_t tavroCreateObjectBox(float width, float height, float depth, std::uint32_t layout) {
    return objectShowing(createBoxMesh(width, height, depth, optionsFor(layout, __func__)));
}

// The slices and stacks and the layout may each be left out, independently.
std::uint32_t tavroCreateObjectSphere(float radius, std::uint32_t slices, std::uint32_t stacks, std::uint32_t layout) {
    // The full sphere form. The three shorter overloads below fill in the missing values and then
    // call this one.
    return objectShowing(createSphereMesh(radius, slices, stacks, optionsFor(layout, __func__)));
}
// The layout becomes 0, so the sphere gets the engine's default layout.
std::uint32_t tavroCreateObjectSphere(float radius, std::uint32_t slices, std::uint32_t stacks) {
    return tavroCreateObjectSphere(radius, slices, stacks, 0);
}
// The second argument of this two-argument form is a layout, not a slice count. So `(1.0f, 5)`
// gives 16 slices, 16 stacks and layout 5.
std::uint32_t tavroCreateObjectSphere(float radius, std::uint32_t layout) {
    return tavroCreateObjectSphere(radius, sphereSlices, sphereStacks, layout);
}
std::uint32_t tavroCreateObjectSphere(float radius) {
    // Radius only: default slices and stacks plus layout 0.
    return tavroCreateObjectSphere(radius, sphereSlices, sphereStacks, 0);
}

std::uint32_t tavroCreateObjectCylinder(float bottomRadius, float topRadius, float height, std::uint32_t slices,
                                        std::uint32_t stacks, std::uint32_t layout) {
    // The full cylinder form, which the shorter overloads forward to. It takes separate bottom and
    // top radii.
    return objectShowing(
        createCylinderMesh(bottomRadius, topRadius, height, slices, stacks, optionsFor(layout, __func__)));
}
std::uint32_t tavroCreateObjectCylinder(float bottomRadius, float topRadius, float height, std::uint32_t slices,
                                        std::uint32_t stacks) {
    // The layout becomes 0, giving the engine's default layout.
    return tavroCreateObjectCylinder(bottomRadius, topRadius, height, slices, stacks, 0);
}
std::uint32_t tavroCreateObjectCylinder(float bottomRadius, float topRadius, float height, std::uint32_t layout) {
    // Like the two-argument sphere form, a single trailing unsigned here is the layout, with 18
    // slices and 1 stack.
    return tavroCreateObjectCylinder(bottomRadius, topRadius, height, cylinderSlices, cylinderStacks, layout);
}
std::uint32_t tavroCreateObjectCylinder(float bottomRadius, float topRadius, float height) {
    return tavroCreateObjectCylinder(bottomRadius, topRadius, height, cylinderSlices, cylinderStacks, 0);
}

// Sphere and cylinder are registered once per argument count under one name. Each entry has its
// own type string and picks its overload through the `U(F, ...)` signature.
std::span<const CommandEntry> primitiveCommands() {
    using U = std::uint32_t;
    using F = float;
    // The function-local static is built on the first call, and later calls reuse the same vector.
    static const std::vector<CommandEntry> entries = commandList(
        // Layout 0 is the engine's default layout; a quad faces +Z unless its flag is set.
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE OBJECT QUAD[", "DFFDD", tavroCreateObjectQuad, (2, 3, 4), 0u, 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE OBJECT CUBE[", "DFD", tavroCreateObjectCube, (1, 2), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE OBJECT BOX[", "DFFFD", tavroCreateObjectBox, (3, 4), 0u),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT SPHERE[", "DF", tavroCreateObjectSphere, U(F)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT SPHERE[", "DFD", tavroCreateObjectSphere, U(F, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT SPHERE[", "DFDD", tavroCreateObjectSphere, U(F, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT SPHERE[", "DFDDD", tavroCreateObjectSphere, U(F, U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT CYLINDER[", "DFFF", tavroCreateObjectCylinder, U(F, F, F)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT CYLINDER[", "DFFFD", tavroCreateObjectCylinder, U(F, F, F, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT CYLINDER[", "DFFFDD", tavroCreateObjectCylinder, U(F, F, F, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE OBJECT CYLINDER[", "DFFFDDD", tavroCreateObjectCylinder,
                               U(F, F, F, U, U, U)));
    // The span points into the static vector, so it stays valid after the call returns.
    return entries;
}

}  // namespace tavro::host
