#pragma once
// Lights chosen per drawn instance. Before a mesh draws, the manager tests every light, a
// sphere of its position and range, against each queued instance's world box and writes,
// per instance, where its light indices start and how many there are. Shaders find the
// light table at t25, the per-instance (first, count) pairs at t26, the light indices at
// t27 and the light constants at b13; the engine's own shaders do not read them.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "math/matrix.hpp"

namespace tavro {

class ByteAddressBuffer;
class Camera;
class ConstantBuffer;
class Mesh;

struct PointLight {
    math::Float3 position;
    float range = 0;
    math::Float4 colour{1, 1, 1, 1};
};

constexpr std::uint32_t lightTableSlot = 25;
constexpr std::uint32_t instanceLightRangeSlot = 26;
constexpr std::uint32_t lightIndexSlot = 27;
constexpr std::uint32_t lightConstantSlot = 13;
constexpr std::uint32_t lightConstantBytes = 48;
constexpr std::uint32_t lightRecordBytes = 32;  // position, range, colour

struct LightManagerSettings {
    float rangeScale = 1.0f;                  // every light's range is multiplied by it
    std::uint32_t maxLights = 512;            // rows of the light table
    std::uint32_t initialInstances = 512;     // instances the per-instance buffers hold at first
    std::uint32_t maxLightsPerInstance = 16;  // the nearest are not preferred: the first that touch
};

class LightManager {
  public:
    LightManager(const LightManagerSettings& settings, std::shared_ptr<Camera> lightCamera);
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Replaces the lights; more than maxLights are not kept.
    void setLights(std::span<const PointLight> lights);
    std::uint32_t lightCount() const { return static_cast<std::uint32_t>(lights_.size()); }

    // Picks the lights of each instance queued on `mesh` (in the mesh's drawing order) and
    // binds the light data for its draw.
    void prepare(const Mesh& mesh);

    // Instances the per-instance buffers hold now; they double when a mesh needs more.
    std::uint32_t instanceCapacity() const { return instanceCapacity_; }
    const LightManagerSettings& settings() const { return settings_; }
    const std::shared_ptr<Camera>& lightCamera() const { return lightCamera_; }
    ByteAddressBuffer& instanceRanges() const { return *instanceRanges_; }
    ByteAddressBuffer& lightIndices() const { return *lightIndices_; }
    ByteAddressBuffer& lightTable() const { return *lightTable_; }
    ConstantBuffer& constants() const { return *constants_; }

  private:
    void growTo(std::uint32_t instances);
    void bind();

    LightManagerSettings settings_;
    std::shared_ptr<Camera> lightCamera_;
    std::vector<PointLight> lights_;
    std::shared_ptr<ConstantBuffer> constants_;
    std::shared_ptr<ByteAddressBuffer> lightTable_;
    std::shared_ptr<ByteAddressBuffer> instanceRanges_;
    std::shared_ptr<ByteAddressBuffer> lightIndices_;
    std::uint32_t instanceCapacity_ = 0;
    // Instances whose ranges were last written non-zero; zero ranges need no rewrite.
    std::uint32_t writtenInstances_ = 0;
    std::vector<std::uint32_t> zeros_;  // reused to clear ranges
};

// The engine's manager, made at the first start of the process and kept until it ends.
LightManager* lightManager();
void createLightManager(const LightManagerSettings& settings, std::shared_ptr<Camera> lightCamera);
void destroyLightManager();

}  // namespace tavro
