#pragma once
// The compiler's state, shared by its statement and expression halves.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler.hpp"
#include "diagnostics.hpp"
#include "limits.hpp"
#include "nodes.hpp"

namespace tavro::hostrt::basic {

struct Variable {
    Type type = Type::Integer;
    std::size_t index = 0;
    bool global = false;
};

// One code unit being compiled: the main program or a function.
struct Scope {
    Function* function = nullptr;
    Code* code = nullptr;
    std::unordered_map<std::string, Variable> locals;
    std::size_t frameSize = 0;
    std::unordered_map<std::string, std::size_t> labels;
    struct PendingJump {
        std::size_t op;
        std::string label;
        Position at;
    };
    std::vector<PendingJump> jumps;
    std::vector<std::vector<std::size_t>> loopExits;
};

struct FunctionEntry {
    const AstFunction* ast = nullptr;
    Function* function = nullptr;
    bool typing = false;  // its result type is being worked out
    bool typed = false;   // its result type is known
};

// Thrown while a result type is worked out: the type of `entry`'s result is needed first.
struct TypeNeeded {
    FunctionEntry* entry;
};

class Compiler {
  public:
    explicit Compiler(const AstProgram& program) : program_(program) {}
    std::unique_ptr<CompiledProgram> run();

  private:
    [[noreturn]] static void fail(Position at, const std::string& message) {
        throw CompileError{at.line, at.column, message};
    }

    // ---- declarations ----
    void collectFunctions();
    void collectDeclarations(const Block& block);
    void collectLocals(const Block& block);
    Variable& declareLocal(const std::string& name, Type type, Position at, const std::string& spelling);
    Variable resolveVariable(const std::string& name);
    std::size_t hiddenLocal();
    const ArrayInfo* findArray(const std::string& name) const;
    void compileFunction(FunctionEntry& entry);
    void typeResults(FunctionEntry& entry);
    void typeResult(FunctionEntry& entry);
    void declareParameters(const AstFunction& ast);

    // ---- statements ----
    void compileBlock(const Block& block);
    void compileStatement(const AstStmt& s);
    void compileIf(const AstStmt& s);
    void compileFor(const AstStmt& s);
    void compileLoop(const AstStmt& s);
    void compileSelect(const AstStmt& s);
    void compileDeclare(const AstStmt& s);
    void compileAssign(const AstExpr& target, const AstExpr& value, Position at);
    void finishScope();
    std::size_t emit(OpCode code, int line, Expr* condition = nullptr, std::size_t target = 0);
    void emitAction(std::unique_ptr<Action> action, int line);
    std::size_t emitCondition(OpCode code, ExprNode condition, Position at, std::size_t target = 0);
    std::size_t here() const { return scope_->code->ops.size(); }
    void patch(std::size_t op, std::size_t target) { scope_->code->ops[op].target = target; }

    // ---- expressions ----
    ExprNode compileExpression(const AstExpr& e);
    ExprNode compileCall(const AstExpr& e);
    ExprNode compileCommand(const AstExpr& e, bool asValue);
    ExprNode compileFunctionCall(FunctionEntry& entry, const AstExpr& e);
    PlaceNode compilePlace(const AstExpr& e);
    std::size_t arrayArgument(const AstExpr& e, const char* what);
    void checkAssignable(Type to, Type from, Position at, const std::string& what);
    // Refuses a variable or array of a type used as one value, and a field no type has.
    void checkPlainValue(const AstExpr& e) const;

    const AstProgram& program_;
    std::unique_ptr<CompiledProgram> out_;
    std::unordered_map<std::string, Variable> globals_;
    std::map<std::string, ArrayInfo> arrays_;
    std::unordered_map<std::string, FunctionEntry> functions_;
    Scope* scope_ = nullptr;
    // A result expression is being compiled for its type: calls of functions not typed yet
    // throw TypeNeeded.
    bool typingResults_ = false;
    FaultList faults_;
};

}  // namespace tavro::hostrt::basic
