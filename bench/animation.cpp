// What playing skinned models costs per frame: one camera's traversal of objects whose 20
// bones each play a 30-key animation and whose 2,000-vertex mesh is posed on the CPU from
// them (vertices written through the dynamic buffer's lock and sent to the GPU), for one
// and for 100 objects, each with a mesh and an animation of its own. A second run leaves
// the mesh unskinned to show the bones' evaluation alone. The draws run outside the timing.
// Runs under a (virtual) X display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_engine.hpp"
#include "core/engine_state.hpp"
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "scene/animation.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/mesh_skin.hpp"
#include "scene/object.hpp"

namespace {

using namespace tavro;

constexpr std::uint32_t boneCount = 20;
constexpr std::uint32_t vertexCount = 2000;
constexpr std::uint32_t keyCount = 30;
constexpr std::uint32_t frameMilliseconds = 16;

std::string boneName(std::uint32_t bone) { return "Bone" + std::to_string(bone); }

// Four chains of five bones from the root, each bone 0.5 above the one before; the mesh is
// a column of rings around them, each vertex held by four bones.
std::shared_ptr<Object> makeSkinnedObject(bool skinned) {
    Mesh::Options options;
    options.dynamic = true;
    options.defaultTexture = engine().defaultImage;
    std::vector<std::uint32_t> indices(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) indices[i] = i;
    options.initialIndices = indices;
    auto mesh = std::make_shared<Mesh>(vertexCount, vertexCount, options);
    mesh->skinned = skinned;

    auto object = Object::create(mesh);
    const auto& technique = defaultPipeline().defaultTechnique;
    std::vector<math::Float3> bindOrigins;
    for (std::uint32_t chain = 0; chain < 4; ++chain) {
        std::shared_ptr<Limb> parent;
        for (std::uint32_t link = 0; link < 5; ++link) {
            const std::uint32_t bone = chain * 5 + link;
            parent = object->addLimb(parent, nullptr, technique, boneName(bone));
            parent->meshSlots.clear();
            parent->transform().setPosition(chain * 0.5f - 0.75f, link == 0 ? 0.0f : 0.5f, 0);
            bindOrigins.push_back({chain * 0.5f - 0.75f, link * 0.5f, 0});
        }
    }

    auto skin = std::make_shared<MeshSkin>();
    skin->boneTableSlot = 0;
    for (std::uint32_t bone = 0; bone < boneCount; ++bone) {
        Limb& limb = *object->findLimb(boneName(bone));
        skin->boneLimbs.push_back(static_cast<std::uint32_t>(limb.flatIndex));
        skin->boneNames.push_back(limb.name);
        const math::Float3& o = bindOrigins[bone];
        limb.editBoneOffsets() = {math::translation(-o.x, -o.y, -o.z)};
    }
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const float angle = float(v % 50) * 0.1256637f, height = float(v / 50) * 0.06f;
        skin->bindPositions.push_back({std::cos(angle), height, std::sin(angle)});
        BoneInfluence influence;
        influence.count = 4;
        influence.weights = {0.4f, 0.3f, 0.2f, 0.1f};
        for (std::uint32_t i = 0; i < 4; ++i) influence.bones[i] = (v + i * 5) % boneCount;
        skin->influences.push_back(influence);
    }
    mesh->skin = skin;

    std::vector<ImportedChannel> channels(boneCount);
    for (std::uint32_t bone = 0; bone < boneCount; ++bone) {
        channels[bone].nodeName = boneName(bone);
        for (std::uint32_t k = 0; k < keyCount; ++k) {
            const float t = float(k), angle = 0.3f * std::sin(0.2f * t + float(bone));
            AnimationKey position, rotation, scale;
            position.time = rotation.time = scale.time = t;
            position.value = {0.05f * std::sin(t), 0, 0, 0};
            rotation.value = {0, std::sin(0.5f * angle), 0, std::cos(0.5f * angle)};
            scale.value = {1, 1 + 0.01f * t, 1, 0};
            channels[bone].keys[PositionKeys].push_back(position);
            channels[bone].keys[RotationKeys].push_back(rotation);
            channels[bone].keys[ScaleKeys].push_back(scale);
        }
    }
    auto animation = buildAnimation(*object, "Sway", 0, 30, channels);
    object->animation().animations.push_back(animation);
    const std::uint32_t now = engineState().currentTick;
    setObjectAnimation(*object, animation, true, 0, *object->rootLimb, false, now);
    for (Limb* limb : object->flatLimbs) {
        if (limb->animationState) playChannel(*static_cast<ChannelState*>(limb->animationState), true, 0, -1, 0, now);
    }
    return object;
}

void runFrames(benchmark::State& state, bool skinned) {
    bench::engineDevice();
    const auto instances = static_cast<std::uint32_t>(state.range(0));
    engineState().currentTick = 1000;
    std::vector<std::shared_ptr<Object>> objects;
    for (std::uint32_t i = 0; i < instances; ++i) objects.push_back(makeSkinnedObject(skinned));
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::identityMatrix();
    pass.firstList = &first;
    pass.secondList = &second;

    std::int64_t posed = 0;
    for (auto _ : state) {
        engineState().currentTick += frameMilliseconds;
        for (auto& object : objects) object->traverse(pass);
        state.PauseTiming();
        for (auto& object : objects) {
            const auto& mesh = object->rootLimb->meshSlots[0].mesh;
            if (mesh->skin->lastSkinned == engineState().currentTick) ++posed;
        }
        for (auto [key, mesh] : first) mesh->draw(pass.viewProjection);
        finishDrawList(first);
        finishDrawList(second);
        engine().context->endFrame();
        state.ResumeTiming();
    }
    if (posed != (skinned ? std::int64_t{instances} * state.iterations() : 0)) state.SkipWithError("not every mesh was posed once a frame");
    const auto flags = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    state.counters["perBone"] = benchmark::Counter(double(boneCount * instances), flags);
    if (skinned) state.counters["perVertex"] = benchmark::Counter(double(vertexCount * instances), flags);
}

// Bones evaluated and the mesh posed, every frame.
void BM_SkinnedAnimation(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_SkinnedAnimation)->ArgNames({"objects"})->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// The bones' evaluation and the traversal alone.
void BM_BoneAnimation(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_BoneAnimation)->ArgNames({"objects"})->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
