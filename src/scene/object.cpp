// Objects: creation, copies, the limb tree's structure and the engine-wide lists of moved
// and glued objects.
#include "scene/object.hpp"

#include <algorithm>
#include <cfloat>
#include <string_view>
#include <unordered_set>

#include "core/fatal_error.hpp"
#include "gpu/default_pipeline.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

ObjectFiling objectFiling;

// Takes the object at `place` out of `list`, the last entry taking its place.
void takeOut(std::vector<Object*>& list, std::uint32_t place, std::uint32_t Object::* placeOf) {
    Object* last = list.back();
    list[place] = last;
    last->*placeOf = place;
    list.pop_back();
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
    for (Object* object : moved) {
        object->inMovedObjects = false;
        object->placeInMoved = Object::notListed;
    }
    moved.clear();
}

void Object::transformChanged(Entity3D& owner) {
    auto* object = static_cast<Object*>(&owner);
    if (object->inMovedObjects) return;
    object->inMovedObjects = true;
    auto& moved = objectLists().movedObjects;
    object->placeInMoved = static_cast<std::uint32_t>(moved.size());
    moved.push_back(object);
}

Object::Object() {
    transform().setChangeCallback(&Object::transformChanged);
}

Object::~Object() {
    detachTree();
    if (objectFiling.remove) objectFiling.remove(*this);
    ObjectLists& lists = objectLists();
    // The moved list may be out being walked (its place then empty or another's).
    if (inMovedObjects && placeInMoved < lists.movedObjects.size() && lists.movedObjects[placeInMoved] == this) {
        takeOut(lists.movedObjects, placeInMoved, &Object::placeInMoved);
    }
    if (placeInGlued != notListed) takeOut(lists.gluedObjects, placeInGlued, &Object::placeInGlued);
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
    object->rootLimb->holdsName_ = true;
    object->rebuildFlatLimbs();
    if (objectFiling.place) objectFiling.place(*object);
    return object;
}

