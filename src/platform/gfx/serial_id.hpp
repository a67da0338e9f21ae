#pragma once
// Serial ids: a number no other object of the process ever gets. Shadow and last-bound
// caches compare these, never addresses or GL names, which the allocator and the driver
// hand out again once an object is gone.
#include <cstdint>

namespace tavro::gfx {

using SerialId = std::uint64_t;  // 0 is never given out: it stands for "nothing bound"

SerialId newSerialId();

}  // namespace tavro::gfx
