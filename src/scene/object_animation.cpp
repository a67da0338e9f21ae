// Animations set on an object's limbs, and the animations the object keeps alive for them.
#include <algorithm>

#include "scene/animation.hpp"
#include "scene/object.hpp"

namespace tavro {

std::vector<Limb*> limbSelection(Limb& from, bool thisLimbOnly) {
    std::vector<Limb*> selected;
    std::vector<Limb*> pending{&from};
    while (!pending.empty()) {
        Limb* limb = pending.back();
        pending.pop_back();
        selected.push_back(limb);
        if (thisLimbOnly) break;
        for (auto it = limb->children.rbegin(); it != limb->children.rend(); ++it) pending.push_back(it->get());
    }
    return selected;
}

void setObjectAnimation(Object& object, const std::shared_ptr<Animation>& animation, bool loop,
                        std::uint32_t blendMilliseconds, Limb& from, bool thisLimbOnly, std::uint32_t now) {
    for (Limb* limb : limbSelection(from, thisLimbOnly)) setLimbAnimation(*limb, *animation, loop, blendMilliseconds, now);
    ObjectAnimations& kept = object.animation();
    kept.currentAnimation = animation;

    // Limbs outside the selection may still play an animation set before, and the one
    // just replaced is what the limbs blend from.
    std::vector<std::shared_ptr<Animation>> candidates = std::move(kept.animationsInUse);
    candidates.push_back(animation);
    kept.animationsInUse.clear();
    for (auto& candidate : candidates) {
        const bool played = std::any_of(object.flatLimbs.begin(), object.flatLimbs.end(), [&candidate](const Limb* limb) {
            const auto* state = static_cast<const ChannelState*>(limb->animationState);
            if (!state) return false;
            return state->animation == candidate.get() ||
                   (state->blendSource && state->blendSource->animation == candidate.get());
        });
        const bool listed =
            std::find(kept.animationsInUse.begin(), kept.animationsInUse.end(), candidate) != kept.animationsInUse.end();
        if (played && !listed) kept.animationsInUse.push_back(std::move(candidate));
    }
}

}  // namespace tavro
