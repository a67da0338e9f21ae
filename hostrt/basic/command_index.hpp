#pragma once
// Finds plug-in commands in the word stream: names are matched case-insensitively, the
// longest name first, so "TAVRO SYNC MASK" wins over "TAVRO SYNC".
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host_runtime.hpp"
#include "lexer.hpp"

namespace tavro::hostrt::basic {

struct CommandName {
    std::vector<std::string> words;  // lowercased
    std::string name;                // as in the table
    std::vector<const Command*> overloads;
};

class CommandIndex {
  public:
    explicit CommandIndex(const std::vector<Command>& commands);
    // The command whose words start at tokens[at], or null; `wordCount` receives its length.
    const CommandName* match(const std::vector<Token>& tokens, std::size_t at, std::size_t& wordCount) const;
    // Whether some command begins with this word (to tell an unknown command from a name).
    bool isFirstWord(const std::string& word) const { return byFirstWord_.count(word) != 0; }
    // Whether some command has this word anywhere in its name.
    bool isCommandWord(const std::string& word) const { return vocabulary_.count(word) != 0; }
    // The names closest to the words of an unknown command (lowercased): those sharing
    // most of its words, in any order and allowing for a letter or two mistyped, then
    // those with fewest words besides. At most `limit`; none when no name shares more
    // than half of its distinctive words (the words not found in most names).
    std::vector<std::string> nearest(const std::vector<std::string>& words, std::size_t limit = 3) const;

  private:
    std::vector<CommandName> names_;
    std::unordered_map<std::string, std::vector<std::size_t>> byFirstWord_;  // longest first
    std::unordered_set<std::string> vocabulary_;
    // Words in most names (TAVRO): sharing them says nothing about which name was meant.
    std::unordered_set<std::string> common_;
};

}  // namespace tavro::hostrt::basic
