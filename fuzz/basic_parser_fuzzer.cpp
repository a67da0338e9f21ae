// The program lexer and parser of the host runtime, with a small command table and no
// plug-in: any text is a statement tree or a CompileError, never a crash or a hang.
#include <cstdint>
#include <string_view>
#include <vector>

#include "basic/command_index.hpp"
#include "basic/diagnostics.hpp"
#include "basic/lexer.hpp"
#include "basic/parser.hpp"

namespace basic = tavro::hostrt::basic;

namespace {

using tavro::hostrt::Command;
using tavro::hostrt::ValueType;

// The index keeps pointers into the table: both live for the whole run.
const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = [] {
        std::vector<Command> list;
        auto add = [&](const char* name, std::vector<ValueType> parameters, bool returnsValue) {
            Command command;
            command.id = static_cast<std::uint32_t>(list.size());
            command.name = name;
            command.parameters = std::move(parameters);
            command.returnsValue = returnsValue;
            list.push_back(std::move(command));
        };
        add("TAVRO INIT", {}, false);
        add("TAVRO SYNC", {}, false);
        add("TAVRO SYNC MASK", {ValueType::Dword}, false);
        add("TAVRO LOAD IMAGE", {ValueType::String, ValueType::Long, ValueType::Long}, true);
        add("TAVRO LOAD IMAGE", {ValueType::String}, true);
        add("TAVRO SET CAMERA POSITION", {ValueType::Dword, ValueType::Float, ValueType::Float, ValueType::Float}, false);
        add("TAVRO GET IMAGE WIDTH", {ValueType::Dword}, true);
        add("TAVRO COPY ARRAY", {ValueType::Array, ValueType::ArrayOut}, false);
        return list;
    }();
    return table;
}

const basic::CommandIndex& commands() {
    static const basic::CommandIndex index(commandTable());
    return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    try {
        std::vector<basic::Token> tokens = basic::tokenize(source);
        basic::parse(tokens, commands());
    } catch (const basic::CompileError&) {
    }
    return 0;
}
