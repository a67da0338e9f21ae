/*
 * Turns a plug-in command and its checked arguments into an expression node that calls the command
 * through libffi. Before a node is built, overloadsTaking narrows a command's overloads by value
 * count and overloadForKinds picks the first whose parameters fit each value's kind;
 * makeCommandCall then checks each argument's type. At run time CommandCall::callWith evaluates
 * the arguments into fixed slots and copies program arrays into host arrays kept per argument. It
 * then calls the command, copies those arrays back, and the eval methods convert the raw 64-bit
 * result by the command's result type.
 */
#include "plugin_call.hpp"

#include <cstring>

#include "diagnostics.hpp"
#include "machine.hpp"

namespace tavro::hostrt::basic {
namespace {

// makeCommandCall refuses commands with more parameters than this, so the fixed arrays in callWith
// hold every argument; they get one extra entry for the leading string-result pointer.
constexpr std::size_t maxParameters = 24;
// Also enforced by makeCommandCall, so the text arrays in callWith<true> cannot overrun.
constexpr std::size_t maxTextParameters = 8;

// A persistent host array per array argument, reused while its size does not change.
struct HostArraySite {
    // 0 while no host array exists for this argument; otherwise the runtime's key, used to find
    // the array's current address because the address itself may change.
    std::uint64_t key = 0;
};

class CommandCall final : public Expr {
  public:
    // sites is sized from this->args because the parameter was moved from; args is declared before
    // sites, so it is already filled when sites is built.
    CommandCall(const Command& command, std::vector<CommandArgument> args, int line)
        : Expr(command.returnsValue ? languageType(command.result) : Type::None),
          command(command),
          args(std::move(args)),
          line(line),
          sites(this->args.size()) {
        // textCount selects the callWith instance, and arrays decides whether collectArrays must
        // run after each call.
        for (ValueType p : command.parameters) {
            textCount += p == ValueType::String;
            arrays |= p == ValueType::Array || p == ValueType::ArrayOut;
        }
        sync = command.name == "TAVRO SYNC";
        stringResult = command.returnsValue && command.result == ValueType::String;
    }
    // The last string the command returned through this node is handed back to the runtime only
    // here; each call passes it to the next one instead.
    ~CommandCall() override {
        if (previous) HostRuntime::releaseString(previous);
    }

    // Long sign-extends the low 32 bits and the default zero-extends them, so raw 0xFFFFFFFF gives
    // -1 for Long and 4294967295 for Dword; float results truncate toward zero.
    std::int64_t evalInt(Machine& m) override {
        std::uint64_t raw = call(m);
        switch (command.result) {
            case ValueType::Long: return static_cast<std::int32_t>(raw);
            case ValueType::Float: return truncateToInteger(floatOf(raw));
            case ValueType::Int64: return static_cast<std::int64_t>(raw);
            case ValueType::Double: return truncateToInteger(doubleOf(raw));
            default: return static_cast<std::uint32_t>(raw);
        }
    }

    double evalFloat(Machine& m) override {
        std::uint64_t raw = call(m);
        switch (command.result) {
            case ValueType::Long: return static_cast<std::int32_t>(raw);
            case ValueType::Float: return floatOf(raw);
            case ValueType::Int64: return static_cast<double>(static_cast<std::int64_t>(raw));
            case ValueType::Double: return doubleOf(raw);
            default: return static_cast<std::uint32_t>(raw);
        }
    }

    // The raw value is a pointer to NUL-terminated text, copied into the returned string; a null
    // pointer gives "".
    std::string evalString(Machine& m) override {
        std::uint64_t raw = call(m);
        const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(raw));
        return text ? std::string(text) : std::string();
    }

    void evalDiscard(Machine& m) override { call(m); }

