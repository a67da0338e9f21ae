#pragma once
// The engine's six typed parameters. Host programs set them through three typed commands;
// engine start-up reads them. A parameter's type never changes, and a setter of the wrong
// type, or an index past the table, ends the program.
#include <array>
#include <cstdint>

namespace tavro {

enum class ParameterType : std::uint32_t { Boolean = 0, Integer = 1, Dword = 2, Float = 3 };

// "boolean", "integer", "dword", "float": the words used in messages.
const char* parameterTypeName(ParameterType type);

class EngineParameters {
  public:
    static constexpr std::uint32_t count = 6;

    EngineParameters();

    // Fatal (exit code 49) for an index above 5, compared unsigned; fatal (exit code 48)
    // when the parameter has another type.
    void setBoolean(std::uint32_t index, bool value);
    void setInteger(std::uint32_t index, std::int32_t value);
    void setFloat(std::uint32_t index, float value);

    // Readers for the engine; the index must be below count.
    ParameterType type(std::uint32_t index) const { return records_[index].type; }
    bool boolean(std::uint32_t index) const { return (records_[index].bits & 0xFF) != 0; }
    std::int32_t integer(std::uint32_t index) const { return static_cast<std::int32_t>(records_[index].bits); }
    std::uint32_t dword(std::uint32_t index) const { return records_[index].bits; }
    float real(std::uint32_t index) const;

  private:
    struct Record {
        ParameterType type;
        std::uint32_t bits;  // the 4-byte value, read according to type
    };

    void validate(std::uint32_t index, ParameterType expected) const;

    std::array<Record, count> records_;
};

// The process's parameters, with their initial values from load on.
EngineParameters& engineParameters();

}  // namespace tavro
