#pragma once
// 16-bit ids that come back when their holder dies: the most recently returned id is taken
// first, otherwise the next of a counter from 1. Running past 65535 is fatal.
#include <cstdint>
#include <vector>

namespace tavro {

class IdPool {
  public:
    explicit IdPool(const char* exhaustedText) : exhaustedText_(exhaustedText) {}
    std::uint16_t take();
    void giveBack(std::uint16_t id) { released_.push_back(id); }

  private:
    const char* exhaustedText_;
    std::vector<std::uint16_t> released_;
    std::uint32_t counter_ = 0;
};

}  // namespace tavro
