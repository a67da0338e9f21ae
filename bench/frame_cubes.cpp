// Whole 3D frames of the engine against the least plain OpenGL needs for the same picture.
//
// BM_EngineVsPlainGL/cubes:N/technique:T: N cubes of size 1 sharing one mesh on a square
// grid of spacing 3, the main camera at (0, 60, -40) looking at the grid's middle row,
// 800 x 600; every frame half of the cubes move (even-indexed ones on even frames,
// odd-indexed ones on odd frames). The engine frame is those SET OBJECT POSITION calls and
// TAVRO SYNC, the cubes drawn with the engine's default technique (T = 0) or with one as
// trivial as the plain GL shaders (T = 1); the plain GL frame (plain_gl_cubes.hpp) updates
// the same matrices, uploads all of them, and draws once. Both end waiting for the GPU
// (glFinish), so its time counts in both. The two run in alternating blocks of frames in
// one benchmark, so load from elsewhere on the machine falls on both alike, and the
// picture is compared pixel by pixel before timing. Besides wall-clock medians ("ratio"),
// the CPU time of the whole process per frame ("work", which with a software rasterizer
// holds the GPU's work), of the calling thread ("cpu"), the page faults per frame, and the
// shader invocations of one frame.
//
// BM_Culling: 10,000 cubes spread over the world with about 1 % in view, against a scene
// of only the cubes in view; also how many objects the pass tested and how many the
// gathered sectors held.
//
// BM_StartupAndMemory: a child process of this program runs TAVRO INIT, makes the
// 10,000-cube scene and syncs once; the times, and its resident set.
//
// Run under a (virtual) X display with MESA_SHADER_CACHE_DISABLE=true.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine.hpp"
#include "host/command_table.hpp"
#include "host/commands/engine_commands.hpp"
#include "platform/gfx/context.hpp"
#include "plain_gl_cubes.hpp"
#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "render/scene_submission.hpp"
#include "render/world_sectors.hpp"

extern char** environ;

