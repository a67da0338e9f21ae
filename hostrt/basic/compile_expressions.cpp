// Expressions: names, calls of arrays, functions, built-ins and plug-in commands.
#include "actions.hpp"
#include "builtins.hpp"
#include "compiler_impl.hpp"
#include "operators.hpp"
#include "plugin_call.hpp"

namespace tavro::hostrt::basic {

// Each case builds a node whose type field is what callers check; nested operands are compiled
// first, so their checks and any implicit locals come before the outer node's.
ExprNode Compiler::compileExpression(const AstExpr& e) {
    switch (e.kind) {
        case ExprKind::Integer: {
            // The smallest type that holds the literal is used: 2147483647 becomes Integer,
            // 2147483648 becomes Dword and 4294967296 becomes Int64.
            Type t = Type::Int64;
            if (e.integer <= 0x7FFFFFFF) t = Type::Integer;
            else if (e.integer <= 0xFFFFFFFFll) t = Type::Dword;
            return std::make_unique<IntConstant>(t, e.integer);
        }
        // The literal's value is narrowed to float and typed Float.
        case ExprKind::Float: return std::make_unique<FloatConstant>(Type::Float, static_cast<float>(e.real));
        case ExprKind::String: return std::make_unique<StringConstant>(e.text);
        case ExprKind::Name: {
            // This runs before resolveVariable, which would otherwise quietly create a local for a
            // typed name or a misspelt field.
            checkPlainValue(e);
            const Variable v = resolveVariable(e.name);
            if (v.global) return std::make_unique<VariableRead<true>>(v.type, v.index);
            return std::make_unique<VariableRead<false>>(v.type, v.index);
        }
        case ExprKind::Call: return compileCall(e);
        case ExprKind::Command: return compileCommand(e, true);
        case ExprKind::Unary: {
            ExprNode operand = compileExpression(*e.args[0]);
            // A negative literal stays a constant (for steps and case values).
            if (e.name == "-" && operand->isConstant()) {
                if (auto* i = dynamic_cast<IntConstant*>(operand.get())) {
                    // The result is Integer when it fits 32 signed bits: 5 gives -5 as Integer,
                    // Dword 2147483648 gives -2147483648 as Integer, and Dword 3000000000 gives
                    // Int64.
                    const Type t = -i->value >= -0x80000000ll ? Type::Integer : Type::Int64;
                    return std::make_unique<IntConstant>(t, -i->value);
                }
                if (auto* f = dynamic_cast<FloatConstant*>(operand.get())) {
                    // A negated float constant keeps the operand's float type.
                    return std::make_unique<FloatConstant>(f->type, -f->value);
                }
            }
            return makeUnary(e.name, std::move(operand), e.at);
        }
        case ExprKind::Binary: {
            // The left operand is compiled before the right, so implicit locals met in it get the
            // lower frame slots.
            ExprNode left = compileExpression(*e.args[0]);
            ExprNode right = compileExpression(*e.args[1]);
            return makeBinary(e.name, std::move(left), std::move(right), e.at);
        }
    }
    fail(e.at, "unknown expression");
}

// Lookup order: the array count form, field errors for dotted names, dimensioned arrays, user
// functions, then built-ins.
ExprNode Compiler::compileCall(const AstExpr& e) {
    // This takes exactly one argument, written as name(), and it is not compiled as a value; only
    // the array's index is kept, with the line and the spelling.
    if (e.name == "array count") {
        if (e.args.size() != 1) fail(e.at, "array count needs one array");
        const std::size_t index = arrayArgument(*e.args[0], "an array");
        return std::make_unique<ArrayCount>(index, e.at.line, e.args[0]->spelling);
    }
    // A call with arguments is checked against program_.typedArrays, so a typed array read whole
    // as name(i) is rejected.
    if (e.args.size() > 0) checkPlainValue(e);
    // A dotted name that is not itself a dimensioned array is an unknown field: for pos.z, the
    // message says whether pos() is a typed array without field z or is not typed at all.
    if (e.name.find('.') != std::string::npos && !findArray(e.name)) {
        const std::size_t dot = e.name.rfind('.');
        const std::string owner = e.spelling.substr(0, dot);
        fail(e.at, program_.typedArrays.count(e.name.substr(0, dot))
                       ? owner + "() has no field " + e.spelling.substr(dot + 1)
                       : owner + "() is not an array of a type, so it has no field " + e.spelling.substr(dot + 1));
    }
    // Arrays are tried before functions, which is why collectDeclarations forbids an array named
    // like a function. Every index must be numeric, but their count is not checked here.
    if (const ArrayInfo* array = findArray(e.name)) {
        if (e.args.empty()) fail(e.at, "array " + array->spelling + "() needs an index here");
        std::vector<ExprNode> indices;
        for (const ExprPtr& a : e.args) {
            indices.push_back(compileExpression(*a));
            if (!isNumericType(indices.back()->type)) fail(a->at, "an array index must be a number");
        }
        return std::make_unique<ElementRead>(array->type, array->index, std::move(indices), e.at.line, array->spelling);
    }
    // User functions take precedence over built-ins of the same name; compileFunctionCall compiles
    // the arguments itself.
    if (auto it = functions_.find(e.name); it != functions_.end()) return compileFunctionCall(it->second, e);
    std::vector<ExprNode> args;
    // The arguments are compiled before the built-in lookup. An empty node from makeBuiltin means
    // the name is not a built-in that fits.
    for (const ExprPtr& a : e.args) args.push_back(compileExpression(*a));
    if (ExprNode builtin = makeBuiltin(e.name, args, e.at)) return builtin;
    fail(e.at, "unknown function or array " + e.spelling + "()");
}

ExprNode Compiler::compileFunctionCall(FunctionEntry& entry, const AstExpr& e) {
    Function& f = *entry.function;
    // The argument count must match the parameter count exactly; there are no optional parameters.
    if (e.args.size() != f.parameters.size()) {
        fail(e.at, "function " + f.spelling + " takes " + std::to_string(f.parameters.size()) + " values, not " +
                       std::to_string(e.args.size()));
    }
    // The callee's result type must be known before the call node's type can be. When typeResults
    // is already running, throwing TypeNeeded hands the callee to its pending list instead of
    // recursing.
    if (!entry.typed && !entry.typing) {
        // Inside a result expression being typed, the callee is typed first and that
        // expression again afterwards (see typeResults), instead of nesting here.
        if (typingResults_) throw TypeNeeded{&entry};
        typeResults(entry);
    }
    std::vector<ExprNode> args;
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        args.push_back(compileExpression(*e.args[i]));
        // checkAssignable only separates string from non-string, so any number type may be passed
        // to any number parameter.
        checkAssignable(f.parameters[i], args.back()->type, e.args[i]->at,
                        "parameter " + std::to_string(i + 1) + " of " + f.spelling);
    }
    auto call = std::make_unique<FunctionCall>(f, std::move(args), e.at.line);
    // The callee's result is still being typed, so the call node is dropped and a constant of the
    // suffix type is returned. This only happens in the scratch compile that typeResult does.
    if (entry.typing) {
        // A recursive call inside the result expression: its type is what is being worked
        // out; the type of the function name's suffix stands in until then.
        const Type t = typeFromSuffix(f.name);
        if (t == Type::String) return std::make_unique<StringConstant>("");
        if (t == Type::Float) return std::make_unique<FloatConstant>(t, 0.0);
        return std::make_unique<IntConstant>(t, 0);
    }
    return call;
}

