// Every input command before TAVRO INIT, when there is no input object yet: a fatal error
// naming the command as a program writes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "math/command_calls.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro {
namespace {

using testing::call;
using U = std::uint32_t;
using I = std::int32_t;

// The table's name without the '[' that marks a command returning a value.
std::string nameAsWritten(std::string name) {
    // Only the names of commands that return a value end in '[', so "TAVRO GET MOUSEX[" becomes
    // "TAVRO GET MOUSEX" and "TAVRO SET MOUSE POSITION" passes through unchanged. Every name in
    // the table is non-empty, which back() requires.
    if (name.back() == '[') name.pop_back();
    return name;
}

// Some commands appear twice with different signature strings and argument counts, such as "DD"
// and "DDD" for TAVRO SET MOUSE POSITION. Each accepted form is checked to fail before any input
// object exists and to report the same name.
TEST(InputBeforeInitDeathTest, EveryInputCommandNamesItselfAndExitsWith1) {
    const struct {
        // The table's name with its '[' kept. It labels a failing case, and with the '[' stripped
        // it goes into the expected message.
        const char* name;
        // A plain function pointer, so the lambdas in the table must capture nothing. EXPECT_EXIT
        // then runs it in a child process.
        void (*run)();
    } cases[] = {
        {"TAVRO IS KEY DOWN[", [] { call<I>("TAVRO IS KEY DOWN[", "DD", U{30}); }},
        {"TAVRO IS KEY HIT[", [] { call<I>("TAVRO IS KEY HIT[", "DD", U{30}); }},
        {"TAVRO IS KEY RELEASED[", [] { call<I>("TAVRO IS KEY RELEASED[", "DD", U{30}); }},
        {"TAVRO IS KEY ACTIVE[", [] { call<I>("TAVRO IS KEY ACTIVE[", "DD", U{300}); }},
        {"TAVRO IS MOUSE BUTTON DOWN[", [] { call<I>("TAVRO IS MOUSE BUTTON DOWN[", "DD", U{0}); }},
        {"TAVRO IS MOUSE BUTTON HIT[", [] { call<I>("TAVRO IS MOUSE BUTTON HIT[", "DD", U{1}); }},
        {"TAVRO IS MOUSE BUTTON RELEASED[", [] { call<I>("TAVRO IS MOUSE BUTTON RELEASED[", "DD", U{9}); }},
        {"TAVRO GET MOUSEX[", [] { call<I>("TAVRO GET MOUSEX[", "D"); }},
        {"TAVRO GET MOUSEY[", [] { call<I>("TAVRO GET MOUSEY[", "D"); }},
        {"TAVRO GET MOUSEZ[", [] { call<I>("TAVRO GET MOUSEZ[", "D"); }},
        {"TAVRO GET MOUSEMOVEX[", [] { call<I>("TAVRO GET MOUSEMOVEX[", "D"); }},
        {"TAVRO GET MOUSEMOVEY[", [] { call<I>("TAVRO GET MOUSEMOVEY[", "D"); }},
        {"TAVRO GET MOUSEMOVEZ[", [] { call<I>("TAVRO GET MOUSEMOVEZ[", "D"); }},
        {"TAVRO SET MOUSE POSITION", [] { call<void>("TAVRO SET MOUSE POSITION", "DD", I{1}, I{2}); }},
        {"TAVRO SET MOUSE POSITION", [] { call<void>("TAVRO SET MOUSE POSITION", "DDD", I{1}, I{2}, I{0}); }},
        {"TAVRO BEGIN STRING CAPTURE", [] { call<void>("TAVRO BEGIN STRING CAPTURE", "0"); }},
        {"TAVRO BEGIN STRING CAPTURE", [] { call<void>("TAVRO BEGIN STRING CAPTURE", "S", "text"); }},
        {"TAVRO END STRING CAPTURE", [] { call<void>("TAVRO END STRING CAPTURE", "0"); }},
        {"TAVRO IS CAPTURING STRING[", [] { call<I>("TAVRO IS CAPTURING STRING[", "D"); }},
        {"TAVRO GET CAPTURED STRING[", [] { call<std::uintptr_t>("TAVRO GET CAPTURED STRING[", "S", std::uintptr_t{0}); }},
        {"TAVRO GET CAPTURED STRING LENGTH[", [] { call<U>("TAVRO GET CAPTURED STRING LENGTH[", "D"); }},
        {"TAVRO GET CAPTURE CARET OFFSET[", [] { call<U>("TAVRO GET CAPTURE CARET OFFSET[", "D"); }},
        {"TAVRO GET CAPTURE CARET ROW[", [] { call<U>("TAVRO GET CAPTURE CARET ROW[", "D"); }},
        {"TAVRO GET CAPTURE CARET COLUMN[", [] { call<U>("TAVRO GET CAPTURE CARET COLUMN[", "D"); }},
        {"TAVRO SET CAPTURE CARET OFFSET", [] { call<void>("TAVRO SET CAPTURE CARET OFFSET", "D", U{1}); }},
        {"TAVRO SET CAPTURE CARET POSITION", [] { call<void>("TAVRO SET CAPTURE CARET POSITION", "DD", U{1}, U{1}); }},
        {"TAVRO SET CAPTURE CHARACTER ACTION",
         [] { call<void>("TAVRO SET CAPTURE CHARACTER ACTION", "DD", U{13}, I{2}); }},
    };
    for (const auto& c : cases) {
        // A case passes only if the child exits with status 1 and its output matches the pattern
        // testing::fatalPattern builds from the title "Error" and the message. For "TAVRO GET
        // MOUSEX[" the expected message ends in "(TAVRO GET MOUSEX)".
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(1),
                    testing::fatalPattern("Error", "TAVRO INIT has not been called. (" + nameAsWritten(c.name) + ")"))
            << c.name;
    }
}

}  // namespace
}  // namespace tavro