namespace {

using namespace tavro;
using U = std::uint32_t;
using Clock = std::chrono::steady_clock;

constexpr int screenWidth = 800, screenHeight = 600;
constexpr float spacing = 3.0f;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// This thread's CPU time: the engine's or the plain GL code's own work, with what the GL
// driver does on the calling thread.
double threadCpuSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
// Every thread's: with the software rasterizer's threads, the GPU's work too. Less at the
// mercy of other load on the machine than the wall clock.
double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
// Pages the process has touched for the first time: memory freed to the system and taken
// again each frame shows up here, and costs a fault per page.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Commands are found in the command table once and called through their entries, as the
// host calls them.
template <class R, class... A> R (*command(std::string_view name, std::string_view types))(A...) {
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
const Commands& commands() {
    static const Commands table;
    return table;
}

void startEngine() {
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
void waitForGpu() { glFinish(); }

// A technique that does what the plain GL shaders do: the instance's world x view x
// projection (which the engine streams with every instance) applied to the position, and
// one colour. The cubes drawn with it cost the GPU what the plain GL cubes cost, so what
// is left between the two is the engine's own.
constexpr const char* trivialTechniqueSource = R"(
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

U trivialTechnique() {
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

int gridSide(int count) { return static_cast<int>(std::ceil(std::sqrt(double(count)))); }

std::vector<Point> gridPositions(int count) {
    const int side = gridSide(count);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) points.push_back({spacing * float(i % side), 0, spacing * float(i / side)});
    return points;
}

View gridView(int count) { return {{0, 60, -40}, {0, 0, 1.5f * float(gridSide(count))}}; }

// How high a moving cube stands on frame `frame`: a little different every other frame.
float lift(std::int64_t frame) { return 0.1f * float((frame / 2) % 4); }

// What the plain GL frame must match: the main camera's lens as the engine set it up
// (a left-handed perspective, 61.96 degrees, the screen's aspect, 1 to 3000) and the
// backdrop it clears to.
const Camera& mainCamera() { return *engineCameras().mainCamera; }
std::uint32_t backdropArgb() { return engine().defaultBackdropColour; }

bench::Matrix viewProjection(const View& view) {
    const float eye[3] = {view.eye.x, view.eye.y, view.eye.z};
    const float target[3] = {view.target.x, view.target.y, view.target.z};
    const Camera& lens = mainCamera();
    return bench::multiply(bench::lookAtLH(eye, target),
                           bench::perspectiveLH(lens.fov, lens.aspect, lens.nearRange, lens.farRange));
}

std::vector<float> flatten(const std::vector<Point>& points) {
    std::vector<float> out;
    for (const Point& p : points) out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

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

void moveHalf(bench::PlainGlCubes& cubes, const std::vector<Point>& positions, std::int64_t frame) {
    const float y = lift(frame);
    for (std::size_t i = std::size_t(frame % 2); i < positions.size(); i += 2) {
        cubes.setPosition(GLsizei(i), positions[i].x, y, positions[i].z);
    }
}

bench::PlainGlCubes& plainGl() {
    static std::unique_ptr<bench::PlainGlCubes> cubes;
    if (!cubes) {
        startEngine();  // first, so that its window and context are the ones put back
        cubes = std::make_unique<bench::PlainGlCubes>(screenWidth, screenHeight, backdropArgb());
    }
    return *cubes;
}

// ---- checks made before timing ----

struct PictureComparison {
    std::size_t engineCovered = 0, plainCovered = 0, different = 0;
};

// Pixels that are not the backdrop in each picture, and pixels covered in one only.
PictureComparison comparePictures(const std::vector<std::uint8_t>& engine, const std::vector<std::uint8_t>& plain) {
    const std::uint32_t argb = backdropArgb();
    const std::uint8_t backdrop[3] = {std::uint8_t(argb), std::uint8_t(argb >> 8), std::uint8_t(argb >> 16)};
    auto covered = [&](const std::vector<std::uint8_t>& bgra, std::size_t pixel) {
        return std::memcmp(&bgra[pixel * 4], backdrop, 3) != 0;
    };
    PictureComparison result;
    for (std::size_t pixel = 0; pixel < std::size_t(screenWidth) * screenHeight; ++pixel) {
        const bool inEngine = covered(engine, pixel), inPlain = covered(plain, pixel);
        result.engineCovered += inEngine;
        result.plainCovered += inPlain;
        result.different += inEngine != inPlain;
    }
    return result;
}

// A cube straight ahead at distance 5: the centre pixel must hold its near face's depth,
// which only the right winding and culling leave there.
bool plainGlCullsBackFaces(bench::PlainGlCubes& cubes) {
    const View view{{0, 0, -5}, {0, 0, 0}};
    cubes.setScene({0, 0, 0}, viewProjection(view));
    const float depth = cubes.drawAndReadCentreDepth();
    const Camera& lens = mainCamera();
    const float nearFace = bench::depthAt(4.5f, lens.nearRange, lens.farRange);
    const float farFace = bench::depthAt(5.5f, lens.nearRange, lens.farRange);
    return std::abs(depth - nearFace) < std::abs(depth - farFace);
}

// Vertex and fragment shader invocations of one frame as the GL counts them; zeros when it
// cannot. They tell apart work that differs in amount from work that differs in cost.
struct ShaderInvocations {
    GLuint64 vertices = 0, fragments = 0;
};

template <class Frame> ShaderInvocations countInvocations(Frame&& frame) {
    ShaderInvocations counted;
    if (epoxy_gl_version() < 46 && !epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) {
        frame();
        return counted;
    }
    GLuint queries[2];
    glGenQueries(2, queries);
    glBeginQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB, queries[0]);
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries[1]);
    frame();
    glEndQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &counted.vertices);
    glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &counted.fragments);
    glDeleteQueries(2, queries);
    return counted;
}

// ---- engine against plain GL ----

