/*
 * Builds a lookup over the plug-in command table, in which each distinct name is split into
 * lowercased words. The constructor groups overloads under their name, indexes names by first word
 * with the longest first, and collects every word used, plus those found in more than half the
 * names. match compares a token stream against the candidates for its first word. nearest scores
 * every name against the words of an unknown command, allowing for typing errors. The index keeps
 * pointers to elements of the commands vector, so that vector must outlive it and must not
 * reallocate.
 */
#include "command_index.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace tavro::hostrt::basic {

CommandIndex::CommandIndex(const std::vector<Command>& commands) {
    std::map<std::string, std::size_t> byName;
    for (const Command& c : commands) {
        // Keyed on the name as written, so it is case-sensitive. The first occurrence makes the
        // entry, and later entries of the same name only add an overload.
        auto [it, inserted] = byName.try_emplace(c.name, names_.size());
        if (inserted) {
            CommandName n;
            n.name = c.name;
            // Splits on whitespace: "TAVRO SYNC MASK" becomes tavro, sync, mask.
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
        vocabulary_.insert(names_[i].words.begin(), names_[i].words.end());
    }
    std::map<std::string, std::size_t> namesWith;
    for (const CommandName& n : names_) {
        // The set counts a word once per name, even if the name repeats it.
        for (const std::string& w : std::set<std::string>(n.words.begin(), n.words.end())) ++namesWith[w];
    }
    for (const auto& [word, count] : namesWith) {
        // More than half: with 10 names, a word in 6 of them is common, and a word in 5 is not.
        if (count * 2 > names_.size()) common_.insert(word);
    }
    for (auto& [word, list] : byFirstWord_) {
        // Longest first, so "tavro sync mask" is tried before "tavro sync". The stable sort keeps
        // table order among names of equal length.
        std::stable_sort(list.begin(), list.end(), [this](std::size_t a, std::size_t b) {
            return names_[a].words.size() > names_[b].words.size();
        });
    }
}

const CommandName* CommandIndex::match(const std::vector<Token>& tokens, std::size_t at,
                                       std::size_t& wordCount) const {
    // Token text is compared with lowercased words as it stands, so only lowercase token text can
    // match.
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

namespace {

// Edit distance kept in a single row, where `diagonal` holds the previous row's value at j - 1;
// "snyc" and "sync" are 2 apart.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The same word, or one mistyped by a letter (two in a long word).
bool wordsMatch(const std::string& given, const std::string& known) {
    if (given == known) return true;
    // "sync" (4 letters) must match exactly, "sprite" (6) allows one edit, "position" (8) allows
    // two. The length gap is checked first, which skips the distance when it alone is too large.
    const std::size_t allowed = known.size() <= 4 ? 0 : known.size() <= 7 ? 1 : 2;
    const std::size_t apart = given.size() > known.size() ? given.size() - known.size() : known.size() - given.size();
    return apart <= allowed && editDistance(given, known) <= allowed;
}

}  // namespace

std::vector<std::string> CommandIndex::nearest(const std::vector<std::string>& words, std::size_t limit) const {
    struct Score {
        std::size_t matched = 0;
        std::size_t differing = 0;  // words of one not in the other
        std::size_t index = 0;
    };
    std::vector<Score> scores;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::vector<std::string>& known = names_[i].words;
        std::vector<bool> used(known.size(), false);
        Score score{0, 0, i};
        std::size_t distinctive = 0, distinctiveMatched = 0;
        // `used` lets each known word be matched once, so a repeated given word cannot count twice
        // against it.
        for (const std::string& w : words) {
            const bool isCommon = common_.count(w) != 0;
            distinctive += !isCommon;
            for (std::size_t k = 0; k < known.size(); ++k) {
                if (!used[k] && wordsMatch(w, known[k])) {
                    used[k] = true;
                    ++score.matched;
                    distinctiveMatched += !isCommon;
                    break;
                }
            }
        }
        // A name is kept only if it matches more than half the given distinctive words; with 3 of
        // them it needs 2. If every given word is common, no name is kept.
        if (distinctiveMatched == 0 || distinctiveMatched * 2 <= distinctive) continue;
        // The words left unmatched on both sides.
        score.differing = (words.size() - score.matched) + (known.size() - score.matched);
        scores.push_back(score);
    }
    std::sort(scores.begin(), scores.end(), [this](const Score& a, const Score& b) {
        if (a.matched != b.matched) return a.matched > b.matched;
        if (a.differing != b.differing) return a.differing < b.differing;
        return names_[a.index].name < names_[b.index].name;
    });
    std::vector<std::string> out;
    for (const Score& s : scores) {
        // Only the names as close as the closest: a worse one would mislead.
        if (out.size() == limit || s.matched != scores.front().matched || s.differing != scores.front().differing) break;
        out.push_back(names_[s.index].name);
    }
    return out;
}

}  // namespace tavro::hostrt::basic
