// Objects: creation, copies, the limb tree's structure and the engine-wide lists of moved
// and glued objects.
#include "scene/object.hpp"

#include <algorithm>
#include <cfloat>
#include <unordered_map>

#include "core/fatal_error.hpp"
#include "gpu/default_pipeline.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

ObjectFiling objectFiling;

void eraseFrom(std::vector<Object*>& list, Object* object) {
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

// Depth first, each limb before its children, without recursion.
template <class Visit>
void preOrder(Limb* root, Visit visit) {
    if (!root) return;
    std::vector<Limb*> pending{root};
    while (!pending.empty()) {
        Limb* limb = pending.back();
        pending.pop_back();
        visit(limb);
        for (auto it = limb->children.rbegin(); it != limb->children.rend(); ++it) pending.push_back(it->get());
    }
}

}  // namespace

void setObjectFiling(ObjectFiling filing) { objectFiling = filing; }

ObjectLists& objectLists() {
    // Never destroyed: objects may be released after static destruction has begun.
    static auto& lists = *new ObjectLists();
    return lists;
}

void clearMovedObjects() {
    auto& moved = objectLists().movedObjects;
    for (Object* object : moved) object->inMovedObjects = false;
    moved.clear();
}

void Object::transformChanged(void* context, Transform*) {
    auto* object = static_cast<Object*>(context);
    if (object->inMovedObjects) return;
    object->inMovedObjects = true;
    objectLists().movedObjects.push_back(object);
}

Object::Object() {
    transform().setChangeCallback(&Object::transformChanged, this);
}

Object::~Object() {
    detachTree();
    if (objectFiling.remove) objectFiling.remove(*this);
    ObjectLists& lists = objectLists();
    if (inMovedObjects) eraseFrom(lists.movedObjects, this);
    eraseFrom(lists.gluedObjects, this);
}

std::shared_ptr<Object> Object::create(std::shared_ptr<Mesh> mesh) {
    if (!mesh) {
        core::reportFatalError("Null mesh passed to Object::Create()!\r\nA valid Mesh instance must be provided.",
                               objectErrorExitCode);
    }
    auto object = std::make_shared<Object>();
    object->boundingBoxMin = mesh->bounds.min;
    object->boundingBoxMax = mesh->bounds.max;
    object->boundingRadius = boxRadius(object->boundingBoxMin, object->boundingBoxMax);
    object->rootLimb = std::make_shared<Limb>(std::move(mesh), defaultPipeline().defaultTechnique, "Root");
    object->limbsByName.emplace(object->rootLimb->name, object->rootLimb);
    object->rebuildFlatLimbs();
    if (objectFiling.place) objectFiling.place(*object);
    return object;
}

std::shared_ptr<Object> Object::createWithTree(std::shared_ptr<Limb> root) {
    auto object = std::make_shared<Object>();
    object->rootLimb = std::move(root);
    object->rebuildFlatLimbs();
    math::Float3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<math::Float4x4> placed(object->flatLimbs.size());
    for (Limb* limb : object->flatLimbs) {
        object->limbsByName.emplace(limb->name, limb->shared_from_this());  // the first of a name wins
        const std::size_t index = static_cast<std::size_t>(limb->flatIndex);
        placed[index] = limb->parentLimb ? limb->animationMatrix * placed[static_cast<std::size_t>(limb->parentLimb->flatIndex)]
                                         : limb->animationMatrix;
        math::Float3 meshMin, meshMax;
        if (!limb->meshBox(meshMin, meshMax)) continue;
        math::Float3 boxMin, boxMax;
        math::transformBox(meshMin, meshMax, placed[index], boxMin, boxMax);
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], boxMin[axis]);
            high[axis] = std::max(high[axis], boxMax[axis]);
        }
    }
    if (low.x > high.x) low = high = {0, 0, 0};
    object->boundingBoxMin = low;
    object->boundingBoxMax = high;
    object->boundingRadius = boxRadius(low, high);
    if (objectFiling.place) objectFiling.place(*object);
    return object;
}

std::shared_ptr<Object> Object::instance() const { return copy(false, nullptr); }

std::shared_ptr<Object> Object::clone(const std::shared_ptr<Image>& defaultTexture) const {
    return copy(true, defaultTexture);
}

