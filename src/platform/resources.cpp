/*
 * Finds an embedded resource by exact path in a list that ends with a null path; an absent path
 * gives an empty view.
 */
#include "platform/resources.hpp"

namespace tavro::platform {

std::string_view findResource(std::string_view path) {
    for (const EmbeddedResource* r = embeddedResources; r->path; ++r) {
        if (path == r->path) return {reinterpret_cast<const char*>(r->data), r->size};
    }
    return {};
}

}  // namespace tavro::platform
