// Making, copying and taking apart limbs, and the work they pass on to their meshes:
// technique passes, texture coordinate scaling and normals.
#include "scene/limb.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "core/fatal_error.hpp"
#include "gpu/vertex_layout.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

// Set by setAnimationEvaluator and read back by animationEvaluator; it stays null until an
// evaluator is installed, so readers must allow for null.
AnimationEvaluator installedEvaluator = nullptr;

// Exit code given to reportFatalError when a technique pass is set out of order.
constexpr int limbErrorExitCode = 4;
// TEXCOORD semantic indices probed per mesh, 0 through 15; the offsets array below holds at most
// this many.
constexpr std::uint32_t texcoordSemanticIndices = 16;

// Gives a freshly cloned mesh the source's textures, buffers and technique passes. Pass 0 goes
// through setTechnique and the later passes follow in ascending order, so each is set right after
// the one before it.
void copySlotMesh(const Mesh& source, Mesh& copy) {
    for (std::uint32_t slot = 0; slot < meshTextureSlots; ++slot) copy.setTexture(slot, source.texture(slot));
    for (std::uint32_t slot = 0; slot < meshBufferSlots; ++slot) copy.setBuffer(slot, source.buffer(slot));
    const auto& passes = source.techniques();
    for (std::uint32_t pass = 0; pass < passes.size(); ++pass) {
        if (pass == 0) copy.setTechnique(passes[0]);
        else copy.setTechniquePass(pass, passes[pass]);
    }
}

void scaleMeshTexcoords(Mesh& mesh, float u, float v) {
    if (mesh.isNull) return;  // no vertices on the CPU side to scale
    // The offset of every TEXCOORD element the layout has is gathered first, so the vertex loop
    // visits only the elements that are present.
    std::uint32_t offsets[texcoordSemanticIndices];
    std::uint32_t count = 0;
    for (std::uint32_t index = 0; index < texcoordSemanticIndices; ++index) {
        const std::uint32_t offset = mesh.semanticOffset("TEXCOORD", index);
        if (offset != VertexLayout::noSuchElement) offsets[count++] = offset;
    }
    // With no texture coordinates, or when the lock fails, the mesh is left unchanged and nothing
    // needs unlocking.
    if (count == 0 || !mesh.lockVertexData()) return;
    for (std::uint32_t vertex = 0; vertex < mesh.vertexCount(); ++vertex) {
        for (std::uint32_t i = 0; i < count; ++i) {
            math::Float2 uv;
            // A coordinate that cannot be read is skipped, not written. For u = 2 and v = 0.5,
            // (0.25, 0.8) becomes (0.5, 0.4).
            if (!mesh.getVertexData(vertex, offsets[i], &uv, sizeof uv)) continue;
            uv.x *= u;
            uv.y *= v;
            mesh.setVertexData(vertex, offsets[i], &uv, sizeof uv);
        }
    }
    mesh.unlockVertexData();
}

}  // namespace

void setAnimationEvaluator(AnimationEvaluator evaluator) { installedEvaluator = evaluator; }
AnimationEvaluator animationEvaluator() { return installedEvaluator; }

// Half the box diagonal: a box from (0,0,0) to (2,2,1) gives 0.5 * sqrt(4 + 4 + 1) = 1.5.
float boxRadius(const math::Float3& min, const math::Float3& max) {
    const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
    return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Only the world and accumulated matrices start as identity here; every other member keeps its
// default initialiser.
Limb::Limb(CopyTag) : worldMatrix(math::identityMatrix()), accumulatedMatrix(math::identityMatrix()) {}

Limb::Limb(std::shared_ptr<Mesh> mesh, std::shared_ptr<ShaderTechnique> technique, std::string limbName)
    : Limb(CopyTag{}) {
    name = std::move(limbName);
    // A null mesh still gets a slot, but the box and radius keep their zero defaults.
    if (mesh) {
        boundingBoxMin = mesh->bounds.min;
        boundingBoxMax = mesh->bounds.max;
        boundingRadius = boxRadius(boundingBoxMin, boundingBoxMax);
    }
    meshSlots.emplace_back(std::move(mesh));
    techniques.push_back(std::move(technique));
}

Limb::Limb(std::shared_ptr<ShaderTechnique> technique, std::string limbName) : Limb(CopyTag{}) {
    name = std::move(limbName);
    techniques.push_back(std::move(technique));
}

void Limb::addMeshSlot(std::shared_ptr<Mesh> mesh) {
    if (mesh) {
        // The first slot takes the mesh's box as it is; each later mesh widens it axis by axis.
        // The radius is recomputed from the merged box.
        if (meshSlots.empty()) {
            boundingBoxMin = mesh->bounds.min;
            boundingBoxMax = mesh->bounds.max;
        } else {
            for (int axis = 0; axis < 3; ++axis) {
                boundingBoxMin[axis] = std::min(boundingBoxMin[axis], mesh->bounds.min[axis]);
                boundingBoxMax[axis] = std::max(boundingBoxMax[axis], mesh->bounds.max[axis]);
            }
        }
        boundingRadius = boxRadius(boundingBoxMin, boundingBoxMax);
    }
    meshSlots.emplace_back(std::move(mesh));
}

Limb::~Limb() {
    // A limb whose children nobody else holds takes them with it, and they theirs: released
    // one by one here, so that a deep chain does not recurse through the destructors.
    if (children.empty()) return;
    // The children are moved out first, so this limb's vector is empty and the loop owns the only
    // references it releases.
    std::vector<std::shared_ptr<Limb>> pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<Limb> limb = std::move(pending.back());
        pending.pop_back();
        // A limb whose last owner is this loop is destroyed when `limb` goes out of scope. Its
        // children were moved out just before, so its own destructor returns at once.
        if (limb.use_count() != 1) continue;  // another holder keeps it, and its children
        for (auto& child : limb->children) pending.push_back(std::move(child));
        limb->children.clear();
    }
}