struct FrameSamples {
    std::vector<double> frame, cpu, work, faults;
    void add(double frameSeconds, double cpuSeconds, double workSeconds, long pageFaults) {
        frame.push_back(frameSeconds);
        cpu.push_back(cpuSeconds);
        work.push_back(workSeconds);
        faults.push_back(double(pageFaults));
    }
};

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_EngineVsPlainGL(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto technique = static_cast<Technique>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    bench::PlainGlCubes& plain = plainGl();
    if (!plain.error().empty()) {
        state.SkipWithError(("plain GL: " + plain.error()).c_str());
        return;
    }
    const std::vector<Point> positions = gridPositions(count);
    const View view = gridView(count);
    EngineScene scene(positions, view, technique);
    const Commands& c = commands();
    Engine& e = engine();

    // The same picture from both, before anything is timed.
    std::vector<std::uint8_t> plainPicture;
    {
        bench::PlainGlCubes::Activation active(plain);
        if (!plainGlCullsBackFaces(plain)) {
            state.SkipWithError("the plain GL cube's winding does not match the culled faces");
            return;
        }
        plain.setScene(flatten(positions), viewProjection(view));
        plainPicture = plain.drawAndRead();
    }
    c.sync();
    waitForGpu();
    const PictureComparison pictures = comparePictures(e.context->readTexture(*e.swapChain->backBuffer()), plainPicture);
    if ((count > 0 && pictures.engineCovered == 0) || pictures.different > pictures.engineCovered / 50 + 100) {
        state.SkipWithError("the engine and plain GL draw different pictures");
        return;
    }

    const ShaderInvocations engineShaded = countInvocations([&] { c.sync(); });
    ShaderInvocations plainShaded;
    {
        bench::PlainGlCubes::Activation active(plain);
        plainShaded = countInvocations([&] { plain.drawFrame(); });
    }

    std::int64_t engineFrame = 0, plainFrame = 0;
    auto engineFrames = [&](int frames, FrameSamples* samples, double* moveCpuSeconds, double* syncSeconds,
                            std::uint64_t* submissionTicks) {
        double total = 0;
        for (int f = 0; f < frames; ++f) {
            const long faultsStart = pageFaults();
            const double workStart = processCpuSeconds();
            const double cpuStart = threadCpuSeconds();
            const auto start = Clock::now();
            scene.moveHalf(engineFrame++);
            const double cpuMoved = threadCpuSeconds();
            const auto moved = Clock::now();
            c.sync();
            const auto synced = Clock::now();
            const double cpuEnd = threadCpuSeconds();
            waitForGpu();
            const double frame = seconds(Clock::now() - start);
            total += frame;
            if (!samples) continue;
            samples->add(frame, cpuEnd - cpuStart, processCpuSeconds() - workStart, pageFaults() - faultsStart);
            *moveCpuSeconds += cpuMoved - cpuStart;
            *syncSeconds += seconds(synced - moved);
            *submissionTicks += e.submissionTicks;
        }
        return total;
    };
    auto plainFrames = [&](int frames, FrameSamples* samples) {
        bench::PlainGlCubes::Activation active(plain);
        for (int f = 0; f < frames; ++f) {
            const long faultsStart = pageFaults();
            const double workStart = processCpuSeconds();
            const double cpuStart = threadCpuSeconds();
            const auto start = Clock::now();
            moveHalf(plain, positions, plainFrame++);
            plain.drawFrame();
            const double cpuEnd = threadCpuSeconds();
            waitForGpu();
            if (samples) {
                samples->add(seconds(Clock::now() - start), cpuEnd - cpuStart, processCpuSeconds() - workStart,
                             pageFaults() - faultsStart);
            }
        }
    };
    // Warm: the stream ring has gone round, every buffer has its size.
    engineFrames(2 * block, nullptr, nullptr, nullptr, nullptr);
    plainFrames(2 * block, nullptr);

    FrameSamples engineSamples, plainSamples;
    double moveCpuSeconds = 0, syncSeconds = 0;
    std::uint64_t submissionTicks = 0;
    e.context->resetStats();
    for (auto _ : state) {
        const double engineSeconds = engineFrames(block, &engineSamples, &moveCpuSeconds, &syncSeconds, &submissionTicks);
        plainFrames(block, &plainSamples);
        state.SetIterationTime(engineSeconds / block);
    }
    const double frames = double(engineSamples.frame.size());
    if (frames == 0) return;
    const gfx::CommitStats& stats = e.context->stats();

    const double engineMs = 1e3 * median(engineSamples.frame), plainMs = 1e3 * median(plainSamples.frame);
    state.counters["cubes"] = count;
    state.counters["visible"] = e.drawnInstanceCount;
    state.counters["engine_ms"] = engineMs;
    state.counters["plain_gl_ms"] = plainMs;
    state.counters["ratio"] = engineMs / plainMs;
    state.counters["ratio_of_means"] = mean(engineSamples.frame) / mean(plainSamples.frame);
    state.counters["engine_cpu_ms"] = 1e3 * median(engineSamples.cpu);
    state.counters["plain_gl_cpu_ms"] = 1e3 * median(plainSamples.cpu);
    state.counters["engine_work_ms"] = 1e3 * median(engineSamples.work);
    state.counters["plain_gl_work_ms"] = 1e3 * median(plainSamples.work);
    state.counters["work_ratio"] = median(engineSamples.work) / median(plainSamples.work);
    state.counters["engine_page_faults"] = median(engineSamples.faults);
    state.counters["plain_gl_page_faults"] = median(plainSamples.faults);
    state.counters["sync_ms"] = 1e3 * syncSeconds / frames;
    state.counters["submission_us"] = double(submissionTicks) / frames / 1e3;
    state.counters["gl_draws_per_frame"] = double(stats.commits) / frames;
    state.counters["gl_binds_per_frame"] = double(stats.total()) / frames;
    state.counters["gl_repacks_per_frame"] = double(stats.repacks) / frames;
    state.counters["engine_vs_invocations"] = double(engineShaded.vertices);
    state.counters["engine_fs_invocations"] = double(engineShaded.fragments);
    state.counters["plain_gl_vs_invocations"] = double(plainShaded.vertices);
    state.counters["plain_gl_fs_invocations"] = double(plainShaded.fragments);
    state.counters["pixels_covered"] = double(pictures.engineCovered);
    state.counters["pixels_different"] = double(pictures.different);
    state.counters["cores"] = std::thread::hardware_concurrency();
    if (count > 0) {
        state.counters["cpu_overhead_ns_per_object"] =
            1e9 * (median(engineSamples.cpu) - median(plainSamples.cpu)) / count;
        state.counters["submission_ns_per_object"] = double(submissionTicks) / frames / count;
        // Thread CPU time: the share of the frame the machine's other load cannot stretch.
        state.counters["set_position_cpu_ns"] = 1e9 * moveCpuSeconds / (frames * double(count / 2));
    }
    if (c.quit()) state.SkipWithError("the engine was asked to quit during the frames");
}
// Arguments: cube count, technique (0 the engine's default, 1 one as trivial as the plain
// GL shaders), frames per block (each variant runs a block in turn). No cubes: what a frame
// costs before anything is drawn.
BENCHMARK(BM_EngineVsPlainGL)
    ->ArgNames({"cubes", "technique", "block"})
    ->Args({0, 0, 20})
    ->Args({100, 0, 20})
    ->Args({100, 1, 20})
    ->Args({1000, 0, 10})
    ->Args({1000, 1, 10})
    ->Args({3000, 0, 5})
    ->Args({3000, 1, 5})
    ->Args({10000, 0, 4})
    ->Args({10000, 1, 4})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- culling ----

