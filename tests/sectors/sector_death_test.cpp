// The fatal errors of the sector commands: exit code and text of each.
#include "sector_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

TEST(SectorDeathTest, FatalErrorsEndTheProgramWithTheirCodeAndText) {
    const struct {
        const char* what;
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

}  // namespace
}  // namespace tavro
