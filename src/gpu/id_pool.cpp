/*
 * Reuses the most recently given-back id first; otherwise it raises the counter, so fresh ids run
 * from 1 to 65535.
 */
#include "gpu/id_pool.hpp"

#include "core/fatal_error.hpp"

namespace tavro {

std::uint16_t IdPool::take() {
    if (!released_.empty()) {
        std::uint16_t id = released_.back();
        released_.pop_back();
        return id;
    }
    if (counter_ >= 65535) core::reportFatalError(exhaustedText_, 1);
    return static_cast<std::uint16_t>(++counter_);
}

}  // namespace tavro
