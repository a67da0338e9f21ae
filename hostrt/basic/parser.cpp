// Statements and program structure.
#include "parser.hpp"

#include <cctype>
#include <set>

#include "parser_impl.hpp"

namespace tavro::hostrt::basic {

// Only the listed enum values have names; any other value gives '?'.
const char* typeName(Type t) {
    switch (t) {
        case Type::Integer: return "integer";
        case Type::Dword: return "dword";
        case Type::Int64: return "double integer";
        case Type::Float: return "float";
        case Type::Double: return "double float";
        case Type::String: return "string";
        case Type::None: return "nothing";
    }
    return "?";
}

// Only the last character counts: '#' gives float, '$' gives string, and anything else, including
// an empty name, gives integer.
Type typeFromSuffix(const std::string& name) {
    if (!name.empty() && name.back() == '#') return Type::Float;
    if (!name.empty() && name.back() == '$') return Type::String;
    return Type::Integer;
}

bool isReservedWord(const std::string& word) {
    // Built once on first use. 'type' is not in the set, so a type declaration is recognized by
    // its shape in parseProgram.
    static const std::set<std::string> words = {
        "if", "then", "else", "elseif", "endif", "for", "to", "step", "next", "do", "loop", "while",
        "endwhile", "repeat", "until", "exit", "select", "case", "endcase", "endselect", "default",
        "goto", "gosub", "return", "function", "endfunction", "exitfunction", "end", "global", "local",
        "dim", "undim", "as", "and", "or", "not", "xor", "mod", "print", "inc", "dec", "wait",
        "randomize", "assert"};
    return words.count(word) != 0;
}

// Deep copy in which every node costs one unit of the shared budget and takes position at, so
// copies report where they are used. When the budget reaches zero, the partial copy is dropped and
// null returned; nodes already copied stay charged. Example: with budget 2, a + b (three nodes)
// spends both units on the root and a, and the copy of b returns null.
ExprPtr cloneExpression(const AstExpr& e, Position at, std::size_t& budget) {
    if (budget == 0) return nullptr;
    --budget;
    auto copy = std::make_unique<AstExpr>();
    copy->kind = e.kind;
    copy->at = at;
    copy->name = e.name;
    copy->spelling = e.spelling;
    copy->integer = e.integer;
    copy->real = e.real;
    copy->text = e.text;
    copy->parentheses = e.parentheses;
    copy->overloads = e.overloads;
    copy->depth = e.depth;
    for (const ExprPtr& a : e.args) {
        copy->args.push_back(cloneExpression(*a, at, budget));
        if (!copy->args.back()) return nullptr;
    }
    return copy;
}

AstProgram parse(const std::vector<Token>& tokens, const CommandIndex& commands) {
    return Parser(tokens, commands).parseProgram();
}

void Parser::fail(const Token& at, const std::string& message) const {
    throw CompileError{at.line, at.column, message};
}

void Parser::unexpected(const char* expected) const {
    const Token& t = peek();
    std::string found;
    switch (t.kind) {
        case TokenKind::EndOfStatement: found = t.colon ? "':'" : "end of line"; break;
        case TokenKind::EndOfFile: found = "end of file"; break;
        default: found = "'" + t.raw + "'"; break;
    }
    fail(t, std::string("expected ") + expected + ", found " + found);
}

// Builds the name from as many non-reserved words as follow in a row, then asks the command index
// for near names. Example: in 'draw sprite foo, 2' the words are draw, sprite and foo. The comma
// after foo, which is not a command word, drops it, so the message names 'draw sprite'.
void Parser::unknownCommand(const Token& at) const {
    std::size_t count = 1;
    while (peek(count).kind == TokenKind::Word && !isReservedWord(peek(count).text)) ++count;
    // A last word followed by a comma is the first of the values, not part of the name.
    if (count > 1 && isSymbol(",", count) && !commands_.isCommandWord(peek(count - 1).text)) --count;
    std::string name;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        name += (i ? " " : "") + peek(i).raw;
        words.push_back(peek(i).text);
    }
    std::string message = "unknown command '" + name + "'";
    const std::vector<std::string> near = commands_.nearest(words);
    for (std::size_t i = 0; i < near.size(); ++i) {
        // Suggestions are joined as 'A, B or C' after the dash.
        message += (i == 0 ? " \u2014 did you mean " : i + 1 == near.size() ? " or " : ", ") + near[i];
    }
    if (!near.empty()) message += "?";
    fail(at, message);
}

