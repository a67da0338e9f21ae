#pragma once
// The program as parsed: statements and expressions with their positions, before names
// and types are resolved.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_runtime.hpp"

namespace tavro::hostrt::basic {

// Value types of the language. Integer kinds first, then floats, then text.
enum class Type : std::uint8_t { Integer, Dword, Int64, Float, Double, String, None };

inline bool isIntegerType(Type t) { return t == Type::Integer || t == Type::Dword || t == Type::Int64; }
inline bool isFloatType(Type t) { return t == Type::Float || t == Type::Double; }
inline bool isNumericType(Type t) { return isIntegerType(t) || isFloatType(t); }
const char* typeName(Type t);

struct Position {
    int line = 0;
    int column = 0;
};

enum class ExprKind { Integer, Float, String, Name, Call, Command, Unary, Binary };

struct AstExpr {
    ExprKind kind = ExprKind::Integer;
    Position at;
    std::string name;  // Name, Call (lowercased, with suffix), operator text for Unary/Binary
    std::string spelling;  // the name as written
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    std::vector<std::unique_ptr<AstExpr>> args;
    bool parentheses = false;  // Call/Command written with (...)
    std::vector<const Command*> overloads;  // Command
    int depth = 1;  // of the tree below and including this node
};

using ExprPtr = std::unique_ptr<AstExpr>;

// A deep copy, placed at `at`; `budget` is the number of nodes that may still be made
// (decreased; a copy that would exceed it returns null).
ExprPtr cloneExpression(const AstExpr& e, Position at, std::size_t& budget);

enum class StmtKind {
    Assign, Call, Command, Print, If, For, Do, While, Repeat, Exit, Select, Label, Goto, Gosub,
    Return, ExitFunction, End, Declare, Dim, Undim, Inc, Dec, Wait, Randomize, Assert, EmptyArray,
    InsertAtBottom, SyncRate,
    Group  // statements made from one (a whole value of a type copied field by field)
};

struct AstStmt;
using StmtPtr = std::unique_ptr<AstStmt>;
using Block = std::vector<StmtPtr>;

struct Branch {
    ExprPtr condition;  // null for else / case default
    std::vector<ExprPtr> values;  // case values
    Block body;
    Position at;
};

struct Declaration {
    std::string name;
    std::string spelling;
    Type type = Type::None;  // None: from the name's suffix
    bool explicitType = false;
    ExprPtr initial;
    std::vector<ExprPtr> dimensions;  // Dim
    Position at;
};

struct AstStmt {
    StmtKind kind = StmtKind::End;
    Position at;
    std::string name;  // label, goto/gosub target, array name, print separators
    ExprPtr target;    // Assign/Inc/Dec/For target, Call/Command expression
    std::vector<ExprPtr> exprs;
    std::vector<Branch> branches;  // If: condition branches then else; Select: cases
    Block body;
    std::vector<Declaration> declarations;
    bool global = false;         // Declare/Dim scope
    bool newline = true;         // Print: ends the line
    std::vector<char> separators;  // Print: ';' or ',' after each value
};

struct Parameter {
    std::string name;
    std::string spelling;
    Type type = Type::Integer;
    Position at;
};

struct AstFunction {
    std::string name;
    std::string spelling;
    Position at;
    std::vector<Parameter> parameters;
    Block body;
    ExprPtr result;  // after endfunction
    Position endAt;
    // Its local variables declared with a user type: name -> the type's spelling.
    std::map<std::string, std::string> typedVariables;
};

struct AstProgram {
    Block main;
    std::vector<std::unique_ptr<AstFunction>> functions;
    // Variables and arrays declared with a user type (and their fields that are of a
    // type): each stands for its fields, stored as variables and arrays named
    // "name.field", and cannot be used as one value. Name -> the type's spelling. The
    // main program's own variables, the globals (the functions' own: AstFunction), the
    // arrays.
    std::map<std::string, std::string> typedVariables;
    std::map<std::string, std::string> typedGlobals;
    std::map<std::string, std::string> typedArrays;
};

// Type from a name's suffix: '#' float, '$' string, else integer.
Type typeFromSuffix(const std::string& name);

}  // namespace tavro::hostrt::basic