  private:
    // memcpy reads the bits without breaking aliasing rules.
    static float floatOf(std::uint64_t raw) {
        // Float results arrive as the bit pattern of the float in a 32-bit value.
        const auto bits = static_cast<std::uint32_t>(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    static double doubleOf(std::uint64_t raw) {
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return d;
    }

    // Passes file 1 and this node's line as two 32-bit values to the runtime's line command.
    void registerLine(Machine& m) const {
        std::uint32_t file = 1, at = static_cast<std::uint32_t>(line);
        void* pointers[2] = {&file, &at};
        std::uint64_t ignored = 0;
        m.runtime.callRaw(*m.lineCommand, pointers, &ignored);
    }

    // Without string parameters the text arrays shrink to one unused element each.
    std::uint64_t call(Machine& m) { return textCount ? callWith<true>(m) : callWith<false>(m); }

    // Texts are kept on the stack of the call so that a nested call of the same site
    // (through a function in an argument) cannot overwrite them.
    template <bool Texts>
    std::uint64_t callWith(Machine& m) {
        alignas(16) std::uint64_t slots[maxParameters + 1];
        void* pointers[maxParameters + 1];
        std::string texts[Texts ? maxTextParameters : 1];
        const char* textPointers[Texts ? maxTextParameters : 1];
        // A stack copy, so a nested call of this same node during argument evaluation cannot
        // change what this call passes.
        std::uintptr_t previousCopy = previous;
        std::size_t p = 0, text = 0;
        // The hidden first argument shifts pointers one ahead of slots: with a string result and
        // two parameters, pointers[1] is &slots[0] and pointers[2] is &slots[1].
        if (stringResult) pointers[p++] = &previousCopy;
        const std::size_t count = command.parameters.size();
        for (std::size_t i = 0; i < count; ++i, ++p) {
            void* slot = &slots[i];
            pointers[p] = slot;
            Expr* value = args[i].value.get();
            switch (command.parameters[i]) {
                // Keeps the low 32 bits, so -1 is passed as 0xFFFFFFFF.
                case ValueType::Dword: {
                    const auto v = static_cast<std::uint32_t>(value->evalInt(m));
                    std::memcpy(slot, &v, sizeof v);
                    break;
                }
                // Wraps through 32 unsigned bits, so 4294967295 is passed as -1.
                case ValueType::Long: {
                    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value->evalInt(m)));
                    std::memcpy(slot, &v, sizeof v);
                    break;
                }
                case ValueType::Float: {
                    const auto v = static_cast<float>(value->evalFloat(m));
                    std::memcpy(slot, &v, sizeof v);
                    break;
                }
                case ValueType::Int64: {
                    const std::int64_t v = value->evalInt(m);
                    std::memcpy(slot, &v, sizeof v);
                    break;
                }
                case ValueType::Double: {
                    const double v = value->evalFloat(m);
                    std::memcpy(slot, &v, sizeof v);
                    break;
                }
                // The argument is a pointer to a char pointer; the std::string in texts keeps the
                // text alive until the call returns.
                case ValueType::String:
                    texts[text] = value->evalString(m);
                    textPointers[text] = texts[text].c_str();
                    pointers[p] = &textPointers[text];
                    ++text;
                    break;
                // The slot carries the host array's address, filled from the program array just
                // before.
                case ValueType::Array:
                case ValueType::ArrayOut: {
                    const std::uintptr_t address = prepareArray(m, i);
                    std::memcpy(slot, &address, sizeof address);
                    break;
                }
            }
        }
        // Registered after the arguments, whose evaluation may call other commands that register
        // their own lines.
        if (m.lineCommand) registerLine(m);
        if (sync) m.pacer.beforeFrame();
        // Zeroed and aligned so libffi can write any return type here; result[0] is what the eval
        // methods read.
        alignas(16) std::uint64_t result[2] = {0, 0};
        // The prepared description of the host runtime, called here without a wrapper:
        // this is the hot path of every program.
        ffi_call(const_cast<ffi_cif*>(&command.cif), reinterpret_cast<void (*)()>(command.function), result, pointers);
        // The new string becomes the one passed back on this node's next call and released by the
        // destructor.
        if (stringResult) previous = static_cast<std::uintptr_t>(result[0]);
        // Runs after the call so that changes the command made to the host arrays reach the
        // program.
        if (arrays) collectArrays(m);
        if (sync) m.countSync();
        return result[0];
    }