// The copy shares the animation state, the techniques and, without copyMeshes, the meshes, while
// the extras are copied deeply. The parent link, flatIndex, owner and children keep their defaults
// for copyTree to fill in.
std::shared_ptr<Limb> Limb::copyOne(bool copyMeshes, const std::shared_ptr<Image>& defaultTexture) const {
    auto copy = std::make_shared<Limb>(CopyTag{});
    copy->transform() = transform();
    copy->animationMatrix = animationMatrix;
    copy->accumulatedMatrix = accumulatedMatrix;
    copy->worldMatrix = worldMatrix;
    copy->boundingBoxMin = boundingBoxMin;
    copy->boundingBoxMax = boundingBoxMax;
    copy->boundingRadius = boundingRadius;
    copy->techniques = techniques;
    if (extras_) copy->extras_ = std::make_unique<LimbExtras>(*extras_);
    copy->name = name;
    copy->sortMode = sortMode;
    copy->cameraMask = cameraMask;
    copy->animationState = animationState;
    copy->excluded = excluded;
    copy->alternateVisible = alternateVisible;
    copy->holdsName_ = holdsName_;
    copy->meshSlots.reserve(meshSlots.size());
    for (const auto& slot : meshSlots) {
        std::shared_ptr<Mesh> mesh = slot.mesh;
        if (copyMeshes && mesh) {
            // The clone starts with defaultTexture, then copySlotMesh overwrites it with the
            // source mesh's textures, buffers and passes.
            mesh = slot.mesh->clone(defaultTexture);
            copySlotMesh(*slot.mesh, *mesh);
        }
        copy->meshSlots.emplace_back(std::move(mesh));
    }
    copy->children.reserve(children.size());
    return copy;
}

std::shared_ptr<Limb> Limb::copyTree(bool copyMeshes, const std::shared_ptr<Image>& defaultTexture) const {
    std::shared_ptr<Limb> top = copyOne(copyMeshes, defaultTexture);
    // Source limbs still to copy, each with the copy it goes under, taken in the order a
    // recursion would copy them (so that meshes are cloned in the same order).
    std::vector<std::pair<const Limb*, Limb*>> pending;
    // Children are pushed in reverse, so the first child sits at the back of the stack and is
    // copied first.
    auto pushChildren = [&pending](const Limb& source, Limb* copy) {
        for (auto it = source.children.rbegin(); it != source.children.rend(); ++it) pending.emplace_back(it->get(), copy);
    };
    pushChildren(*this, top.get());
    while (!pending.empty()) {
        const auto [source, under] = pending.back();
        pending.pop_back();
        auto copy = source->copyOne(copyMeshes, defaultTexture);
        // shared_from_this needs `under` to be owned by a shared_ptr. Here it is either top, from
        // make_shared, or a copy already moved into its parent's children.
        copy->parentLimb = under->shared_from_this();
        Limb* made = copy.get();
        under->children.push_back(std::move(copy));
        pushChildren(*source, made);
    }
    return top;
}

// A root limb answers with ownerObject, which is null once the limb is detached.
Entity3D* Limb::movedBy() const { return parentLimb ? static_cast<Entity3D*>(parentLimb.get()) : ownerObject; }

// The limb's own glued children are not counted; only limbs strictly below it are checked.
bool Limb::followedThroughMovedParts() const {
    bool followed = false;
    for (const auto& child : children) {
        forEachLimbBelow(*child, [&followed](Limb& limb) { followed |= limb.transform().gluedChildren() > 0; });
    }
    return followed;
}

