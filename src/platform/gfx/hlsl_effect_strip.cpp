// Effect files carry blocks for the effect framework that a single-entry-point compile skips.
// glslang rejects most of them, so they are blanked before parsing (line breaks stay, so
// messages still name the right lines).
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/hlsl_compiler.hpp"

namespace tavro::gfx {
namespace {

// begin and end are a half-open byte range in the source. String literals and numbers are neither
// identifiers nor punctuation.
struct Token {
    std::size_t begin, end;
    bool identifier;
    char punct;  // the character for one-character punctuation, 0 otherwise
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Comments and preprocessor lines yield no tokens. A "#" starts a directive only as the first
// non-space character of a line, since whitespace does not clear lineStart.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0, n = s.size();
    bool lineStart = true;
    while (i < n) {
        char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            std::size_t close = s.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
            continue;
        }
        if (c == '#' && lineStart) {  // preprocessor line, with continuations
            while (i < n && s[i] != '\n') {
                // A backslash before the newline joins the next line to the directive.
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') ++i;
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '"') {
            std::size_t b = i++;
            while (i < n && s[i] != '"' && s[i] != '\n') i += (s[i] == '\\') ? 2 : 1;
            if (i < n) ++i;
            tokens.push_back({b, i, false, 0});
            continue;
        }
        if (identStart(c)) {
            std::size_t b = i;
            while (i < n && identChar(s[i])) ++i;
            tokens.push_back({b, i, true, 0});
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t b = i;
            while (i < n && (identChar(s[i]) || s[i] == '.')) ++i;
            tokens.push_back({b, i, false, 0});
            continue;
        }
        // Every other character is its own token, so "<=" becomes '<' then '='.
        tokens.push_back({i, i + 1, false, c});
        ++i;
    }
    return tokens;
}

class Stripper {
  public:
    // out_ starts as a copy of the source and is only blanked in place, so token offsets stay
    // valid in it.
    explicit Stripper(std::string_view source) : src_(source), out_(source), tokens_(tokenize(source)) {}

    std::string run() {
        // Each '{' pushes whether it opens a cbuffer, tbuffer or struct body; function bodies push
        // false, so keywords inside functions are left alone.
        std::vector<bool> declarationScope{true};  // global scope and cbuffer bodies hold declarations
        bool pendingDeclarationBlock = false;
        // After '=' a '<' belongs to an initialiser expression, not an annotation; ';' and braces
        // reset this.
        bool afterEquals = false;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            bool inDeclarations = declarationScope.back();
            if (inDeclarations && t.identifier) {
                std::string_view word = text(t);
                if (word == "technique" || word == "technique10" || word == "technique11" ||
                    word == "BlendState" || word == "DepthStencilState" || word == "RasterizerState") {
                    // A zero end means no body follows, e.g. a plain "BlendState b;" declaration,
                    // which is kept. Otherwise the whole block is skipped, braces included, so the
                    // scope stack stays balanced.
                    if (std::size_t end = blockEnd(i); end != 0) {
                        blank(i, end);
                        i = end;
                        afterEquals = false;
                        continue;
                    }
                }
                if (word == "sampler_state") {
                    // `= sampler_state { ... }`: drop the initialiser, keep the declaration.
                    std::size_t open = i + 1;
                    if (open < tokens_.size() && tokens_[open].punct == '{') {
                        std::size_t close = matching(open, '{', '}');
                        // For "sampler s = sampler_state { ... };" the blanking starts at '=' and
                        // the ';' stays, leaving a plain declaration.
                        std::size_t from = (i > 0 && tokens_[i - 1].punct == '=') ? i - 1 : i;
                        blank(from, close);
                        i = close;
                        continue;
                    }
                }
                if (word == "SamplerState" || word == "SamplerComparisonState" || word == "sampler" ||
                    word == "sampler2D") {
                    stripSamplerInitialiser(i);
                }
                if (word == "cbuffer" || word == "tbuffer" || word == "struct") pendingDeclarationBlock = true;
            }
            if (inDeclarations && t.punct == '=') afterEquals = true;
            // An annotation follows a type and a name, as in "float4 c <string UIName = "x";>".
            // After "uniform", "Texture2D<float4>" also passes this test, but annotationEnd
            // rejects it because its '>' comes without a ';'.
            if (inDeclarations && !afterEquals && t.punct == '<' && i > 0 && tokens_[i - 1].identifier &&
                i > 1 && tokens_[i - 2].identifier) {
                if (std::size_t end = annotationEnd(i); end != 0) {
                    blank(i, end);
                    i = end;
                    continue;
                }
            }
            if (t.punct == ';') afterEquals = false;
            if (t.punct == '{') {
                declarationScope.push_back(pendingDeclarationBlock);
                pendingDeclarationBlock = false;
                afterEquals = false;
            } else if (t.punct == '}') {
                // The global scope is never popped, so a stray '}' cannot empty the stack before
                // the next back().
                if (declarationScope.size() > 1) declarationScope.pop_back();
                afterEquals = false;
            } else if (t.punct == '(' || t.punct == ';') {
                // A '(' or ';' means the cbuffer/struct keyword did not open a body here, e.g.
                // "struct S f()" or "struct S s;".
                pendingDeclarationBlock = false;
            }
        }
        return out_;
    }

