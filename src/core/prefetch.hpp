#pragma once
// Asks for every cache line of an object ahead of its use: the engine's objects lie
// wherever they were allocated, so loops over them overlap the next ones' misses with the
// current one's work.
#include <cstddef>

namespace tavro::core {

template <class T>
inline void prefetchWhole(const T& object) {
    const char* bytes = reinterpret_cast<const char*>(&object);
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64) __builtin_prefetch(bytes + offset);
}

}  // namespace tavro::core
