// Statements with parts: if, for, select, print lists and declarations.
#include "parser.hpp"
#include "parser_impl.hpp"

namespace tavro::hostrt::basic {

// Called with the 'if' token already consumed. A 'then' followed by more on the same line makes a
// single-line if whose branches end with the line. Anything else, including a missing 'then',
// reads a block up to endif. Branches are kept in source order, and a branch coming from else has
// no condition.
StmtPtr Parser::parseIf(const Token& at) {
    auto s = std::make_unique<AstStmt>();
    s->kind = StmtKind::If;
    s->at = positionOf(at);
    Branch first;
    first.at = s->at;
    first.condition = parseExpression();
    if (acceptWord("then") && peek().kind != TokenKind::EndOfStatement && peek().kind != TokenKind::EndOfFile) {
        // One line: statements up to the end of the line, with an optional else part.
        ++singleLineIf_;
        auto parseLine = [&](Block& block) {
            for (;;) {
                block.push_back(parseStatement());
                // parseStatement consumed its closing end-of-statement token, so the token just
                // behind pos_ shows whether the line ended (a line break) or only the statement
                // did (a colon). When the statement stopped at 'else', that token is the
                // statement's own last token and the check falls through.
                const Token& t = tokens_[pos_ - 1];
                if (t.kind == TokenKind::EndOfStatement && !t.colon) return false;
                if (peek().kind == TokenKind::EndOfFile) return false;
                if (isWord("else")) return true;
                // A colon followed by a line break also ends the line; the line break is left for
                // the caller.
                if (peek().kind == TokenKind::EndOfStatement && !peek().colon) return false;
            }
        };
        bool hasElse = parseLine(first.body);
        s->branches.push_back(std::move(first));
        if (hasElse) {
            Branch otherwise;
            otherwise.at = positionOf(next());
            parseLine(otherwise.body);
            s->branches.push_back(std::move(otherwise));
        }
        --singleLineIf_;
        return s;
    }
    // Statements inside the block span lines, so an 'else' among them must not end them early. The
    // outer count is restored after endif, so the end of the whole if can still stop at an
    // enclosing single-line 'else'.
    const int saved = singleLineIf_;
    singleLineIf_ = 0;
    parseStatementEnd();
    std::string end = parseBlock(first.body, {"elseif", "else", "endif"});
    s->branches.push_back(std::move(first));
    while (end == "elseif") {
        Branch b;
        b.at = positionOf(next());
        b.condition = parseExpression();
        acceptWord("then");
        parseStatementEnd();
        end = parseBlock(b.body, {"elseif", "else", "endif"});
        s->branches.push_back(std::move(b));
    }
    if (end == "else") {
        Branch b;
        b.at = positionOf(next());
        parseStatementEnd();
        end = parseBlock(b.body, {"endif"});
        s->branches.push_back(std::move(b));
    }
    // Any value but endif here means parseBlock reached the end of file and returned an empty
    // string.
    if (end != "endif") fail(at, "if without endif");
    next();
    singleLineIf_ = saved;
    parseStatementEnd();
    return s;
}

StmtPtr Parser::parseFor(const Token& at) {
    auto s = std::make_unique<AstStmt>();
    s->kind = StmtKind::For;
    s->at = positionOf(at);
    const Token& name = expectName("a loop variable");
    auto target = std::make_unique<AstExpr>();
    target->kind = ExprKind::Name;
    target->at = positionOf(name);
    target->name = name.text;
    target->spelling = name.raw;
    s->target = std::move(target);
    expectSymbol("=");
    s->exprs.push_back(parseExpression());
    expectWord("to");
    s->exprs.push_back(parseExpression());
    if (acceptWord("step")) s->exprs.push_back(parseExpression());
    const int saved = singleLineIf_;
    singleLineIf_ = 0;
    parseStatementEnd();
    if (parseBlock(s->body, {"next"}) != "next") fail(at, "for without next");
    next();
    // 'next' may repeat the loop variable, compared on token text rather than raw spelling. A
    // following 'else' is not taken as that name, so it stays for an enclosing single-line if.
    if (peek().kind == TokenKind::Word && !isWord("else")) {
        const Token& n = next();
        if (n.text != s->target->name) fail(n, "next " + n.raw + " does not match for " + s->target->spelling);
    }
    singleLineIf_ = saved;
    parseStatementEnd();
    return s;
}

StmtPtr Parser::parseSelect(const Token& at) {
    auto s = std::make_unique<AstStmt>();
    s->kind = StmtKind::Select;
    s->at = positionOf(at);
    s->exprs.push_back(parseExpression());
    parseStatementEnd();
    // Each pass reads one case: its values, or none for 'default', then a block ending at endcase,
    // the next case or endselect. Only endcase is consumed inside the loop; case and endselect are
    // left for the next pass.
    for (;;) {
        skipStatementEnds();
        if (acceptWord("endselect")) break;
        if (!isWord("case")) unexpected("'case' or 'endselect'");
        Branch b;
        b.at = positionOf(next());
        if (!acceptWord("default")) {
            do {
                b.values.push_back(parseExpression());
            } while (acceptSymbol(","));
        }
        parseStatementEnd();
        std::string end = parseBlock(b.body, {"endcase", "case", "endselect"});
        // An empty terminator means the end of file came before endselect.
        if (end.empty()) fail(at, "select without endselect");
        if (end == "endcase") {
            next();
            parseStatementEnd();
        }
        s->branches.push_back(std::move(b));
    }
    parseStatementEnd();
    return s;
}

StmtPtr Parser::parsePrint(const Token& at) {
    auto s = std::make_unique<AstStmt>();
    s->kind = StmtKind::Print;
    s->at = positionOf(at);
    // Each expression may be followed by ';' or ','. The first character of each separator is
    // stored, and newline records whether the list ended on an expression. Example: 'print a; b;'
    // gives exprs a, b, separators ';' ';' and newline false, while 'print a, b' gives separator
    // ',' and newline true.
    while (!atStatementEnd()) {
        s->exprs.push_back(parseExpression());
        s->newline = true;
        if (isSymbol(";") || isSymbol(",")) {
            s->separators.push_back(next().text[0]);
            s->newline = false;
        } else {
            break;
        }
    }
    parseStatementEnd();
    return s;
}

// Reads comma-separated names, each typed by its suffix unless 'as' names a type. A name of a user
// type becomes one declaration per field through expandTyped, and the continue in this do-while
// still goes to the comma test.
StmtPtr Parser::parseDeclare(const Token& at, bool global) {
    auto s = std::make_unique<AstStmt>();
    s->kind = StmtKind::Declare;
    s->at = positionOf(at);
    s->global = global;
    do {
        const Token& name = expectName("a variable name");
        Declaration d;
        d.name = name.text;
        d.spelling = name.raw;
        d.at = positionOf(name);
        d.type = typeFromSuffix(name.text);
        std::string userType;
        if (acceptWord("as")) {
            d.type = parseTypeName(&userType);
            d.explicitType = true;
        }
        if (!userType.empty()) {
            if (isSymbol("=")) fail(peek(), "a variable of type " + types_.at(userType).spelling + " takes its values field by field");
            expandTyped(s->declarations, d, userType, false, global);
            continue;
        }
        if (acceptSymbol("=")) d.initial = parseExpression();
        s->declarations.push_back(std::move(d));
    } while (acceptSymbol(","));
    parseStatementEnd();
    return s;
}

// Like parseDeclare, but every name needs a parenthesized list of extents and takes no
// initializer. The last argument passed to expandTyped does not change where the type is recorded,
// because with array true typedArrays_ is chosen first.
StmtPtr Parser::parseDim(const Token& at, bool global) {
    auto s = std::make_unique<AstStmt>();
    s->kind = StmtKind::Dim;
    s->at = positionOf(at);
    s->global = global;
    do {
        const Token& name = expectName("an array name");
        Declaration d;
        d.name = name.text;
        d.spelling = name.raw;
        d.at = positionOf(name);
        d.type = typeFromSuffix(name.text);
        expectSymbol("(");
        do {
            d.dimensions.push_back(parseExpression());
        } while (acceptSymbol(","));
        expectSymbol(")");
        std::string userType;
        if (acceptWord("as")) {
            d.type = parseTypeName(&userType);
            d.explicitType = true;
        }
        if (!userType.empty()) {
            expandTyped(s->declarations, d, userType, true, true);
            continue;
        }
        s->declarations.push_back(std::move(d));
    } while (acceptSymbol(","));
    parseStatementEnd();
    return s;
}

}  // namespace tavro::hostrt::basic