void Parser::checkExpressionDepth(int depth, const Token& at) const {
    if (depth > maxExpressionDepth) {
        failBeyondLimit(at, "expression nested too deeply (the limit is " + std::to_string(maxExpressionDepth) + " levels)");
    }
}

void Parser::checkExpressionNesting(const Token& at) const {
    if (nesting_ > maxExpressionNesting) {
        failBeyondLimit(at, "expression nested too deeply (the limit is " + std::to_string(maxExpressionNesting) +
                     " levels of parentheses, calls, signs, not and ^)");
    }
}

void Parser::expectWord(const char* word) {
    if (!acceptWord(word)) unexpected((std::string("'") + word + "'").c_str());
}

void Parser::expectSymbol(const char* symbol) {
    if (!acceptSymbol(symbol)) unexpected((std::string("'") + symbol + "'").c_str());
}

const Token& Parser::expectName(const char* what) {
    const Token& t = peek();
    // A word token starting with a digit is reported as a malformed number rather than as a
    // missing name.
    if (t.kind == TokenKind::Word && std::isdigit(static_cast<unsigned char>(t.text[0]))) {
        fail(t, "malformed number '" + t.raw + "'");
    }
    if (t.kind != TokenKind::Word || isReservedWord(t.text)) unexpected(what);
    return next();
}

void Parser::skipStatementEnds() {
    while (peek().kind == TokenKind::EndOfStatement) next();
}

// Accepts end of file without consuming it, and inside a single-line if leaves an 'else' for
// parseIf to see.
void Parser::parseStatementEnd() {
    if (peek().kind == TokenKind::EndOfStatement) {
        next();
    } else if (peek().kind != TokenKind::EndOfFile && !(singleLineIf_ > 0 && isWord("else"))) {
        unexpected("end of statement");
    }
}

// Reads type declarations, functions and main statements in source order, collecting faults
// instead of stopping at the first. A beyond-limit fault from a function or statement ends the
// loop. If any fault was recorded, raise() is called before the typed-variable maps are copied
// into the program.
AstProgram Parser::parseProgram() {
    AstProgram program;
    try {
        for (;;) {
            skipStatementEnds();
            if (peek().kind == TokenKind::EndOfFile) break;
            // 'type' is not a reserved word, so only this exact shape starts a type declaration;
            // otherwise the line is read as a statement.
            if (isWord("type") && peek(1).kind == TokenKind::Word && peek(2).kind == TokenKind::EndOfStatement) {
                try {
                    parseTypeDeclaration();
                } catch (const CompileError& e) {
                    faults_.add(e);
                    while (peek().kind != TokenKind::EndOfFile && !isWord("endtype")) next();
                    next();
                }
                continue;
            }
            if (isWord("function")) {
                try {
                    program.functions.push_back(std::make_unique<AstFunction>(parseFunction()));
                } catch (const BeyondLimit& e) {
                    faults_.add(e);
                    break;
                } catch (const CompileError& e) {
                    // A function whose heading cannot be read: its body is not read either.
                    faults_.add(e);
                    // The fault can come from inside the body, after inFunction_ was set, so it is
                    // cleared before main code continues.
                    inFunction_ = false;
                    while (peek().kind != TokenKind::EndOfFile && !isWord("endfunction")) next();
                    next();
                }
                continue;
            }
            if (StmtPtr s = parseStatementOrRecord(true)) program.main.push_back(std::move(s));
        }
    } catch (const FaultList::Stop&) {
    }
    if (!faults_.empty()) faults_.raise();
    program.typedVariables = spelled(typedMain_);
    program.typedGlobals = spelled(typedGlobals_);
    program.typedArrays = spelled(typedArrays_);
    return program;
}

