#pragma once
// The parser's state, shared by the statement and expression halves.
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ast.hpp"
#include "command_index.hpp"
#include "diagnostics.hpp"
#include "lexer.hpp"
#include "limits.hpp"

namespace tavro::hostrt::basic {

class Parser {
  public:
    Parser(const std::vector<Token>& tokens, const CommandIndex& commands) : tokens_(tokens), commands_(commands) {}
    AstProgram parseProgram();

  private:
    // ---- tokens ----
    const Token& peek(std::size_t ahead = 0) const {
        std::size_t i = pos_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool isWord(const char* word, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Word && t.text == word;
    }
    bool isSymbol(const char* symbol, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Symbol && t.text == symbol;
    }
    bool atStatementEnd() const {
        const Token& t = peek();
        return t.kind == TokenKind::EndOfStatement || t.kind == TokenKind::EndOfFile ||
               (singleLineIf_ > 0 && isWord("else"));
    }
    bool acceptWord(const char* word) {
        if (!isWord(word)) return false;
        next();
        return true;
    }
    bool acceptSymbol(const char* symbol) {
        if (!isSymbol(symbol)) return false;
        next();
        return true;
    }
    void expectWord(const char* word);
    void expectSymbol(const char* symbol);
    const Token& expectName(const char* what);
    [[noreturn]] void fail(const Token& at, const std::string& message) const;
    [[noreturn]] static void failAt(Position at, const std::string& message) {
        throw CompileError(at.line, at.column, message);
    }
    [[noreturn]] void unexpected(const char* expected) const;
    // A program beyond the nesting limits (limits.hpp) is not read any further: its later
    // faults would only repeat this one.
    struct BeyondLimit : CompileError {
        using CompileError::CompileError;
    };
    [[noreturn]] void failBeyondLimit(const Token& at, const std::string& message) const {
        throw BeyondLimit(at.line, at.column, message);
    }
    // Several words in a row that name no command: reports them with the closest names.
    [[noreturn]] void unknownCommand(const Token& at) const;
    // Fail when the expression being parsed or built goes deeper than the limit.
    void checkExpressionDepth(int depth, const Token& at) const;
    void checkExpressionNesting(const Token& at) const;
    static Position positionOf(const Token& t) { return Position{t.line, t.column}; }
    void skipStatementEnds();

    // ---- statements ----
    AstFunction parseFunction();
    // Parses statements until one of `terminators` starts a statement; returns its word.
    std::string parseBlock(Block& block, std::initializer_list<const char*> terminators);
    StmtPtr parseStatement();
    // parseStatement, but a fault is recorded and the rest of the statement skipped, so
    // that the program's further faults are found too; null after a fault.
    StmtPtr parseStatementOrRecord(bool topLevel);
    void parseStatementEnd();
    StmtPtr parseIf(const Token& at);
    StmtPtr parseFor(const Token& at);
    StmtPtr parseSelect(const Token& at);
    StmtPtr parsePrint(const Token& at);
    StmtPtr parseDeclare(const Token& at, bool global);
    StmtPtr parseDim(const Token& at, bool global);
    StmtPtr parseCommandStatement(const CommandName& command, std::size_t wordCount);
    StmtPtr parseNameStatement();
    void parseConstant();
    // A built-in type, or Type::None with `userType` set to a type declared by the
    // program (refused when `userType` is null).
    Type parseTypeName(std::string* userType = nullptr);
    // ---- user types ----
    struct UserType {
        std::string spelling;
        // The fields of basic types, nested types' fields included: ".pos.x".
        std::vector<std::pair<std::string, Type>> leaves;
        // The fields that are of a type: ".pos" -> its type's name.
        std::vector<std::pair<std::string, std::string>> inner;
    };
    void parseTypeDeclaration();
    // The declarations that store a value of `type` named as `d`: one per field.
    void expandTyped(std::vector<Declaration>& out, const Declaration& d, const std::string& type, bool array,
                     bool global);
    // The type's spelling for each name of `typed`.
    std::map<std::string, std::string> spelled(const std::map<std::string, std::string>& typed) const;
    // The type name of a whole typed variable, array element or field of a type; "" for
    // anything else.
    std::string typeOfValue(const AstExpr& e) const;
    // `target = value` of a type, as one assignment per field.
    StmtPtr assignFields(const Token& at, ExprPtr target, ExprPtr value);
    // undim, empty array and insert at bottom of a typed array: the same for each field.
    StmtPtr forEachFieldArray(StmtPtr statement);
    ExprPtr withSuffix(const AstExpr& e, const std::string& suffix);
    void parseFieldAccess(AstExpr& e);
    std::map<std::string, UserType> types_;
    ExprPtr parseArrayArgument();
    ExprPtr parseAssignable();

    // ---- expressions ----
    ExprPtr parseExpression();
    // Precedence levels, from the loosest; `not` and signs are prefixes of their level.
    static constexpr int orLevel = 0, andLevel = 1, notLevel = 2, comparisonLevel = 3, bitwiseLevel = 4,
                         additiveLevel = 5, termLevel = 6, signLevel = 7, powerLevel = 8;
    // The level of the binary operator `t`, or -1 when it is none.
    static int binaryLevel(const Token& t);
    ExprPtr parseLevel(int minLevel);
    ExprPtr parsePrimary();
    ExprPtr parseWord();
    ExprPtr parseCommandValue(const CommandName& command, std::size_t wordCount);
    void parseArguments(AstExpr& call);
    ExprPtr binary(const Token& op, ExprPtr left, ExprPtr right);

    const std::vector<Token>& tokens_;
    const CommandIndex& commands_;
    std::size_t pos_ = 0;
    std::map<std::string, ExprPtr> constants_;  // #constant: replaced where the name appears
    int singleLineIf_ = 0;
    // Nesting of statements and expressions being parsed, and the depth of the trees
    // built: all bounded (limits.hpp), so that a pathological program gets an error
    // instead of exhausting the stack.
    int statementNesting_ = 0;
    int nesting_ = 0;
    std::size_t constantNodesLeft_ = maxConstantNodes;
    bool inFunction_ = false;
    FaultList faults_;
    // Typed variables of the main program, of the function being read, and globals.
    std::map<std::string, std::string> typedMain_;
    std::map<std::string, std::string> typedLocals_;
    std::map<std::string, std::string> typedGlobals_;
    std::map<std::string, std::string> typedArrays_;
};

}  // namespace tavro::hostrt::basic
