/*
 * Runs compiled code as a flat list of ops driven by a program counter, with the gosub return
 * addresses kept on a stack the Machine shares across calls. It also stores evaluated values into
 * typed slots, derives the stack budget from the process limit and ends the program at the frame
 * limit.
 */
#include "machine.hpp"

#include <sys/resource.h>

#include "diagnostics.hpp"

namespace tavro::hostrt::basic {

void storeValue(Machine& m, Slot& slot, Type type, Expr& value) {
    // The integer types are wrapped to the slot's type. Float is rounded to single precision but
    // kept in the same double field as Double, and None stores nothing.
    switch (type) {
        case Type::Integer:
        case Type::Dword:
        case Type::Int64: slot.i = wrapInteger(type, value.evalInt(m)); break;
        case Type::Float: slot.f = static_cast<float>(value.evalFloat(m)); break;
        case Type::Double: slot.f = value.evalFloat(m); break;
        case Type::String: slot.s = value.evalString(m); break;
        case Type::None: break;
    }
}

void Machine::run(const Code& code) {
    const Op* ops = code.ops.data();
    // Each run returns only to the addresses it pushed itself: a return with none above gosubBase
    // fails, and Leave drops any that are still pending.
    const std::size_t gosubBase = gosubReturns.size();
    std::size_t pc = 0;
    // The loop has no end check, so every path through the code must reach Leave, End or a throw.
    for (;;) {
        const Op& op = ops[pc];
        switch (op.code) {
            case OpCode::Run:
                op.action->run(*this);
                ++pc;
                break;
            case OpCode::Jump: pc = op.target; break;
            case OpCode::JumpIfFalse: pc = op.condition->evalInt(*this) != 0 ? pc + 1 : op.target; break;
            case OpCode::JumpIfTrue: pc = op.condition->evalInt(*this) != 0 ? op.target : pc + 1; break;
            case OpCode::Gosub:
                gosubReturns.push_back(pc + 1);
                pc = op.target;
                break;
            case OpCode::Return:
                if (gosubReturns.size() <= gosubBase) throw RuntimeError{op.line, "return without gosub"};
                pc = gosubReturns.back();
                gosubReturns.pop_back();
                break;
            case OpCode::Leave: gosubReturns.resize(gosubBase); return;
            case OpCode::End: throw ProgramExit{0};
            case OpCode::ForNext:
                // advance decides whether the loop goes on; when it does, control jumps to the
                // target, otherwise it falls through.
                pc = static_cast<const IntegerForStep*>(op.action)->advance(*this) ? op.target : pc + 1;
                break;
        }
    }
}

std::size_t programStackBudget() {
    rlimit limit{};
    std::size_t size = 8u << 20;
    // A failed getrlimit or an unlimited stack counts as 8 MB; either way half is the budget, so 8
    // MB gives 4 MB.
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) size = limit.rlim_cur;
    return size / 2;
}

void Machine::countSync() {
    ++syncs;
    // A limit of -1 never ends the program; a limit of 3 ends it with code 0 on the third sync,
    // and a limit of 0 ends it on the first.
    if (limits.frames >= 0 && syncs >= limits.frames) throw ProgramExit{0};
}

std::int64_t Machine::elapsedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace tavro::hostrt::basic
