// Whole 2D frames of the engine's sprites against plain OpenGL drawing the same picture.
//
// BM_SpritesVsPlainGL/sprites:N: N sprites of one 32 x 32 picture (opaque, with a half
// transparent rim and transparent corners) on the default layer, 800 x 600, each moved and
// turned every frame. The engine frame is N SET SPRITE POSITION (centred) and N SET SPRITE
// ANGLE calls and TAVRO SYNC; the plain GL frame (plain_gl_sprites.hpp) computes each
// sprite's turn, uploads the N records and draws them as one instanced draw of textured,
// alpha-blended quads. Both end waiting for the GPU (glFinish), so the software
// rasterizer's work counts in both; they alternate frame by frame in one benchmark, so load
// from elsewhere on the machine falls on both alike. Before timing, one frame of each is
// read back and compared by colour ("picture_mismatch": the share of pixels whose colour
// differs by more than 8 in a channel; the two round the turned edges independently;
// "picture_covered": the share of the engine's pixels that are not the black backdrop).
// Reported: median frame times ("engine_ms", "plain_gl_ms", "ratio"), the engine's own CPU
// time per sprite in the sprite step as it times it ("pass_ns_per_sprite": gathering,
// sorting, world matrices and records) and the host's command calls per sprite
// ("commands_ns_per_sprite"), and the draws the engine made.
//
// Run under a (virtual) X display with MESA_SHADER_CACHE_DISABLE=true, at least 1700 x 700
// so that the two 800 x 600 windows lie side by side (README: 2560 x 1280).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "host/commands/camera_commands.hpp"
#include "host/commands/engine_commands.hpp"
#include "host/commands/sprite_commands.hpp"
#include "image/image.hpp"
#include "image/pixel_map.hpp"
#include "overlay/sprite_pass.hpp"
#include "plain_gl_sprites.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/context.hpp"

namespace {

using namespace tavro;
using namespace tavro::bench;
using Clock = std::chrono::steady_clock;

constexpr int width = 800, height = 600, side = 32;

std::vector<std::uint32_t> pictureTexels() {
    std::vector<std::uint32_t> texels(side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = x - 15.5f, dy = y - 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const std::uint32_t alpha = r > 16.0f ? 0 : (r > 13.0f ? 0x80 : 0xFF);
            texels[y * side + x] = alpha << 24 | std::uint32_t(x * 8) << 16 | std::uint32_t(y * 8) << 8 | 0x60;
        }
    }
    return texels;
}

// Where sprite i is in frame f: centre and angle.
struct Placement {
    std::int32_t x, y;
    float degrees;
};
Placement placement(std::size_t i, std::int64_t frame) {
    const float phase = static_cast<float>(frame) * 0.05f + static_cast<float>(i);
    return {std::int32_t(16 + (i * 37) % (width - 32)) + std::int32_t(10.0f * std::sin(phase)),
            std::int32_t(16 + (i * 101) % (height - 32)) + std::int32_t(10.0f * std::cos(phase)),
            static_cast<float>((i * 7 + std::size_t(frame) * 3) % 360)};
}

struct Scene {
    std::vector<std::uint32_t> sprites;  // in drawing order
    std::unique_ptr<PlainGlSprites> plain;
};

Scene& scene(std::size_t n) {
    static Scene s;
    static std::uint32_t image = 0;
    if (!image) {
        host::tavroInit(width, height, 0, "sprites", 0xB000u, 0u);
        host::tavroSetCameraBackdrop(host::tavroGetMainCamera(), 0xFF000000, 0);
        const std::vector<std::uint32_t> texels = pictureTexels();
        PixelMap map(side, side, texels.data());
        image = core::registries().images.add(Image::fromPixelMap(map, false, ImageAccess::GpuReadOnly));
        s.plain = std::make_unique<PlainGlSprites>(width, height, width + 20, 0, texels, side);
    }
    while (s.sprites.size() < n) s.sprites.push_back(host::tavroCreateSprite(image, 0, 0, 1, 0));
    while (s.sprites.size() > n) {
        host::tavroDeleteSprite(s.sprites.back());
        s.sprites.pop_back();
    }
    std::sort(s.sprites.begin(), s.sprites.end());  // equal priorities draw in handle order
    s.plain->resize(n);
    return s;
}

void engineFrame(Scene& s, std::int64_t frame, double& commandSeconds) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < s.sprites.size(); ++i) {
        const Placement p = placement(i, frame);
        host::tavroSetSpritePosition(s.sprites[i], p.x, p.y, 1);
        host::tavroSetSpriteAngle(s.sprites[i], p.degrees);
    }
    commandSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    host::tavroSync(0xFFFFFFFFu);
}

void plainFrame(Scene& s, std::int64_t frame) {
    for (std::size_t i = 0; i < s.sprites.size(); ++i) {
        const Placement p = placement(i, frame);
        s.plain->place(i, float(p.x), float(p.y), p.degrees);
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_SpritesVsPlainGL(benchmark::State& state) {
    Scene& s = scene(std::size_t(state.range(0)));
    if (!s.plain->error().empty()) return state.SkipWithError(s.plain->error().c_str());
    const double n = static_cast<double>(s.sprites.size());

    // The same picture from both, compared by colour.
    double ignored = 0;
    engineFrame(s, 0, ignored);
    const std::vector<std::uint8_t> engined = engine().context->readTexture(*engine().swapChain->backBuffer());
    plainFrame(s, 0);
    std::vector<std::uint8_t> plained;
    {
        PlainGlSprites::Activation active(*s.plain);
        plained = s.plain->drawAndRead();
    }
    std::size_t differing = 0, covered = 0;
    for (std::size_t p = 0; p + 3 < std::min(engined.size(), plained.size()); p += 4) {
        covered += engined[p] != 0 || engined[p + 1] != 0 || engined[p + 2] != 0;
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(engined[p + c]) - int(plained[p + c])) > 8) {
                ++differing;
                break;
            }
        }
    }
    if (engined.size() != plained.size()) return state.SkipWithError("pictures of different sizes");

    std::vector<double> engineTimes, plainTimes, passNs, commandNs;
    std::uint32_t draws = 0;
    std::int64_t frame = 1;
    for (auto _ : state) {
        double commandSeconds = 0;
        auto start = Clock::now();
        engineFrame(s, frame, commandSeconds);
        glFinish();
        engineTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        const SpritePassStats& stats = spritePassStats();
        passNs.push_back(double(stats.cpuTicks) * 1e9 / double(platform::performanceFrequency()) / n);
        commandNs.push_back(commandSeconds * 1e9 / n);
        draws = stats.draws;

        start = Clock::now();
        {
            PlainGlSprites::Activation active(*s.plain);
            plainFrame(s, frame);
            s.plain->drawFrame();
            glFinish();
        }
        plainTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        ++frame;
    }
    const double engineMs = median(engineTimes) * 1e3, plainMs = median(plainTimes) * 1e3;
    state.counters["engine_ms"] = engineMs;
    state.counters["plain_gl_ms"] = plainMs;
    state.counters["ratio"] = plainMs > 0 ? engineMs / plainMs : 0;
    state.counters["pass_ns_per_sprite"] = median(passNs);
    state.counters["commands_ns_per_sprite"] = median(commandNs);
    state.counters["engine_draws"] = draws;
    state.counters["picture_mismatch"] = double(differing) / double(width * height);
    state.counters["picture_covered"] = double(covered) / double(width * height);
}
BENCHMARK(BM_SpritesVsPlainGL)->ArgName("sprites")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