    // Throws RuntimeError when the program array does not exist. A reused host array whose count
    // differs is emptied and refilled one element at a time, taking the returned address after
    // each insert because it may move.
    std::uintptr_t prepareArray(Machine& m, std::size_t i) {
        ArrayValue& a = m.array(args[i].array);
        if (!a.exists) throw RuntimeError{line, "array " + args[i].arraySpelling + "() does not exist"};
        const auto count = static_cast<std::uint32_t>(a.items.size());
        HostRuntime& rt = m.runtime;
        // A key that no longer finds an array gives 0, and a new host array is created.
        std::uintptr_t address = sites[i].key ? rt.arrayByKey(sites[i].key) : 0;
        if (!address) {
            address = rt.createArray(count);
            sites[i].key = rt.arrayKey(address);
        } else if (HostRuntime::arrayCount(address) != count) {
            rt.emptyArray(address);
            for (std::uint32_t k = 0; k < count; ++k) address = rt.arrayInsertAtBottom(address);
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            const Slot& s = a.items[k];
            std::uint32_t bits;
            // Elements are 32 bits in the host layout: a float-type 1.5 is stored as float bits,
            // and an integer 5000000000 as its low 32 bits, 705032704.
            if (isFloatType(a.type)) {
                const auto f = static_cast<float>(s.f);
                std::memcpy(&bits, &f, sizeof bits);
            } else {
                bits = static_cast<std::uint32_t>(s.i);
            }
            *HostRuntime::arrayElement(address, k) = bits;
        }
        return address;
    }

    // The command may have emptied and refilled an array (and moved it): copy it back.
    void collectArrays(Machine& m) {
        // Skips arguments that are not arrays (key 0), and arrays gone from the host or the
        // program.
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!sites[i].key) continue;
            const std::uintptr_t address = m.runtime.arrayByKey(sites[i].key);
            ArrayValue& a = m.array(args[i].array);
            if (!address || !a.exists) continue;
            const std::uint32_t count = HostRuntime::arrayCount(address);
            // A changed length leaves the program array with one dimension of count elements,
            // whatever its dimensions were before.
            if (a.items.size() != count) {
                a.items.resize(count);
                a.extents.assign(1, count);
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint32_t bits = *HostRuntime::arrayElement(address, k);
                Slot& s = a.items[k];
                if (isFloatType(a.type)) {
                    float f;
                    std::memcpy(&f, &bits, sizeof f);
                    s.f = f;
                } else {
                    // Integer sign-extends the 32 bits and other integer types zero-extend: bits
                    // 0xFFFFFFFF read as -1 or 4294967295.
                    s.i = a.type == Type::Integer ? static_cast<std::int32_t>(bits) : static_cast<std::int64_t>(bits);
                }
            }
        }
    }

    // Held by reference, so the Command must outlive this node.
    const Command& command;
    std::vector<CommandArgument> args;
    int line;
    std::vector<HostArraySite> sites;
    std::uintptr_t previous = 0;
    std::size_t textCount = 0;
    bool arrays = false;
    bool sync = false;
    bool stringResult = false;
};

// Wording of a parameter for compile errors.
const char* parameterText(ValueType t) {
    switch (t) {
        case ValueType::String: return "a string";
        case ValueType::Array:
        case ValueType::ArrayOut: return "an array";
        default: return "a number";
    }
}

}  // namespace

// Array parameters map to Dword; the final return covers values outside the enum.
Type languageType(ValueType t) {
    switch (t) {
        case ValueType::Dword: return Type::Dword;
        case ValueType::Long: return Type::Integer;
        case ValueType::Float: return Type::Float;
        case ValueType::Int64: return Type::Int64;
        case ValueType::Double: return Type::Double;
        case ValueType::String: return Type::String;
        case ValueType::Array:
        case ValueType::ArrayOut: return Type::Dword;
    }
    return Type::None;
}

