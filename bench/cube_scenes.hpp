#pragma once
// What the whole-frame benchmarks share: the engine started at 800 x 600 for them, the
// commands they use (found in the command table as the host finds them), the cube scenes
// and the clocks they are timed with.
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "host/command_table.hpp"
#include "host/commands/engine_commands.hpp"
#include "render/camera.hpp"

namespace tavro::bench {

using U = std::uint32_t;
using Clock = std::chrono::steady_clock;

constexpr int screenWidth = 800, screenHeight = 600;
constexpr float spacing = 3.0f;

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// This thread's CPU time: the engine's or the plain GL code's own work, with what the GL
// driver does on the calling thread.
inline double threadCpuSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
// Every thread's: with the software rasterizer's threads, the GPU's work too. Less at the
// mercy of other load on the machine than the wall clock.
inline double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
// Pages the process has touched for the first time: memory freed to the system and taken
// again each frame shows up here, and costs a fault per page.
inline long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Commands are found in the command table once and called through their entries, as the
// host calls them.
template <class R, class... A> inline R (*command(std::string_view name, std::string_view types))(A...) {
    for (const host::CommandEntry& entry : host::commandTable()) {
        if (name == entry.name && types == entry.types) return reinterpret_cast<R (*)(A...)>(entry.function);
    }
    std::fprintf(stderr, "no command %.*s %%%.*s%%\n", int(name.size()), name.data(), int(types.size()), types.data());
    std::exit(1);
}

struct Commands {
    U (*createCube)(float) = command<U, float>("TAVRO CREATE OBJECT CUBE[", "DF");
    U (*instanceObject)(U) = command<U, U>("TAVRO INSTANCE OBJECT[", "DD");
    void (*deleteObject)(U) = command<void, U>("TAVRO DELETE OBJECT", "D");
    void (*setObjectPosition)(U, float, float, float) =
        command<void, U, float, float, float>("TAVRO SET OBJECT POSITION", "DFFF");
    U (*objectWorldMatrix)(U) = command<U, U>("TAVRO GET OBJECT WORLD MATRIX[", "DD");
    U (*mainCamera)() = command<U>("TAVRO GET MAIN CAMERA[", "D");
    void (*setCameraPosition)(U, float, float, float) =
        command<void, U, float, float, float>("TAVRO SET CAMERA POSITION", "DFFF");
    void (*setCameraLookAt)(U, float, float, float) =
        command<void, U, float, float, float>("TAVRO SET CAMERA LOOKAT", "DFFF");
    U (*defaultVertexLayout)() = command<U>("TAVRO GET DEFAULT VERTEX LAYOUT[", "D");
    U (*loadVertexShader)(const char*, const char*, const char*) =
        command<U, const char*, const char*, const char*>("TAVRO LOAD VERTEX SHADER[", "DSSS");
    U (*loadPixelShader)(const char*, const char*, const char*) =
        command<U, const char*, const char*, const char*>("TAVRO LOAD PIXEL SHADER[", "DSSS");
    U (*createTechnique)(U, U, U) = command<U, U, U, U>("TAVRO CREATE SHADER TECHNIQUE[", "DDDD");
    void (*setObjectTechnique)(U, U) = command<void, U, U>("TAVRO SET OBJECT SHADER TECHNIQUE", "DD");
    void (*setSyncMask)(U) = command<void, U>("TAVRO SET SYNC MASK", "D");
    void (*setEscapeKey)(std::int32_t) = command<void, std::int32_t>("TAVRO SET ESCAPEKEY", "D");
    void (*sync)() = command<void>("TAVRO SYNC", "0");
    std::int32_t (*quit)() = command<std::int32_t>("TAVRO QUIT[", "D");
};
inline const Commands& commands() {
    static const Commands table;
    return table;
}

inline void startEngine() {
    static const bool started = [] {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        host::tavroInit(screenWidth, screenHeight, 0, "frame cubes", 0xB000u, 0u);
        // Only the main camera renders, and no key or close request changes what a frame does.
        commands().setSyncMask(1);
        commands().setEscapeKey(0);
        return true;
    }();
    (void)started;
}

// Waits until the GPU has done everything submitted so far, the same call in both variants.
inline void waitForGpu() { glFinish(); }

// A technique that does what the plain GL shaders do: the instance's world x view x
// projection (which the engine streams with every instance) applied to the position, and
// one colour. The cubes drawn with it cost the GPU what the plain GL cubes cost, so what
// is left between the two is the engine's own.
inline constexpr const char* trivialTechniqueSource = R"(
struct InstanceTransform
{
    float4x4 World;
    float4x4 WorldViewProjection;
};
StructuredBuffer<InstanceTransform> Transform : register(t24);

float4 VS(float4 position : POSITION, uint instance : SV_InstanceId) : SV_POSITION
{
    return mul(position, Transform[instance].WorldViewProjection);
}

float4 PS() : SV_TARGET
{
    return float4(0.9f, 0.9f, 0.9f, 1.0f);
}
)";