ExprNode Compiler::compileCommand(const AstExpr& e, bool asValue) {
    // overloadsTaking filters the command's overloads by argument count and by whether a value is
    // wanted; the first candidate is used when only one is left.
    const std::vector<const Command*> candidates = overloadsTaking(e.overloads, e.args.size(), asValue, e.at);
    std::vector<ExprNode> values(e.args.size());
    const Command* chosen = candidates.front();
    if (candidates.size() > 1) {
        // Overloads with as many values differ in their types: the values decide. A
        // dimensioned array written as name() is an array; anything else is compiled
        // (once: the node is kept for the call) and is text or a number.
        std::vector<ValueKind> kinds;
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            const AstExpr& a = *e.args[i];
            // An array argument is classified without compiling it, because compileExpression
            // would reject name() with no index as a value.
            if (a.kind == ExprKind::Call && a.args.empty() && findArray(a.name)) {
                kinds.push_back(ValueKind::Array);
                continue;
            }
            values[i] = compileExpression(a);
            const Type t = values[i]->type;
            kinds.push_back(t == Type::String ? ValueKind::Text : t == Type::None ? ValueKind::Nothing : ValueKind::Number);
        }
        // Values compiled here stay in values and are reused below, so no argument is compiled
        // twice.
        chosen = overloadForKinds(candidates, kinds, e.at);
    }
    std::vector<CommandArgument> arguments;
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        CommandArgument a;
        const ValueType want = chosen->parameters[i];
        // The chosen overload decides each argument: array parameters get the array's index and
        // spelling, and everything else gets a compiled value.
        if (want == ValueType::Array || want == ValueType::ArrayOut) {
            a.array = arrayArgument(*e.args[i], "an array for a host array value");
            a.arraySpelling = e.args[i]->spelling;
            // This lookup cannot miss, because arrayArgument has just checked that the name is a
            // dimensioned array.
            const ArrayInfo& info = *findArray(e.args[i]->name);
            if (info.type == Type::String) fail(e.args[i]->at, "a string array cannot be passed to a command");
        } else {
            // A value already compiled during overload choice is moved in; otherwise it is
            // compiled now.
            a.value = values[i] ? std::move(values[i]) : compileExpression(*e.args[i]);
        }
        arguments.push_back(std::move(a));
    }
    return makeCommandCall(*chosen, std::move(arguments), e.at);
}

