#include "command_index.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace tavro::hostrt::basic {

CommandIndex::CommandIndex(const std::vector<Command>& commands) {
    std::map<std::string, std::size_t> byName;
    for (const Command& c : commands) {
        auto [it, inserted] = byName.try_emplace(c.name, names_.size());
        if (inserted) {
            CommandName n;
            n.name = c.name;
            std::istringstream words(c.name);
            for (std::string w; words >> w;) {
                for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                n.words.push_back(w);
            }
            names_.push_back(std::move(n));
        }
        names_[it->second].overloads.push_back(&c);
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (!names_[i].words.empty()) byFirstWord_[names_[i].words.front()].push_back(i);
    }
    for (auto& [word, list] : byFirstWord_) {
        std::stable_sort(list.begin(), list.end(), [this](std::size_t a, std::size_t b) {
            return names_[a].words.size() > names_[b].words.size();
        });
    }
}

const CommandName* CommandIndex::match(const std::vector<Token>& tokens, std::size_t at,
                                       std::size_t& wordCount) const {
    if (at >= tokens.size() || tokens[at].kind != TokenKind::Word) return nullptr;
    auto it = byFirstWord_.find(tokens[at].text);
    if (it == byFirstWord_.end()) return nullptr;
    for (std::size_t index : it->second) {
        const CommandName& n = names_[index];
        bool all = true;
        for (std::size_t w = 0; w < n.words.size() && all; ++w) {
            const std::size_t t = at + w;
            all = t < tokens.size() && tokens[t].kind == TokenKind::Word && tokens[t].text == n.words[w];
        }
        if (all) {
            wordCount = n.words.size();
            return &n;
        }
    }
    return nullptr;
}

}  // namespace tavro::hostrt::basic
