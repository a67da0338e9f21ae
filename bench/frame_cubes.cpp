// Whole 3D frames of the engine against the least plain OpenGL needs for the same picture.
//
// BM_EngineVsPlainGL/cubes:N/technique:T: N cubes of size 1 sharing one mesh on a square
// grid of spacing 3, the main camera at (0, 60, -40) looking at the grid's middle row,
// 800 x 600; every frame half of the cubes move (even-indexed ones on even frames,
// odd-indexed ones on odd frames). The engine frame is those SET OBJECT POSITION calls and
// TAVRO SYNC, the cubes drawn with the engine's default technique (T = 0) or with one as
// trivial as the plain GL shaders (T = 1); the plain GL frame (plain_gl_cubes.hpp) updates
// the same matrices, uploads all of them, and draws once. All end waiting for the GPU
// (glFinish), so its time counts in all. Plain GL runs twice: bare ("plain_gl", "ratio":
// depth only, no blending, a trivial shader), and doing the same fixed GPU work as the
// engine's defaults ("same_work": the D24S8 depth-stencil buffer, the default blend
// state's alpha blending and, for T = 0, the default shaders' arithmetic and texture
// sampling), so that "same_work_ratio" is what the engine itself adds. The three run in
// alternating blocks of frames in one benchmark, so load from elsewhere on the machine
// falls on all alike, and the pictures are compared pixel by pixel before timing. Besides
// wall-clock medians, the CPU time of the whole process per frame ("work", which with a
// software rasterizer holds the GPU's work), of the calling thread ("cpu"), the page
// faults per frame, and the shader invocations of one frame. Per object: the engine's own
// pass work as it times it ("pass_ns_per_object": traversal, culling, sorting, instance
// records), and the calling thread's CPU time beyond plain GL's
// ("cpu_overhead_ns_per_object", which also holds the host's SET OBJECT POSITION calls,
// the frame's fixed costs spread over its cubes and the software rasterizer's vertex work
// on that thread).
//
// BM_Culling: 10,000 cubes spread over the world with about 1 % in view, against a scene
// of only the cubes in view; also how many objects the pass tested and how many the
// gathered sectors held.
//
// Start-up and memory are measured by first_3d_frame.cpp.
//
// Run under a (virtual) X display with MESA_SHADER_CACHE_DISABLE=true, at least 2560 x 1280
// so that the three windows lie side by side (windowsOnScreen).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cube_scenes.hpp"
#include "engine/engine.hpp"
#include "plain_gl_cubes.hpp"
#include "platform/gfx/context.hpp"
#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "render/scene_submission.hpp"
#include "render/world_sectors.hpp"

namespace {

using namespace tavro;
using namespace tavro::bench;

// ---- the plain GL frame ----

Matrix viewProjection(const View& view) {
    const float eye[3] = {view.eye.x, view.eye.y, view.eye.z};
    const float target[3] = {view.target.x, view.target.y, view.target.z};
    const Camera& lens = mainCamera();
    return multiply(lookAtLH(eye, target), perspectiveLH(lens.fov, lens.aspect, lens.nearRange, lens.farRange));
}

std::vector<float> flatten(const std::vector<Point>& points) {
    std::vector<float> out;
    for (const Point& p : points) out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

void moveHalf(PlainGlCubes& cubes, const std::vector<Point>& positions, std::int64_t frame) {
    const float y = lift(frame);
    for (std::size_t i = std::size_t(frame % 2); i < positions.size(); i += 2) {
        cubes.setPosition(GLsizei(i), positions[i].x, y, positions[i].z);
    }
}

// A window's place on the screen.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool overlaps(const ScreenRect& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
    }
    bool inside(const SDL_Rect& screen) const {
        return x >= screen.x && y >= screen.y && x + width <= screen.x + screen.w && y + height <= screen.y + screen.h;
    }
};

// The benchmark's windows, the engine's first. Each renderer must present its whole
// picture: a window that another covers, even in part, hands the X server less to copy
// and so looks cheaper than it is (about 0.2 ms of an 800 x 600 frame under Xvfb).
std::vector<ScreenRect>& windowsOnScreen() {
    static std::vector<ScreenRect> windows;
    if (windows.empty()) {
        startEngine();
        SDL_Window* engineWindow = SDL_GL_GetCurrentWindow();
        ScreenRect rect;
        SDL_GetWindowPosition(engineWindow, &rect.x, &rect.y);
        SDL_GetWindowSize(engineWindow, &rect.width, &rect.height);
        windows.push_back(rect);
    }
    return windows;
}