// 10,000 cubes 55 apart over most of the world box (x and z from -2722.5 to 2722.5), the
// camera above one corner looking down at it: about one cube in a hundred is in view.
constexpr int spreadSide = 100;
constexpr float spreadSpacing = 55.0f;

std::vector<Point> spreadPositions() {
    std::vector<Point> points;
    const float first = -0.5f * spreadSpacing * float(spreadSide - 1);
    for (int i = 0; i < spreadSide * spreadSide; ++i) {
        points.push_back({first + spreadSpacing * float(i % spreadSide), 0, first + spreadSpacing * float(i / spreadSide)});
    }
    return points;
}

const View cornerView{{-2450, 420, -2450}, {-2450, 0, -2400}};

struct StaticFrames {
    std::vector<double> seconds, work, submission;
    std::uint32_t tested = 0, culled = 0, drawn = 0;
    std::size_t inGatheredSectors = 0, gatheredSectors = 0;
};

// `frames` more frames of a scene that stands still; the statistics of the last one.
void staticFrames(int frames, StaticFrames& result) {
    const Commands& c = commands();
    Engine& e = engine();
    for (int f = 0; f < 3; ++f) c.sync();
    waitForGpu();
    for (int f = 0; f < frames; ++f) {
        const double workStart = processCpuSeconds();
        const auto start = Clock::now();
        c.sync();
        waitForGpu();
        result.seconds.push_back(seconds(Clock::now() - start));
        result.work.push_back(processCpuSeconds() - workStart);
        result.submission.push_back(double(e.submissionTicks) * 1e-9);
    }
    result.tested = e.objectsTested;
    result.culled = e.objectsCulled;
    result.drawn = e.drawnInstanceCount;
    result.inGatheredSectors = 0;
    for (const Sector* sector : renderLists().visibleSectors) result.inGatheredSectors += sector->objects.size();
    result.gatheredSectors = renderLists().visibleSectors.size();
}

