#pragma once
// Test models from Debian's assimp-testmodels, the objects TAVRO LOAD OBJECT makes of them,
// and a look at them through a camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "image/image.hpp"
#include "math/command_calls.hpp"
#include "platform/gfx/context.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"
#include "support/short_forms.hpp"

namespace tavro::testing {

inline const std::string models = "/usr/share/assimp/models/";

// A model file must be there: CI installs the package, and a missing file fails.
inline std::string model(const std::string& relative) {
    const std::string path = models + relative;
    EXPECT_TRUE(std::filesystem::exists(path)) << path << " is missing: install assimp-testmodels";
    return path;
}

inline Object& objectAt(std::uint32_t handle) { return core::registries().objects.resolve(handle, "test"); }

// The meshes of an object, each once, in limb order.
inline std::vector<Mesh*> meshesOf(std::uint32_t handle) {
    std::vector<Mesh*> meshes;
    for (const Limb* limb : objectAt(handle).flatLimbs) {
        for (const auto& slot : limb->meshSlots) {
            if (std::find(meshes.begin(), meshes.end(), slot.mesh.get()) == meshes.end()) meshes.push_back(slot.mesh.get());
        }
    }
    return meshes;
}

// Renders the object with a 64 x 64 camera looking at the middle of its box from -z.
inline std::vector<std::uint8_t> renderFront(std::uint32_t object, std::uint32_t& centre) {
    const std::uint32_t camera = call<std::uint32_t>("TAVRO CREATE CAMERA[", "D");
    const std::uint32_t image = call<std::uint32_t>("TAVRO SET NEW CAMERA RENDER TARGET[", "DDDD", camera, 64u, 64u);
    call<void>("TAVRO SET CAMERA ASPECT RATIO", "DF", camera, 1.0f);
    call<void>("TAVRO SET CAMERA BACKDROP", "DD", camera, 0xFF0000FFu);
    const Object& o = objectAt(object);
    const math::Float3 middle{(o.boundingBoxMin.x + o.boundingBoxMax.x) / 2, (o.boundingBoxMin.y + o.boundingBoxMax.y) / 2,
                              (o.boundingBoxMin.z + o.boundingBoxMax.z) / 2};
    const float reach = std::max({o.boundingBoxMax.x - o.boundingBoxMin.x, o.boundingBoxMax.y - o.boundingBoxMin.y,
                                  o.boundingBoxMax.z - o.boundingBoxMin.z});
    call<void>("TAVRO SET CAMERA RANGE", "DFF", camera, reach * 0.01f, reach * 10.0f);
    call<void>("TAVRO SET CAMERA POSITION", "DFFF", camera, middle.x, middle.y, middle.z - reach * 1.2f);
    call<void>("TAVRO SET CAMERA LOOKAT", "DFFF", camera, middle.x, middle.y, middle.z);
    call<void>("TAVRO RENDER CAMERA", "D", camera);
    auto pixels = engine().context->readTexture(*core::registries().images.resolve(image, "test").texture());
    std::memcpy(&centre, &pixels[(32 * 64 + 32) * 4], 4);
    call<void>("TAVRO DELETE CAMERA", "D", camera);
    return pixels;
}

inline int channel(std::uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

// The texture of the first mesh that has one.
inline std::shared_ptr<Image> firstTexture(std::uint32_t object) {
    for (const Limb* limb : objectAt(object).flatLimbs) {
        for (const auto& slot : limb->meshSlots) {
            if (slot.mesh->texture(0)) return slot.mesh->texture(0);
        }
    }
    return nullptr;
}

}  // namespace tavro::testing