// Only the bare form name(), with no index, is accepted. The result is the array's index, which is
// also its position in CompiledProgram::arrays.
std::size_t Compiler::arrayArgument(const AstExpr& e, const char* what) {
    if (e.kind != ExprKind::Call || !e.args.empty()) fail(e.at, std::string("expected ") + what + " written as name()");
    const ArrayInfo* info = findArray(e.name);
    if (!info) fail(e.at, e.spelling + "() is not an array");
    return info->index;
}

void Compiler::checkPlainValue(const AstExpr& e) const {
    // The type of a typed name as this scope sees it ("" for none).
    auto typeOf = [&](const std::string& name) -> std::string {
        if (e.kind != ExprKind::Name) {
            auto it = program_.typedArrays.find(name);
            return it == program_.typedArrays.end() ? std::string() : it->second;
        }
        // functions_.at throws std::out_of_range if the scope's function is not registered;
        // collectFunctions registers every function.
        const auto& own = scope_->function ? functions_.at(scope_->function->name).ast->typedVariables
                                           : program_.typedVariables;
        if (auto it = own.find(name); it != own.end()) return it->second;
        auto it = program_.typedGlobals.find(name);
        return it == program_.typedGlobals.end() ? std::string() : it->second;
    };
    // A name of a typed variable or typed array cannot be used whole, only through its fields.
    if (const std::string type = typeOf(e.name); !type.empty()) {
        fail(e.at, e.spelling + " is of type " + type + ": use its fields, as " + e.spelling + ".field");
    }
    // A dotted name that is already a local or a global is a real field variable; any other is an
    // error. The message tells a missing field of a typed owner from an owner that is not typed.
    if (e.kind == ExprKind::Name && e.name.find('.') != std::string::npos && !scope_->locals.count(e.name) &&
        !globals_.count(e.name)) {
        const std::size_t dot = e.name.rfind('.');
        const std::string owner = e.spelling.substr(0, dot);
        fail(e.at, !typeOf(e.name.substr(0, dot)).empty()
                       ? owner + " has no field " + e.spelling.substr(dot + 1)
                       : owner + " is not a variable of a type, so it has no field " + e.spelling.substr(dot + 1));
    }
}

// This produces the storage target of an assignment or of inc/dec, using the same name and array
// rules as reading.
PlaceNode Compiler::compilePlace(const AstExpr& e) {
    checkPlainValue(e);
    if (e.kind == ExprKind::Name) {
        const Variable v = resolveVariable(e.name);
        if (v.global) return std::make_unique<VariablePlace<true>>(v.type, v.index);
        return std::make_unique<VariablePlace<false>>(v.type, v.index);
    }
    // Anything other than a call, such as a literal or an operator, is reported as not an array.
    const ArrayInfo* array = e.kind == ExprKind::Call ? findArray(e.name) : nullptr;
    // Only a dimensioned array can be written through name(...); functions and built-ins are
    // rejected here.
    if (!array) fail(e.at, e.spelling + "() is not an array, so nothing can be stored in it");
    if (e.args.empty()) fail(e.at, "array " + array->spelling + "() needs an index here");
    std::vector<ExprNode> indices;
    for (const ExprPtr& a : e.args) {
        indices.push_back(compileExpression(*a));
        if (!isNumericType(indices.back()->type)) fail(a->at, "an array index must be a number");
    }
    return std::make_unique<ElementPlace>(array->type, array->index, std::move(indices), e.at.line, array->spelling);
}

}  // namespace tavro::hostrt::basic
