/*
 * Checks the command table a host reads, where each entry is a string resource at a consecutive id
 * from firstCommandId. Each entry's text joins its name, type string and decorated symbol, and
 * each symbol resolves back to the entry's function. Also covers the symbol decorator, the
 * compile-time type-string checker, and the lookup from a function name to its host name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/command_signature.hpp"
#include "host/command_table.hpp"
#include "core/fatal_error.hpp"

namespace tavro::host {
namespace {

TEST(CommandTable, IdsRunFrom99WithoutGapsAndEveryEntryResolves) {
    auto table = commandTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(loadStringResource(firstCommandId - 1), nullptr);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const char* text = loadStringResource(firstCommandId + static_cast<std::uint32_t>(i));
        ASSERT_NE(text, nullptr) << "id " << firstCommandId + i;
        // The resource text must equal the formatted entry exactly, in table order.
        EXPECT_EQ(std::string(text), commandTableText(table[i]));
        EXPECT_EQ(resolveCommandSymbol(table[i].symbol), table[i].function) << table[i].symbol;
    }
    EXPECT_EQ(loadStringResource(firstCommandId + static_cast<std::uint32_t>(table.size())), nullptr);
}

TEST(CommandTable, SymbolsAreUniqueAndNameTheirFunction) {
    // One function may serve two host names, but never two overloads of one name.
    std::set<std::pair<std::string, std::string>> entries;
    for (const CommandEntry& e : commandTable()) {
        // Inserting the (name, symbol) pair fails on a repeat, so one host name listed twice with
        // the same overload is caught.
        EXPECT_TRUE(entries.insert({e.name, e.symbol}).second) << "duplicate " << e.name << " " << e.symbol;
        EXPECT_EQ(e.symbol.rfind(std::string("?") + e.functionName + "@@YA", 0), 0u) << e.symbol;
    }
}

TEST(CommandTable, EntryTextHasNameTypesAndSymbol) {
    for (const CommandEntry& e : commandTable()) {
        if (std::string(e.name) != "TAVRO GET HARDWARE VERSION[") continue;
        // Fields are joined by %. In the MSVC scheme K is the unsigned 32-bit result and XZ an
        // empty parameter list.
        EXPECT_EQ(commandTableText(e), "TAVRO GET HARDWARE VERSION[%D%?tavroGetHardwareVersion@@YAKXZ");
        // Returns as soon as the entry is checked, so falling out of the loop means it is absent.
        return;
    }
    FAIL() << "TAVRO GET HARDWARE VERSION is missing";
}

// Decorated names follow the MSVC scheme, including back-references for repeated
// multi-letter parameter types.
TEST(CommandSignature, DecoratedNames) {
    using namespace signature;
    struct Case {
        std::string got, expected;
    } cases[] = {
        {Decorator<void()>::symbol("tavroSync"), "?tavroSync@@YAXXZ"},
        {Decorator<void(std::uint32_t)>::symbol("tavroSync"), "?tavroSync@@YAXK@Z"},
        {Decorator<std::uint32_t(float, std::int32_t)>::symbol("f"), "?f@@YAKMH@Z"},
        {Decorator<double(std::int64_t, std::int64_t)>::symbol("d"), "?d@@YAN_J0@Z"},
        {Decorator<void(const char*, const char*, std::uint32_t)>::symbol("s"), "?s@@YAXPAD0K@Z"},
        {Decorator<std::uintptr_t(std::uintptr_t, std::uint32_t)>::symbol("t"), "?t@@YAKKK@Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The table entries are checked at compile time; these cases show what the check accepts.
TEST(CommandSignature, TypeStringChecks) {
    using namespace signature;
    EXPECT_TRUE(Checker<void()>::matches("X", "0"));
    EXPECT_FALSE(Checker<void()>::matches("X[", "D")) << "a value marker needs a result";
    EXPECT_TRUE(Checker<std::uint32_t(float)>::matches("X[", "FF")) << "float results travel as bits";
    EXPECT_FALSE(Checker<std::uint32_t(float)>::matches("X", "FF"));
    // With an S result, the first parameter is the previous string, so "SD" needs one more
    // parameter after it.
    EXPECT_TRUE(Checker<std::uintptr_t(std::uintptr_t, std::uint32_t)>::matches("X[", "SD"));
    EXPECT_FALSE(Checker<std::uintptr_t(std::uint32_t)>::matches("X[", "S")) << "string results need a previous slot";
    // H* is one parameter, matched here by one std::uintptr_t.
    EXPECT_TRUE(Checker<void(std::uintptr_t)>::matches("X", "H*"));
    EXPECT_FALSE(Checker<void(std::uint32_t, std::uint32_t)>::matches("X", "D"));
    // L and D both accept std::int32_t.
    EXPECT_TRUE(Checker<void(std::int32_t, std::int32_t)>::matches("X", "LD"));
}

TEST(FindCommandName, NamesTheCommandAsTheHostSpellsIt) {
    EXPECT_EQ(findCommandName("tavroGetHardwareVersion"), "TAVRO GET HARDWARE VERSION[");
    EXPECT_EQ(findCommandName("tavroInit"), "TAVRO INIT");  // the first overload decides
    EXPECT_EQ(findCommandName("registerLineNumber"), "REGISTER VORRIN LINE NUMBER");
    // An unknown function name comes back unchanged.
    EXPECT_EQ(findCommandName("tavroNoSuchCommand"), "tavroNoSuchCommand");
    EXPECT_EQ(findCommandName("tavroGetHardware"), "tavroGetHardware");  // no prefix matches
}

}  // namespace
}  // namespace tavro::host
