// The fatal errors of the sector commands: exit code and text of each.
#include <cstdio>
#include <cstdlib>

#include "sector_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

// Each case runs in a child process that starts the engine. The test then checks the child's exit
// code and the text matched by fatalPattern under "Error": code 2 for a handle that names no
// object or camera, and code 1 for a grid that is too large.
TEST(SectorDeathTest, FatalErrorsEndTheProgramWithTheirCodeAndText) {
    const struct {
        const char* what;
        // A lambda without captures converts to this plain function pointer.
        void (*run)();
        int exitCode;
        const char* text;
    } cases[] = {
        {"an object handle that names no object", [] { call<std::int32_t>("TAVRO GET OBJECT SECTOR X[", "LD", 0x7FFF1234u); },
         2, "No such Object exists!"},
        {"catch-all for no object", [] { call<void>("TAVRO SET OBJECT TO CATCH ALL SECTOR", "DD", 0x7FFF1234u, 1u); }, 2,
         "No such Object exists!"},
        {"culling with no camera",
         [] { call<U>("TAVRO FRUSTUM CULL BB[", "DDFFFFFF", 0x7FFF1234u, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f); }, 2,
         "No such Camera exists!"},
        {"a grid too large to hold", [] { setWorldSectors(1000, 1000, 1000, 1.0f, 1.0f, 1.0f); }, 1,
         "TAVRO SET WORLD SECTORS: a grid of 1000 x 1000 x 1000 cells is too large; the world can have at most "
         "16777216 sectors."},
        {"counts at the top of the range", [] { setWorldSectors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 1.0f, 1.0f, 1.0f); },
         1,
         "TAVRO SET WORLD SECTORS: a grid of 4294967295 x 4294967295 x 4294967295 cells is too large; the world can "
         "have at most 16777216 sectors."},
    };
    // The handle 0x7FFF1234 is used only as a value that no object or camera holds.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                ensureEngine();
                c.run();
            },
            ::testing::ExitedWithCode(c.exitCode), fatalPattern("Error", c.text))
            << c.what;
    }
}

// Each case starts an engine of its own, after a grid was made before TAVRO INIT; the
// child reports on standard error what the start did with that grid.
TEST(SectorDeathTest, TheEngineKeepsAGridOfItsOwnShapeAndReplacesAnyOther) {
    // In each case a grid is made before the engine starts. Only the first case matches the
    // default 10 x 2 x 10 grid of 600, so only its marked grid is kept.
    const struct {
        U countX, countY, countZ;
        float size;
        const char* outcome;
    } cases[] = {
        {10, 2, 10, 600.0f, "kept"},
        {10, 2, 10, 500.0f, "rebuilt"},
        {3, 3, 3, 600.0f, "rebuilt"},
        {10, 10, 2, 600.0f, "rebuilt"},
    };
    // Every case prints "default" as well, so after start-up the grid always has the default
    // shape, whether it was kept or rebuilt.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setWorldSectors(c.countX, c.countY, c.countZ, c.size, c.size, c.size);
                worldSectors()->allSectors[1].z = -7;  // a mark only this grid carries
                ensureEngine();
                const WorldSectors& grid = *worldSectors();
                const bool defaultShape = grid.countX == 10 && grid.countY == 2 && grid.countZ == 10 &&
                                          grid.size.x == 600.0f && grid.size.y == 600.0f && grid.size.z == 600.0f;
                std::fprintf(stderr, "%s %s\n", grid.allSectors[1].z == -7 ? "kept" : "rebuilt",
                             defaultShape ? "default" : "other");
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), std::string(c.outcome) + " default")
            << c.countX << " x " << c.countY << " x " << c.countZ << " of " << c.size;
    }
}

}  // namespace
}  // namespace tavro
