/*
 * Holds the element lookup that array reads and stores share, plus the nodes that turn one numeric
 * value into another type or into a truth value. arrayElement checks that the array exists, that
 * the number of indices matches, and that each index is in range. It then folds the indices into
 * one row-major offset and looks the array up again, since an index may have run code that changed
 * the array. truthOf wraps float conditions so the logic operators can read them as integers.
 */
#include "nodes.hpp"

namespace tavro::hostrt::basic {

Slot& arrayElement(Machine& m, std::size_t array, const std::vector<ExprNode>& indices, int line,
                   const std::string& spelling) {
    ArrayValue& a = m.array(array);
    if (!a.exists) throw RuntimeError{line, "array " + spelling + "() does not exist"};
    if (indices.size() != a.extents.size()) {
        throw RuntimeError{line, "array " + spelling + "() has " + std::to_string(a.extents.size()) +
                                     " dimensions, not " + std::to_string(indices.size())};
    }
    // The offset is row-major: for extents 3 by 4, indices (2, 1) give 0*3+2 = 2, then 2*4+1 = 9.
    std::size_t flat = 0;
    for (std::size_t d = 0; d < indices.size(); ++d) {
        std::int64_t i = indices[d]->evalInt(m);
        // A negative index is tested on its own before the unsigned comparison. The message gives
        // the valid range as 0 to the extent minus one.
        if (i < 0 || static_cast<std::uint64_t>(i) >= a.extents[d]) {
            throw RuntimeError{line, "array index " + std::to_string(i) + " out of range for " + spelling + "() (0 to " +
                                         std::to_string(static_cast<std::int64_t>(a.extents[d]) - 1) + ")"};
        }
        flat = flat * a.extents[d] + static_cast<std::size_t>(i);
    }
    // Indices may run functions that redimension the array: look it up again.
    ArrayValue& after = m.array(array);
    // This checks the offset, built from the extents read before the indices ran, against the item
    // count the array has now.
    if (flat >= after.items.size()) throw RuntimeError{line, "array " + spelling + "() changed while indexing it"};
    return after.items[flat];
}

namespace {

class ToInteger final : public Expr {
  public:
    ToInteger(ExprNode v, Type t) : Expr(t), value(std::move(v)) {}
    // Narrows the operand's 64-bit value to this node's integer type with wrapInteger.
    std::int64_t evalInt(Machine& m) override { return wrapInteger(type, value->evalInt(m)); }
    ExprNode value;
};

class ToFloat final : public Expr {
  public:
    ToFloat(ExprNode v, Type t) : Expr(t), value(std::move(v)) {}
    double evalFloat(Machine& m) override {
        double v = value->evalFloat(m);
        // For Float, the double is rounded through single precision; any other type passes the
        // value unchanged.
        return type == Type::Float ? static_cast<double>(static_cast<float>(v)) : v;
    }
    ExprNode value;
};

class FloatTruth final : public Expr {
  public:
    explicit FloatTruth(ExprNode v) : Expr(Type::Integer), value(std::move(v)) {}
    // Any nonzero float gives 1, and so does NaN, because NaN compares unequal to 0.0.
    std::int64_t evalInt(Machine& m) override { return value->evalFloat(m) != 0.0 ? 1 : 0; }
    ExprNode value;
};

}  // namespace

ExprNode truthOf(ExprNode value) {
    // Integer values already act as truth values (nonzero is true), so they are returned without a
    // wrapper node.
    if (isFloatType(value->type)) return std::make_unique<FloatTruth>(std::move(value));
    return value;
}

}  // namespace tavro::hostrt::basic