// Overloads with exactly `count` parameters are kept, except value-less ones when `asValue`. With
// none left it throws: "does not return a value" when only that excluded some, otherwise the
// counts taken, e.g. overloads of 1 and 3 values called with 2 give "(it takes 1 or 3)". Expects
// at least one overload.
std::vector<const Command*> overloadsTaking(const std::vector<const Command*>& overloads, std::size_t count,
                                            bool asValue, Position at) {
    std::vector<const Command*> taking;
    std::string counts;
    bool withoutValue = false;
    for (const Command* c : overloads) {
        if (c->parameters.size() == count) {
            if (asValue && !c->returnsValue) withoutValue = true;
            else taking.push_back(c);
        } else {
            counts += (counts.empty() ? "" : " or ") + std::to_string(c->parameters.size());
        }
    }
    if (!taking.empty()) return taking;
    if (withoutValue) throw CompileError{at.line, at.column, overloads.front()->name + " does not return a value"};
    throw CompileError{at.line, at.column,
                       overloads.front()->name + " does not take " + std::to_string(count) + " values (it takes " +
                           counts + ")"};
}

namespace {

// A Nothing kind fits no parameter.
bool kindFits(ValueType parameter, ValueKind kind) {
    switch (parameter) {
        case ValueType::String: return kind == ValueKind::Text;
        case ValueType::Array:
        case ValueType::ArrayOut: return kind == ValueKind::Array;
        default: return kind == ValueKind::Number;
    }
}

const char* kindText(ValueKind kind) {
    switch (kind) {
        case ValueKind::Number: return "number";
        case ValueKind::Text: return "string";
        case ValueKind::Array: return "array";
        case ValueKind::Nothing: break;
    }
    return "nothing";
}

const char* parameterKindText(ValueType t) {
    switch (t) {
        case ValueType::String: return "string";
        case ValueType::Array:
        case ValueType::ArrayOut: return "array";
        default: return "number";
    }
}

}  // namespace

// The first candidate in order that fits wins; otherwise the error lists the given kinds and every
// form, e.g. "has no form taking (string); it takes (number) or (array)". Expects at least one
// candidate.
const Command* overloadForKinds(const std::vector<const Command*>& candidates, const std::vector<ValueKind>& kinds,
                                Position at) {
    for (const Command* c : candidates) {
        bool all = c->parameters.size() == kinds.size();
        for (std::size_t i = 0; all && i < kinds.size(); ++i) all = kindFits(c->parameters[i], kinds[i]);
        if (all) return c;
    }
    std::string given, forms;
    for (std::size_t i = 0; i < kinds.size(); ++i) given += (i ? ", " : "") + std::string(kindText(kinds[i]));
    for (const Command* c : candidates) {
        std::string form;
        for (std::size_t i = 0; i < c->parameters.size(); ++i) {
            form += (i ? ", " : "") + std::string(parameterKindText(c->parameters[i]));
        }
        forms += (forms.empty() ? "(" : " or (") + form + ")";
    }
    throw CompileError{at.line, at.column,
                       candidates.front()->name + " has no form taking (" + given + "); it takes " + forms};
}

// An argument with a null value is an array argument; each argument is checked against the
// parameter at its position, so there must be no more arguments than parameters.
ExprNode makeCommandCall(const Command& command, std::vector<CommandArgument> arguments, Position at) {
    const Command* c = &command;
    if (c->parameters.size() > maxParameters) {
        throw CompileError{at.line, at.column, c->name + " has more values than this host can pass"};
    }
    std::size_t texts = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const ValueType want = c->parameters[i];
        const bool isArray = !arguments[i].value;
        bool fits;
        if (want == ValueType::Array || want == ValueType::ArrayOut) {
            fits = isArray;
        } else if (isArray) {
            fits = false;
        } else if (want == ValueType::String) {
            fits = arguments[i].value->type == Type::String;
            ++texts;
        } else {
            fits = isNumericType(arguments[i].value->type);
        }
        if (!fits) {
            const std::string have = isArray ? "an array" : typeName(arguments[i].value->type);
            throw CompileError{at.line, at.column,
                               c->name + " needs " + parameterText(want) + " as value " + std::to_string(i + 1) +
                                   ", not " + have};
        }
    }
    // Counted during the loop above, so this only runs when every value already fits.
    if (texts > maxTextParameters) throw CompileError{at.line, at.column, c->name + " takes too many strings"};
    // The line is kept for runtime errors and for registering the line before each call.
    return std::make_unique<CommandCall>(*c, std::move(arguments), at.line);
}

}  // namespace tavro::hostrt::basic
