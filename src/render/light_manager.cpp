/*
 * Chooses, for each instance of a mesh, which point lights reach it and puts the result in GPU
 * buffers: a table of lights, a (first index, count) pair per instance, and a list of light
 * indices. setLights fills the table and writes the light count into the constant buffer. prepare,
 * run through the mesh lighting hook that createLightManager installs, tests each queued
 * instance's world-space box against every light's sphere, writes the indices, and binds all
 * buffers to every graphics stage. Instance buffers grow by doubling and are replaced with new
 * ones when they do. One manager exists at a time, held in a file-level pointer.
 */
#include "render/light_manager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/sr_buffer.hpp"
#include "platform/gfx/context.hpp"
#include "render/camera.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

std::unique_ptr<LightManager> theLightManager;

// Each range is two 32-bit words.
constexpr std::uint32_t rangeBytes = 8;  // first index, count
constexpr std::uint32_t maxLightTableRows = 1u << 16;
constexpr std::uint32_t maxLightsPerInstanceLimit = 256;
constexpr std::uint32_t maxInitialInstances = 1u << 16;

// Per axis, the distance from the centre to the box, 0 when inside its span: box x 0..10 and
// centre x 13 give dx 3. A box at exactly the radius counts as touched.
bool sphereTouchesBox(const math::Float3& centre, float radius, const math::Float3& low, const math::Float3& high) {
    const float dx = std::max({low.x - centre.x, 0.0f, centre.x - high.x});
    const float dy = std::max({low.y - centre.y, 0.0f, centre.y - high.y});
    const float dz = std::max({low.z - centre.z, 0.0f, centre.z - high.z});
    return dx * dx + dy * dy + dz * dz <= radius * radius;
}

}  // namespace

LightManager::LightManager(const LightManagerSettings& settings, std::shared_ptr<Camera> lightCamera)
    : settings_(settings), lightCamera_(std::move(lightCamera)) {
    // The sizes come from engine parameters a program may have set to anything; keep the
    // buffers they make within what a 32-bit byte size can hold.
    settings_.maxLights = std::clamp(settings_.maxLights, 1u, maxLightTableRows);
    settings_.maxLightsPerInstance = std::clamp(settings_.maxLightsPerInstance, 1u, maxLightsPerInstanceLimit);
    settings_.initialInstances = std::clamp(settings_.initialInstances, 1u, maxInitialInstances);
    constants_ = std::make_shared<ConstantBuffer>(false, lightConstantBytes);
    lightTable_ = std::make_shared<ByteAddressBuffer>(settings_.maxLights * lightRecordBytes,
                                                      BufferAccessMode::CpuWritable, false);
    // Constant layout: light count at byte 0, starting at 0 until setLights runs, the per-instance
    // limit at byte 4, and the range scale at byte 16.
    const std::uint32_t counts[4] = {0, settings_.maxLightsPerInstance, 0, 0};
    constants_->write(0, counts, sizeof counts);
    constants_->write(16, &settings_.rangeScale, sizeof(float));
    growTo(settings_.initialInstances);
}

LightManager::~LightManager() = default;

// Doubles the capacity, starting from at least 1, until it covers `instances`: capacity 100 and a
// need of 300 gives 200, then 400. It does nothing when the capacity is already enough.
void LightManager::growTo(std::uint32_t instances) {
    std::uint64_t capacity = std::max(instanceCapacity_, 1u);
    while (capacity < instances) capacity *= 2;
    if (capacity == instanceCapacity_) return;
    // The index buffer's byte size is checked against the signed 32-bit limit before any
    // allocation.
    if (capacity * settings_.maxLightsPerInstance * 4 > std::numeric_limits<std::int32_t>::max()) {
        core::reportFatalError("Cannot add data to buffer at this position since it would cause an overflow!", 3);
    }
    // New buffers start zeroed: every instance without lights reads (0, 0).
    const auto bytes = [](std::uint64_t n) { return static_cast<std::uint32_t>(n); };
    instanceRanges_ =
        std::make_shared<ByteAddressBuffer>(bytes(capacity * rangeBytes), BufferAccessMode::CpuWritable, false);
    lightIndices_ = std::make_shared<ByteAddressBuffer>(bytes(capacity * settings_.maxLightsPerInstance * 4),
                                                        BufferAccessMode::CpuWritable, false);
    instanceCapacity_ = static_cast<std::uint32_t>(capacity);
    // The new buffers have no written ranges, so nothing needs clearing yet.
    writtenInstances_ = 0;
}