// The two scenes cannot stand side by side, so each round makes one, times it and deletes
// it, then the other: load from elsewhere on the machine falls on both alike.
void BM_Culling(benchmark::State& state) {
    startEngine();
    const int frames = static_cast<int>(state.range(0));
    const std::vector<Point> everywhere = spreadPositions();
    std::vector<Point> inView;
    {
        EngineScene scene(everywhere, cornerView);
        commands().sync();
        // The cubes in view, by the camera's own test of their boxes.
        for (const Point& p : everywhere) {
            if (boxInFrustum(mainCamera(), {p.x - 0.5f, p.y - 0.5f, p.z - 0.5f}, {p.x + 0.5f, p.y + 0.5f, p.z + 0.5f})) {
                inView.push_back(p);
            }
        }
    }
    StaticFrames spread, onlyInView;
    for (auto _ : state) {
        const std::size_t before = spread.seconds.size();
        {
            EngineScene scene(everywhere, cornerView);
            staticFrames(frames, spread);
        }
        EngineScene scene(inView, cornerView);
        staticFrames(frames, onlyInView);
        double total = 0;
        for (std::size_t i = before; i < spread.seconds.size(); ++i) total += spread.seconds[i];
        state.SetIterationTime(total / frames);
    }
    const double spreadMs = 1e3 * median(spread.seconds), inViewMs = 1e3 * median(onlyInView.seconds);
    state.counters["cubes"] = double(everywhere.size());
    state.counters["in_view"] = double(inView.size());
    state.counters["spread_ms"] = spreadMs;
    state.counters["in_view_only_ms"] = inViewMs;
    state.counters["ratio"] = spreadMs / inViewMs;
    state.counters["work_ratio"] = median(spread.work) / median(onlyInView.work);
    state.counters["spread_submission_us"] = 1e6 * median(spread.submission);
    state.counters["in_view_only_submission_us"] = 1e6 * median(onlyInView.submission);
    state.counters["drawn"] = spread.drawn;
    state.counters["tested"] = spread.tested;
    state.counters["culled"] = spread.culled;
    state.counters["in_gathered_sectors"] = double(spread.inGatheredSectors);
    state.counters["gathered_sectors"] = double(spread.gatheredSectors);
    state.counters["tested_within_gathered"] = spread.tested <= spread.inGatheredSectors ? 1 : 0;
    state.counters["in_view_only_tested"] = onlyInView.tested;
    if (spread.drawn != inView.size() || onlyInView.drawn != inView.size()) {
        state.SkipWithError("the spread scene and the scene of the cubes in view draw different cubes");
    }
}
// Argument: frames timed per scene and round.
BENCHMARK(BM_Culling)->ArgName("frames")->Arg(40)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- start-up and memory ----

