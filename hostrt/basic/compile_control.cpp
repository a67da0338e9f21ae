// Control flow: if, loops and select become conditional jumps.
#include "actions.hpp"
#include "machine.hpp"
#include "compiler_impl.hpp"
#include "operators.hpp"

namespace tavro::hostrt::basic {
namespace {

// The test of a for loop whose step is only known at run time.
class ForTest final : public Expr {
  public:
    // Picks its comparison at every test from the step's current sign; a zero step counts as
    // upward.
    ForTest(ExprNode step, ExprNode upward, ExprNode downward)
        : Expr(Type::Integer), step(std::move(step)), upward(std::move(upward)), downward(std::move(downward)) {}
    std::int64_t evalInt(Machine& m) override {
        const bool up = isFloatType(step->type) ? step->evalFloat(m) >= 0 : step->evalInt(m) >= 0;
        return up ? upward->evalInt(m) : downward->evalInt(m);
    }
    ExprNode step, upward, downward;
};

// Only IntConstant and FloatConstant are recognised; any other node counts as not negative.
bool constantIsNegative(const Expr& e) {
    if (const auto* i = dynamic_cast<const IntConstant*>(&e)) return i->value < 0;
    if (const auto* f = dynamic_cast<const FloatConstant*>(&e)) return f->value < 0;
    return false;
}

// The `or` of all matches of a case, joined in pairs so that the tree stays shallow
// however many values the case lists (its depth is what evaluating it takes of the
// stack). Every value is still compared, from left to right.
ExprNode anyOf(std::vector<ExprNode> matches, Position at) {
    // With five matches a, b, c, d and e, the first pass gives (a or b), (c or d), e; the second
    // gives ((a or b) or (c or d)), e; the third joins those two. The depth grows with the
    // logarithm of the count.
    while (matches.size() > 1) {
        std::vector<ExprNode> joined;
        for (std::size_t i = 0; i + 1 < matches.size(); i += 2) {
            joined.push_back(makeBinary("or", std::move(matches[i]), std::move(matches[i + 1]), at));
        }
        if (matches.size() % 2) joined.push_back(std::move(matches.back()));
        matches = std::move(joined);
    }
    // Callers pass at least one match, since a case with no values is handled as the default.
    return std::move(matches.front());
}

}  // namespace

// Each conditional branch jumps past its body when its test fails. All but the last jump to the
// end after their body. An else branch has no test and no jump.
void Compiler::compileIf(const AstStmt& s) {
    std::vector<std::size_t> toEnd;
    for (const Branch& b : s.branches) {
        std::size_t skip = 0;
        const bool conditional = b.condition != nullptr;
        if (conditional) skip = emitCondition(OpCode::JumpIfFalse, compileExpression(*b.condition), b.condition->at);
        compileBlock(b.body);
        if (conditional) {
            if (&b != &s.branches.back()) toEnd.push_back(emit(OpCode::Jump, b.at.line));
            patch(skip, here());
        }
    }
    // The end is known only now, so the collected jumps are patched here.
    for (std::size_t j : toEnd) patch(j, here());
}

void Compiler::compileFor(const AstStmt& s) {
    const int line = s.at.line;
    const AstExpr& target = *s.target;
    const Variable var = resolveVariable(target.name);
    if (!isNumericType(var.type)) fail(target.at, "the loop variable " + target.spelling + " must be a number");
    auto read = [&]() -> ExprNode {
        if (var.global) return std::make_unique<VariableRead<true>>(var.type, var.index);
        return std::make_unique<VariableRead<false>>(var.type, var.index);
    };
    auto hiddenRead = [](Type t, std::size_t index) -> ExprNode { return std::make_unique<VariableRead<false>>(t, index); };
    // The start value is stored before the end and step are evaluated.
    compileAssign(target, *s.exprs[0], s.at);

    ExprNode last = compileExpression(*s.exprs[1]);
    if (!isNumericType(last->type)) fail(s.exprs[1]->at, "a for loop needs a number after to");
    const Type lastType = last->type;
    ExprNode lastValue;
    // A constant end is used as it is. Any other end is stored in a hidden local, so assignments
    // in the body cannot move it.
    if (last->isConstant()) {
        lastValue = std::move(last);
    } else {
        // The end value is taken once, when the loop starts.
        const std::size_t slot = hiddenLocal();
        emitAction(std::make_unique<Assign>(std::make_unique<VariablePlace<false>>(lastType, slot), std::move(last)), line);
        lastValue = hiddenRead(lastType, slot);
    }
    ExprNode step = s.exprs.size() > 2 ? compileExpression(*s.exprs[2]) : std::make_unique<IntConstant>(Type::Integer, 1);
    if (!isNumericType(step->type)) fail(s.exprs[2]->at, "a for loop needs a number after step");
    const Type stepType = step->type;
    ExprNode test;
    // Each comparison needs a node of its own, so this makes fresh copies. The static_cast relies
    // on lastValue being either a constant or a hidden read.
    auto lastCopy = [&]() -> ExprNode {
        if (auto* i = dynamic_cast<IntConstant*>(lastValue.get())) return std::make_unique<IntConstant>(i->type, i->value);
        if (auto* f = dynamic_cast<FloatConstant*>(lastValue.get())) return std::make_unique<FloatConstant>(f->type, f->value);
        auto* v = static_cast<VariableRead<false>*>(lastValue.get());
        return hiddenRead(v->type, v->index);
    };
    std::size_t stepSlot = 0;
    const bool constantStep = step->isConstant();
    // A constant negative step counts down and tests with >=. A step not known until run time is
    // decided by ForTest.
    const bool downward = constantStep && constantIsNegative(*step);
    ExprNode constantStepNode;
    if (constantStep) {
        constantStepNode = std::move(step);
    } else {
        stepSlot = hiddenLocal();
        emitAction(std::make_unique<Assign>(std::make_unique<VariablePlace<false>>(stepType, stepSlot), std::move(step)),
                   line);
    }
    auto stepCopy = [&]() -> ExprNode {
        if (!constantStep) return hiddenRead(stepType, stepSlot);
        if (auto* i = dynamic_cast<IntConstant*>(constantStepNode.get())) return std::make_unique<IntConstant>(i->type, i->value);
        auto* f = static_cast<FloatConstant*>(constantStepNode.get());
        return std::make_unique<FloatConstant>(f->type, f->value);
    };
    if (constantStep) {
        test = makeBinary(downward ? ">=" : "<=", read(), lastCopy(), s.at);
    } else {
        test = std::make_unique<ForTest>(stepCopy(), makeBinary("<=", read(), lastCopy(), s.at),
                                         makeBinary(">=", read(), lastCopy(), s.at));
    }
    // The test comes before the body, so `for i = 5 to 1` skips the body entirely.
    const std::size_t top = here();
    const std::size_t exitJump = emitCondition(OpCode::JumpIfFalse, std::move(test), s.at);
    // Jumps made by exit statements in the body collect here and are patched to the loop's end.
    scope_->loopExits.emplace_back();
    const std::size_t bodyStart = here();
    compileBlock(s.body);
    auto* constantStepInt = dynamic_cast<IntConstant*>(constantStepNode.get());
    // Integer variable, integer end and constant integer step: the step goes into one ForNext op
    // that targets bodyStart, past the top test. Otherwise the loop adds the step, assigns, and
    // jumps back to the test.
    if (isIntegerType(var.type) && isIntegerType(lastType) && constantStepInt) {
        auto* constantLast = dynamic_cast<IntConstant*>(lastValue.get());
        // The slot is read only when the end is not a constant.
        const std::size_t limitSlot = constantLast ? 0 : static_cast<VariableRead<false>*>(lastValue.get())->index;
        auto step = std::make_unique<IntegerForStep>(var.global, var.index, var.type, constantStepInt->value,
                                                     constantLast != nullptr, constantLast ? constantLast->value : 0,
                                                     limitSlot);
        const std::size_t op = emit(OpCode::ForNext, line, nullptr, bodyStart);
        // The op only points at the action; scope_->code->actions owns it.
        scope_->code->ops[op].action = step.get();
        scope_->code->actions.push_back(std::move(step));
    } else {
        ExprNode next = makeBinary("+", read(), stepCopy(), s.at);
        PlaceNode place = compilePlace(target);
        emitAction(std::make_unique<Assign>(std::move(place), std::move(next)), line);
        emit(OpCode::Jump, line, nullptr, top);
    }
    // Both a failed test and an exit from the body land here.
    patch(exitJump, here());
    for (std::size_t j : scope_->loopExits.back()) patch(j, here());
    scope_->loopExits.pop_back();
}

// While tests at the top. Repeat tests at the bottom. Any other kind loops until an exit jumps
// out.
void Compiler::compileLoop(const AstStmt& s) {
    const int line = s.at.line;
    const std::size_t top = here();
    std::size_t exitJump = 0;
    if (s.kind == StmtKind::While) exitJump = emitCondition(OpCode::JumpIfFalse, compileExpression(*s.exprs[0]), s.exprs[0]->at);
    scope_->loopExits.emplace_back();
    compileBlock(s.body);
    if (s.kind == StmtKind::Repeat) {
        // Jumps back to the top while the until condition is false.
        emitCondition(OpCode::JumpIfFalse, compileExpression(*s.exprs[0]), s.exprs[0]->at, top);
    } else {
        emit(OpCode::Jump, line, nullptr, top);
    }
    if (s.kind == StmtKind::While) patch(exitJump, here());
    for (std::size_t j : scope_->loopExits.back()) patch(j, here());
    scope_->loopExits.pop_back();
}

// The selector is evaluated once, into a hidden local, and each case value is compared with that
// copy.
void Compiler::compileSelect(const AstStmt& s) {
    const int line = s.at.line;
    ExprNode selector = compileExpression(*s.exprs[0]);
    const Type type = selector->type;
    if (type == Type::None) fail(s.at, "select needs a value");
    const std::size_t slot = hiddenLocal();
    emitAction(std::make_unique<Assign>(std::make_unique<VariablePlace<false>>(type, slot), std::move(selector)), line);
    std::vector<std::size_t> toEnd;
    const Branch* fallback = nullptr;
    for (const Branch& b : s.branches) {
        // A branch with no values is the default; it is compiled after every case, wherever it was
        // written.
        if (b.values.empty()) {
            if (fallback) fail(b.at, "select has two case default parts");
            fallback = &b;
            continue;
        }
        std::vector<ExprNode> matches;
        for (const ExprPtr& v : b.values) {
            matches.push_back(makeBinary("=", std::make_unique<VariableRead<false>>(type, slot), compileExpression(*v), v->at));
        }
        const std::size_t skip = emitCondition(OpCode::JumpIfFalse, anyOf(std::move(matches), b.at), b.at);
        compileBlock(b.body);
        // Every case, the last included, jumps to the end, so the default does not also run after
        // a case has matched.
        toEnd.push_back(emit(OpCode::Jump, b.at.line));
        patch(skip, here());
    }
    if (fallback) compileBlock(fallback->body);
    for (std::size_t j : toEnd) patch(j, here());
}

}  // namespace tavro::hostrt::basic
