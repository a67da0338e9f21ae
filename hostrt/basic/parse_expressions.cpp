// Expressions, by precedence from the loosest: or/xor, and, not, comparisons, bitwise
// operators, + -, * / mod, ^, unary minus.
#include <algorithm>
#include <cctype>

#include "parser.hpp"
#include "parser_impl.hpp"

namespace tavro::hostrt::basic {

// Builds a Binary node whose depth is one more than its deeper operand, and checks that depth
// before attaching the operands. The operator token supplies both the position and the name.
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
    // The NestingLevel guard counts this call on nesting_ for its whole scope, so
    // checkExpressionNesting can stop deep parentheses before the recursion goes further.
    const NestingLevel level(nesting_);
    checkExpressionNesting(peek());
    return parseLevel(orLevel);
}

// Word operators and symbol operators are looked up separately, and -1 marks a token that is not a
// binary operator. mod shares its level with * and /.
int Parser::binaryLevel(const Token& t) {
    if (t.kind == TokenKind::Word) {
        if (t.text == "or" || t.text == "xor") return orLevel;
        if (t.text == "and") return andLevel;
        if (t.text == "mod") return termLevel;
        return -1;
    }
    if (t.kind != TokenKind::Symbol) return -1;
    const std::string& s = t.text;
    if (s == "=" || s == "<>" || s == "<" || s == ">" || s == "<=" || s == ">=") return comparisonLevel;
    if (s == "&&" || s == "||" || s == "~~" || s == "<<" || s == ">>") return bitwiseLevel;
    if (s == "+" || s == "-") return additiveLevel;
    if (s == "*" || s == "/") return termLevel;
    if (s == "^") return powerLevel;
    return -1;
}

// Precedence climbing: one call per level of parentheses, sign or `not` rather than one
// per precedence level, which keeps the stack a nested expression takes small. Binary
// operators of a level at least `minLevel` are taken from left to right; the right
// operand of `^` takes the rest of a chain of powers (and may have a sign).
ExprPtr Parser::parseLevel(int minLevel) {
    ExprPtr left;
    // A not is taken only when minLevel allows it. Its operand is parsed at notLevel, so it takes
    // in everything that binds tighter than not.
    if (minLevel <= notLevel && isWord("not")) {
        const Token& op = next();
        const NestingLevel level(nesting_);
        checkExpressionNesting(op);
        auto e = std::make_unique<AstExpr>();
        e->kind = ExprKind::Unary;
        e->at = positionOf(op);
        e->name = "not";
        e->args.push_back(parseLevel(notLevel));
        e->depth = 1 + e->args.back()->depth;
        checkExpressionDepth(e->depth, op);
        left = std::move(e);
    } else if (minLevel <= signLevel && (isSymbol("-") || isSymbol("..") || isSymbol("+"))) {
        const NestingLevel level(nesting_);
        checkExpressionNesting(peek());
        const Token& op = next();
        // The operand of a sign is parsed at signLevel; operators below that level are left to
        // this call's loop, which applies them to the signed value.
        ExprPtr operand = parseLevel(signLevel);
        if (op.text == "+") {
            left = std::move(operand);
        } else {
            auto e = std::make_unique<AstExpr>();
            e->kind = ExprKind::Unary;
            e->at = positionOf(op);
            e->name = op.text;
            e->depth = 1 + operand->depth;
            checkExpressionDepth(e->depth, op);
            e->args.push_back(std::move(operand));
            left = std::move(e);
        }
    } else {
        left = parsePrimary();
    }
    for (;;) {
        const int level = binaryLevel(peek());
        // A lower-level operator ends this call and is left to the caller that began at that
        // level.
        if (level < minLevel) return left;
        const Token& op = next();
        if (level == powerLevel) {
            const NestingLevel nested(nesting_);
            checkExpressionNesting(op);
            // The right side of ^ is parsed at signLevel, so it may begin with a sign, as in 2^-1.
            // It takes its own nesting check because this path recurses once per operator.
            left = binary(op, std::move(left), parseLevel(signLevel));
        } else {
            // Other operators parse their right side one level tighter, which makes each level
            // left-associative: a - b - c becomes (a - b) - c.
            left = binary(op, std::move(left), parseLevel(level + 1));
        }
    }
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
            // Parentheses make no node of their own; the inner expression is returned, and
            // parseExpression counts the nesting.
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
    // Command names are tried first and may span several words; words is set to how many tokens
    // the name took.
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
        // A typed array counts the elements of its first field's array: all have as many.
        if (e->args.size() == 1 && e->args[0]->kind == ExprKind::Call && e->args[0]->args.empty()) {
            if (auto typed = typedArrays_.find(e->args[0]->name); typed != typedArrays_.end()) {
                // The lookup with at() requires the type to be registered, and front() requires it
                // to have at least one leaf field.
                const std::string first = types_.at(typed->second).leaves.front().first;
                e->args[0]->name += first;
                e->args[0]->spelling += first;
            }
        }
        return e;
    }
    if (isReservedWord(t.text)) unexpected("a value");
    // A word that starts with a digit can't be a name, so it is reported as a malformed number.
    if (std::isdigit(static_cast<unsigned char>(t.text[0]))) fail(t, "malformed number '" + t.raw + "'");
    // A constant's name followed by ( is not expanded, and is parsed as a call instead.
    if (auto constant = constants_.find(t.text); constant != constants_.end() && !isSymbol("(", 1)) {
        // Each use clones the constant's expression at this position and draws on
        // constantNodesLeft_; a null result means that budget is spent.
        ExprPtr value = cloneExpression(*constant->second, e->at, constantNodesLeft_);
        if (!value) {
            failBeyondLimit(t, "constants expand to more than " + std::to_string(maxConstantNodes) + " parts of expressions");
        }
        next();
        return value;
    }
    // Two unreserved words in a row, where the first begins a known command, mean the command's
    // later words did not match. That is reported as an unknown command rather than read as a
    // variable.
    if (peek(1).kind == TokenKind::Word && !isReservedWord(peek(1).text) && commands_.isFirstWord(t.text)) {
        unknownCommand(t);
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
    // Field access may follow either a plain name or a call.
    parseFieldAccess(*e);
    return e;
}

void Parser::parseArguments(AstExpr& call) {
    expectSymbol("(");
    call.parentheses = true;
    if (acceptSymbol(")")) return;
    do {
        call.args.push_back(parseExpression());
        // The call's depth is one more than its deepest argument, and it is checked once all the
        // arguments are read.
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
    // Skips every word of the command name at once. The arguments are optional, so a command
    // without ( becomes a value with no arguments.
    pos_ += wordCount;
    if (isSymbol("(")) parseArguments(*e);
    return e;
}

}  // namespace tavro::hostrt::basic
