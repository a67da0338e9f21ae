#pragma once
// Runs compiled code: variables, the call stack, arrays, gosub returns, and what the
// run options ask of the plug-in calls (line registration, the frame limit).
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame_pacer.hpp"
#include "host_runtime.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

struct RunLimits {
    long frames = -1;  // end after this many syncs; negative: no limit
};

class Machine {
  public:
    // `clock`: where `sync rate` reads the time and waits; null for the steady clock.
    Machine(HostRuntime& runtime, std::string fileName, FrameClock* clock = nullptr)
        : runtime(runtime), fileName(std::move(fileName)), pacer(clock ? *clock : steadyClock) {}

    // Runs one code unit to its Leave operation (or the program's end).
    void run(const Code& code);

    Slot& local(std::size_t index) { return stack[frameBase + index]; }
    ArrayValue& array(std::size_t index) { return arrays[index]; }

    // Called after every sync the program makes; ends the program at the frame limit.
    void countSync();

    // Milliseconds since the program started (the language's timer()).
    std::int64_t elapsedMilliseconds() const;

    HostRuntime& runtime;
    std::string fileName;
    std::vector<Slot> globals;
    std::vector<Slot> stack;
    std::size_t frameBase = 0;
    std::vector<ArrayValue> arrays;
    std::vector<std::size_t> gosubReturns;
    Slot result;  // the last function result
    int depth = 0;
    RunLimits limits;
    long syncs = 0;
    SteadyFrameClock steadyClock;
    FramePacer pacer;  // `sync rate`, applied before every TAVRO SYNC
    const Command* lineCommand = nullptr;  // REGISTER VORRIN LINE NUMBER; null with --no-lines
    // Deep recursion of the program's functions is stopped before the process stack runs
    // out: the stack address where the program started and the bytes it may use below it.
    std::uintptr_t stackBase = 0;
    std::size_t stackBudget = 0;
    std::mt19937 random{12345};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The end of an integer for loop with a constant step: adds the step and tells whether
// the loop goes on. Most loops of programs are of this kind, so it is one operation.
class IntegerForStep final : public Action {
  public:
    IntegerForStep(bool global, std::size_t index, Type type, std::int64_t step, bool limitIsConstant,
                   std::int64_t limit, std::size_t limitSlot)
        : global(global), index(index), type(type), step(step), limitIsConstant(limitIsConstant), limit(limit),
          limitSlot(limitSlot) {}
    bool advance(Machine& m) const {
        Slot& s = global ? m.globals[index] : m.local(index);
        const std::int64_t v = wrapInteger(type, static_cast<std::int64_t>(static_cast<std::uint64_t>(s.i) +
                                                                             static_cast<std::uint64_t>(step)));
        s.i = v;
        const std::int64_t last = limitIsConstant ? limit : m.local(limitSlot).i;
        return step >= 0 ? v <= last : v >= last;
    }
    void run(Machine& m) override { advance(m); }

    bool global;
    std::size_t index;
    Type type;
    std::int64_t step;
    bool limitIsConstant;
    std::int64_t limit;
    std::size_t limitSlot;
};

// Deepest nesting of function calls before the program is stopped.
constexpr int maxCallDepth = 20000;

// Half of the process stack (4 MB when it has no limit): the rest stays for the plug-in.
std::size_t programStackBudget();

}  // namespace tavro::hostrt::basic
