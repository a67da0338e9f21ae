// CPU access to a mesh's geometry. Default-usage buffers are read and written through a
// staging copy made at lock time; a dynamic vertex buffer keeps a CPU shadow of its bytes,
// so a lock reads nothing back and the unlock sends the whole shadow into a discard map.
// The discard is mapped at the unlock, not at the lock: a lock may be held for many frames
// (the line batch keeps its vertices locked while it fills), and the bytes a discard hands
// out belong to the frame that mapped them.
#include <cstring>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/vertex_layout.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/format.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

gfx::DeviceContext& context() { return *engineState().context; }

std::shared_ptr<gfx::Buffer> createStaging(std::uint32_t bytes) {
    gfx::BufferDesc desc;
    desc.byteWidth = bytes;
    desc.usage = gfx::Usage::Staging;
    desc.cpuAccessFlags = gfx::cpuAccess::Read | gfx::cpuAccess::Write;
    return requireDevice().createBuffer(desc);
}

void warn(const char* text, const char* caption) {
    platform::showMessageBox(text, caption, platform::DialogIcon::Warning);
}

void error(const char* text, const char* caption) { platform::showMessageBox(text, caption, platform::DialogIcon::Error); }

// Where `width` bytes at `offset` of `vertex` lie in the locked bytes, or null after
// telling why not. Outside a lock no bytes are exposed, so both boxes show then.
std::uint8_t* lockedRange(std::uint8_t* bytes, std::uint32_t lockedBytes, bool locked, std::uint32_t stride,
                          std::uint32_t vertex, std::uint32_t offset, std::uint32_t width, const char* caption) {
    if (!locked) error("Vertex data is not locked!", caption);
    const std::uint64_t position = std::uint64_t{vertex} * stride + offset;
    if (position + width > lockedBytes) {
        error("Invalid vertex / data offset provided!", caption);
        return nullptr;
    }
    return bytes + position;
}

}  // namespace

bool Mesh::lockVertexData() {
    if (vertexLocked_) unlockVertexData();
    if (isNull) core::reportFatalError("Cannot lock non-existant vertex data for a null-vertex mesh!", meshErrorExitCode);
    const std::uint32_t bytes = stride_ * vertexCount_;

    if (vertexUsage_ == gfx::Usage::Dynamic) {
        // Only a CPU-writable buffer with bytes in it can take the unlock's discard.
        if (vertexBuffer_->desc().usage != gfx::Usage::Dynamic || bytes == 0) {
            warn("Failed to lock vertex data for mesh.", "Mesh::LockVertexData");
            unlockVertexData();
            return false;
        }
        if (vertexShadow_.size() != bytes) vertexShadow_.assign(bytes, 0);
        lockedVertices_ = vertexShadow_.data();
        shadowLocked_ = true;
    } else {
        vertexStaging_ = createStaging(bytes);
        if (vertexStaging_) {
            context().copyResource(*vertexStaging_, *vertexBuffer_);
            lockedVertices_ = static_cast<std::uint8_t*>(context().map(*vertexStaging_, gfx::MapType::ReadWrite));
        }
        if (!lockedVertices_) {
            warn("Failed to lock vertex data for mesh.", "Mesh::LockVertexData");
            unlockVertexData();
            return false;
        }
    }
    lockedVertexBytes_ = bytes;
    vertexLocked_ = true;
    return true;
}

bool Mesh::unlockVertexData() {
    const bool wasLocked = vertexLocked_;
    if (wasLocked) {
        recomputeBounds(lockedVertices_);
        if (shadowLocked_) {
            if (void* discard = context().map(*vertexBuffer_, gfx::MapType::WriteDiscard)) {
                std::memcpy(discard, vertexShadow_.data(), std::size_t(stride_) * vertexCount_);
                context().unmap(*vertexBuffer_);
            }
        } else if (vertexStaging_) {
            context().unmap(*vertexStaging_);
            context().copyResource(*vertexBuffer_, *vertexStaging_);
        }
    }
    vertexStaging_.reset();
    lockedVertices_ = nullptr;
    shadowLocked_ = false;
    lockedVertexBytes_ = 0;
    vertexLocked_ = false;
    geometryChanged = true;
    return wasLocked;
}

bool Mesh::lockIndexData() {
    if (indexLocked_) unlockIndexData();
    if (isNull) core::reportFatalError("Cannot lock non-existant index data for a null-vertex mesh!", meshErrorExitCode);
    indexStaging_ = createStaging(indexCount_ * 4);
    if (indexStaging_) {
        context().copyResource(*indexStaging_, *indexBuffer_);
        lockedIndices_ = static_cast<std::uint32_t*>(context().map(*indexStaging_, gfx::MapType::ReadWrite));
    }
    if (!lockedIndices_) {
        warn("Failed to lock index data for mesh.", "Mesh::LockIndexData");
        unlockIndexData();
        return false;
    }
    indexLocked_ = true;
    return true;
}

bool Mesh::unlockIndexData() {
    const bool wasLocked = indexLocked_;
    if (wasLocked && indexStaging_) {
        context().unmap(*indexStaging_);
        context().copyResource(*indexBuffer_, *indexStaging_);
    }
    indexStaging_.reset();
    lockedIndices_ = nullptr;
    indexLocked_ = false;
    geometryChanged = true;
    return wasLocked;
}

bool Mesh::getVertexData(std::uint32_t vertex, std::uint32_t offset, void* out, std::uint32_t width) const {
    const std::uint8_t* at = lockedRange(lockedVertices_, lockedVertexBytes_, vertexLocked_, stride_, vertex, offset,
                                         width, "Mesh::GetVertexData");
    if (!at) return false;
    std::memcpy(out, at, width);
    return true;
}

bool Mesh::setVertexData(std::uint32_t vertex, std::uint32_t offset, const void* in, std::uint32_t width) {
    std::uint8_t* at = lockedRange(lockedVertices_, lockedVertexBytes_, vertexLocked_, stride_, vertex, offset, width,
                                   "Mesh::SetVertexData");
    if (!at) return false;
    std::memcpy(at, in, width);
    return true;
}

std::uint32_t Mesh::getIndexData(std::uint32_t position) const {
    if (!indexLocked_) {
        error("Index data is not locked!", "Mesh::GetIndexData");
        return 0;
    }
    return position < indexCount_ ? lockedIndices_[position] : 0;
}

void Mesh::setIndexData(std::uint32_t position, std::uint32_t value) {
    if (!indexLocked_) {
        error("Index data is not locked!", "Mesh::SetIndexData");
        return;
    }
    if (position < indexCount_ && value < vertexCount_) lockedIndices_[position] = value;
}

}  // namespace tavro