namespace {

// Words that close or split a block. Found where a top-level statement should start, they have no
// opener.
bool isClosingWord(const Token& t) {
    return t.kind == TokenKind::Word &&
           (t.text == "endfunction" || t.text == "endif" || t.text == "next" || t.text == "loop" ||
            t.text == "endwhile" || t.text == "until" || t.text == "endselect" || t.text == "endcase" ||
            t.text == "else" || t.text == "elseif" || t.text == "case");
}

}  // namespace

StmtPtr Parser::parseStatementOrRecord(bool topLevel) {
    // Saved because a fault thrown from inside a single-line if can leave the count raised.
    const int singleLineIf = singleLineIf_;
    const Token& first = peek();
    try {
        if (topLevel && isClosingWord(first)) fail(first, "'" + first.raw + "' without its opening statement");
        if (isWord("#constant")) {
            parseConstant();
            return nullptr;
        }
        return parseStatement();
    } catch (const BeyondLimit& e) {
        faults_.add(e);
        throw FaultList::Stop{};
    } catch (const CompileError& e) {
        singleLineIf_ = singleLineIf;
        // A closing word out of place most likely follows an opening statement that had a
        // fault of its own.
        faults_.add(e, isClosingWord(first) && e.line == first.line && e.column == first.column);
        // Recovery skips the first token if the failed parse did not move past it, then everything
        // to the end of the statement. The end token itself is left for skipStatementEnds.
        if (peek().kind != TokenKind::EndOfFile && &peek() == &first) next();
        while (peek().kind != TokenKind::EndOfStatement && peek().kind != TokenKind::EndOfFile) next();
        return nullptr;
    }
}

// `#constant NAME [=] value`: later uses of NAME stand for the value's expression.
void Parser::parseConstant() {
    next();
    const Token& name = expectName("a constant name");
    if (constants_.count(name.text)) fail(name, "constant " + name.raw + " is defined twice");
    // '=' is optional, so '#constant n 5' and '#constant n = 5' read the same.
    acceptSymbol("=");
    ExprPtr value = parseExpression();
    parseStatementEnd();
    constants_[name.text] = std::move(value);
}

// 'function' is consumed here. Parameters take their type from the suffix or 'as'. parseTypeName
// gets no out-parameter, so a user type is refused. typedLocals_ is cleared and inFunction_ set
// before the body, so typed declarations in it become locals. An expression after endfunction is
// the result.
AstFunction Parser::parseFunction() {
    const Token& at = next();
    AstFunction f;
    f.at = positionOf(at);
    const Token& name = expectName("a function name");
    f.name = name.text;
    f.spelling = name.raw;
    expectSymbol("(");
    if (!isSymbol(")")) {
        do {
            const Token& p = expectName("a parameter name");
            Parameter param{p.text, p.raw, typeFromSuffix(p.text), positionOf(p)};
            if (acceptWord("as")) param.type = parseTypeName();
            f.parameters.push_back(std::move(param));
        } while (acceptSymbol(","));
    }
    expectSymbol(")");
    parseStatementEnd();
    inFunction_ = true;
    typedLocals_.clear();
    const std::string end = parseBlock(f.body, {"endfunction"});
    // Reset before the endfunction check, so a missing endfunction does not leave later code
    // counted as inside the function.
    inFunction_ = false;
    f.typedVariables = spelled(typedLocals_);
    if (end != "endfunction") fail(at, "function " + f.spelling + " has no endfunction");
    f.endAt = positionOf(peek());
    next();
    if (!atStatementEnd()) f.result = parseExpression();
    parseStatementEnd();
    return f;
}