std::string selfPath;

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double residentMegabytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kilobytes = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %lf kB", &kilobytes) == 1) break;
    }
    std::fclose(status);
    return kilobytes / 1024.0;
}

// In a process of its own: TAVRO INIT, the 10,000-cube grid, the first frame that shows
// it (GPU finished), then some frames that move the cubes. Prints the times in seconds,
// and in megabytes the resident set after INIT and with the scene, and the peak.
[[noreturn]] void runStartupChild() {
    const auto start = Clock::now();
    startEngine();
    const auto initialised = Clock::now();
    const double initMegabytes = residentMegabytes();
    constexpr int count = 10000;
    EngineScene scene(gridPositions(count), gridView(count));
    const auto built = Clock::now();
    commands().sync();
    waitForGpu();
    const auto firstFrame = Clock::now();
    const std::uint32_t drawn = engine().drawnInstanceCount;
    for (int frame = 0; frame < 10; ++frame) {
        scene.moveHalf(frame);
        commands().sync();
    }
    waitForGpu();
    std::printf("%.9f %.9f %.9f %.3f %.3f %.3f %u\n", seconds(initialised - start), seconds(built - initialised),
                seconds(firstFrame - built), initMegabytes, residentMegabytes(), peakResidentMegabytes(), drawn);
    std::fflush(stdout);
    _exit(0);
}

struct StartupFigures {
    double init = 0, scene = 0, firstFrame = 0, initMegabytes = 0, sceneMegabytes = 0, peakMegabytes = 0;
    unsigned drawn = 0;
    bool ok = false;
};

StartupFigures measureStartupChild() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {selfPath.data(), const_cast<char*>("--startup-child"), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, selfPath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    StartupFigures f;
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return f;
    f.ok = std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %u", &f.init, &f.scene, &f.firstFrame, &f.initMegabytes,
                       &f.sceneMegabytes, &f.peakMegabytes, &f.drawn) == 7;
    return f;
}

void BM_StartupAndMemory(benchmark::State& state) {
    StartupFigures sum;
    for (auto _ : state) {
        const StartupFigures f = measureStartupChild();
        if (!f.ok) {
            state.SkipWithError("the start-up child process failed");
            return;
        }
        sum.init += f.init;
        sum.scene += f.scene;
        sum.firstFrame += f.firstFrame;
        sum.initMegabytes = std::max(sum.initMegabytes, f.initMegabytes);
        sum.sceneMegabytes = std::max(sum.sceneMegabytes, f.sceneMegabytes);
        sum.peakMegabytes = std::max(sum.peakMegabytes, f.peakMegabytes);
        sum.drawn = f.drawn;
        state.SetIterationTime(f.init + f.scene + f.firstFrame);
    }
    const double runs = double(state.iterations());
    state.counters["init_ms"] = 1e3 * sum.init / runs;
    state.counters["scene_10k_ms"] = 1e3 * sum.scene / runs;
    state.counters["first_frame_ms"] = 1e3 * sum.firstFrame / runs;
    state.counters["init_to_first_frame_ms"] = 1e3 * (sum.init + sum.scene + sum.firstFrame) / runs;
    state.counters["rss_after_init_mb"] = sum.initMegabytes;
    state.counters["rss_10k_mb"] = sum.sceneMegabytes;
    state.counters["peak_rss_mb"] = sum.peakMegabytes;
    state.counters["first_frame_drawn"] = sum.drawn;
}
BENCHMARK(BM_StartupAndMemory)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--startup-child") == 0) runStartupChild();
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return 1;
    selfPath.assign(path, static_cast<std::size_t>(length));
    // The software rasterizer allocates large buffers per draw. With the allocator's
    // defaults they are given back to the system and faulted in again every frame (some 900
    // faults a frame at 10,000 cubes), in whichever variant runs once the heap has reached
    // that state, so the two would be compared at random. Keeping freed memory makes every
    // frame of both pay the same. The start-up child above runs with the defaults.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("hardware_concurrency", std::to_string(std::thread::hardware_concurrency()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