inline U trivialTechnique() {
    static const U technique = [] {
        const std::string path = std::string(P_tmpdir) + "/frame-cubes-" + std::to_string(getpid()) + ".fx";
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (!file || std::fputs(trivialTechniqueSource, file) < 0 || std::fclose(file) != 0) return U{0};
        const Commands& c = commands();
        const U vertex = c.loadVertexShader(path.c_str(), "VS", "vs_4_0");
        const U pixel = c.loadPixelShader(path.c_str(), "PS", "ps_4_0");
        std::remove(path.c_str());
        return c.createTechnique(c.defaultVertexLayout(), vertex, pixel);
    }();
    return technique;
}

enum class Technique { Default = 0, Trivial = 1 };

// ---- scenes ----

struct Point {
    float x, y, z;
};

struct View {
    Point eye, target;
};

inline int gridSide(int count) { return static_cast<int>(std::ceil(std::sqrt(double(count)))); }

inline std::vector<Point> gridPositions(int count) {
    const int side = gridSide(count);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) points.push_back({spacing * float(i % side), 0, spacing * float(i / side)});
    return points;
}

inline View gridView(int count) { return {{0, 60, -40}, {0, 0, 1.5f * float(gridSide(count))}}; }

// How high a moving cube stands on frame `frame`: a little different every other frame.
inline float lift(std::int64_t frame) { return 0.1f * float((frame / 2) % 4); }

// What the plain GL frame must match: the main camera's lens as the engine set it up
// (a left-handed perspective, 61.96 degrees, the screen's aspect, 1 to 3000) and the
// backdrop it clears to.
inline const Camera& mainCamera() { return *engineCameras().mainCamera; }
inline std::uint32_t backdropArgb() { return engine().defaultBackdropColour; }

// The cubes as engine objects: one cube made, the rest instances of it.
class EngineScene {
  public:
    EngineScene(const std::vector<Point>& positions, const View& view, Technique technique = Technique::Default)
        : positions_(positions) {
        startEngine();
        const Commands& c = commands();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            U object = 0;
            if (i > 0) {
                object = c.instanceObject(objects_.front());
            } else {
                object = c.createCube(1.0f);
                if (technique == Technique::Trivial) c.setObjectTechnique(object, trivialTechnique());
            }
            c.setObjectPosition(object, positions[i].x, positions[i].y, positions[i].z);
            // A moved object is filed again only once its world matrix has been built, and
            // a camera builds it only for objects in the sectors it sees: asked for here, so
            // that the first pass files every cube where it stands, also the one made at
            // the origin and moved where no camera looks at the origin.
            c.objectWorldMatrix(object);
            objects_.push_back(object);
        }
        const U camera = c.mainCamera();
        c.setCameraPosition(camera, view.eye.x, view.eye.y, view.eye.z);
        c.setCameraLookAt(camera, view.target.x, view.target.y, view.target.z);
    }
    ~EngineScene() {
        // Instances first, the cube they were made from last.
        for (auto object = objects_.rbegin(); object != objects_.rend(); ++object) commands().deleteObject(*object);
    }
    EngineScene(const EngineScene&) = delete;
    EngineScene& operator=(const EngineScene&) = delete;

    void moveHalf(std::int64_t frame) {
        const float y = lift(frame);
        for (std::size_t i = std::size_t(frame % 2); i < objects_.size(); i += 2) {
            commands().setObjectPosition(objects_[i], positions_[i].x, y, positions_[i].z);
        }
    }

    std::size_t size() const { return objects_.size(); }

  private:
    std::vector<Point> positions_;
    std::vector<U> objects_;
};

}  // namespace tavro::bench
