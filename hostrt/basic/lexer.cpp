/*
 * Scans the source once from left to right, counting lines and columns, and produces tokens that
 * always end with one EndOfFile. Newlines and ':' become end-of-statement tokens, with runs of
 * them collapsed. Comments (`, //, rem, remstart…remend) produce no tokens. Numbers may be
 * decimal, real, hexadecimal (0x) or binary (%). Words are lowercased in text, and their spelling
 * is kept in raw. The first malformed token throws CompileError at its position and ends the scan.
 */
#include "lexer.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "diagnostics.hpp"

namespace tavro::hostrt::basic {
namespace {

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

class Lexer {
  public:
    explicit Lexer(std::string_view source) : source_(source) {}

    std::vector<Token> run() {
        if (source_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // editors on Windows start files with a BOM
        while (pos_ < source_.size()) {
            char c = source_[pos_];
            // The statement end is emitted before advancing, so it carries the line it closes.
            if (c == '\n') {
                endStatement(false);
                advance();
            } else if (c == ' ' || c == '\t' || c == '\r') {
                advance();
            } else if (c == ':') {
                endStatement(true);
                advance();
            } else if (c == '`' || (c == '/' && peek(1) == '/')) {
                skipLine();
            } else if (c == '"') {
                readString();
            } else if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
                readNumber();
            } else if (c == '%' && (peek(1) == '0' || peek(1) == '1')) {
                readBinary();
            } else if (isWordStart(c) || (c == '#' && isWordStart(peek(1)))) {
                readWord();
            } else {
                readSymbol();
            }
        }
        // This closes a last statement that has no trailing newline. The EndOfFile token takes the
        // position just past the last character.
        endStatement(false);
        Token end;
        end.kind = TokenKind::EndOfFile;
        end.line = line_;
        end.column = column_;
        tokens_.push_back(end);
        return std::move(tokens_);
    }

