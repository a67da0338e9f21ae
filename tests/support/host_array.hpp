#pragma once
// A host array as the runtime lays it out: the count 16 bytes before a table of pointers
// to 32-bit elements.
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavro::testing {

class HostArray {
  public:
    explicit HostArray(std::vector<std::uint32_t> values) : values_(std::move(values)) {
        block_.resize(16 + values_.size() * sizeof(std::uintptr_t));
        auto count = static_cast<std::uint32_t>(values_.size());
        std::memcpy(block_.data(), &count, 4);
        for (std::size_t i = 0; i < values_.size(); ++i) {
            std::uint32_t* cell = &values_[i];
            std::memcpy(block_.data() + 16 + i * sizeof cell, &cell, sizeof cell);
        }
    }
    std::uintptr_t address() { return reinterpret_cast<std::uintptr_t>(block_.data() + 16); }

  private:
    std::vector<std::uint32_t> values_;
    std::vector<unsigned char> block_;
};

}  // namespace tavro::testing
