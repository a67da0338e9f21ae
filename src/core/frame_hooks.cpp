/*
 * Keeps function pointers in one list that is never freed and calls them in the order they were
 * added; a hook added twice runs twice.
 */
#include "core/frame_hooks.hpp"

#include <vector>

namespace tavro {
namespace {
std::vector<FrameEndHook>& frameEndHooks() {
    static auto& hooks = *new std::vector<FrameEndHook>();  // outlives static destruction
    return hooks;
}
}  // namespace

void addFrameEndHook(FrameEndHook hook) { frameEndHooks().push_back(hook); }

void runFrameEndHooks() {
    for (FrameEndHook hook : frameEndHooks()) hook();
}

}  // namespace tavro
