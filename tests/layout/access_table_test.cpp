#include <gtest/gtest.h>

#include <string>

#include "host/command_table.hpp"

namespace tavro::host {
namespace {

int entriesNamed(const std::string& name, const std::string& types) {
    int count = 0;
    for (const CommandEntry& e : commandTable()) count += (name == e.name && types == e.types) ? 1 : 0;
    return count;
}

struct AccessKind {
    const char* name;
    const char* setValue;   // type letter of the SET value
    const char* getResult;  // result letter of GET, null for no host GET, "" for a handle argument
};

// Every kind has its three locator forms (name; name and index; offset) for SET and GET.
TEST(VertexAccessCommands, EveryKindHasItsThreeFormsInTheTable) {
    const AccessKind kinds[] = {
        {"BYTE", "D", "D"},       {"WORD", "D", nullptr},  {"DWORD", "D", "D"},   {"INTEGER", "L", "L"},
        {"FLOAT", "F", "F"},      {"VECTOR2", "D", ""},    {"VECTOR3", "D", ""},  {"VECTOR4", "D", ""},
        {"MATRIX", "D", ""},
    };
    for (const AccessKind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string set = std::string("TAVRO SET VERTEX ") + k.name;
        for (const char* locator : {"DS", "DSD", "DD"}) {
            EXPECT_EQ(entriesNamed(set, std::string(locator) + k.setValue), 1) << locator;
        }
        const std::string get = std::string("TAVRO GET VERTEX ") + k.name;
        if (!k.getResult) {
            EXPECT_EQ(entriesNamed(get + "[", "DDD"), 0);
            continue;
        }
        for (const char* locator : {"DS", "DSD", "DD"}) {
            if (*k.getResult) {
                EXPECT_EQ(entriesNamed(get + "[", std::string(k.getResult) + locator), 1) << locator;
            } else {
                EXPECT_EQ(entriesNamed(get, std::string(locator) + "D"), 1) << locator;
            }
        }
    }
}

}  // namespace
}  // namespace tavro::host
