#pragma once
// Objects and limbs built through the host's commands, a stand-in for the host's core
// block (string allocator, array functions), and the helpers the object tests share.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/fatal_pattern.hpp"
#include "core/registries.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shader_technique.hpp"
#include "host/commands/mesh_commands.hpp"
#include "host/commands/object_commands.hpp"
#include "host/host_bridge.hpp"
#include "math/command_calls.hpp"
#include "math/math_handles.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"
#include "support/engine_session.hpp"

namespace tavro::testing {

using U = std::uint32_t;

inline Object& objectAt(U handle) { return core::registries().objects.resolve(handle, "test"); }
inline Limb& limbAt(U handle) { return core::registries().limbs.resolve(handle, "test"); }
inline Mesh& meshAt(U handle) { return core::registries().meshes.resolve(handle, "test"); }
inline U defaultTechnique() { return core::registries().shaderTechniques.reRegistered(defaultPipeline().defaultTechnique); }

// A quad 0.2 wide around the origin in the built-in layout (POSITION, COLOR, TEXCOORD,
// NORMAL), texture coordinates 0..1, written through the lock commands.
inline U makeQuad() {
    const U mesh = call<U>("TAVRO CREATE MESH[", "DDD", 4u, 6u);
    Mesh& m = meshAt(mesh);
    const U normal = m.semanticOffset("NORMAL", 0), colour = m.semanticOffset("COLOR", 0),
            uv = m.semanticOffset("TEXCOORD", 0);
    const float corners[4][2] = {{-0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, -0.1f}, {-0.1f, -0.1f}};
    host::tavroLockMeshVertexData(mesh);
    for (U v = 0; v < 4; ++v) {
        const float position[3] = {corners[v][0], corners[v][1], 0};
        const float n[3] = {0, 0, -1};
        const float t[2] = {float(v == 1 || v == 2), float(v >= 2)};
        for (U i = 0; i < 3; ++i) host::tavroSetMeshVertexDataFloat(mesh, v, 4 * i, position[i]);
        for (U i = 0; i < 3; ++i) host::tavroSetMeshVertexDataFloat(mesh, v, normal + 4 * i, n[i]);
        for (U i = 0; i < 2; ++i) host::tavroSetMeshVertexDataFloat(mesh, v, uv + 4 * i, t[i]);
        host::tavroSetMeshVertexDataDword(mesh, v, colour, 0xFFFFFFFF);
    }
    host::tavroUnlockMeshVertexData(mesh);
    host::tavroLockMeshIndexData(mesh);
    const U indices[] = {0, 1, 2, 0, 2, 3};
    for (U i = 0; i < 6; ++i) host::tavroSetMeshIndexData(mesh, i, indices[i]);
    host::tavroUnlockMeshIndexData(mesh);
    return mesh;
}

// The (u, v) of vertex `vertex`, read through a lock.
inline math::Float2 texcoordOf(Mesh& mesh, U vertex) {
    math::Float2 uv{};
    mesh.lockVertexData();
    mesh.getVertexData(vertex, mesh.semanticOffset("TEXCOORD", 0), &uv, sizeof uv);
    mesh.unlockVertexData();
    return uv;
}

inline U addLimb(U object, U parent, U mesh, const char* name) {
    return call<U>("TAVRO ADD LIMB[", "DDDDDS", object, parent, mesh, defaultTechnique(), name);
}
inline U addUnnamedLimb(U object, U parent, U mesh) {
    return call<U>("TAVRO ADD LIMB[", "DDDDD", object, parent, mesh, defaultTechnique());
}

inline std::vector<std::string> limbNames(const Object& object) {
    std::vector<std::string> names;
    for (const Limb* limb : object.flatLimbs) names.push_back(limb->name);
    return names;
}

inline U newVector() { return math::mathHandles().createPersistent(math::Float3{}); }
inline math::Float3 vectorAt(U handle) { return math::resolveValue<math::Float3>(handle, "test"); }


// The host's side of the core block: a string allocator on malloc, and host arrays laid
// out as the runtime lays them out (the count 16 bytes before a table of element
// pointers) that move to a new block at every insertion, as a growing host array may.
class FakeHost {
  public:
    FakeHost() {
        active() = this;
        void (*alloc)(std::uintptr_t*, std::uintptr_t) = &allocate;
        void* (*resolve)(const char*) = &resolveFunction;
        std::memcpy(block_, &alloc, sizeof alloc);
        std::memcpy(block_ + host::coreData::resolverOffset, &resolve, sizeof resolve);
        host::receiveCoreData(block_);
        layOut();
    }
    ~FakeHost() {
        host::receiveCoreData(nullptr);
        active() = nullptr;
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Gives the array `count` cells of `value`.
    void fill(U count, U value) {
        cells_.assign(count, value);
        layOut();
    }
    std::uintptr_t array() const { return reinterpret_cast<std::uintptr_t>(table_->data() + 16); }
    const std::vector<U>& cells() const { return cells_; }
    int moves() const { return moves_; }

  private:
    static FakeHost*& active() {
        static FakeHost* host = nullptr;
        return host;
    }
    static void allocate(std::uintptr_t* block, std::uintptr_t size) {
        if (size == 0) {
            std::free(reinterpret_cast<void*>(*block));
            *block = 0;
            return;
        }
        *block = reinterpret_cast<std::uintptr_t>(std::malloc(size));
    }
    static void* resolveFunction(const char* name) {
        const std::string_view n(name);
        if (n == "?EmptyArray@@YAXK@Z") return reinterpret_cast<void*>(&emptyArray);
        if (n == "?ArrayInsertAtBottom@@YAKK@Z") return reinterpret_cast<void*>(&insertAtBottom);
        return nullptr;
    }
    static void emptyArray(std::uintptr_t array) {
        FakeHost* host = active();
        EXPECT_EQ(array, host->array()) << "emptied an array that is not the one given";
        host->cells_.clear();
        const U none = 0;  // the block stays where it is
        std::memcpy(host->table_->data(), &none, sizeof none);
    }
    static std::uintptr_t insertAtBottom(std::uintptr_t array) {
        FakeHost* host = active();
        EXPECT_EQ(array, host->array()) << "inserted into an address the array left";
        host->cells_.reserve(64);  // cells never move: the table points at them
        host->cells_.push_back(0);
        host->layOut();
        ++host->moves_;
        return host->array();
    }
    void layOut() {
        cells_.reserve(64);
        auto table = std::make_unique<std::vector<unsigned char>>(16 + cells_.size() * sizeof(std::uintptr_t));
        const auto count = static_cast<U>(cells_.size());
        std::memcpy(table->data(), &count, sizeof count);
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            U* cell = &cells_[i];
            std::memcpy(table->data() + 16 + i * sizeof cell, &cell, sizeof cell);
        }
        previous_ = std::move(table_);  // the old block stays readable until the next move
        table_ = std::move(table);
    }

    alignas(16) unsigned char block_[1024] = {};
    std::vector<U> cells_;
    std::unique_ptr<std::vector<unsigned char>> table_, previous_;
    int moves_ = 0;
};

}  // namespace tavro::testing