// Returns the terminator found, unconsumed, or an empty string at end of file. Terminators are
// checked before each statement, so a closing word not listed here, such as 'next' inside an if,
// is read as a statement and reported as not expected. A function header throws out of the whole
// block rather than being recovered as one statement.
std::string Parser::parseBlock(Block& block, std::initializer_list<const char*> terminators) {
    for (;;) {
        skipStatementEnds();
        if (peek().kind == TokenKind::EndOfFile) return {};
        for (const char* t : terminators) {
            if (isWord(t)) return t;
        }
        if (isWord("function")) fail(peek(), "a function cannot be defined inside a block");
        if (StmtPtr s = parseStatementOrRecord(false)) block.push_back(std::move(s));
    }
}

// 'integer', 'boolean', 'byte' and 'word' all map to Integer, and 'double' needs 'integer' or
// 'float' after it. A user type gives Type::None with its key in *userType, and is refused where
// no pointer is passed.
Type Parser::parseTypeName(std::string* userType) {
    const Token& t = peek();
    if (t.kind != TokenKind::Word) unexpected("a type name");
    next();
    if (t.text == "integer" || t.text == "boolean" || t.text == "byte" || t.text == "word") return Type::Integer;
    if (t.text == "dword") return Type::Dword;
    if (t.text == "float") return Type::Float;
    if (t.text == "string") return Type::String;
    if (t.text == "double") {
        if (acceptWord("integer")) return Type::Int64;
        if (acceptWord("float")) return Type::Double;
        unexpected("'integer' or 'float' after 'double'");
    }
    if (types_.count(t.text)) {
        if (!userType) fail(t, "a value of type " + t.raw + " cannot be used here: pass or return its fields");
        *userType = t.text;
        return Type::None;
    }
    fail(t, "unknown type '" + t.raw + "'");
}