std::shared_ptr<Object> Object::copy(bool copyMeshes, const std::shared_ptr<Image>& defaultTexture) const {
    auto made = std::make_shared<Object>();
    // Assignment carries the source's callback along; the copy reports its own changes.
    made->transform() = transform();
    made->transform().setChangeCallback(&Object::transformChanged, made.get());
    if (made->transform().parent()) made->glueChanged(true);
    made->rootMatrix = rootMatrix;
    made->boundingBoxMin = boundingBoxMin;
    made->boundingBoxMax = boundingBoxMax;
    made->boundingRadius = boundingRadius;
    made->cameraMask = cameraMask;
    made->catchAllSector = catchAllSector;
    // The copied limbs play the same channel states, so the copy keeps their animations too.
    made->animations = animations;
    made->currentAnimation = currentAnimation;
    made->animationsInUse = animationsInUse;
    if (rootLimb) {
        made->rootLimb = rootLimb->copyTree(copyMeshes, defaultTexture);
        made->rebuildFlatLimbs();
        // Both trees have the same shape, so the flat lists pair each limb with its copy.
        std::unordered_map<const Limb*, Limb*> copies;
        for (std::size_t i = 0; i < flatLimbs.size() && i < made->flatLimbs.size(); ++i) {
            copies.emplace(flatLimbs[i], made->flatLimbs[i]);
        }
        for (const auto& [name, limb] : limbsByName) {
            auto found = copies.find(limb.get());
            if (found == copies.end()) continue;
            made->limbsByName.emplace(name, found->second->shared_from_this());
        }
    }
    // Filed on its own, where the copied placement puts it.
    if (objectFiling.place) objectFiling.place(*made);
    return made;
}

void Object::glueChanged(bool glued) {
    auto& glued_ = objectLists().gluedObjects;
    if (glued) {
        if (std::find(glued_.begin(), glued_.end(), this) == glued_.end()) glued_.push_back(this);
    } else {
        eraseFrom(glued_, this);
    }
}

bool Object::owns(const Limb* limb) const {
    return limb && std::find(flatLimbs.begin(), flatLimbs.end(), limb) != flatLimbs.end();
}

std::shared_ptr<Limb> Object::findLimb(const std::string& name) const {
    auto it = limbsByName.find(name);
    return it == limbsByName.end() ? nullptr : it->second;
}

std::shared_ptr<Limb> Object::addLimb(const std::shared_ptr<Limb>& parent, std::shared_ptr<Mesh> mesh,
                                      std::shared_ptr<ShaderTechnique> technique, std::string name) {
    const std::shared_ptr<Limb>& under = parent ? parent : rootLimb;
    if (!under || !owns(under.get())) {
        core::reportFatalError("Limb::Create() - The provided parent limb doesn't belong to the supplied object!",
                               objectErrorExitCode);
    }
    auto limb = std::make_shared<Limb>(std::move(mesh), std::move(technique), std::move(name));
    limb->parentLimb = under;
    under->children.push_back(limb);
    limbsByName.emplace(limb->name, limb);  // a name already taken keeps its first limb
    rebuildFlatLimbs();
    return limb;
}

std::vector<std::uint32_t> Object::removeLimb(Limb& limb) {
    std::vector<Limb*> branch;
    preOrder(&limb, [&branch](Limb* l) { branch.push_back(l); });
    std::vector<std::uint32_t> removed;
    for (Limb* l : branch) removed.push_back(l->handle());
    // Names of the whole branch go: the map must not keep limbs that left the tree.
    for (auto it = limbsByName.begin(); it != limbsByName.end();) {
        if (std::find(branch.begin(), branch.end(), it->second.get()) != branch.end()) it = limbsByName.erase(it);
        else ++it;
    }
    std::shared_ptr<Limb> keep;  // the limb stays alive until it is taken apart
    if (rootLimb.get() == &limb) {
        keep = std::move(rootLimb);
    } else if (limb.parentLimb) {
        auto& siblings = limb.parentLimb->children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&limb](const auto& c) { return c.get() == &limb; });
        if (it != siblings.end()) {
            keep = std::move(*it);
            siblings.erase(it);
        }
    }
    limb.detachTree();
    rebuildFlatLimbs();
    return removed;
}

std::vector<std::uint32_t> Object::detachTree() {
    std::vector<std::uint32_t> removed;
    preOrder(rootLimb.get(), [&removed](Limb* l) { removed.push_back(l->handle()); });
    limbsByName.clear();
    flatLimbs.clear();
    if (rootLimb) {
        std::shared_ptr<Limb> root = std::move(rootLimb);
        root->detachTree();
    }
    return removed;
}

void Object::rebuildFlatLimbs() {
    flatLimbs.clear();
    preOrder(rootLimb.get(), [this](Limb* l) {
        l->flatIndex = static_cast<std::int32_t>(flatLimbs.size());
        flatLimbs.push_back(l);
        // The tree changed shape: a limb may have another parent to accumulate from.
        l->matricesCurrent_ = false;
    });
}

}  // namespace tavro