// The first place, row by row, where a window of that size covers none of the others and
// lies wholly on the screen; none when the screen has no such place.
std::optional<ScreenRect> freePlace(int width, int height) {
    const std::vector<ScreenRect>& taken = windowsOnScreen();
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) != 0) return std::nullopt;
    std::vector<int> xs{screen.x}, ys{screen.y};
    for (const ScreenRect& window : taken) {
        xs.push_back(window.x + window.width);
        ys.push_back(window.y + window.height);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (int y : ys) {
        for (int x : xs) {
            const ScreenRect candidate{x, y, width, height};
            const bool free = std::none_of(taken.begin(), taken.end(),
                                           [&](const ScreenRect& window) { return candidate.overlaps(window); });
            if (free && candidate.inside(screen)) return candidate;
        }
    }
    return std::nullopt;
}

// The plain GL renderer doing `work`, made on first use in a window of its own; null when
// the screen has no room for one beside the others.
PlainGlCubes* plainGl(PlainGlWork work) {
    static std::vector<std::pair<PlainGlWork, std::unique_ptr<PlainGlCubes>>> made;
    for (auto& [madeWork, cubes] : made) {
        if (madeWork == work) return cubes.get();
    }
    const std::optional<ScreenRect> place = freePlace(screenWidth, screenHeight);
    if (!place) return nullptr;
    windowsOnScreen().push_back(*place);
    made.emplace_back(work, std::make_unique<PlainGlCubes>(screenWidth, screenHeight, backdropArgb(), work, place->x,
                                                          place->y));
    return made.back().second.get();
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
bool plainGlCullsBackFaces(PlainGlCubes& cubes) {
    const View view{{0, 0, -5}, {0, 0, 0}};
    cubes.setScene({0, 0, 0}, viewProjection(view));
    const float depth = cubes.drawAndReadCentreDepth();
    const Camera& lens = mainCamera();
    const float nearFace = depthAt(4.5f, lens.nearRange, lens.farRange);
    const float farFace = depthAt(5.5f, lens.nearRange, lens.farRange);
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

// One plain GL renderer in the comparison, with what was measured of it.
struct PlainGlRun {
    PlainGlCubes* cubes;
    std::int64_t frame = 0;
    FrameSamples samples;
    ShaderInvocations shaded;
};

void BM_EngineVsPlainGL(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto technique = static_cast<Technique>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    // The least plain GL needs, and plain GL doing the fixed GPU work the engine's defaults
    // ask for (its framebuffer, blending and, with the default technique, shader work).
    PlainGlRun bare{plainGl({}), 0, {}, {}};
    PlainGlRun sameWork{plainGl({true, technique == Technique::Default}), 0, {}, {}};
    for (PlainGlRun* run : {&bare, &sameWork}) {
        if (!run->cubes) {
            state.SkipWithError("the screen has no room for three 800 x 600 windows side by side; run under a "
                                "larger one (xvfb-run -s \"-screen 0 2560x1280x24\")");
            return;
        }
        if (!run->cubes->error().empty()) {
            state.SkipWithError(("plain GL: " + run->cubes->error()).c_str());
            return;
        }
    }
    const std::vector<Point> positions = gridPositions(count);
    const View view = gridView(count);
    EngineScene scene(positions, view, technique);
    const Commands& c = commands();
    Engine& e = engine();

    // The same picture from all, before anything is timed.
    c.sync();
    waitForGpu();
    const std::vector<std::uint8_t> enginePicture = e.context->readTexture(*e.swapChain->backBuffer());
    PictureComparison pictures;
    for (PlainGlRun* run : {&bare, &sameWork}) {
        PlainGlCubes::Activation active(*run->cubes);
        if (!plainGlCullsBackFaces(*run->cubes)) {
            state.SkipWithError("the plain GL cube's winding does not match the culled faces");
            return;
        }
        run->cubes->setScene(flatten(positions), viewProjection(view));
        pictures = comparePictures(enginePicture, run->cubes->drawAndRead());
        if ((count > 0 && pictures.engineCovered == 0) || pictures.different > pictures.engineCovered / 50 + 100) {
            state.SkipWithError("the engine and plain GL draw different pictures");
            return;
        }
    }

    for (int i = 0; i < 5; ++i) c.sync();
    const ShaderInvocations engineShaded = countInvocations([&] { c.sync(); });
    for (PlainGlRun* run : {&bare, &sameWork}) {
        PlainGlCubes::Activation active(*run->cubes);
        run->shaded = countInvocations([&] { run->cubes->drawFrame(); });
    }

    std::int64_t engineFrame = 0;
    auto engineFrames = [&](int frames, FrameSamples* samples, double* moveCpuSeconds, double* syncSeconds,
                            std::uint64_t* submissionTicks, std::uint64_t* passTicks) {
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
            *passTicks += e.submissionTicks + e.drawListTicks;
        }
        return total;
    };
    auto plainFrames = [&](PlainGlRun& run, int frames, bool sampled) {
        PlainGlCubes::Activation active(*run.cubes);
        for (int f = 0; f < frames; ++f) {
            const long faultsStart = pageFaults();
            const double workStart = processCpuSeconds();
            const double cpuStart = threadCpuSeconds();
            const auto start = Clock::now();
            moveHalf(*run.cubes, positions, run.frame++);
            run.cubes->drawFrame();
            const double cpuEnd = threadCpuSeconds();
            waitForGpu();
            if (sampled) {
                run.samples.add(seconds(Clock::now() - start), cpuEnd - cpuStart, processCpuSeconds() - workStart,
                                pageFaults() - faultsStart);
            }
        }
    };
    // Warm: the stream ring has gone round, every buffer has its size.
    engineFrames(2 * block, nullptr, nullptr, nullptr, nullptr, nullptr);
    plainFrames(bare, 2 * block, false);
    plainFrames(sameWork, 2 * block, false);

    FrameSamples engineSamples;
    double moveCpuSeconds = 0, syncSeconds = 0;
    std::uint64_t submissionTicks = 0, passTicks = 0;
    e.context->resetStats();
    for (auto _ : state) {
        const double engineSeconds = engineFrames(block, &engineSamples, &moveCpuSeconds, &syncSeconds, &submissionTicks,
                                                  &passTicks);
        plainFrames(bare, block, true);
        plainFrames(sameWork, block, true);
        state.SetIterationTime(engineSeconds / block);
    }
    const double frames = double(engineSamples.frame.size());
    if (frames == 0) return;
    const gfx::CommitStats& stats = e.context->stats();

    const double engineMs = 1e3 * median(engineSamples.frame);
    const double plainMs = 1e3 * median(bare.samples.frame), sameWorkMs = 1e3 * median(sameWork.samples.frame);
    state.counters["cubes"] = count;
    state.counters["visible"] = e.drawnInstanceCount;
    state.counters["engine_ms"] = engineMs;
    state.counters["plain_gl_ms"] = plainMs;
    state.counters["ratio"] = engineMs / plainMs;
    state.counters["ratio_of_means"] = mean(engineSamples.frame) / mean(bare.samples.frame);
    state.counters["same_work_ms"] = sameWorkMs;
    state.counters["same_work_ratio"] = engineMs / sameWorkMs;
    state.counters["engine_cpu_ms"] = 1e3 * median(engineSamples.cpu);
    state.counters["plain_gl_cpu_ms"] = 1e3 * median(bare.samples.cpu);
    state.counters["same_work_cpu_ms"] = 1e3 * median(sameWork.samples.cpu);
    state.counters["engine_work_ms"] = 1e3 * median(engineSamples.work);
    state.counters["plain_gl_work_ms"] = 1e3 * median(bare.samples.work);
    state.counters["same_work_work_ms"] = 1e3 * median(sameWork.samples.work);
    state.counters["work_ratio"] = median(engineSamples.work) / median(bare.samples.work);
    state.counters["engine_page_faults"] = median(engineSamples.faults);
    state.counters["plain_gl_page_faults"] = median(bare.samples.faults);
    state.counters["sync_ms"] = 1e3 * syncSeconds / frames;
    state.counters["submission_us"] = double(submissionTicks) / frames / 1e3;
    state.counters["gl_draws_per_frame"] = double(stats.commits) / frames;
    state.counters["gl_binds_per_frame"] = double(stats.total()) / frames;
    state.counters["gl_repacks_per_frame"] = double(stats.repacks) / frames;
    state.counters["engine_vs_invocations"] = double(engineShaded.vertices);
    state.counters["engine_fs_invocations"] = double(engineShaded.fragments);
    state.counters["plain_gl_vs_invocations"] = double(bare.shaded.vertices);
    state.counters["plain_gl_fs_invocations"] = double(bare.shaded.fragments);
    state.counters["pixels_covered"] = double(pictures.engineCovered);
    state.counters["pixels_different"] = double(pictures.different);
    state.counters["cores"] = std::thread::hardware_concurrency();
    if (count > 0) {
        state.counters["cpu_overhead_ns_per_object"] =
            1e9 * (median(engineSamples.cpu) - median(bare.samples.cpu)) / count;
        state.counters["submission_ns_per_object"] = double(submissionTicks) / frames / count;
        // What the engine itself does per object: traversal, culling, sorting, instance records.
        state.counters["pass_ns_per_object"] = double(passTicks) / frames / count;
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

}  // namespace

int main(int argc, char** argv) {
    // The software rasterizer allocates large buffers per draw. With the allocator's
    // defaults they are given back to the system and faulted in again every frame (some 900
    // faults a frame at 10,000 cubes), in whichever variant runs once the heap has reached
    // that state, so the two would be compared at random. Keeping freed memory makes every
    // frame of both pay the same.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("hardware_concurrency", std::to_string(std::thread::hardware_concurrency()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