StmtPtr Parser::parseStatement() {
    const Token& at = peek();
    // level ties statementNesting_ to this call. Every nested statement comes back through here,
    // so the check bounds how deep blocks nest.
    const NestingLevel level(statementNesting_);
    if (statementNesting_ > maxStatementDepth) {
        failBeyondLimit(at, "statements nested too deeply (the limit is " + std::to_string(maxStatementDepth) + " levels)");
    }
    auto make = [&](StmtKind kind) {
        auto s = std::make_unique<AstStmt>();
        s->kind = kind;
        s->at = positionOf(at);
        return s;
    };
    // Order matters below: keywords first, then the special wait and sync forms, then multi-word
    // commands, and only then declarations, labels and plain names.
    if (at.kind != TokenKind::Word) unexpected("a statement");
    const std::string& w = at.text;
    std::size_t words = 0;
    if (w == "if") return parseIf(next());
    if (w == "for") return parseFor(next());
    if (w == "select") return parseSelect(next());
    if (w == "print") return parsePrint(next());
    if (w == "global" || w == "local") {
        next();
        if (acceptWord("dim")) return parseDim(at, w == "global");
        return parseDeclare(at, w == "global");
    }
    // A bare dim is always global.
    if (w == "dim") return parseDim(next(), true);
    if (w == "do" || w == "while" || w == "repeat") {
        next();
        auto s = make(w == "do" ? StmtKind::Do : w == "while" ? StmtKind::While : StmtKind::Repeat);
        if (s->kind == StmtKind::While) s->exprs.push_back(parseExpression());
        parseStatementEnd();
        const char* end = w == "do" ? "loop" : w == "while" ? "endwhile" : "until";
        if (parseBlock(s->body, {end}) != end) fail(at, std::string("'") + at.raw + "' without '" + end + "'");
        next();
        // repeat's condition comes after until; while's was read before the block, and do has
        // none.
        if (s->kind == StmtKind::Repeat) s->exprs.push_back(parseExpression());
        parseStatementEnd();
        return s;
    }
    if (w == "exit" || w == "return" || w == "end") {
        next();
        auto s = make(w == "exit" ? StmtKind::Exit : w == "return" ? StmtKind::Return : StmtKind::End);
        parseStatementEnd();
        return s;
    }
    if (w == "exitfunction") {
        next();
        if (!inFunction_) fail(at, "exitfunction outside a function");
        auto s = make(StmtKind::ExitFunction);
        // The value is optional; at the statement end the function leaves without one.
        if (!atStatementEnd()) s->exprs.push_back(parseExpression());
        parseStatementEnd();
        return s;
    }
    if (w == "goto" || w == "gosub") {
        next();
        auto s = make(w == "goto" ? StmtKind::Goto : StmtKind::Gosub);
        s->name = expectName("a label").text;
        parseStatementEnd();
        return s;
    }
    if (w == "inc" || w == "dec") {
        next();
        auto s = make(w == "inc" ? StmtKind::Inc : StmtKind::Dec);
        s->target = parseAssignable();
        if (acceptSymbol(",")) s->exprs.push_back(parseExpression());
        parseStatementEnd();
        return s;
    }
    if (w == "wait" && (isWord("key", 1) || isWord("mouse", 1))) {
        // Read as `wait 0` this would do nothing at all.
        fail(at, "'wait " + peek(1).raw +
                     "' is not supported: a program sees keys and buttons once per frame, so wait in a loop, "
                     "for example: repeat : TAVRO SYNC : until TAVRO IS KEY HIT(key) = 1");
    }
    if (w == "sync" && (peek(1).kind == TokenKind::EndOfStatement || peek(1).kind == TokenKind::EndOfFile ||
                        isWord("on", 1) || isWord("off", 1))) {
        // `sync` alone would read as a variable's name; the frame is the plug-in's.
        fail(at, "'" + at.raw + "' is not a statement of this language: TAVRO SYNC shows a frame, and 'sync rate n' "
                 "holds it to n frames a second");
    }
    if (w == "sync" && isWord("rate", 1)) {
        next();
        next();
        auto s = make(StmtKind::SyncRate);
        s->exprs.push_back(parseExpression());
        parseStatementEnd();
        return s;
    }
    if (w == "wait" || w == "randomize") {
        next();
        auto s = make(w == "wait" ? StmtKind::Wait : StmtKind::Randomize);
        s->exprs.push_back(parseExpression());
        parseStatementEnd();
        return s;
    }
    if (w == "assert") {
        next();
        auto s = make(StmtKind::Assert);
        s->exprs.push_back(parseExpression());
        // assert takes exactly two expressions separated by a comma.
        expectSymbol(",");
        s->exprs.push_back(parseExpression());
        parseStatementEnd();
        return s;
    }
    // These three array forms take 'name()' and are repeated per field array when the array has a
    // user type.
    if (w == "undim") {
        next();
        auto s = make(StmtKind::Undim);
        s->target = parseArrayArgument();
        parseStatementEnd();
        return forEachFieldArray(std::move(s));
    }
    if (w == "empty" && isWord("array", 1)) {
        next();
        next();
        auto s = make(StmtKind::EmptyArray);
        s->target = parseArrayArgument();
        parseStatementEnd();
        return forEachFieldArray(std::move(s));
    }
    if (w == "array" && isWord("insert", 1) && isWord("at", 2) && isWord("bottom", 3)) {
        for (int i = 0; i < 4; ++i) next();
        auto s = make(StmtKind::InsertAtBottom);
        s->target = parseArrayArgument();
        parseStatementEnd();
        return forEachFieldArray(std::move(s));
    }
    // match reports in words how many tokens form the command's name; parseCommandStatement skips
    // that many.
    if (const CommandName* command = commands_.match(tokens_, pos_, words)) return parseCommandStatement(*command, words);
    if (isReservedWord(w)) fail(at, "'" + at.raw + "' is not expected here");
    if (w[0] == '#') fail(at, "unknown directive " + at.raw);
    // `name as type`: a declaration in the current scope.
    if (isWord("as", 1)) return parseDeclare(at, false);
    // A label: a name alone before ':' at the start of a statement.
    if (peek(1).kind == TokenKind::EndOfStatement && peek(1).colon) {
        // Consumes both the name and the colon.
        auto s = make(StmtKind::Label);
        s->name = next().text;
        next();
        return s;
    }
    return parseNameStatement();
}

