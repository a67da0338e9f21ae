// Work on a mesh's locked geometry: its bounding box, overlapping vertices, smooth normals
// and tangent frames. Elements are read straight from the locked bytes as floats.
#include <cstring>
#include <string>
#include <vector>

#include "core/fatal_error.hpp"
#include "gpu/vertex_layout.hpp"
#include "platform/debug_output.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

// The offset findOffset reports when the layout lacks an element. It is checked before any element
// is read.
constexpr std::uint32_t none = VertexLayout::noSuchElement;

template <class T>
T readAt(const std::uint8_t* bytes) {
    // Uses memcpy rather than a cast, since element offsets within a vertex need not be aligned
    // for T.
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <class T>
void writeAt(std::uint8_t* bytes, const T& value) {
    std::memcpy(bytes, &value, sizeof value);
}

// Locks what is not locked yet and unlocks only that again.
class LockScope {
  public:
    // Locks only what the caller has not already locked, so a caller's open lock is reused and
    // left open when the scope ends.
    LockScope(Mesh& mesh, bool vertices, bool indices)
        : mesh_(mesh),
          vertices_(vertices && !mesh.vertexDataLocked()),
          indices_(indices && !mesh.indexDataLocked()) {
        if (vertices_) ok_ = mesh_.lockVertexData();
        // The index lock is tried even when the vertex lock failed. ok_ ends false if either lock
        // failed.
        if (indices_) ok_ = mesh_.lockIndexData() && ok_;
    }
    // Unlocks in reverse order. In mesh_lock, each unlock marks the mesh's geometry as changed.
    ~LockScope() {
        if (indices_) mesh_.unlockIndexData();
        if (vertices_) mesh_.unlockVertexData();
    }
    bool ok() const { return ok_; }

  private:
    Mesh& mesh_;
    bool vertices_, indices_;
    bool ok_ = true;
};

}  // namespace

// unlockVertexData calls this with the locked bytes. Without a POSITION element or bytes, the
// previous bounds stay as they were.
void Mesh::recomputeBounds(const std::uint8_t* vertices) {
    const std::uint32_t position = layout_->findOffset("POSITION", 0);
    if (position == none || !vertices) return;
    // The box starts at the origin, so it always contains it.
    math::Float3 low, high;
    for (std::uint32_t v = 0; v < vertexCount_; ++v) {
        const auto p = readAt<math::Float3>(vertices + std::size_t(v) * stride_ + position);
        for (int axis = 0; axis < 3; ++axis) {
            // The else is enough because low stays at or below zero and high at or above it, so a
            // value below low is also below high.
            if (p[axis] < low[axis]) low[axis] = p[axis];
            else if (p[axis] > high[axis]) high[axis] = p[axis];
        }
    }
    bounds.min = low;
    bounds.max = high;
}

// Compares every vertex with every other by exact position, so the time grows with the square of
// the vertex count. A vertex gets OVERLAPSTATE 1 if any other vertex shares its position. Example:
// three vertices at one point count as three.
void Mesh::identifyOverlappingVertices() {
    const std::uint32_t position = layout_->findOffset("POSITION", 0);
    const std::uint32_t overlap = layout_->findOffset("OVERLAPSTATE", 0);
    if (position == none || overlap == none) return;
    LockScope lock(*this, true, false);
    if (!lock.ok()) return;

    auto vertexBytes = [&](std::uint32_t v) { return lockedVertices_ + std::size_t(v) * stride_; };
    std::uint32_t overlapping = 0;
    for (std::uint32_t v = 0; v < vertexCount_; ++v) {
        // Cleared first so that a vertex which no longer overlaps loses an older mark.
        writeAt<std::int32_t>(vertexBytes(v) + overlap, 0);
        const auto p = readAt<math::Float3>(vertexBytes(v) + position);
        for (std::uint32_t other = 0; other < vertexCount_; ++other) {
            if (other == v || !(readAt<math::Float3>(vertexBytes(other) + position) == p)) continue;
            writeAt<std::int32_t>(vertexBytes(v) + overlap, 1);
            ++overlapping;
            break;
        }
    }
    platform::debugOutput("@IdentifyOverlappingVertices: " + std::to_string(overlapping) + " / " +
                          std::to_string(vertexCount_) + " vertices found to overlap!\r\n");
}

// Each face normal is normalized before it is added, so a vertex normal averages face directions
// without weighting them by area.
void Mesh::calculateSmoothNormals() {
    const std::uint32_t normal = layout_->findOffset("NORMAL", 0);
    const std::uint32_t position = layout_->findOffset("POSITION", 0);
    if (normal == none || position == none) return;
    LockScope lock(*this, true, true);
    if (!lock.ok()) return;

    auto vertexBytes = [&](std::uint32_t v) { return lockedVertices_ + std::size_t(v) * stride_; };
    // Each triangle adds its normal to its three vertices (twice to one it names twice).
    std::vector<math::Float3> sums(vertexCount_);
    // Indices past the last full triangle are ignored, as is any triangle with an index outside
    // the vertex range.
    for (std::uint32_t t = 0; t + 3 <= indexCount_; t += 3) {
        const std::uint32_t i0 = lockedIndices_[t], i1 = lockedIndices_[t + 1], i2 = lockedIndices_[t + 2];
        if (i0 >= vertexCount_ || i1 >= vertexCount_ || i2 >= vertexCount_) continue;
        const auto p0 = readAt<math::Float3>(vertexBytes(i0) + position);
        const auto p1 = readAt<math::Float3>(vertexBytes(i1) + position);
        const auto p2 = readAt<math::Float3>(vertexBytes(i2) + position);
        const math::Float3 face = math::normalize(math::cross(p1 - p0, p2 - p0));
        for (std::uint32_t i : {i0, i1, i2}) sums[i] = sums[i] + face;
    }
    for (std::uint32_t v = 0; v < vertexCount_; ++v) writeAt(vertexBytes(v) + normal, math::normalize(sums[v]));
}

