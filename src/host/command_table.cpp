/*
 * Builds the plug-in's command table once, on first use, by concatenating every subsystem's list
 * in a fixed order. An entry's position in that concatenation is its id minus firstCommandId. From
 * the same entries it derives the texts the host reads by id and a map from decorated symbol to
 * function. loadStringResource is installed into the core during static initialisation, so fatal
 * errors can name commands.
 */
#include "host/command_table.hpp"

#include <unordered_map>
#include <vector>

#include "core/fatal_error.hpp"
#include "host/commands/command_lists.hpp"

namespace tavro::host {
namespace {

struct BuiltTable {
    std::vector<CommandEntry> entries;
    std::vector<std::string> texts;
    std::unordered_map<std::string_view, void*> functionsBySymbol;
};

const BuiltTable& builtTable() {
    // Built in place once and never moved: the symbol map's keys point into the entries.
    static const BuiltTable& table = *[] {
        auto* t = new BuiltTable();
        // This order fixes the ids: inserting a command shifts the id of every command after it.
        for (auto list : {coreCommands(), engineCommands(), windowCommands(), parameterCommands(),
                          vertexLayoutCommands(), mathCommands(), imageCommands(), pixelMapCommands(), cameraCommands(),
                          shaderCommands(), constantBufferCommands(), stateCommands(), techniqueCommands(),
                          bufferCommands(), meshCommands(), objectCommands(), limbCommands(), lineCommands(),
                          primitiveCommands(), sectorCommands(), animationCommands(), modelCommands(),
                          pickCommands(), computeCommands(), inputCommands(), spriteCommands(),
                          fontCommands(), labelCommands(), drawableCommands()}) {
            t->entries.insert(t->entries.end(), list.begin(), list.end());
        }
        // Reserving up front keeps the vector from reallocating while it fills, so the strings in
        // texts are never moved.
        t->texts.reserve(t->entries.size());
        for (const CommandEntry& e : t->entries) {
            t->texts.push_back(commandTableText(e));
            // If two entries share a symbol, emplace keeps the function of the first one.
            t->functionsBySymbol.emplace(e.symbol, e.function);
        }
        return t;
    }();
    return table;
}

// Fatal errors name commands as the host writes them, from this table.
[[maybe_unused]] const bool commandNamesInstalled = (core::installStringResourceLoader(&loadStringResource), true);

}  // namespace

std::span<const CommandEntry> commandTable() { return builtTable().entries; }

std::string commandTableText(const CommandEntry& entry) {
    return std::string(entry.name) + "%" + entry.types + "%" + entry.symbol;
}

const char* loadStringResource(std::uint32_t id) {
    const BuiltTable& t = builtTable();
    // The range check comes before the subtraction, so an id below 99 cannot wrap around. With 500
    // entries, ids 99 to 598 are valid.
    if (id < firstCommandId || id - firstCommandId >= t.texts.size()) return nullptr;
    return t.texts[id - firstCommandId].c_str();
}

void* resolveCommandSymbol(std::string_view decoratedName) {
    const BuiltTable& t = builtTable();
    auto it = t.functionsBySymbol.find(decoratedName);
    return it == t.functionsBySymbol.end() ? nullptr : it->second;
}

}  // namespace tavro::host