// A name followed by another non-reserved word is reported as an unknown command. Otherwise the
// target takes '=' for an assignment, expanded field by field when it is a whole user-typed value.
// A call such as f(1) needs no '='. A bare name ends in a fault.
StmtPtr Parser::parseNameStatement() {
    const Token& at = peek();
    auto s = std::make_unique<AstStmt>();
    s->at = positionOf(at);
    // Several words in a row can only be a command the plug-in does not have.
    if (peek(1).kind == TokenKind::Word && !isReservedWord(peek(1).text)) unknownCommand(at);
    ExprPtr target = parseAssignable();
    if (acceptSymbol("=")) {
        if (!typeOfValue(*target).empty()) {
            StmtPtr fields = assignFields(at, std::move(target), parseExpression());
            parseStatementEnd();
            return fields;
        }
        s->kind = StmtKind::Assign;
        s->target = std::move(target);
        s->exprs.push_back(parseExpression());
    } else if (target->kind == ExprKind::Call) {
        s->kind = StmtKind::Call;
        s->target = std::move(target);
    } else {
        if (commands_.isFirstWord(at.text)) unknownCommand(at);
        unexpected("'=' after a name");
    }
    parseStatementEnd();
    return s;
}

// Fields are joined after any arguments, so 'b(i).hp' becomes a Call named b.hp with argument i,
// the same name expandTyped gave that field's array.
ExprPtr Parser::parseAssignable() {
    const Token& name = expectName("a variable or array element");
    auto e = std::make_unique<AstExpr>();
    e->at = positionOf(name);
    e->name = name.text;
    e->spelling = name.raw;
    e->kind = ExprKind::Name;
    if (isSymbol("(")) {
        e->kind = ExprKind::Call;
        parseArguments(*e);
    }
    parseFieldAccess(*e);
    return e;
}

// Only the empty form 'name()' is accepted, and parentheses is set on the Call.
ExprPtr Parser::parseArrayArgument() {
    const Token& name = expectName("an array");
    auto e = std::make_unique<AstExpr>();
    e->kind = ExprKind::Call;
    e->at = positionOf(name);
    e->name = name.text;
    e->spelling = name.raw;
    expectSymbol("(");
    expectSymbol(")");
    e->parentheses = true;
    return e;
}

StmtPtr Parser::parseCommandStatement(const CommandName& command, std::size_t wordCount) {
    const Token& at = peek();
    auto s = std::make_unique<AstStmt>();
    s->kind = StmtKind::Command;
    s->at = positionOf(at);
    auto e = std::make_unique<AstExpr>();
    e->kind = ExprKind::Command;
    e->at = s->at;
    e->name = command.name;
    e->overloads = command.overloads;
    // The command words were only looked at by match; this moves past them.
    pos_ += wordCount;
    // Exactly '()' marks an explicit empty argument list. A '(' with anything inside starts an
    // ordinary expression, so 'cmd (a), b' reads (a) as the first argument.
    if (isSymbol("(") && isSymbol(")", 1)) {
        next();
        next();
        e->parentheses = true;
    } else if (!atStatementEnd()) {
        do {
            e->args.push_back(parseExpression());
        } while (acceptSymbol(","));
    }
    s->target = std::move(e);
    parseStatementEnd();
    return s;
}

}  // namespace tavro::hostrt::basic
