#pragma once
// Exported commands are called from the host through a C frame: no exception may cross
// it. Every table entry points at this guard, which reports an escaping exception as the
// engine's fatal error.
#include <exception>

#include "core/generic_exception.hpp"

namespace tavro::core {

[[noreturn]] void reportEscapedException(const char* message);

// The exported function of the innermost command the host is running, or null between
// commands: what lets a check deep in the engine name the command that reached it.
// Kept by RunningCommand; read through runningCommandFunction().
inline const char* runningFunctionSlot = nullptr;
inline const char* runningCommandFunction() { return runningFunctionSlot; }

// Inline: it brackets every command the host calls.
class RunningCommand {
  public:
    explicit RunningCommand(const char* functionName) : outer_(runningFunctionSlot) {
        runningFunctionSlot = functionName;
    }
    ~RunningCommand() { runningFunctionSlot = outer_; }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

  private:
    const char* outer_;
};

template <class Sig, auto Function> struct BoundaryGuard;
template <class R, class... A, auto Function> struct BoundaryGuard<R(A...), Function> {
    // Set when the command table is built.
    static inline const char* functionName = nullptr;

    static R call(A... args) {
        RunningCommand running(functionName);
        try {
            return Function(args...);
        } catch (const ex::GenericException& e) {
            reportEscapedException(e.message().c_str());
        } catch (const std::exception& e) {
            reportEscapedException(e.what());
        } catch (...) {
            reportEscapedException(nullptr);
        }
    }
};

}  // namespace tavro::core
