/*
 * Keeps a fixed table of six records, each a type tag and four raw bytes. The typed setters go
 * through validate, which ends the program before anything is written when the index is out of
 * range or the type does not match. The readers reinterpret the stored bits according to the
 * reader used. The single table is reached through engineParameters, a function-local static built
 * on the first call.
 */
#include "engine/engine_parameters.hpp"

#include <bit>
#include <string>

#include "core/fatal_error.hpp"

namespace tavro {

// The switch covers all four enumerators. The trailing return is for a value outside the enum,
// such as one cast from an arbitrary integer.
const char* parameterTypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Boolean: return "boolean";
        case ParameterType::Integer: return "integer";
        case ParameterType::Dword: return "dword";
        case ParameterType::Float: return "float";
    }
    return "unknown";
}

// With these types, indices 0 and 1 pass only setBoolean's check, and 2 to 5 pass no setter's
// check. No record has Integer or Float type, so setInteger and setFloat end the program for every
// index.
EngineParameters::EngineParameters()
    : records_{{
          {ParameterType::Boolean, 0},  // reserved
          {ParameterType::Boolean, 0},  // reserved
          {ParameterType::Dword, 0},    // reserved
          {ParameterType::Dword, 512},  // read once by the lighting manager
          {ParameterType::Dword, 512},
          {ParameterType::Dword, 16},
      }} {}

void EngineParameters::validate(std::uint32_t index, ParameterType expected) const {
    // Indices are shown signed, as the host program wrote them.
    const std::string shown = std::to_string(static_cast<std::int32_t>(index));
    // Compared unsigned, so a negative host index becomes huge and fails here. For example, -1
    // arrives as 4294967295 and is shown in the message as -1.
    if (index >= count) {
        // The text says boolean whichever setter was called.
        core::reportFatalError("Attempt to set undefined boolean parameter '" + shown + "'.", "Unrecognized parameter",
                               49);
    }
    const ParameterType actual = records_[index].type;
    if (actual != expected) {
        core::reportFatalError("Parameter '" + shown + "' is not a " + parameterTypeName(expected) + " but a " +
                                   parameterTypeName(actual) + ".",
                               "Incorrect parameter data type", 48);
    }
}

void EngineParameters::setBoolean(std::uint32_t index, bool value) {
    validate(index, ParameterType::Boolean);
    // Stores exactly 1 or 0; boolean() then tests only the low byte.
    records_[index].bits = value ? 1u : 0u;
}

void EngineParameters::setInteger(std::uint32_t index, std::int32_t value) {
    validate(index, ParameterType::Integer);
    // Keeps the two's-complement bits, so -1 is stored as 0xFFFFFFFF and integer() reads it back
    // as -1.
    records_[index].bits = static_cast<std::uint32_t>(value);
}

void EngineParameters::setFloat(std::uint32_t index, float value) {
    validate(index, ParameterType::Float);
    // bit_cast copies the float's bits unchanged, so 1.0f is stored as 0x3F800000, and real()
    // reverses it exactly.
    records_[index].bits = std::bit_cast<std::uint32_t>(value);
}

EngineParameters& engineParameters() {
    // Built on first use; C++ guarantees that this initialisation runs once even if threads race
    // to it.
    static EngineParameters parameters;
    return parameters;
}

// No index check here, unlike the setters.
float EngineParameters::real(std::uint32_t index) const { return std::bit_cast<float>(records_[index].bits); }

}  // namespace tavro
