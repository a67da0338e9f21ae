// User types: `type NAME … endtype` and the variables, arrays and fields declared with
// them. A value of a type is stored as one variable (or array) per field, named
// "name.field", so that reading and writing a field costs what a plain variable costs.
#include "parser.hpp"
#include "parser_impl.hpp"

namespace tavro::hostrt::basic {

// `type NAME` then one field a line, `field [as TYPE]`, then `endtype`.
void Parser::parseTypeDeclaration() {
    // 'type' is consumed here; parseProgram calls this only when 'type NAME' stands alone on its
    // statement.
    const Token& at = next();
    const Token& name = expectName("a type name");
    if (types_.count(name.text)) fail(name, "type " + name.raw + " is declared twice");
    {
        const std::string& n = name.text;
        // parseTypeName tests these names before user types, so a user type spelled like one of
        // them could never be reached.
        if (n == "integer" || n == "dword" || n == "float" || n == "string" || n == "double" || n == "boolean" ||
            n == "byte" || n == "word") {
            fail(name, "'" + name.raw + "' is a built-in type");
        }
    }
    parseStatementEnd();
    UserType type;
    type.spelling = name.raw;
    std::vector<std::string> fieldNames;
    // Fields are read one per statement until endtype. A field of a user type copies that type's
    // already flattened paths under its own name, so leaves are always full paths from the top.
    // Example: with vec holding x and y as float, a field 'pos as vec' adds inner (.pos, vec) and
    // leaves .pos.x and .pos.y.
    for (;;) {
        skipStatementEnds();
        if (peek().kind == TokenKind::EndOfFile) fail(at, "type " + name.raw + " has no endtype");
        if (acceptWord("endtype")) break;
        const Token& field = expectName("a field name or endtype");
        for (const std::string& f : fieldNames) {
            if (f == field.text) fail(field, "type " + name.raw + " has field " + field.raw + " twice");
        }
        fieldNames.push_back(field.text);
        Type t = typeFromSuffix(field.text);
        std::string inner;
        if (acceptWord("as")) t = parseTypeName(&inner);
        const std::string path = "." + field.text;
        if (!inner.empty()) {
            // parseTypeName accepts only names already in types_, and this type enters types_ only
            // at the end, so a type cannot contain itself.
            const UserType& nested = types_.at(inner);
            type.inner.emplace_back(path, inner);
            for (const auto& [innerPath, innerType] : nested.inner) type.inner.emplace_back(path + innerPath, innerType);
            for (const auto& [leafPath, leafType] : nested.leaves) type.leaves.emplace_back(path + leafPath, leafType);
        } else {
            type.leaves.emplace_back(path, t);
        }
        parseStatementEnd();
    }
    // A nested type always carries at least one leaf, so this fires only when no field was given.
    if (type.leaves.empty()) fail(at, "type " + name.raw + " has no fields");
    parseStatementEnd();
    types_[name.text] = std::move(type);
}

// Records d, and every nested path of its type, in one of four maps: arrays first, then globals,
// then function locals or main. It then emits one Declaration per leaf, named name plus path, and
// none for the variable itself. Example: 'dim b(10) as body', with body holding pos as vec and hp,
// gives b.pos.x(10), b.pos.y(10) and b.hp(10).
void Parser::expandTyped(std::vector<Declaration>& out, const Declaration& d, const std::string& typeName,
                         bool array, bool global) {
    const UserType& type = types_.at(typeName);
    auto& typed = array ? typedArrays_ : global ? typedGlobals_ : inFunction_ ? typedLocals_ : typedMain_;
    auto remember = [&](const std::string& name, const std::string& of) {
        auto [it, inserted] = typed.emplace(name, of);
        // Declaring the same name again with the same type is accepted; only a different type is a
        // fault.
        if (!inserted && it->second != of) {
            failAt(d.at,
                 d.spelling + " is already declared as " + types_.at(it->second).spelling);
        }
    };
    remember(d.name, typeName);
    for (const auto& [path, inner] : type.inner) remember(d.name + path, inner);
    for (const auto& [path, leafType] : type.leaves) {
        Declaration field;
        field.name = d.name + path;
        field.spelling = d.spelling + path;
        field.type = leafType;
        field.explicitType = true;
        field.at = d.at;
        for (const ExprPtr& extent : d.dimensions) {
            // Each field array gets its own copy of every extent, charged to the shared
            // constantNodesLeft_ budget; a null result means the budget ran out.
            field.dimensions.push_back(cloneExpression(*extent, extent->at, constantNodesLeft_));
            if (!field.dimensions.back()) {
                throw BeyondLimit(d.at.line, d.at.column,
                                "types expand to more than " + std::to_string(maxConstantNodes) + " parts of expressions");
            }
        }
        out.push_back(std::move(field));
    }
}

// Returns the user type key of a whole value, or an empty string for a plain one. A name,
// including a dotted path such as b.pos recorded by expandTyped, is looked up in the current scope
// and then among globals. An element with arguments is looked up among typed arrays.
std::string Parser::typeOfValue(const AstExpr& e) const {
    if (e.kind == ExprKind::Name) {
        const auto& own = inFunction_ ? typedLocals_ : typedMain_;
        if (auto it = own.find(e.name); it != own.end()) return it->second;
        auto it = typedGlobals_.find(e.name);
        return it == typedGlobals_.end() ? std::string() : it->second;
    }
    if (e.kind == ExprKind::Call && !e.args.empty()) {
        auto it = typedArrays_.find(e.name);
        return it == typedArrays_.end() ? std::string() : it->second;
    }
    return {};
}

std::map<std::string, std::string> Parser::spelled(const std::map<std::string, std::string>& typed) const {
    std::map<std::string, std::string> out;
    for (const auto& [name, type] : typed) out.emplace(name, types_.at(type).spelling);
    return out;
}

// The copy keeps e's arguments, so an element such as b(i) becomes b.hp(i) with the same index
// expression.
ExprPtr Parser::withSuffix(const AstExpr& e, const std::string& suffix) {
    ExprPtr copy = cloneExpression(e, e.at, constantNodesLeft_);
    if (!copy) {
        throw BeyondLimit(e.at.line, e.at.column,
                        "types expand to more than " + std::to_string(maxConstantNodes) + " parts of expressions");
    }
    copy->name += suffix;
    copy->spelling += suffix;
    return copy;
}

StmtPtr Parser::assignFields(const Token& at, ExprPtr target, ExprPtr value) {
    const std::string type = typeOfValue(*target);
    const std::string from = typeOfValue(*value);
    // Both sides must be values of the same user type; a plain value on the right gives an empty
    // from. Example: with a and b both vec, 'a = b' becomes a group of a.x = b.x and a.y = b.y.
    if (from != type) {
        fail(at, "cannot assign " + (from.empty() ? std::string("a single value") : types_.at(from).spelling) +
                          " to " + target->spelling + " (" + types_.at(type).spelling + "): assign its fields one by one");
    }
    auto group = std::make_unique<AstStmt>();
    group->kind = StmtKind::Group;
    group->at = positionOf(at);
    for (const auto& [path, leafType] : types_.at(type).leaves) {
        auto s = std::make_unique<AstStmt>();
        s->kind = StmtKind::Assign;
        s->at = group->at;
        s->target = withSuffix(*target, path);
        s->exprs.push_back(withSuffix(*value, path));
        group->body.push_back(std::move(s));
    }
    return group;
}

// A statement naming a whole array, such as undim, is repeated once per leaf field array when the
// array has a user type; any other statement is returned unchanged.
StmtPtr Parser::forEachFieldArray(StmtPtr statement) {
    auto it = typedArrays_.find(statement->target->name);
    if (it == typedArrays_.end()) return statement;
    auto group = std::make_unique<AstStmt>();
    group->kind = StmtKind::Group;
    group->at = statement->at;
    for (const auto& [path, leafType] : types_.at(it->second).leaves) {
        auto s = std::make_unique<AstStmt>();
        s->kind = statement->kind;
        s->at = statement->at;
        s->target = withSuffix(*statement->target, path);
        group->body.push_back(std::move(s));
    }
    return group;
}

// `.field` after a name or an array element, as often as fields are nested.
void Parser::parseFieldAccess(AstExpr& e) {
    // The word check after '.' keeps a dot that is not followed by a name out of the access.
    while (isSymbol(".") && peek(1).kind == TokenKind::Word) {
        next();
        const Token& field = next();
        e.name += "." + field.text;
        e.spelling += "." + field.raw;
    }
}

}  // namespace tavro::hostrt::basic
