#pragma once
// Exported commands are called from the host through a C frame: no exception may cross
// it. Every table entry points at this guard, which reports an escaping exception as the
// engine's fatal error.
#include <exception>

#include "core/generic_exception.hpp"

namespace tavro::core {

[[noreturn]] void reportEscapedException(const char* message);

template <class Sig, auto Function> struct BoundaryGuard;
template <class R, class... A, auto Function> struct BoundaryGuard<R(A...), Function> {
    static R call(A... args) {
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