void LightManager::setLights(std::span<const PointLight> lights) {
    // Lights past maxLights are dropped. Rows of the table beyond `kept` keep whatever an earlier
    // call wrote.
    const std::size_t kept = std::min<std::size_t>(lights.size(), settings_.maxLights);
    lights_.assign(lights.begin(), lights.begin() + static_cast<std::ptrdiff_t>(kept));
    for (std::size_t i = 0; i < kept; ++i) {
        const PointLight& l = lights_[i];
        const float row[8] = {l.position.x, l.position.y, l.position.z, l.range * settings_.rangeScale,
                              l.colour.x,   l.colour.y,   l.colour.z,   l.colour.w};
        lightTable_->write(i * lightRecordBytes, row, sizeof row);
    }
    const auto count = static_cast<std::uint32_t>(kept);
    constants_->write(0, &count, sizeof count);
}

void LightManager::prepare(const Mesh& mesh) {
    const std::vector<MeshInstance>& instances = mesh.queuedInstances();
    const auto count = static_cast<std::uint32_t>(instances.size());
    if (count > instanceCapacity_) growTo(count);

    if (lights_.empty()) {
        // Nothing to pick: the ranges only need clearing where an earlier mesh wrote some.
        if (writtenInstances_ > 0) {
            // Two zero words per written instance, one range each.
            zeros_.assign(std::size_t(writtenInstances_) * 2, 0);
            instanceRanges_->write(0, zeros_.data(), writtenInstances_ * rangeBytes);
            writtenInstances_ = 0;
        }
        bind();
        return;
    }

    const std::uint32_t perInstance = settings_.maxLightsPerInstance;
    for (std::uint32_t i = 0; i < count; ++i) {
        math::Float3 low, high;
        math::transformBox(mesh.bounds.min, mesh.bounds.max, *instances[i].world, low, high);
        std::uint32_t found = 0;
        // Lights are tried in table order; once an instance has maxLightsPerInstance lights, later
        // lights are skipped even if they touch it.
        for (std::uint32_t light = 0; light < lights_.size() && found < perInstance; ++light) {
            const PointLight& l = lights_[light];
            if (!sphereTouchesBox(l.position, l.range * settings_.rangeScale, low, high)) continue;
            // Each instance owns a fixed block of perInstance slots starting at i * perInstance,
            // so the blocks never overlap.
            lightIndices_->write((std::uint64_t{i} * perInstance + found) * 4, &light, 4);
            ++found;
        }
        // An instance no light touches gets count 0.
        const std::uint32_t range[2] = {i * perInstance, found};
        instanceRanges_->write(std::uint64_t{i} * rangeBytes, range, rangeBytes);
    }
    // A mesh's draw reads only its own instances' ranges; the ones past them are cleared
    // only when the lights go away.
    writtenInstances_ = std::max(writtenInstances_, count);
    bind();
}

void LightManager::bind() {
    gfx::DeviceContext& context = *engineState().context;
    // The three views go to consecutive slots starting at lightTableSlot: light table, ranges,
    // indices.
    const std::shared_ptr<gfx::ShaderResourceView> views[3] = {
        lightTable_->shaderResourceView(), instanceRanges_->shaderResourceView(), lightIndices_->shaderResourceView()};
    const std::shared_ptr<gfx::Buffer> constants[1] = {constants_->getBuffer()};
    for (gfx::ShaderStage stage : gfx::graphicsStages) {
        context.setShaderResources(stage, lightTableSlot, views);
        context.setConstantBuffers(stage, lightConstantSlot, constants);
    }
}

LightManager* lightManager() { return theLightManager.get(); }

void createLightManager(const LightManagerSettings& settings, std::shared_ptr<Camera> lightCamera) {
    // A second call is ignored, so the first call's settings and camera stay.
    if (theLightManager) return;
    theLightManager = std::make_unique<LightManager>(settings, std::move(lightCamera));
    setMeshLightingHook([](Mesh& mesh) { theLightManager->prepare(mesh); });
}

void destroyLightManager() {
    // The hook is removed before the manager is freed, so no mesh can call prepare on a destroyed
    // manager.
    setMeshLightingHook(nullptr);
    theLightManager.reset();
}

}  // namespace tavro
