// Declarations, code units and statements.
#include "compiler.hpp"

#include "actions.hpp"
#include "builtins.hpp"
#include "compiler_impl.hpp"
#include "operators.hpp"
#include "parser.hpp"

namespace tavro::hostrt::basic {

// Each Compiler is built for one AST and run once.
std::unique_ptr<CompiledProgram> compileProgram(const AstProgram& program) { return Compiler(program).run(); }

// The order matters: all declarations are gathered first, then main is compiled, then any function
// not yet compiled. Faults are collected, and the array table is built last.
std::unique_ptr<CompiledProgram> Compiler::run() {
    out_ = std::make_unique<CompiledProgram>();
    try {
        try {
            // Functions are registered before declarations are scanned, so a Dim can be checked
            // against function names.
            collectFunctions();
            collectDeclarations(program_.main);
            // Function bodies are scanned too, so a global declared inside a function is known to
            // main and to every other function.
            for (const auto& f : program_.functions) collectDeclarations(f->body);
        } catch (const CompileError& e) {
            // Names declared twice over: what follows would mostly repeat the fault.
            faults_.add(e);
            faults_.raise();
        }

        // Main code has its own scope, whose frame holds main's locals, and its code goes to
        // out_->main.
        Scope main;
        main.code = &out_->main;
        scope_ = &main;
        compileBlock(program_.main);
        // Main's code always ends with End, even when its last statement is not an End.
        emit(OpCode::End, 0);
        // Labels belong to a scope, so a goto in main only reaches labels in main.
        finishScope();
        out_->mainFrameSize = main.frameSize;
        // Functions nobody calls are still checked.
        for (const auto& f : program_.functions) {
            FunctionEntry& entry = functions_.at(f->name);
            // A function that is already compiled is skipped, so each function body is compiled at
            // most once.
            if (entry.function->compiled) continue;
            try {
                compileFunction(entry);
            } catch (const CompileError& e) {
                faults_.add(e);
            }
            // scope_ is put back to main after each function, whatever state a fault left it in.
            scope_ = &main;
        }
        // main is a local about to go out of scope, so no pointer to it is kept.
        scope_ = nullptr;
    } catch (const FaultList::Stop&) {
    }
    if (!faults_.empty()) faults_.raise();
    out_->globalCount = globals_.size();
    // arrays_ is keyed by name, so each ArrayInfo is copied to the slot of its index. For example,
    // an array dimensioned first lands in slot 0.
    out_->arrays.resize(arrays_.size());
    for (const auto& [name, info] : arrays_) out_->arrays[info.index] = info;
    return std::move(out_);
}

// A built-in name or a second definition is an error. The Function object is owned by
// out_->functions, and the entry keeps raw pointers to it and to its AST.
void Compiler::collectFunctions() {
    for (const auto& f : program_.functions) {
        if (isBuiltinName(f->name)) fail(f->at, "function " + f->spelling + " has the name of a built-in function");
        if (functions_.count(f->name)) fail(f->at, "function " + f->spelling + " is defined twice");
        auto function = std::make_unique<Function>();
        function->name = f->name;
        function->spelling = f->spelling;
        // Only the parameter types go into Function; the parameter names become locals when the
        // function is scoped.
        for (const Parameter& p : f->parameters) function->parameters.push_back(p.type);
        functions_[f->name] = FunctionEntry{f.get(), function.get(), false};
        out_->functions.push_back(std::move(function));
    }
}

// Globals and arrays are known before any code is compiled, so that functions see the
// globals the main program declares further down.
void Compiler::collectDeclarations(const Block& block) {
    for (const StmtPtr& s : block) {
        if (s->kind == StmtKind::Declare && s->global) {
            for (const Declaration& d : s->declarations) {
                // Redeclaring a global with the same type is allowed and keeps its first slot; a
                // different type is an error.
                auto it = globals_.find(d.name);
                if (it != globals_.end()) {
                    if (it->second.type != d.type) {
                        fail(d.at, "global " + d.spelling + " is already declared as " + typeName(it->second.type));
                    }
                    continue;
                }
                // In C++17 the right side is evaluated before operator[] inserts, so slots run 0,
                // 1, 2 in order of first declaration. The same holds for arrays_ below.
                globals_[d.name] = Variable{d.type, globals_.size(), true};
            }
        }
        if (s->kind == StmtKind::Dim) {
            for (const Declaration& d : s->declarations) {
                // compileCall looks for arrays before functions, so an array with a function's
                // name would hide the function.
                if (functions_.count(d.name) || isBuiltinName(d.name)) {
                    fail(d.at, d.spelling + " is a function and cannot name an array");
                }
                auto it = arrays_.find(d.name);
                if (it != arrays_.end()) {
                    if (it->second.type != d.type) {
                        fail(d.at, "array " + d.spelling + "() is already dimensioned as " + typeName(it->second.type));
                    }
                    continue;
                }
                arrays_[d.name] = ArrayInfo{d.name, d.spelling, d.type, arrays_.size()};
            }
        }
        // Declarations nested in loop bodies and in branches count as well.
        collectDeclarations(s->body);
        for (const Branch& b : s->branches) collectDeclarations(b.body);
    }
}

// Locals are declared before the body is compiled, so a use before its declaration gets the
// declared type and not the type from the name's suffix.
void Compiler::collectLocals(const Block& block) {
    for (const StmtPtr& s : block) {
        if (s->kind == StmtKind::Declare && !s->global) {
            for (const Declaration& d : s->declarations) declareLocal(d.name, d.type, d.at, d.spelling);
        }
        collectLocals(s->body);
        for (const Branch& b : s->branches) collectLocals(b.body);
    }
}

// A second declaration with the same type returns the existing local; a different type is an
// error. New locals take the next frame slot, so the first gets 0 and the next 1.
Variable& Compiler::declareLocal(const std::string& name, Type type, Position at, const std::string& spelling) {
    auto it = scope_->locals.find(name);
    if (it != scope_->locals.end()) {
        if (it->second.type != type) {
            fail(at, "local " + spelling + " is already declared as " + typeName(it->second.type));
        }
        return it->second;
    }
    return scope_->locals[name] = Variable{type, scope_->frameSize++, false};
}

// Locals first, then globals; an unknown name becomes a local typed by its suffix.
Variable Compiler::resolveVariable(const std::string& name) {
    if (auto it = scope_->locals.find(name); it != scope_->locals.end()) return it->second;
    if (auto it = globals_.find(name); it != globals_.end()) return it->second;
    // An undeclared name becomes a local in the current scope only, and later uses find it in the
    // first lookup.
    return scope_->locals[name] = Variable{typeFromSuffix(name), scope_->frameSize++, false};
}

// The frame slot reserved here has no name, so no variable lookup can reach it.
std::size_t Compiler::hiddenLocal() { return scope_->frameSize++; }

const ArrayInfo* Compiler::findArray(const std::string& name) const {
    auto it = arrays_.find(name);
    // The pointer points into arrays_, whose elements keep their address as entries are added.
    return it == arrays_.end() ? nullptr : &it->second;
}

// The scope is fresh when this runs, so parameters take slots 0 to n-1 in order.
void Compiler::declareParameters(const AstFunction& ast) {
    for (const Parameter& p : ast.parameters) {
        // declareLocal would accept a repeat with the same type, so a duplicate parameter is
        // rejected here first.
        if (scope_->locals.count(p.name)) fail(p.at, "parameter " + p.spelling + " appears twice");
        declareLocal(p.name, p.type, p.at, p.spelling);
    }
}

// Result types come from the expressions after endfunction, compiled only for their
// types. One that calls a function not typed yet is put aside until that function is
// typed, with a list of pending functions instead of recursion: a long chain of result
// expressions calling each other does not nest the compiler. A function already pending
// is being typed: its call stands in with the type of the function name's suffix.
void Compiler::typeResults(FunctionEntry& first) {
    // An example: A's result calls the untyped B, so B is pushed and typed, and then A is tried
    // again. If B's result calls A, A is already typing and its call becomes a constant of its
    // suffix type.
    std::vector<FunctionEntry*> pending{&first};
    first.typing = true;
    while (!pending.empty()) {
        FunctionEntry& entry = *pending.back();
        try {
            typeResult(entry);
        } catch (const TypeNeeded& need) {
            // The entry is marked typing before its own attempt, so a call back to any entry on
            // the list no longer throws.
            need.entry->typing = true;
            pending.push_back(need.entry);
            continue;
        }
        entry.typing = false;
        entry.typed = true;
        pending.pop_back();
    }
}

void Compiler::typeResult(FunctionEntry& entry) {
    const AstFunction& ast = *entry.ast;
    Function& f = *entry.function;
    // Without a result expression, f.result is left as it is.
    if (!ast.result) return;
    // Code compiled here goes to a local scratch buffer and is discarded; only the expression's
    // type is kept.
    Code scratch;
    Scope scope;
    scope.function = &f;
    scope.code = &scratch;
    Scope* outer = scope_;
    scope_ = &scope;
    typingResults_ = true;
    try {
        // Parameters and locals are declared so that names in the result expression resolve with
        // their real types.
        declareParameters(ast);
        collectLocals(ast.body);
        f.result = compileExpression(*ast.result)->type;
    } catch (...) {
        scope_ = outer;
        typingResults_ = false;
        throw;
    }
    scope_ = outer;
    typingResults_ = false;
    // A result expression with no value, such as a command without one, is rejected.
    if (f.result == Type::None) fail(ast.endAt, "endfunction needs a value here, not a command without one");
}

void Compiler::compileFunction(FunctionEntry& entry) {
    // The result type is needed before the body, because exitfunction statements check their
    // values against f.result.
    if (!entry.typed) typeResults(entry);
    Function& f = *entry.function;
    const AstFunction& ast = *entry.ast;
    f.compiling = true;
    Scope scope;
    scope.function = &f;
    scope.code = &f.code;
    Scope* outer = scope_;
    scope_ = &scope;
    // The scope lives only as long as this call, also when a fault ends it.
    struct Restore {
        Scope*& current;
        Scope* outer;
        ~Restore() { current = outer; }
    } restore{scope_, outer};
    // Parameters take the first slots, then the body's declared locals, and only then is the body
    // compiled.
    declareParameters(ast);
    collectLocals(ast.body);
    compileBlock(ast.body);
    // The result expression runs after the body falls through and is stored with SetResult before
    // Leave.
    if (ast.result) emitAction(std::make_unique<SetResult>(f.result, compileExpression(*ast.result)), ast.endAt.line);
    emit(OpCode::Leave, ast.endAt.line);
    // A goto inside a function can only reach labels in that same function.
    finishScope();
    f.frameSize = scope.frameSize;
    f.compiled = true;
    f.compiling = false;
    scope_ = outer;
}

void Compiler::finishScope() {
    // Jumps are patched only now, so a goto may come before its label. An unknown label is
    // recorded, not thrown, so every one of them is reported.
    for (const Scope::PendingJump& j : scope_->jumps) {
        auto it = scope_->labels.find(j.label);
        if (it == scope_->labels.end()) {
            faults_.add(CompileError{j.at.line, j.at.column, "unknown label " + j.label});
            continue;
        }
        patch(j.op, it->second);
    }
}

// The op is appended to the current scope's code, and its index is returned so that it can be
// patched later.
std::size_t Compiler::emit(OpCode code, int line, Expr* condition, std::size_t target) {
    Op op;
    op.code = code;
    op.line = line;
    op.condition = condition;
    op.target = target;
    scope_->code->ops.push_back(op);
    return scope_->code->ops.size() - 1;
}

// The Run op keeps a raw pointer to the action, while the code's actions vector owns it. The
// pointee does not move when the vector grows.
void Compiler::emitAction(std::unique_ptr<Action> action, int line) {
    std::size_t i = emit(OpCode::Run, line);
    scope_->code->ops[i].action = action.get();
    scope_->code->actions.push_back(std::move(action));
}

// Only numbers can be conditions. The truth node is owned by the code's conditions list and
// referenced by the op.
std::size_t Compiler::emitCondition(OpCode code, ExprNode condition, Position at, std::size_t target) {
    if (condition->type == Type::String || condition->type == Type::None) fail(at, "a condition must be a number");
    ExprNode truth = truthOf(std::move(condition));
    std::size_t i = emit(code, at.line, truth.get(), target);
    scope_->code->conditions.push_back(std::move(truth));
    return i;
}

void Compiler::compileBlock(const Block& block) {
    for (const StmtPtr& s : block) {
        try {
            compileStatement(*s);
        } catch (const CompileError& e) {
            // Recorded, and the rest of the program is still checked; it will not run.
            faults_.add(e);
        }
    }
}

void Compiler::compileStatement(const AstStmt& s) {
    const int line = s.at.line;
    switch (s.kind) {
        case StmtKind::Assign: compileAssign(*s.target, *s.exprs[0], s.at); return;
        case StmtKind::Call: {
            const AstExpr& call = *s.target;
            // Reading an element has no effect, so name(i) alone as a statement is rejected.
            if (findArray(call.name) && !functions_.count(call.name)) {
                fail(s.at, "an array element alone is not a statement (did you mean to assign to it?)");
            }
            // Evaluate runs the call and drops whatever value it returns.
            emitAction(std::make_unique<Evaluate>(compileCall(call)), line);
            return;
        }
        // Passing false picks only overloads that can be used as statements.
        case StmtKind::Command: emitAction(std::make_unique<Evaluate>(compileCommand(*s.target, false)), line); return;
        case StmtKind::Print: {
            std::vector<ExprNode> values;
            for (const ExprPtr& e : s.exprs) {
                values.push_back(compileExpression(*e));
                if (values.back()->type == Type::None) fail(e->at, "print needs a value");
            }
            emitAction(std::make_unique<Print>(std::move(values), s.newline), line);
            return;
        }
        case StmtKind::If: compileIf(s); return;
        case StmtKind::For: compileFor(s); return;
        case StmtKind::Do:
        case StmtKind::While:
        case StmtKind::Repeat: compileLoop(s); return;
        case StmtKind::Exit:
            if (scope_->loopExits.empty()) fail(s.at, "exit outside a loop");
            // The innermost loop's exit list collects this jump so that it can be patched.
            scope_->loopExits.back().push_back(emit(OpCode::Jump, line));
            return;
        case StmtKind::Select: compileSelect(s); return;
        case StmtKind::Label:
            if (scope_->labels.count(s.name)) fail(s.at, "label " + s.name + " is defined twice");
            // The label stands for the index of the next op emitted in this scope.
            scope_->labels[s.name] = here();
            return;
        case StmtKind::Goto:
        case StmtKind::Gosub:
            // The jump target is filled in by finishScope, once every label in the scope is known.
            scope_->jumps.push_back({emit(s.kind == StmtKind::Goto ? OpCode::Jump : OpCode::Gosub, line), s.name, s.at});
            return;
        case StmtKind::Return: emit(OpCode::Return, line); return;
        case StmtKind::ExitFunction: {
            Function& f = *scope_->function;
            // With a value, the result is checked and stored before leaving; without one, the
            // function just leaves.
            if (!s.exprs.empty()) {
                ExprNode value = compileExpression(*s.exprs[0]);
                if (f.result == Type::None) fail(s.at, "function " + f.spelling + " returns no value");
                checkAssignable(f.result, value->type, s.at, "the result of " + f.spelling);
                emitAction(std::make_unique<SetResult>(f.result, std::move(value)), line);
            }
            emit(OpCode::Leave, line);
            return;
        }
        case StmtKind::End: emit(OpCode::End, line); return;
        case StmtKind::Declare: compileDeclare(s); return;
        case StmtKind::Dim:
            for (const Declaration& d : s.declarations) {
                std::vector<ExprNode> extents;
                for (const ExprPtr& e : d.dimensions) {
                    extents.push_back(compileExpression(*e));
                    if (!isNumericType(extents.back()->type)) fail(e->at, "an array size must be a number");
                }
                // This lookup cannot miss, because collectDeclarations registered every array
                // named by a Dim.
                const ArrayInfo& info = *findArray(d.name);
                emitAction(std::make_unique<ArrayAction>(ArrayOperation::Dim, info.index, info.type, std::move(extents),
                                                         line, info.spelling),
                           line);
            }
            return;
        case StmtKind::Undim:
        case StmtKind::EmptyArray:
        case StmtKind::InsertAtBottom: {
            // The target must be written as name() with no index.
            const std::size_t index = arrayArgument(*s.target, "an array");
            const ArrayOperation op = s.kind == StmtKind::Undim       ? ArrayOperation::Undim
                                      : s.kind == StmtKind::EmptyArray ? ArrayOperation::Empty
                                                                       : ArrayOperation::InsertAtBottom;
            const ArrayInfo& info = *findArray(s.target->name);
            emitAction(std::make_unique<ArrayAction>(op, index, info.type, std::vector<ExprNode>{}, line, info.spelling),
                       line);
            return;
        }
        case StmtKind::Inc:
        case StmtKind::Dec: {
            PlaceNode place = compilePlace(*s.target);
            if (!isNumericType(place->type)) fail(s.at, "inc and dec need a number variable");
            // Without an amount, inc and dec use an Integer 1.
            ExprNode amount = s.exprs.empty() ? std::make_unique<IntConstant>(Type::Integer, 1) : compileExpression(*s.exprs[0]);
            if (!isNumericType(amount->type)) fail(s.at, "inc and dec need a number to add");
            emitAction(std::make_unique<Increment>(std::move(place), std::move(amount), s.kind == StmtKind::Dec), line);
            return;
        }
        case StmtKind::Wait:
        case StmtKind::Randomize: {
            ExprNode v = compileExpression(*s.exprs[0]);
            if (!isNumericType(v->type)) fail(s.at, "a number is needed here");
            if (s.kind == StmtKind::Wait) emitAction(std::make_unique<Wait>(std::move(v)), line);
            else emitAction(std::make_unique<Randomize>(std::move(v)), line);
            return;
        }
        // A group shares the enclosing scope, and its statements record their faults one by one.
        case StmtKind::Group: compileBlock(s.body); return;
        case StmtKind::SyncRate: {
            ExprNode rate = compileExpression(*s.exprs[0]);
            if (!isNumericType(rate->type)) fail(s.exprs[0]->at, "sync rate needs a number of frames a second");
            emitAction(std::make_unique<SyncRate>(std::move(rate), line), line);
            return;
        }
        case StmtKind::Assert: {
            ExprNode condition = compileExpression(*s.exprs[0]);
            ExprNode message = compileExpression(*s.exprs[1]);
            if (!isNumericType(condition->type)) fail(s.exprs[0]->at, "assert needs a condition");
            if (message->type != Type::String) fail(s.exprs[1]->at, "assert needs a string message");
            // The condition is turned into a truth value; the message is compiled as an expression
            // and must be a string.
            emitAction(std::make_unique<Assert>(truthOf(std::move(condition)), std::move(message), line), line);
            return;
        }
    }
}

void Compiler::compileDeclare(const AstStmt& s) {
    for (const Declaration& d : s.declarations) {
        // Globals were registered by collectDeclarations, so only locals are declared here.
        if (!s.global) declareLocal(d.name, d.type, d.at, d.spelling);
        if (d.initial) {
            // The initial value is compiled as an assignment to a Name expression built for the
            // declared variable.
            AstExpr target;
            target.kind = ExprKind::Name;
            target.at = d.at;
            target.name = d.name;
            target.spelling = d.spelling;
            compileAssign(target, *d.initial, d.at);
        }
    }
}

void Compiler::compileAssign(const AstExpr& target, const AstExpr& value, Position at) {
    // The value is compiled before the place, so implicit locals in the value get their slots
    // first.
    ExprNode v = compileExpression(value);
    // The place is built for the type check and for the global and array cases.
    PlaceNode place = compilePlace(target);
    checkAssignable(place->type, v->type, at, target.spelling);
    if (target.kind == ExprKind::Name) {
        // This finds the same variable that compilePlace resolved, so no new slot is made. A local
        // gets an AssignLocal specialised on its type in place of the generic Assign.
        const Variable var = resolveVariable(target.name);
        if (!var.global) {
            std::unique_ptr<Action> action;
            switch (var.type) {
                case Type::Integer: action = std::make_unique<AssignLocal<Type::Integer>>(var.index, std::move(v)); break;
                case Type::Dword: action = std::make_unique<AssignLocal<Type::Dword>>(var.index, std::move(v)); break;
                case Type::Int64: action = std::make_unique<AssignLocal<Type::Int64>>(var.index, std::move(v)); break;
                case Type::Float: action = std::make_unique<AssignLocal<Type::Float>>(var.index, std::move(v)); break;
                case Type::Double: action = std::make_unique<AssignLocal<Type::Double>>(var.index, std::move(v)); break;
                case Type::String: action = std::make_unique<AssignLocal<Type::String>>(var.index, std::move(v)); break;
                case Type::None: break;
            }
            emitAction(std::move(action), at.line);
            return;
        }
    }
    emitAction(std::make_unique<Assign>(std::move(place), std::move(v)), at.line);
}

// Only string against non-string is rejected, so for example a Float value passes into an Integer
// target.
void Compiler::checkAssignable(Type to, Type from, Position at, const std::string& what) {
    if (from == Type::None) fail(at, "a command or function without a value is used as a value");
    if ((to == Type::String) != (from == Type::String)) {
        fail(at, std::string("cannot assign ") + typeName(from) + " to " + what + " (" + typeName(to) + ")");
    }
}

}  // namespace tavro::hostrt::basic