  private:
    // Past the end, peek returns '\0', so lookahead tests fail there without further bounds
    // checks.
    char peek(std::size_t ahead) const {
        return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : '\0';
    }
    void advance() {
        // Columns count bytes, so a multi-byte UTF-8 character moves the column by its byte
        // length.
        if (source_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }
    void skipLine() {
        while (pos_ < source_.size() && source_[pos_] != '\n') advance();
    }
    [[noreturn]] void fail(int line, int column, std::string message) const {
        throw CompileError{line, column, std::move(message)};
    }

    Token start(TokenKind kind) const {
        Token t;
        t.kind = kind;
        t.line = line_;
        t.column = column_;
        return t;
    }

    void endStatement(bool colon) {
        // Consecutive ends collapse into one, except that a ':' is kept for label detection.
        if (!tokens_.empty() && tokens_.back().kind == TokenKind::EndOfStatement && !colon) return;
        if (tokens_.empty() && !colon) return;
        Token t = start(TokenKind::EndOfStatement);
        t.colon = colon;
        // One character, not a literal: GCC 12 at -O3 warns falsely (-Wrestrict) when a
        // std::string is assigned one of two literals.
        t.text.assign(1, colon ? ':' : '\n');
        tokens_.push_back(t);
    }

    void readString() {
        Token t = start(TokenKind::String);
        advance();
        // No escapes exist: the text runs to the next '"'. A newline or the end of the source
        // before it fails at the opening quote's position.
        std::size_t begin = pos_;
        while (pos_ < source_.size() && source_[pos_] != '"' && source_[pos_] != '\n') advance();
        if (pos_ >= source_.size() || source_[pos_] != '"') fail(t.line, t.column, "unterminated string");
        t.text = std::string(source_.substr(begin, pos_ - begin));
        advance();
        // Both raw and text exclude the quotes.
        t.raw = t.text;
        tokens_.push_back(std::move(t));
    }

    void classifyInteger(Token& t, std::uint64_t value) {
        t.kind = TokenKind::Integer;
        // Values above the int64 range, reachable from hexadecimal or binary, are reinterpreted as
        // signed: 0xFFFFFFFFFFFFFFFF gives -1.
        t.integer = static_cast<std::int64_t>(value);
    }

    void readNumber() {
        Token t = start(TokenKind::Integer);
        std::size_t begin = pos_;
        if (source_[pos_] == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            advance();
            advance();
            std::size_t digits = pos_;
            while (pos_ < source_.size() && std::isxdigit(static_cast<unsigned char>(source_[pos_]))) advance();
            // "0x" with no hex digit after it fails at the start of the token.
            if (pos_ == digits) fail(t.line, t.column, "malformed hexadecimal number");
            t.raw = std::string(source_.substr(begin, pos_ - begin));
            classifyInteger(t, std::strtoull(t.raw.c_str() + 2, nullptr, 16));
            tokens_.push_back(std::move(t));
            return;
        }
        bool real = false;
        while (pos_ < source_.size() && isDigit(source_[pos_])) advance();
        // A '.' followed by another '.' is not a decimal point, so "1..5" reads as 1, "..", 5.
        if (pos_ < source_.size() && source_[pos_] == '.' && peek(1) != '.') {
            real = true;
            advance();
            while (pos_ < source_.size() && isDigit(source_[pos_])) advance();
        }
        // An exponent needs a digit, with an optional sign before it: "2e5" and "2e-5" are reals,
        // while "2e" goes on to become a word.
        if (pos_ < source_.size() && (source_[pos_] == 'e' || source_[pos_] == 'E') &&
            (isDigit(peek(1)) || ((peek(1) == '-' || peek(1) == '+') && isDigit(peek(2))))) {
            real = true;
            advance();
            if (source_[pos_] == '-' || source_[pos_] == '+') advance();
            while (pos_ < source_.size() && isDigit(source_[pos_])) advance();
        }
        // Example: "3DLINES" becomes a Word with text "3dlines" and raw "3DLINES".
        if (!real && pos_ < source_.size() && isWordStart(source_[pos_])) {
            // Digits run into letters: a word of a command name such as 3DLINES. The
            // parser refuses it anywhere else.
            while (pos_ < source_.size() && isWordChar(source_[pos_])) advance();
            t.kind = TokenKind::Word;
            t.raw = std::string(source_.substr(begin, pos_ - begin));
            t.text = lower(t.raw);
            tokens_.push_back(std::move(t));
            return;
        }
        t.raw = std::string(source_.substr(begin, pos_ - begin));
        // Only a real can reach here with a letter after it, as in "1.5x". The error points at the
        // letter, not at the start of the number.
        if (pos_ < source_.size() && isWordStart(source_[pos_])) fail(line_, column_, "malformed number");
        if (real) {
            t.kind = TokenKind::Float;
            t.real = std::strtod(t.raw.c_str(), nullptr);
        } else {
            errno = 0;
            unsigned long long v = std::strtoull(t.raw.c_str(), nullptr, 10);
            // Only decimal literals are range-checked: 9223372036854775807 is accepted, and one
            // more fails.
            if (errno == ERANGE || v > 0x7FFFFFFFFFFFFFFFull) fail(t.line, t.column, "number too large");
            classifyInteger(t, v);
        }
        tokens_.push_back(std::move(t));
    }

    void readBinary() {
        Token t = start(TokenKind::Integer);
        std::size_t begin = pos_;
        advance();
        std::uint64_t value = 0;
        // Example: "%101" gives 5; the digits stop at the first character that is not 0 or 1.
        while (pos_ < source_.size() && (source_[pos_] == '0' || source_[pos_] == '1')) {
            value = value * 2 + static_cast<std::uint64_t>(source_[pos_] - '0');
            advance();
        }
        t.raw = std::string(source_.substr(begin, pos_ - begin));
        classifyInteger(t, value);
        tokens_.push_back(std::move(t));
    }

    void readWord() {
        Token t = start(TokenKind::Word);
        std::size_t begin = pos_;
        // '#' reaches here only with a letter or underscore after it.
        if (source_[pos_] == '#') advance();  // a directive such as #constant
        while (pos_ < source_.size() && isWordChar(source_[pos_])) advance();
        // One trailing '#' or '$' becomes part of the word, so "name$" and "name" are different
        // tokens.
        if (pos_ < source_.size() && (source_[pos_] == '#' || source_[pos_] == '$')) advance();
        t.raw = std::string(source_.substr(begin, pos_ - begin));
        t.text = lower(t.raw);
        // Comment words are tested after lowercasing, so REM and Rem work too. The rest of the
        // line is skipped, but the newline still ends the statement.
        if (t.text == "rem") {
            skipLine();
            return;
        }
        // Tokens after remend on the same line are read as usual.
        if (t.text == "remstart") {
            skipBlockComment(t);
            return;
        }
        tokens_.push_back(std::move(t));
    }

    void skipBlockComment(const Token& opener) {
        while (pos_ < source_.size()) {
            // Only whole words are tested, so "myremend" does not close the comment. Newlines
            // inside are passed through advance, which keeps later positions right.
            if (isWordStart(source_[pos_]) && (pos_ == 0 || !isWordChar(source_[pos_ - 1]))) {
                std::size_t begin = pos_;
                while (pos_ < source_.size() && isWordChar(source_[pos_])) advance();
                if (lower(source_.substr(begin, pos_ - begin)) == "remend") return;
            } else {
                advance();
            }
        }
        // An unclosed block comment is reported at the remstart word, not at the end of the file.
        fail(opener.line, opener.column, "remstart without remend");
    }

    void readSymbol() {
        // Pairs are tried before single characters, so "<=" is not split into '<' and '='. "=<"
        // and "=>" become "<=" and ">=" in text, while raw keeps them as written.
        static const char* const pairs[] = {"<=", ">=", "<>", "<<", ">>", "&&", "||", "~~", "..", "=<", "=>"};
        Token t = start(TokenKind::Symbol);
        for (const char* p : pairs) {
            if (source_[pos_] == p[0] && peek(1) == p[1]) {
                t.text = p;
                if (t.text == "=<") t.text = "<=";
                if (t.text == "=>") t.text = ">=";
                t.raw = p;
                advance();
                advance();
                tokens_.push_back(std::move(t));
                return;
            }
        }
        char c = source_[pos_];
        // Any other character, such as '[' or a '%' that is not a binary prefix, fails, and the
        // message names that character.
        static const std::string_view singles = "+-*/^=<>(),;.";  // . : a field of a type
        if (singles.find(c) == std::string_view::npos) {
            fail(t.line, t.column, std::string("unexpected character '") + c + "'");
        }
        t.text = std::string(1, c);
        t.raw = t.text;
        advance();
        tokens_.push_back(std::move(t));
    }

    std::string_view source_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view source) { return Lexer(source).run(); }

}  // namespace tavro::hostrt::basic
