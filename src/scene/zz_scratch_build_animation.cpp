/*
 * Builds a shared Animation that holds the given name, duration and tick rate; the object and
 * channel arguments are not read.
 */
#include "scene/animation.hpp"
#include "scene/object.hpp"
namespace tavro {
std::shared_ptr<Animation> buildAnimation(const Object&, std::string name, double duration, double ticksPerSecond,
                                          std::span<const ImportedChannel>) {
    auto a = std::make_shared<Animation>();
    a->name = std::move(name);
    a->duration = duration;
    a->ticksPerSecond = ticksPerSecond;
    return a;
}
}  // namespace tavro
