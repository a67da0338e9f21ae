// Commands declared once with their trailing defaults: the generated entries, what a short
// form passes on, and the boundary each form keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fatal_error.hpp"
#include "host/command_defaults.hpp"
#include "math/command_calls.hpp"

namespace tavro::host {
namespace {

// What the probe commands last received.
struct Received {
    // Each probe overwrites the whole struct, so any field a probe does not take reads back as
    // zero or empty.
    std::uint32_t handle = 0;
    float scale = 0;
    std::int32_t count = 0;
    std::string text;
    std::uintptr_t array = 0;
};
Received received;
// Counts calls to nextCount, and computedText prints it. The call-time test resets it to zero
// before counting.
int callTimeEvaluations = 0;

// Returns handle plus count, so the result alone shows which count reached the full function.
std::uint32_t probeScaled(std::uint32_t handle, float scale, std::int32_t count) {
    received = {handle, scale, count, "", 0};
    return handle + static_cast<std::uint32_t>(count);
}
void probeNamed(std::uint32_t handle, const char* text) { received = {handle, 0, 0, text, 0}; }
// Mirrors a string-result command: the leading previous value is passed straight back, so a test
// can see it arrive unchanged.
std::uintptr_t probeText(std::uintptr_t previous, std::uintptr_t array, std::uint32_t handle) {
    received = {handle, 0, 0, "", array};
    return previous;
}
void probeOptionalOnly(std::uint32_t handle) { received = {handle, 0, 0, "", 0}; }
// Throws only for 7, which is the default its generated entries supply, so only a call that leaves
// the code out reaches the throw.
std::uint32_t probeThrowing(std::uint32_t handle, std::uint32_t code) {
    if (code == 7) throw std::runtime_error("The probe refused code 7.");
    return handle;
}

// Pre-increments, so after a reset the first evaluation yields 101 and the second 102.
std::int32_t nextCount() { return 100 + ++callTimeEvaluations; }
std::string computedText() { return "computed " + std::to_string(callTimeEvaluations); }

// Per the expected types DD, DDF and DDFL, the counts list each entry's argument count in entry
// order. 0.5f is a fixed default for scale, and the lambda supplies count afresh on each call that
// leaves it out.
const auto scaledEntries = TAVRO_COMMAND_DEFAULTS("PROBE SCALED[", "DDFL", probeScaled, (1, 2, 3), 0.5f,
                                                  [] { return nextCount(); });
// Listed as (2, 1), so the full form comes first as type DS and the one-argument form second as D.
const auto namedEntries = TAVRO_COMMAND_DEFAULTS("PROBE NAMED", "DS", probeNamed, (2, 1),
                                                 [] { return computedText(); });
// The counts 1 and 2 leave out the hidden previous, so the forms are SH* and SH*D. The short form
// gets 42u for handle.
const auto textEntries = TAVRO_COMMAND_DEFAULTS("PROBE TEXT[", "SH*D", probeText, (1, 2), 42u);
// A count of 0 gives an entry whose type string is "0" and which takes nothing, passing 9u.
const auto optionalOnlyEntries = TAVRO_COMMAND_DEFAULTS("PROBE OPTIONAL ONLY", "D", probeOptionalOnly, (0, 1), 9u);
// Only the one-argument form is called, and it passes 7, the code the probe refuses.
const auto throwingEntries = TAVRO_COMMAND_DEFAULTS("PROBE THROWING[", "DDD", probeThrowing, (1, 2), 7u);

// Every generated entry carries a prefix of the full type string and the symbol of a C++
// overload with the parameters it shows, under the full function's own name.
TEST(CommandDefaults, EachArgumentCountIsAnEntryWithItsTypesAndSymbol) {
    struct Case {
        std::vector<CommandEntry> entries;
        std::vector<std::string> types, symbols;
    } cases[] = {
        {{scaledEntries.begin(), scaledEntries.end()},
         {"DD", "DDF", "DDFL"},
         {"?probeScaled@@YAKK@Z", "?probeScaled@@YAKKM@Z", "?probeScaled@@YAKKMH@Z"}},
        {{namedEntries.begin(), namedEntries.end()}, {"DS", "D"}, {"?probeNamed@@YAXKPAD@Z", "?probeNamed@@YAXK@Z"}},
        // The hidden `previous` of a string result stays in every form; H* is one argument.
        {{textEntries.begin(), textEntries.end()}, {"SH*", "SH*D"}, {"?probeText@@YAKKK@Z", "?probeText@@YAKKKK@Z"}},
        {{optionalOnlyEntries.begin(), optionalOnlyEntries.end()}, {"0", "D"},
         {"?probeOptionalOnly@@YAXXZ", "?probeOptionalOnly@@YAXK@Z"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.entries.size(), c.types.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const CommandEntry& e = c.entries[i];
            EXPECT_EQ(e.types, c.types[i]) << e.name;
            EXPECT_EQ(e.symbol, c.symbols[i]) << e.name;
            // The prefix check holds for short forms too: they are named after the full function,
            // not after the generated wrapper.
            EXPECT_EQ(e.symbol.rfind(std::string("?") + e.functionName + "@@YA", 0), 0u) << e.symbol;
            EXPECT_NE(e.function, nullptr);
        }
        // Later entries must share the first entry's host name yet point at a separate generated
        // function.
        for (std::size_t i = 1; i < c.entries.size(); ++i) {
            EXPECT_STREQ(c.entries[i].name, c.entries[0].name);
            EXPECT_NE(c.entries[i].function, c.entries[0].function) << "each form has its own function";
        }
    }
}

TEST(CommandDefaults, ShortFormsPassTheirDefaultsAndCallTimeDefaultsRunOnlyWhenLeftOut) {
    using D = std::uint32_t;
    callTimeEvaluations = 0;
    // The entry stores its function untyped, so each form is cast to the signature its type string
    // implies before it is called.
    const auto scaledShort = reinterpret_cast<D (*)(D)>(scaledEntries[0].function);
    const auto scaledMiddle = reinterpret_cast<D (*)(D, float)>(scaledEntries[1].function);
    const auto scaledFull = reinterpret_cast<D (*)(D, float, std::int32_t)>(scaledEntries[2].function);

    // This is the first call that leaves count out, so nextCount runs once and gives 100 + 1 =
    // 101. The result is therefore 0x10000 + 101.
    EXPECT_EQ(scaledShort(0x10000), 0x10000u + 101);
    EXPECT_EQ(received.scale, 0.5f);
    EXPECT_EQ(received.count, 101);
    EXPECT_EQ(scaledShort(0x10000), 0x10000u + 102) << "a call-time default is evaluated on every call";
    // The middle form takes scale but still leaves count out, so the third evaluation gives 103.
    EXPECT_EQ(scaledMiddle(0x20000, 2.0f), 0x20000u + 103);
    EXPECT_EQ(received.scale, 2.0f);
    // All three values are given, so no default runs: count 5 reaches the probe and the counter
    // stays at 3.
    EXPECT_EQ(scaledFull(0x30000, 3.0f, 5), 0x30000u + 5);
    EXPECT_EQ(received.count, 5);
    EXPECT_EQ(callTimeEvaluations, 3) << "a given argument never runs its default";

    const auto namedFull = reinterpret_cast<void (*)(D, const char*)>(namedEntries[0].function);
    const auto namedShort = reinterpret_cast<void (*)(D)>(namedEntries[1].function);
    // The counter is 3 here, so the default text is "computed 3". probeNamed copies it while the
    // temporary string still exists.
    namedShort(0x40000);
    EXPECT_EQ(received.text, "computed 3") << "a computed text lives until the full function returns";
    namedFull(0x40000, "given");
    EXPECT_EQ(received.text, "given");

    // The short text form takes previous and the array, and handle comes from the 42u default.
    const auto textShort = reinterpret_cast<std::uintptr_t (*)(std::uintptr_t, std::uintptr_t)>(textEntries[0].function);
    EXPECT_EQ(textShort(1234, 0xABCDEF), 1234u);
    EXPECT_EQ(received.array, 0xABCDEFu);
    EXPECT_EQ(received.handle, 42u);

    reinterpret_cast<void (*)()>(optionalOnlyEntries[0].function)();
    EXPECT_EQ(received.handle, 9u);
}

// The engine's own commands: a short form reaches the full function with the defaults the
// host documents, evaluated when it is called.
TEST(CommandDefaults, TableShortFormsMatchTheFullFormWithTheirDefaults) {
    using D = std::uint32_t;
    using testing::call;
    // The one-argument form of the temp vector creator gives X as 0, while the full form given 4,
    // 5 and 6 reads back 4.
    const D shortTemp = call<D>("TAVRO CREATE TEMP VECTOR3[", "D");
    EXPECT_EQ(testing::asFloat(call<D>("TAVRO GET VECTOR3 X[", "FD", shortTemp)), 0.0f);
    const D given = call<D>("TAVRO CREATE TEMP VECTOR3[", "DFFF", 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(testing::asFloat(call<D>("TAVRO GET VECTOR3 X[", "FD", given)), 4.0f);
    // Without a fill value the 2 x 2 map reads 0 at (1, 1). With 0xFF00FF00 it reads that value
    // back.
    const D cleared = call<D>("TAVRO CREATE PIXELMAP[", "DDD", D{2}, D{2});
    const D filled = call<D>("TAVRO CREATE PIXELMAP[", "DDDD", D{2}, D{2}, D{0xFF00FF00});
    EXPECT_EQ(call<D>("TAVRO GET PIXELMAP PIXEL[", "DDDD", cleared, D{1}, D{1}), 0u);
    EXPECT_EQ(call<D>("TAVRO GET PIXELMAP PIXEL[", "DDDD", filled, D{1}, D{1}), 0xFF00FF00u);
    call<void>("TAVRO DELETE PIXELMAP", "D", cleared);
    call<void>("TAVRO DELETE PIXELMAP", "D", filled);
}

using CommandDefaultsDeathTest = ::testing::Test;

TEST(CommandDefaultsDeathTest, AnExceptionInAGeneratedFormIsReportedAtItsBoundary) {
    // The short form runs the probe with code 7. Its generated function must catch the exception
    // and end the process with code 1 and the message, rather than unwind into the caller.
    const auto throwingShort = reinterpret_cast<std::uint32_t (*)(std::uint32_t)>(throwingEntries[0].function);
    EXPECT_EXIT(throwingShort(0x10000), ::testing::ExitedWithCode(1), "The probe refused code 7\\.");
}

// Fatal errors name the command as the host writes it, whichever form was called.
TEST(CommandDefaultsDeathTest, ErrorsFromAShortFormNameTheCommand) {
    using D = std::uint32_t;
    using testing::call;
    // Exit code 2 marks a bad handle. The message keeps the table spelling, so a value-returning
    // name such as TAVRO LOCK IMAGE[ shows its '['.
    EXPECT_EXIT(call<void>("TAVRO RELEASE CAMERA RENDER TARGET", "D", D{0}), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(0\\) sent to TAVRO RELEASE CAMERA RENDER TARGET\\.");
    EXPECT_EXIT(call<void>("TAVRO TRIM PIXELMAP", "D", D{3}), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(3\\) sent to TAVRO TRIM PIXELMAP\\.");
    EXPECT_EXIT(call<std::int32_t>("TAVRO LOCK IMAGE[", "DD", D{5}), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(5\\) sent to TAVRO LOCK IMAGE\\[\\.");
}

TEST(CommandDefaults, EveryFormOfACommandCarriesTheFullFunctionName) {
    std::vector<std::string> createCameraTypes;
    // Scans the whole table. Every TAVRO CREATE CAMERA[ entry must name tavroCreateCamera, and its
    // types must appear in order from fewest to most arguments.
    for (const CommandEntry& e : commandTable()) {
        if (std::string(e.name) != "TAVRO CREATE CAMERA[") continue;
        EXPECT_STREQ(e.functionName, "tavroCreateCamera");
        createCameraTypes.push_back(e.types);
    }
    EXPECT_EQ(createCameraTypes, (std::vector<std::string>{"D", "DF", "DFF", "DFFF", "DFFFF"}));
    // The reverse lookup maps the function's name back to the single host name its forms share.
    EXPECT_EQ(findCommandName("tavroCreateCamera"), "TAVRO CREATE CAMERA[");
}

}  // namespace
}  // namespace tavro::host