void Limb::detachTree() {
    // Iteratively, so a deep chain of limbs cannot exhaust the stack.
    std::vector<std::shared_ptr<Limb>> pending;
    parentLimb.reset();
    for (auto& child : children) pending.push_back(std::move(child));
    children.clear();
    while (!pending.empty()) {
        std::shared_ptr<Limb> limb = std::move(pending.back());
        pending.pop_back();
        // Each descendant loses its parent link and children as well. It is freed when popped
        // unless another holder keeps it.
        limb->parentLimb.reset();
        for (auto& child : limb->children) pending.push_back(std::move(child));
        limb->children.clear();
        limb->flatIndex = -1;
        limb->ownerObject = nullptr;
    }
    flatIndex = -1;
    ownerObject = nullptr;
}

bool Limb::meshBox(math::Float3& min, math::Float3& max) const {
    // Starting at FLT_MAX and -FLT_MAX makes the first mesh's box win on every axis.
    min = {FLT_MAX, FLT_MAX, FLT_MAX};
    max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool any = false;
    for (const auto& slot : meshSlots) {
        if (!slot.mesh) continue;
        const MeshBounds& b = slot.mesh->bounds;
        for (int axis = 0; axis < 3; ++axis) {
            min[axis] = std::min(min[axis], b.min[axis]);
            max[axis] = std::max(max[axis], b.max[axis]);
        }
        any = true;
    }
    return any;
}

void Limb::setTechnique(const std::shared_ptr<ShaderTechnique>& technique) {
    // assign(1, ...) drops passes 1 and up on the limb, and each mesh gets setTechnique in the
    // same way.
    techniques.assign(1, technique);
    for (const auto& slot : meshSlots) {
        if (slot.mesh) slot.mesh->setTechnique(technique);
    }
}

void Limb::setTechniquePass(std::uint32_t pass, const std::shared_ptr<ShaderTechnique>& technique) {
    // Pass numbers must grow one at a time. With 2 passes, pass 2 appends and pass 3 is reported
    // as fatal.
    if (pass > techniques.size()) {
        core::reportFatalError("When setting multiple shader techniques (\"passes\"), they must be added in order, ie. "
                               "you cannot for example set the shader technique for pass 2 before you have set the "
                               "technique for pass 1.",
                               "Attempt to set shader technique pass out of order", limbErrorExitCode);
    }
    if (pass == techniques.size()) {
        techniques.push_back(technique);
    } else {
        // An unchanged pass returns before the meshes are touched.
        if (techniques[pass] == technique) return;
        techniques[pass] = technique;
    }
    for (const auto& slot : meshSlots) {
        if (!slot.mesh) continue;
        // A mesh shared with another limb may have fewer passes; fill it up to this one.
        Mesh& mesh = *slot.mesh;
        // For example, a mesh with 1 pass whose limb now sets pass 3 first receives passes 1 and 2
        // from the limb.
        for (std::uint32_t p = static_cast<std::uint32_t>(mesh.techniques().size()); p < pass; ++p) {
            mesh.setTechniquePass(p, techniques[p]);
        }
        mesh.setTechniquePass(pass, technique);
    }
}

LimbExtras& Limb::extras() {
    // The extras block is made on the first access that may write to it. The const readers below
    // avoid making it by returning static empty values.
    if (!extras_) extras_ = std::make_unique<LimbExtras>();
    return *extras_;
}

const std::vector<math::Float4x4>& Limb::boneOffsets() const {
    static const std::vector<math::Float4x4> none;
    return extras_ ? extras_->boneOffsets : none;
}

const LimbRenderParameter& Limb::renderParameter(std::size_t index) const {
    static const LimbRenderParameter unset;
    // index must be below limbRenderParameterCount; it is not checked here.
    return extras_ ? extras_->renderParameters[index] : unset;
}

void Limb::rename(std::string newName) {
    if (newName == name) return;
    LimbExtras& kept = extras();
    // Only the first real rename stores the old name, so nameFoundBy keeps the name from before
    // any renaming.
    if (!kept.renamed) {
        kept.nameFoundBy = std::move(name);
        kept.renamed = true;
    }
    name = std::move(newName);
}

void Limb::scaleTexcoords(float u, float v) {
    for (const auto& slot : meshSlots) {
        if (slot.mesh) scaleMeshTexcoords(*slot.mesh, u, v);
    }
}

void Limb::calculateSmoothNormals() {
    // Every limb after its children, as a recursion would go: a mesh shared by several
    // limbs gets its normals in the same order.
    std::vector<std::pair<Limb*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        // This reference is used before emplace_back can move the stack's storage. The continue
        // then takes stack.back() again.
        auto& [limb, nextChild] = stack.back();
        if (nextChild < limb->children.size()) {
            Limb* child = limb->children[nextChild++].get();
            stack.emplace_back(child, 0);
            continue;
        }
        for (const auto& slot : limb->meshSlots) {
            // Meshes marked isNull are skipped, as scaleMeshTexcoords does, since they have no
            // CPU-side vertices.
            if (slot.mesh && !slot.mesh->isNull) slot.mesh->calculateSmoothNormals();
        }
        stack.pop_back();
    }
}

}  // namespace tavro
