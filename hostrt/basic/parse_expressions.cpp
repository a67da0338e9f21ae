// Expressions, by precedence from the loosest: or/xor, and, not, comparisons, bitwise
// operators, + -, * / mod, ^, unary minus.
#include <algorithm>
#include <cctype>

#include "parser.hpp"
#include "parser_impl.hpp"

namespace tavro::hostrt::basic {

ExprPtr Parser::binary(const Token& op, ExprPtr left, ExprPtr right) {
    auto e = std::make_unique<AstExpr>();
    e->depth = 1 + std::max(left->depth, right->depth);
    checkExpressionDepth(e->depth, op);
    e->kind = ExprKind::Binary;
    e->at = positionOf(op);
    e->name = op.text;
    e->args.push_back(std::move(left));
    e->args.push_back(std::move(right));
    return e;
}

ExprPtr Parser::parseExpression() {
    const NestingLevel level(nesting_);
    checkExpressionDepth(nesting_, peek());
    return parseOr();
}

ExprPtr Parser::parseOr() {
    ExprPtr left = parseAnd();
    while (isWord("or") || isWord("xor")) {
        const Token& op = next();
        left = binary(op, std::move(left), parseAnd());
    }
    return left;
}

ExprPtr Parser::parseAnd() {
    ExprPtr left = parseNot();
    while (isWord("and")) {
        const Token& op = next();
        left = binary(op, std::move(left), parseNot());
    }
    return left;
}

ExprPtr Parser::parseNot() {
    if (isWord("not")) {
        const Token& op = next();
        auto e = std::make_unique<AstExpr>();
        e->kind = ExprKind::Unary;
        e->at = positionOf(op);
        e->name = "not";
        const NestingLevel level(nesting_);
        checkExpressionDepth(nesting_, op);
        e->args.push_back(parseNot());
        e->depth = 1 + e->args.back()->depth;
        checkExpressionDepth(e->depth, op);
        return e;
    }
    return parseComparison();
}

ExprPtr Parser::parseComparison() {
    ExprPtr left = parseBitwise();
    while (isSymbol("=") || isSymbol("<>") || isSymbol("<") || isSymbol(">") || isSymbol("<=") || isSymbol(">=")) {
        const Token& op = next();
        left = binary(op, std::move(left), parseBitwise());
    }
    return left;
}

ExprPtr Parser::parseBitwise() {
    ExprPtr left = parseAdditive();
    while (isSymbol("&&") || isSymbol("||") || isSymbol("~~") || isSymbol("<<") || isSymbol(">>")) {
        const Token& op = next();
        left = binary(op, std::move(left), parseAdditive());
    }
    return left;
}

ExprPtr Parser::parseAdditive() {
    ExprPtr left = parseTerm();
    while (isSymbol("+") || isSymbol("-")) {
        const Token& op = next();
        left = binary(op, std::move(left), parseTerm());
    }
    return left;
}

ExprPtr Parser::parseTerm() {
    ExprPtr left = parseUnary();
    while (isSymbol("*") || isSymbol("/") || isWord("mod")) {
        const Token& op = next();
        left = binary(op, std::move(left), parseUnary());
    }
    return left;
}

ExprPtr Parser::parseUnary() {
    if (isSymbol("-") || isSymbol("..") || isSymbol("+")) {
        const NestingLevel level(nesting_);
        checkExpressionDepth(nesting_, peek());
        const Token& op = next();
        ExprPtr operand = parseUnary();
        if (op.text == "+") return operand;
        auto e = std::make_unique<AstExpr>();
        e->kind = ExprKind::Unary;
        e->at = positionOf(op);
        e->name = op.text;
        e->depth = 1 + operand->depth;
        checkExpressionDepth(e->depth, op);
        e->args.push_back(std::move(operand));
        return e;
    }
    return parsePower();
}

ExprPtr Parser::parsePower() {
    ExprPtr left = parsePrimary();
    while (isSymbol("^")) {
        const Token& op = next();
        // The right operand takes the rest of a chain of powers: one level per operator.
        const NestingLevel level(nesting_);
        checkExpressionDepth(nesting_, op);
        left = binary(op, std::move(left), parseUnary());
    }
    return left;
}

ExprPtr Parser::parsePrimary() {
    const Token& t = peek();
    auto e = std::make_unique<AstExpr>();
    e->at = positionOf(t);
    switch (t.kind) {
        case TokenKind::Integer:
            next();
            e->kind = ExprKind::Integer;
            e->integer = t.integer;
            return e;
        case TokenKind::Float:
            next();
            e->kind = ExprKind::Float;
            e->real = t.real;
            return e;
        case TokenKind::String:
            next();
            e->kind = ExprKind::String;
            e->text = t.text;
            return e;
        case TokenKind::Symbol:
            if (t.text == "(") {
                next();
                ExprPtr inner = parseExpression();
                expectSymbol(")");
                return inner;
            }
            break;
        case TokenKind::Word: return parseWord();
        default: break;
    }
    unexpected("a value");
}

ExprPtr Parser::parseWord() {
    std::size_t words = 0;
    if (const CommandName* command = commands_.match(tokens_, pos_, words)) return parseCommandValue(*command, words);
    const Token& t = peek();
    auto e = std::make_unique<AstExpr>();
    e->at = positionOf(t);
    if (t.text == "array" && isWord("count", 1)) {
        next();
        next();
        e->kind = ExprKind::Call;
        e->name = "array count";
        e->spelling = "array count";
        parseArguments(*e);
        return e;
    }
    if (isReservedWord(t.text)) unexpected("a value");
    if (std::isdigit(static_cast<unsigned char>(t.text[0]))) fail(t, "malformed number '" + t.raw + "'");
    if (auto constant = constants_.find(t.text); constant != constants_.end() && !isSymbol("(", 1)) {
        ExprPtr value = cloneExpression(*constant->second, e->at, constantNodesLeft_);
        if (!value) {
            fail(t, "constants expand to more than " + std::to_string(maxConstantNodes) + " parts of expressions");
        }
        next();
        return value;
    }
    if (peek(1).kind == TokenKind::Word && !isReservedWord(peek(1).text) && commands_.isFirstWord(t.text)) {
        std::string name = t.raw;
        for (std::size_t i = 1; peek(i).kind == TokenKind::Word && !isReservedWord(peek(i).text); ++i) name += " " + peek(i).raw;
        fail(t, "unknown command '" + name + "'");
    }
    next();
    e->name = t.text;
    e->spelling = t.raw;
    if (isSymbol("(")) {
        e->kind = ExprKind::Call;
        parseArguments(*e);
    } else {
        e->kind = ExprKind::Name;
    }
    return e;
}

void Parser::parseArguments(AstExpr& call) {
    expectSymbol("(");
    call.parentheses = true;
    if (acceptSymbol(")")) return;
    do {
        call.args.push_back(parseExpression());
        call.depth = std::max(call.depth, 1 + call.args.back()->depth);
    } while (acceptSymbol(","));
    expectSymbol(")");
    checkExpressionDepth(call.depth, peek());
}

ExprPtr Parser::parseCommandValue(const CommandName& command, std::size_t wordCount) {
    auto e = std::make_unique<AstExpr>();
    e->kind = ExprKind::Command;
    e->at = positionOf(peek());
    e->name = command.name;
    e->overloads = command.overloads;
    pos_ += wordCount;
    if (isSymbol("(")) parseArguments(*e);
    return e;
}

}  // namespace tavro::hostrt::basic