  private:
    std::string_view text(const Token& t) const { return src_.substr(t.begin, t.end - t.begin); }

    void blank(std::size_t firstToken, std::size_t lastToken) {
        // Blanks everything from the first token's start to the last token's end, including
        // comments and directives between them, but keeps '\n' and '\r' so line numbers and line
        // endings survive.
        for (std::size_t p = tokens_[firstToken].begin; p < tokens_[lastToken].end; ++p) {
            if (out_[p] != '\n' && out_[p] != '\r') out_[p] = ' ';
        }
    }

    // Index of the token closing the bracket opened at `open`, or the last token.
    std::size_t matching(std::size_t open, char opener, char closer) const {
        // Depth counts only this opener/closer pair and starts at the opener itself.
        int depth = 0;
        for (std::size_t j = open; j < tokens_.size(); ++j) {
            if (tokens_[j].punct == opener) ++depth;
            if (tokens_[j].punct == closer && --depth == 0) return j;
        }
        return tokens_.size() - 1;
    }

    // `keyword [name] [<annotations>] { ... } [;]`: the index of its last token, 0 if not a block.
    std::size_t blockEnd(std::size_t keyword) const {
        // For "technique11 T { pass P { ... } };" the result is the index of the ';' after the
        // outer '}'.
        std::size_t j = keyword + 1;
        if (j < tokens_.size() && tokens_[j].identifier) ++j;
        if (j < tokens_.size() && tokens_[j].punct == '<') j = matching(j, '<', '>') + 1;
        if (j >= tokens_.size() || tokens_[j].punct != '{') return 0;
        std::size_t close = matching(j, '{', '}');
        if (close + 1 < tokens_.size() && tokens_[close + 1].punct == ';') ++close;
        return close;
    }

    // An annotation holds `type name = value;` entries, so its `>` comes after a `;` or at once.
    std::size_t annotationEnd(std::size_t open) const {
        bool sawSemicolon = false;
        for (std::size_t j = open + 1; j < tokens_.size(); ++j) {
            char p = tokens_[j].punct;
            // An empty "<>" is accepted as an annotation.
            if (p == '>') return (sawSemicolon || j == open + 1) ? j : 0;
            if (p == ';') sawSemicolon = true;
            // A brace or parenthesis before any '>' means this is an expression or template, not
            // an annotation.
            if (p == '{' || p == '}' || p == '(') return 0;
        }
        return 0;
    }

    // `SamplerState name [: register(s0)] { Filter = ...; }`: blank the braces.
    void stripSamplerInitialiser(std::size_t keyword) {
        std::size_t j = keyword + 1;
        // Without a name there is nothing to strip.
        if (j < tokens_.size() && tokens_[j].identifier) ++j; else return;
        if (j < tokens_.size() && tokens_[j].punct == '[') j = matching(j, '[', ']') + 1;
        if (j < tokens_.size() && tokens_[j].punct == ':') {
            // Skips ':' and the "register" word as two tokens, then the parenthesised register.
            j += 2;  // `: register`
            if (j < tokens_.size() && tokens_[j].punct == '(') j = matching(j, '(', ')') + 1;
        }
        // Only the braces and their contents are blanked, e.g. "SamplerState s : register(s0) {
        // Filter = LINEAR; };" keeps "SamplerState s : register(s0)" and the ';'.
        if (j < tokens_.size() && tokens_[j].punct == '{') blank(j, matching(j, '{', '}'));
    }

    std::string_view src_;
    std::string out_;
    std::vector<Token> tokens_;
};

}  // namespace

// Each call builds its own Stripper, so no state is shared between calls.
std::string stripEffectBlocks(std::string_view source) { return Stripper(source).run(); }

}  // namespace tavro::gfx
