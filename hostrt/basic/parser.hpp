#pragma once
// Reads tokens into the program's statement tree. Plug-in commands are recognised here,
// through the command index, so that every later stage sees them as single nodes.
#include <string>
#include <vector>

#include "ast.hpp"
#include "command_index.hpp"
#include "lexer.hpp"

namespace tavro::hostrt::basic {

// Throws CompileError at the first fault.
AstProgram parse(const std::vector<Token>& tokens, const CommandIndex& commands);

// Words the language keeps for itself; they cannot name variables.
bool isReservedWord(const std::string& word);

}  // namespace tavro::hostrt::basic
