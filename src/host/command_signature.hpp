#pragma once
// Compile-time facts about an exported command's C++ signature: the MSVC-style decorated
// symbol the host resolves it by, and a check that the table's type string agrees with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavro::host::signature {

// Host-visible value types. Their letters in the type string and their MSVC type codes.
template <class T> struct TypeCode;
template <> struct TypeCode<void> { static constexpr std::string_view code = "X"; };
template <> struct TypeCode<std::uint32_t> { static constexpr std::string_view code = "K"; };
template <> struct TypeCode<std::int32_t> { static constexpr std::string_view code = "H"; };
template <> struct TypeCode<float> { static constexpr std::string_view code = "M"; };
template <> struct TypeCode<const char*> { static constexpr std::string_view code = "PAD"; };
template <> struct TypeCode<std::int64_t> { static constexpr std::string_view code = "_J"; };
template <> struct TypeCode<double> { static constexpr std::string_view code = "N"; };
// Host arrays, string results and the leading "previous string" parameter.
template <> struct TypeCode<std::uintptr_t> { static constexpr std::string_view code = "K"; };

static_assert(!std::is_same_v<std::uintptr_t, std::uint32_t>, "LP64 host boundary expected");

// Whether a parameter of type T may stand behind the letter at text[pos]; advances pos.
template <class T>
constexpr bool parameterMatches(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) return false;
    char letter = text[pos++];
    if constexpr (std::is_same_v<T, std::uint32_t>) return letter == 'D';
    else if constexpr (std::is_same_v<T, std::int32_t>) return letter == 'D' || letter == 'L';
    else if constexpr (std::is_same_v<T, float>) return letter == 'F';
    else if constexpr (std::is_same_v<T, const char*>) return letter == 'S';
    else if constexpr (std::is_same_v<T, std::int64_t>) return letter == 'R';
    else if constexpr (std::is_same_v<T, double>) return letter == 'O';
    else if constexpr (std::is_same_v<T, std::uintptr_t>) {
        if (letter != 'H') return false;
        if (pos < text.size() && text[pos] == '*') ++pos;
        return true;
    } else return false;
}

template <class R>
constexpr bool resultMatches(char letter) {
    if constexpr (std::is_same_v<R, std::uint32_t>) return letter == 'D' || letter == 'F';
    else if constexpr (std::is_same_v<R, std::int32_t>) return letter == 'D' || letter == 'L';
    else if constexpr (std::is_same_v<R, std::int64_t>) return letter == 'R';
    else if constexpr (std::is_same_v<R, double>) return letter == 'O';
    else if constexpr (std::is_same_v<R, std::uintptr_t>) return letter == 'S';
    else return false;
}

template <class Sig> struct Traits;
template <class R, class... A> struct Traits<R(A...)> {
    using Result = R;
    static constexpr std::size_t arity = sizeof...(A);
};

// True when `name` (with its '[' marker) and `types` describe a function of type Sig.
// String results take a leading `previous` parameter that the type string does not show.
template <class Sig> struct Checker;
template <class R, class... A> struct Checker<R(A...)> {
    static constexpr bool matches(std::string_view name, std::string_view types) {
        const bool returnsValue = !name.empty() && name.back() == '[';
        if (returnsValue != !std::is_void_v<R>) return false;
        if constexpr (std::is_void_v<R>) {
            if constexpr (sizeof...(A) == 0) return types == "0";
            else return parametersMatch<A...>(types, 0);
        } else {
            if (types.empty() || !resultMatches<R>(types[0])) return false;
            if (types[0] == 'S') {
                if constexpr (sizeof...(A) == 0) return false;
                else return previousThenParametersMatch<A...>(types);
            }
            return parametersMatch<A...>(types, 1);
        }
    }

  private:
    template <class... P>
    static constexpr bool parametersMatch(std::string_view types, std::size_t pos) {
        bool ok = (parameterMatches<P>(types, pos) && ...);
        return ok && pos == types.size();
    }
    template <class First, class... Rest>
    static constexpr bool previousThenParametersMatch(std::string_view types) {
        return std::is_same_v<First, std::uintptr_t> && parametersMatch<Rest...>(types, 1);
    }
};

// "?name@@YA" + result + parameters ("X" for none) + "@Z", with MSVC's back-references
// (digits) for repeated multi-letter parameter codes.
template <class Sig> struct Decorator;
template <class R, class... A> struct Decorator<R(A...)> {
    static std::string symbol(std::string_view functionName) {
        std::string out = "?";
        out += functionName;
        out += "@@YA";
        out += TypeCode<R>::code;
        if constexpr (sizeof...(A) == 0) {
            out += "XZ";
        } else {
            std::string_view seen[10];
            int seenCount = 0;
            auto append = [&](std::string_view code) {
                if (code.size() > 1) {
                    for (int i = 0; i < seenCount; ++i) {
                        if (seen[i] == code) { out += char('0' + i); return; }
                    }
                    if (seenCount < 10) seen[seenCount++] = code;
                }
                out += code;
            };
            (append(TypeCode<A>::code), ...);
            out += "@Z";
        }
        return out;
    }
};

}  // namespace tavro::host::signature
