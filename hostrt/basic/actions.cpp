/*
 * Runs the statements declared in actions.hpp against a Machine: printing, increments, array
 * management, pacing, waits, assertions and user function calls. Each statement reads its operands
 * through the expression nodes' eval methods and writes through slots or arrays that the Machine
 * owns. Errors are RuntimeError values that carry the statement's line. Where an operand may run
 * user code, it is evaluated before the reference it writes through is taken, because a nested
 * call may resize the machine's stack.
 */
#include "actions.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "builtins.hpp"

namespace tavro::hostrt::basic {

void Print::run(Machine& m) {
    // The values are joined with no separator and written with one fwrite, so one statement's
    // output is never split across writes.
    std::string line;
    for (const ExprNode& v : values) {
        if (v->type == Type::String) line += v->evalString(m);
        else if (isFloatType(v->type)) line += formatFloat(v->type, v->evalFloat(m));
        else line += formatInteger(v->type, v->evalInt(m));
    }
    if (newline) line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void Increment::run(Machine& m) {
    const Type t = place->type;
    // If either side is a float, the whole step is done in floating point; a float amount on an
    // integer variable is added in double, then truncated and wrapped to the variable's width.
    if (isFloatType(t) || isFloatType(amount->type)) {
        const double by = amount->evalFloat(m);
        Slot& s = place->slot(m);
        if (isFloatType(t)) {
            const double v = negative ? s.f - by : s.f + by;
            // Type::Float is narrowed through float, so the slot holds only what a
            // single-precision variable can.
            s.f = t == Type::Float ? static_cast<float>(v) : v;
        } else {
            s.i = wrapInteger(t, truncateToInteger(static_cast<double>(s.i) + (negative ? -by : by)));
        }
        return;
    }
    // Integer steps use unsigned 64-bit arithmetic, where overflow wraps instead of being
    // undefined; wrapInteger then fits the result to the variable's type.
    const auto by = static_cast<std::uint64_t>(amount->evalInt(m));
    Slot& s = place->slot(m);
    const auto v = static_cast<std::uint64_t>(s.i);
    s.i = wrapInteger(t, static_cast<std::int64_t>(negative ? v - by : v + by));
}

void ArrayAction::run(Machine& m) {
    ArrayValue& a = m.array(array);
    switch (operation) {
        case ArrayOperation::Dim: {
            std::vector<std::size_t> sizes;
            std::size_t total = 1;
            for (const ExprNode& e : extents) {
                const std::int64_t n = e->evalInt(m);
                if (n < 0 || n > 100000000) {
                    throw RuntimeError{line, "cannot dimension " + spelling + "() with the size " + std::to_string(n)};
                }
                // Each extent n allows indices 0 to n, so dim a(3,4) gives sizes 4 and 5 and 20
                // items; both limits are checked after every multiply, which keeps total far from
                // size_t overflow.
                sizes.push_back(static_cast<std::size_t>(n) + 1);
                total *= sizes.back();
                if (total > 100000000) throw RuntimeError{line, "array " + spelling + "() is too large"};
            }
            // Redimensioning a one-dimensional array keeps its elements.
            ArrayValue& target = m.array(array);
            // Any other redimension clears the items first, so resize gives every item a default
            // value; a kept one-dimensional array is cut or extended at its end.
            if (!(target.exists && target.extents.size() == 1 && sizes.size() == 1)) target.items.clear();
            target.exists = true;
            target.type = type;
            target.extents = std::move(sizes);
            target.items.resize(total);
            return;
        }
        case ArrayOperation::Undim:
            if (!a.exists) throw RuntimeError{line, "array " + spelling + "() does not exist"};
            // Leaves a non-existent array of the declared type, which Empty, insert and count then
            // reject.
            a = ArrayValue{};
            a.type = type;
            return;
        case ArrayOperation::Empty:
            if (!a.exists) throw RuntimeError{line, "array " + spelling + "() does not exist"};
            a.items.clear();
            // The array still exists as one-dimensional with no items, so array count gives -1 and
            // insert at bottom is allowed.
            a.extents.assign(1, 0);
            return;
        case ArrayOperation::InsertAtBottom:
            if (!a.exists) throw RuntimeError{line, "array " + spelling + "() does not exist"};
            if (a.extents.size() != 1) {
                throw RuntimeError{line, "array insert at bottom needs a one-dimensional array, " + spelling + "() is not"};
            }
            a.items.emplace_back();
            // extents hold element counts, not highest indices, so this stays equal to
            // items.size().
            a.extents[0] = a.items.size();
            return;
    }
}

std::int64_t ArrayCount::evalInt(Machine& m) {
    const ArrayValue& a = m.array(array);
    if (!a.exists) throw RuntimeError{line, "array " + spelling + "() does not exist"};
    // For a multi-dimensional array this counts every item: after dim a(3,4) it returns 19.
    return static_cast<std::int64_t>(a.items.size()) - 1;
}

void SyncRate::run(Machine& m) {
    const std::int64_t n = rate->evalInt(m);
    if (n < 0) throw RuntimeError{line, "sync rate needs 0 (no limit) or more frames a second, not " + std::to_string(n)};
    m.pacer.setRate(n);
}

void Wait::run(Machine& m) {
    const std::int64_t ms = milliseconds->evalInt(m);
    // A zero or negative duration returns at once.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Assert::run(Machine& m) {
    if (condition->evalInt(m) != 0) return;
    // The message is evaluated only when the assertion fails.
    throw RuntimeError{line, "assertion failed: " + message->evalString(m), exitAssertFailed};
}

void FunctionCall::invoke(Machine& m) {
    // The marker's address approximates the current native stack position; on a downward-growing
    // stack its distance from stackBase is the depth used, and this check runs only when stackBase
    // is set.
    const char marker = 0;
    const auto used = m.stackBase - reinterpret_cast<std::uintptr_t>(&marker);
    if (m.depth >= maxCallDepth || (m.stackBase && used > m.stackBudget)) {
        throw RuntimeError{line, "too many nested function calls in " + function.spelling};
    }
    const std::size_t base = m.stack.size();
    // The callee's frame is appended to the shared stack, and its first slots receive the
    // arguments, converted to each parameter's type.
    m.stack.resize(base + function.frameSize);
    for (std::size_t i = 0; i < args.size(); ++i) {
        Slot value;
        // Each argument is evaluated in the caller's frame, because frameBase changes only after
        // all of them are stored; it goes through a temporary because a call inside the argument
        // may resize m.stack.
        storeValue(m, value, function.parameters[i], *args[i]);
        m.stack[base + i] = std::move(value);
    }
    const std::size_t callerBase = m.frameBase;
    m.frameBase = base;
    ++m.depth;
    m.run(function.code);
    --m.depth;
    m.frameBase = callerBase;
    // Shrinking back to base drops the callee's locals and gives the caller back its stack size.
    m.stack.resize(base);
}

}  // namespace tavro::hostrt::basic
