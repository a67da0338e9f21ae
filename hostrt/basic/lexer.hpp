#pragma once
// Splits program text into tokens. Words are lowercased (the language ignores case);
// the original spelling is kept for messages.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::hostrt::basic {

enum class TokenKind { Word, Integer, Float, String, Symbol, EndOfStatement, EndOfFile };

struct Token {
    TokenKind kind = TokenKind::EndOfFile;
    std::string text;  // words lowercased (with a '#' or '$' suffix), symbols as written
    std::string raw;   // as written
    std::int64_t integer = 0;
    double real = 0;
    int line = 0;
    int column = 0;
    bool colon = false;  // an end of statement written as ':'
};

// Throws CompileError on a malformed token (unterminated string, stray character).
std::vector<Token> tokenize(std::string_view source);

}  // namespace tavro::hostrt::basic
