#pragma once
// Commands with optional trailing parameters. The host resolves every accepted argument
// count as its own overload (its own table entry, type string and decorated symbol), but
// the engine writes such a command once: the full function plus the values of its trailing
// parameters. TAVRO_COMMAND_DEFAULTS generates one entry per argument count from that, each
// with the signature of the leading parameters it shows, so the symbols are exactly those
// of hand-written overloads, and each behind its own boundary guard.
//
//     TAVRO_COMMAND_DEFAULTS("TAVRO CREATE CAMERA[", "DFFFF", tavroCreateCamera, (0, 1, 2, 3, 4),
//                            1.0f, 3000.0f, defaultCameraFov, [] { return screenAspectRatio(); })
//
// The parenthesised list is the argument counts the host may pass, in table order (the full
// count included). The defaults belong to the last parameters, one each, and are evaluated
// on every call of a shorter form: a plain value is taken as written, a lambda runs only when
// its parameter was left out (engine state, the main camera, a computed text).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/command_table.hpp"

namespace tavro::host {
namespace commandDefaults {

// A string literal passed as a template argument, so that names and type strings can be
// checked and cut at compile time.
template <std::size_t N> struct FixedText {
    char text[N]{};
    constexpr FixedText(const char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// Characters of the full type string that describe the result and the first `shown`
// host arguments ("H*" is one argument written with two characters).
constexpr std::size_t typePrefixLength(std::string_view types, bool hasResult, std::size_t shown) {
    std::size_t pos = hasResult ? 1 : 0;
    for (std::size_t i = 0; i < shown && pos < types.size(); ++i) {
        const char letter = types[pos++];
        if (letter == 'H' && pos < types.size() && types[pos] == '*') ++pos;
    }
    return pos;
}

// Number of host arguments the full type string describes.
constexpr std::size_t hostArgumentCount(std::string_view types, bool hasResult) {
    if (types == "0") return 0;
    std::size_t count = 0;
    for (std::size_t pos = hasResult ? 1 : 0; pos < types.size(); ++pos) {
        if (types[pos] != '*') ++count;
    }
    return count;
}

// The type string of the form with `Shown` host arguments: a prefix of the full one, or
// "0" for a command without result and arguments.
template <FixedText Types, bool HasResult, std::size_t Shown> struct TypePrefix {
    static constexpr std::size_t length = typePrefixLength(Types.view(), HasResult, Shown);
    static constexpr auto text = [] {
        std::array<char, (length == 0 ? 1 : length) + 1> out{};
        if (length == 0) {
            out[0] = '0';
        } else {
            for (std::size_t i = 0; i < length; ++i) out[i] = Types.text[i];
        }
        return out;
    }();
};

// The function type taking the first K parameters of Sig.
template <class Sig, std::size_t K> struct Leading;
template <class R, class... A, std::size_t K> struct Leading<R(A...), K> {
    template <std::size_t... I>
    static auto pick(std::index_sequence<I...>) -> R (*)(std::tuple_element_t<I, std::tuple<A...>>...);
    using type = std::remove_pointer_t<decltype(pick(std::make_index_sequence<K>()))>;
};

// A default as written: a lambda is run now, a value is taken as it is.
template <class Source> decltype(auto) evaluate(const Source& source) {
    if constexpr (std::is_invocable_v<const Source&>) return source();
    else return source;
}

// An evaluated default as the parameter's type; texts stay owned by the caller's frame.
template <class Parameter, class Value> Parameter passAs(const Value& value) {
    if constexpr (std::is_same_v<Parameter, const char*> && std::is_same_v<Value, std::string>) return value.c_str();
    else return static_cast<Parameter>(value);
}

// The generated form of Full that receives the first sizeof...(Shown) parameters. Defaults
// is a captureless lambda returning the tuple of default sources of the last parameters.
template <class FullSig, auto Full, class Defaults, class ShownSig> struct ShortForm;
template <class R, class... A, auto Full, class Defaults, class... Shown>
struct ShortForm<R(A...), Full, Defaults, R(Shown...)> {
    using Sources = std::invoke_result_t<Defaults>;
    static constexpr std::size_t defaultCount = std::tuple_size_v<Sources>;
    static constexpr std::size_t firstDefaulted = sizeof...(A) - defaultCount;
    static constexpr std::size_t shown = sizeof...(Shown);
    static_assert(shown >= firstDefaulted, "a shorter form leaves out a parameter that has no default");

    static R call(Shown... arguments) {
        const Sources sources = Defaults{}();
        return fill(std::make_index_sequence<sizeof...(A) - shown>(), sources, arguments...);
    }

  private:
    template <std::size_t... J> static R fill(std::index_sequence<J...>, const Sources& sources, Shown... arguments) {
        // Braced initialisation evaluates the missing defaults left to right.
        const std::tuple<std::decay_t<decltype(evaluate(std::get<shown - firstDefaulted + J>(sources)))>...> values{
            evaluate(std::get<shown - firstDefaulted + J>(sources))...};
        return Full(arguments...,
                    passAs<std::tuple_element_t<shown + J, std::tuple<A...>>>(std::get<J>(values))...);
    }
};

// One table entry: the full function itself, or a generated shorter form.
template <FixedText Name, FixedText Types, class FullSig, auto Full, class Defaults, std::size_t Shown>
CommandEntry formEntry(const char* functionName) {
    using Result = typename signature::Traits<FullSig>::Result;
    constexpr bool hasResult = !std::is_void_v<Result>;
    // String results take the hidden `previous` parameter first, which every form keeps.
    constexpr bool stringResult = hasResult && Types.view().front() == 'S';
    constexpr std::size_t cppParameters = Shown + (stringResult ? 1 : 0);
    using Sig = typename Leading<FullSig, cppParameters>::type;
    using Prefix = TypePrefix<Types, hasResult, Shown>;
    constexpr std::string_view formTypes{Prefix::text.data(), Prefix::length == 0 ? 1 : Prefix::length};
    static_assert(signature::Checker<Sig>::matches(Name.view(), formTypes),
                  "type string of a generated form does not match its signature");
    if constexpr (cppParameters == signature::Traits<FullSig>::arity) {
        return makeCommandEntry<Sig, Full>(Name.text, Prefix::text.data(), functionName);
    } else {
        return makeCommandEntry<Sig, &ShortForm<FullSig, Full, Defaults, Sig>::call>(Name.text, Prefix::text.data(),
                                                                                    functionName);
    }
}

template <FixedText Name, FixedText Types, class FullSig, auto Full, std::size_t... Forms, class Defaults>
std::array<CommandEntry, sizeof...(Forms)> formEntries(const char* functionName, std::index_sequence<Forms...>,
                                                       Defaults) {
    using Result = typename signature::Traits<FullSig>::Result;
    constexpr bool hasResult = !std::is_void_v<Result>;
    constexpr std::size_t fullCount = hostArgumentCount(Types.view(), hasResult);
    constexpr std::size_t defaultCount = std::tuple_size_v<std::invoke_result_t<Defaults>>;
    static_assert(signature::Checker<FullSig>::matches(Name.view(), Types.view()),
                  "type string does not match the full function");
    static_assert(defaultCount <= fullCount, "more defaults than host arguments");
    static_assert(((Forms <= fullCount && Forms + defaultCount >= fullCount) && ...),
                  "an argument count outside what the defaults allow");
    return {formEntry<Name, Types, FullSig, Full, Defaults, Forms>(functionName)...};
}

}  // namespace commandDefaults

// A subsystem's entries in table order; generated groups are spliced in where they stand.
inline void appendEntries(std::vector<CommandEntry>& list, CommandEntry entry) { list.push_back(std::move(entry)); }
template <std::size_t N> void appendEntries(std::vector<CommandEntry>& list, std::array<CommandEntry, N> group) {
    for (CommandEntry& e : group) list.push_back(std::move(e));
}
template <class... Parts> std::vector<CommandEntry> commandList(Parts... parts) {
    std::vector<CommandEntry> list;
    (appendEntries(list, std::move(parts)), ...);
    return list;
}

#define TAVRO_DEFAULTS_EXPAND(...) __VA_ARGS__

// A command with optional trailing parameters; see the top of this file.
#define TAVRO_COMMAND_DEFAULTS(NAME, TYPES, FUNCTION, COUNTS, ...)                                                   \
    ::tavro::host::commandDefaults::formEntries<NAME, TYPES, std::remove_pointer_t<decltype(&FUNCTION)>, &FUNCTION>( \
        #FUNCTION, std::index_sequence<TAVRO_DEFAULTS_EXPAND COUNTS>(), [] { return std::tuple{__VA_ARGS__}; })

}  // namespace tavro::host