// Computes the tangent and binormal of one triangle from its positions and TEXCOORD 0, given its
// three vertices' bytes. r inverts the determinant of the two UV edges. Example: d1 = (1,0) and d2
// = (0,1) give r = 1, a tangent along e1 and a binormal along e2.
TangentFrame Mesh::triangleTangents(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c) const {
    const std::uint32_t position = layout_->findOffset("POSITION", 0);
    const std::uint32_t normal = layout_->findOffset("NORMAL", 0);
    const std::uint32_t uv = layout_->findOffset("TEXCOORD", 0);
    if (position == none || normal == none || uv == none) {
        core::reportFatalError("In order to generate tangent and binormal vectors, the associated vertex layout must "
                               "contain the POSITION, NORMAL and TEXCOORD semantics.",
                               "Missing vertex data for operation", meshErrorExitCode);
    }
    const auto pa = readAt<math::Float3>(a + position);
    const math::Float3 e1 = readAt<math::Float3>(b + position) - pa, e2 = readAt<math::Float3>(c + position) - pa;
    const auto uva = readAt<math::Float2>(a + uv);
    const math::Float2 d1 = readAt<math::Float2>(b + uv) - uva, d2 = readAt<math::Float2>(c + uv) - uva;
    const float r = 1.0f / (d1.x * d2.y - d1.y * d2.x);
    return {math::normalize((e1 * d2.y - e2 * d1.y) * r), math::normalize((e2 * d1.x - e1 * d2.x) * r)};
}

// Requires POSITION, NORMAL and TEXCOORD 0, plus at least one of TANGENT or BINORMAL, and writes
// only the ones present.
void Mesh::generateTangents() {
    const std::uint32_t normal = layout_->findOffset("NORMAL", 0);
    const std::uint32_t position = layout_->findOffset("POSITION", 0);
    const std::uint32_t uv = layout_->findOffset("TEXCOORD", 0);
    const std::uint32_t tangent = layout_->findOffset("TANGENT", 0);
    const std::uint32_t binormal = layout_->findOffset("BINORMAL", 0);
    if (normal == none || position == none || uv == none || (tangent == none && binormal == none)) return;
    // Fresh locks: whatever was locked before is written back first.
    if (!lockVertexData()) return;
    // A failed index lock releases the vertex lock just taken, so nothing stays locked on return.
    if (!lockIndexData()) {
        unlockVertexData();
        return;
    }

    auto vertexBytes = [&](std::uint32_t v) { return lockedVertices_ + std::size_t(v) * stride_; };
    for (std::uint32_t t = 0; t + 3 <= indexCount_; t += 3) {
        const std::uint32_t i[3] = {lockedIndices_[t], lockedIndices_[t + 1], lockedIndices_[t + 2]};
        if (i[0] >= vertexCount_ || i[1] >= vertexCount_ || i[2] >= vertexCount_) continue;
        const auto pa = readAt<math::Float3>(vertexBytes(i[0]) + position);
        const math::Float3 e1 = readAt<math::Float3>(vertexBytes(i[1]) + position) - pa;
        const math::Float3 e2 = readAt<math::Float3>(vertexBytes(i[2]) + position) - pa;
        const auto uva = readAt<math::Float2>(vertexBytes(i[0]) + uv);
        const math::Float2 d1 = readAt<math::Float2>(vertexBytes(i[1]) + uv) - uva;
        const math::Float2 d2 = readAt<math::Float2>(vertexBytes(i[2]) + uv) - uva;
        // Unlike triangleTangents, these vectors are neither multiplied by r nor normalized.
        const math::Float3 triangleTangent = e1 * d2.y - e2 * d1.y;
        const math::Float3 triangleBinormal = e2 * d1.x - e1 * d2.x;
        // Each triangle overwrites its three vertices' values, so a vertex shared by several
        // triangles keeps those of the last triangle listed.
        for (std::uint32_t v : i) {
            if (tangent != none) writeAt(vertexBytes(v) + tangent, triangleTangent);
            if (binormal != none) writeAt(vertexBytes(v) + binormal, triangleBinormal);
        }
    }
    // Both locks are released even if the caller held them before, and these unlocks mark the
    // geometry as changed.
    unlockIndexData();
    unlockVertexData();
}

// Returns positions and indices copied from the geometry, refreshed only while geometryChanged is
// set. Null meshes get the empty copy made on the first call.
const MeshPickCopy& Mesh::pickCopy() {
    if (!pickCopy_) pickCopy_ = std::make_unique<MeshPickCopy>();
    if (!geometryChanged || isNull) return *pickCopy_;
    MeshPickCopy& copy = *pickCopy_;
    const std::uint32_t position = layout_->findOffset("POSITION", 0);
    {
        LockScope lock(*this, true, true);
        // A failed lock returns the old copy and leaves geometryChanged set, so the next call
        // tries again.
        if (!lock.ok()) return copy;
        // Without POSITION the copy has no positions but still receives every index.
        copy.positions.resize(position == none ? 0 : vertexCount_);
        for (std::size_t v = 0; v < copy.positions.size(); ++v) {
            copy.positions[v] = readAt<math::Float3>(lockedVertices_ + v * stride_ + position);
        }
        copy.indices.assign(lockedIndices_, lockedIndices_ + indexCount_);
    }
    // Reading needed a lock, whose unlock marks the geometry changed.
    geometryChanged = false;
    return copy;
}

}  // namespace tavro