std::shared_ptr<Object> Object::createWithTree(std::shared_ptr<Limb> root) {
    auto object = std::make_shared<Object>();
    object->rootLimb = std::move(root);
    object->rebuildFlatLimbs();
    object->limbsByName_.reset();
    math::Float3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<math::Float4x4> placed(object->flatLimbs.size());
    std::unordered_set<std::string_view> names;
    for (Limb* limb : object->flatLimbs) {
        limb->holdsName_ = names.insert(limb->nameFoundBy()).second;  // the first of a name wins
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
    // Assignment keeps the copy's owner, so the copy reports its own changes.
    made->transform() = transform();
    if (made->transform().parent()) made->glueChanged(true);
    made->rootMatrix = rootMatrix;
    made->boundingBoxMin = boundingBoxMin;
    made->boundingBoxMax = boundingBoxMax;
    made->boundingRadius = boundingRadius;
    made->cameraMask = cameraMask;
    made->catchAllSector = catchAllSector;
    // The copied limbs play the same channel states, so the copy keeps their animations too.
    if (animation_) made->animation_ = std::make_unique<ObjectAnimations>(*animation_);
    if (rootLimb) {
        // Each limb copy is found by the names its source is found by.
        made->rootLimb = rootLimb->copyTree(copyMeshes, defaultTexture);
        made->rebuildFlatLimbs();
    }
    // Filed on its own, where the copied placement puts it.
    if (objectFiling.place) objectFiling.place(*made);
    return made;
}

void Object::glueChanged(bool glued) {
    auto& list = objectLists().gluedObjects;
    if (glued && placeInGlued == notListed) {
        placeInGlued = static_cast<std::uint32_t>(list.size());
        list.push_back(this);
    } else if (!glued && placeInGlued != notListed) {
        takeOut(list, placeInGlued, &Object::placeInGlued);
        placeInGlued = notListed;
    }
}

bool Object::followedThroughMovedParts() const {
    return std::any_of(flatLimbs.begin(), flatLimbs.end(), [](const Limb* limb) { return limb->transform().gluedChildren() > 0; });
}

bool Object::owns(const Limb* limb) const {
    // Every limb of the tree stands at its flat index; a limb of another tree or of none
    // does not stand there.
    if (!limb || limb->flatIndex < 0) return false;
    const auto index = static_cast<std::size_t>(limb->flatIndex);
    return index < flatLimbs.size() && flatLimbs[index] == limb;
}

Limb* Object::findNameHolder(const std::string& name) const {
    // A walk of the flat list for the handful of limbs most objects have: it costs nothing
    // per limb.
    if (flatLimbs.size() <= limbsFoundByWalk && !limbsByName_) {
        for (Limb* limb : flatLimbs) {
            if (limb->holdsName_ && limb->nameFoundBy() == name) return limb;
        }
        return nullptr;
    }
    if (!limbsByName_) {
        auto& index = *(limbsByName_ = std::make_unique<std::unordered_map<std::string, Limb*>>());
        for (Limb* limb : flatLimbs) {
            if (limb->holdsName_) index.emplace(limb->nameFoundBy(), limb);
        }
    }
    auto found = limbsByName_->find(name);
    return found == limbsByName_->end() ? nullptr : found->second;
}

std::shared_ptr<Limb> Object::findLimb(const std::string& name) const {
    Limb* limb = findNameHolder(name);
    return limb ? limb->shared_from_this() : nullptr;
}

ObjectAnimations& Object::animation() {
    if (!animation_) animation_ = std::make_unique<ObjectAnimations>();
    return *animation_;
}

const ObjectAnimations& Object::animationOrNone() const {
    static const ObjectAnimations none;
    return animation_ ? *animation_ : none;
}

std::shared_ptr<Limb> Object::addLimb(const std::shared_ptr<Limb>& parent, std::shared_ptr<Mesh> mesh,
                                      std::shared_ptr<ShaderTechnique> technique, std::string name) {
    const std::shared_ptr<Limb>& under = parent ? parent : rootLimb;
    if (!under || !owns(under.get())) {
        core::reportFatalError("Limb::Create() - The provided parent limb doesn't belong to the supplied object!",
                               objectErrorExitCode);
    }
    // A limb added below the last limb of the flat order, or below one of its ancestors
    // along their last children (a chain or a branch being built), comes last: it is
    // appended rather than the whole list made again.
    Limb* lastOfBranch = under.get();
    while (!lastOfBranch->children.empty()) lastOfBranch = lastOfBranch->children.back().get();
    const bool appended = lastOfBranch == flatLimbs[flatLimbs.size() - 1];
    auto limb = std::make_shared<Limb>(std::move(mesh), std::move(technique), std::move(name));
    limb->parentLimb = under;
    under->children.push_back(limb);
    limb->holdsName_ = !findNameHolder(limb->name);  // a name already taken keeps its first limb
    if (limb->holdsName_ && limbsByName_) limbsByName_->emplace(limb->name, limb.get());
    if (appended) {
        limb->flatIndex = static_cast<std::int32_t>(flatLimbs.size());
        limb->ownerObject = this;
        flatLimbs.push_back(limb.get());
    } else {
        rebuildFlatLimbs();
    }
    return limb;
}

std::vector<std::uint32_t> Object::removeLimb(Limb& limb) {
    std::vector<Limb*> branch;
    preOrder(&limb, [&branch](Limb* l) { branch.push_back(l); });
    std::vector<std::uint32_t> removed;
    for (Limb* l : branch) removed.push_back(l->handle());
    // Names of the whole branch go with it; another limb of the same name does not take
    // one over.
    for (Limb* l : branch) l->holdsName_ = false;
    limbsByName_.reset();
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
    for (Limb* limb : flatLimbs) limb->holdsName_ = false;
    limbsByName_.reset();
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
        l->ownerObject = this;
        flatLimbs.push_back(l);
        // The tree changed shape: a limb may have another parent to accumulate from.
        l->matricesCurrent_ = false;
    });
}

}  // namespace tavro
