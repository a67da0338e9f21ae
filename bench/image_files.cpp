// What loading an image costs on the CPU: reading a DDS file (a copy of its data), a mip
// chain by box filter for an uncompressed and a block-compressed picture, converting BC1
// data to B8G8R8A8, and the whole load of the largest picture a file may hold. Compare the figures of one run with each other, not across machines.
#include <benchmark/benchmark.h>

#include "image/dds_file.hpp"
#include "image/image_file.hpp"
#include "image/image_format.hpp"
#include "image/mip_generation.hpp"
#include "image/pixel_conversion.hpp"

namespace {

using namespace tavro::image;

ImageData patterned(std::uint32_t format, std::uint32_t size, std::uint32_t mips = 1) {
    ImageData image = ImageData::allocate(format, size, size, mips);
    std::uint32_t state = 1;
    for (std::uint8_t& b : image.bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

void readDdsFullChain(benchmark::State& state) {
    std::vector<std::uint8_t> file = writeDds(patterned(dxgi::BC1_UNorm, 1024, 0));
    for (auto _ : state) benchmark::DoNotOptimize(readDds(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(readDdsFullChain);

void mipsOfRgba(benchmark::State& state) {
    ImageData image = patterned(dxgi::R8G8B8A8_UNorm, static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(withMips(image));
}
BENCHMARK(mipsOfRgba)->Arg(256)->Arg(1024)->Arg(1000);

void mipsOfBc1(benchmark::State& state) {
    ImageData image = patterned(dxgi::BC1_UNorm, 1024);
    for (auto _ : state) benchmark::DoNotOptimize(withMips(image));
}
BENCHMARK(mipsOfBc1);

void convertBc1(benchmark::State& state) {
    ImageData image = patterned(dxgi::BC1_UNorm, 1024);
    for (auto _ : state) benchmark::DoNotOptimize(convertToB8G8R8A8(image));
}
BENCHMARK(convertBc1);

// A 16,384² plain 32-bit TGA (1 GiB) loaded as LOAD IMAGE does by default: decoded, given a
// full mip chain, and converted to B8G8R8A8.
void loadLargestPicture(benchmark::State& state) {
    const std::uint32_t side = 16384;
    std::vector<std::uint8_t> file(18 + std::size_t{side} * side * 4);
    file[2] = 2;
    file[12] = file[14] = side & 0xFF;
    file[13] = file[15] = side >> 8;
    file[16] = 32;
    file[17] = 0x28;  // top-down rows, 8 alpha bits
    std::uint32_t seed = 1;
    for (std::size_t i = 18; i < file.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        file[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    ImageLoadOptions options;
    options.convertToB8G8R8A8 = true;
    for (auto _ : state) {
        LoadedImage loaded = loadImageData(file, options);
        if (!loaded.result.ok()) state.SkipWithError(loaded.result.error.c_str());
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(loadLargestPicture)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
