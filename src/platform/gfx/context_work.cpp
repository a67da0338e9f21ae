// Draws, dispatches, clears and data transfers of the immediate context.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"
#include "platform/gfx/gl_translate.hpp"

namespace tavro::gfx {
namespace {

// Only R32_UInt selects 32-bit indices; any other index format, including one that was never set,
// is drawn as 16-bit.
GLenum indexType(std::uint32_t format) { return format == dxgi::R32_UInt ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT; }
// The index size in bytes turns a start index into a byte offset in drawIndexedInstanced, and must
// agree with indexType for the same format.
std::uint32_t indexBytes(std::uint32_t format) { return format == dxgi::R32_UInt ? 4 : 2; }

// GL keeps D24S8 depth in the high 24 bits, D3D in the low 24 with stencil above.
void swizzleDepthStencil(std::vector<std::uint8_t>& bytes, bool toD3d) {
    // Only whole 4-byte texels are swizzled; a trailing remainder of fewer than 4 bytes is left as
    // it was.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t v;
        std::memcpy(&v, &bytes[i], 4);
        // A rotation by 8 bits one way or the other, so the two directions undo each other
        // exactly: toward D3D, 0xDDDDDDSS (depth above stencil) becomes 0xSSDDDDDD, e.g.
        // 0xAABBCC11 becomes 0x11AABBCC. The memcpy calls avoid unaligned or aliased 32-bit access
        // into the byte vector.
        v = toD3d ? (v >> 8) | (v << 24) : (v << 8) | (v >> 24);
        std::memcpy(&bytes[i], &v, 4);
    }
}

// A format counts as D24S8 by its GL internal format, so every format mapped to
// GL_DEPTH24_STENCIL8 gets its bytes reordered on upload and readback.
bool isD24S8(const FormatInfo& info) { return info.gl.internalFormat == GL_DEPTH24_STENCIL8; }

}  // namespace

// Returns the GL primitive for the current topology. For patch topologies it first sets
// GL_PATCH_VERTICES, but only when the cached count differs, so repeated patch draws make no
// redundant GL call.
unsigned DeviceContext::primitiveMode() {
    unsigned points = patchControlPoints(topology_);
    if (points && gl_.patchVertices != points) {
        glPatchParameteri(GL_PATCH_VERTICES, static_cast<GLint>(points));
        gl_.patchVertices = points;
    }
    return glPrimitiveMode(topology_);
}

// The draw and dispatch indirect bindings are cached apart, keyed by storage id rather than by
// buffer. A Dynamic buffer renamed by a discarding map gets a new id, so it is bound again even
// though the GL name may be the same ring buffer.
void DeviceContext::bindIndirect(unsigned target, const Buffer& arguments) {
    SerialId& bound = target == GL_DRAW_INDIRECT_BUFFER ? gl_.drawIndirect : gl_.dispatchIndirect;
    if (bound == arguments.storage().id) return;
    glBindBuffer(target, arguments.storage().glName);
    bound = arguments.storage().id;
    ++stats_.indirectBinds;
}

// A plain draw is one instance starting at instance 0.
void DeviceContext::draw(std::uint32_t vertexCount, std::uint32_t startVertex) {
    drawInstanced(vertexCount, 1, startVertex, 0);
}

// Same as drawIndexedInstanced with one instance and start instance 0.
void DeviceContext::drawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex) {
    drawIndexedInstanced(indexCount, 1, startIndex, baseVertex, 0);
}

void DeviceContext::drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                  std::uint32_t startVertex, std::uint32_t startInstance) {
    // Zero vertices or zero instances return before commit, so no state is sent for a draw that
    // would do nothing; a commit that reports failure also skips the draw.
    if (vertexCountPerInstance == 0 || instanceCount == 0 || !commit(false, {instanceCount, startInstance, true})) {
        return;
    }
    // startInstance goes straight to GL as the base instance, so per-instance attributes start at
    // that instance.
    glDrawArraysInstancedBaseInstance(primitiveMode(), static_cast<GLint>(startVertex),
                                      static_cast<GLsizei>(vertexCountPerInstance), static_cast<GLsizei>(instanceCount),
                                      startInstance);
    afterWork();
    TAVRO_GL_CHECK("DrawInstanced");
}

void DeviceContext::drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                         std::uint32_t startIndex, std::int32_t baseVertex,
                                         std::uint32_t startInstance) {
    // With no index buffer set the draw is dropped rather than reading from an unbound element
    // buffer.
    if (indexCountPerInstance == 0 || instanceCount == 0 || !indexBuffer_ ||
        !commit(false, {instanceCount, startInstance, true})) {
        return;
    }
    // Byte offset into the bound element buffer: the buffer's storage offset (non-zero when it
    // lives inside a shared ring), the offset given when the index buffer was set, and the start
    // index times the index size. E.g. 256 + 64 + 10 * 2 = 340 for 16-bit indices.
    std::uintptr_t offset =
        indexBuffer_->storage().offset + indexOffset_ + std::uintptr_t(startIndex) * indexBytes(indexFormat_);
    glDrawElementsInstancedBaseVertexBaseInstance(primitiveMode(), static_cast<GLsizei>(indexCountPerInstance),
                                                  indexType(indexFormat_), reinterpret_cast<const void*>(offset),
                                                  static_cast<GLsizei>(instanceCount), baseVertex, startInstance);
    afterWork();
    TAVRO_GL_CHECK("DrawIndexedInstanced");
}

void DeviceContext::drawInstancedIndirect(const Buffer& arguments, std::uint32_t byteOffset) {
    // Instance count and start are unknown on the CPU for indirect draws, so commit gets zeros and
    // false in their place.
    if (!commit(false, {0, 0, false})) return;
    bindIndirect(GL_DRAW_INDIRECT_BUFFER, arguments);
    // D3D's argument order is GL's: count, instances, first, base instance.
    glDrawArraysIndirect(primitiveMode(),
                         reinterpret_cast<const void*>(std::uintptr_t(arguments.storage().offset + byteOffset)));
    afterWork();
    TAVRO_GL_CHECK("DrawInstancedIndirect");
}

void DeviceContext::drawIndexedInstancedIndirect(const Buffer& arguments, std::uint32_t byteOffset) {
    // Indirect indexed draws also need an index buffer; without one nothing is drawn.
    if (!indexBuffer_ || !commit(false, {0, 0, false})) return;
    bindIndirect(GL_DRAW_INDIRECT_BUFFER, arguments);
    // The argument offset adds the buffer's storage offset, so arguments in a renamed Dynamic
    // buffer are read from its current ring bytes.
    glDrawElementsIndirect(primitiveMode(), indexType(indexFormat_),
                           reinterpret_cast<const void*>(std::uintptr_t(arguments.storage().offset + byteOffset)));
    afterWork();
    TAVRO_GL_CHECK("DrawIndexedInstancedIndirect");
}

void DeviceContext::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    // A zero in any dimension dispatches no groups, so the commit and the GL call are skipped.
    if (x == 0 || y == 0 || z == 0 || !commit(true)) return;
    glDispatchCompute(x, y, z);
    afterWork();
    TAVRO_GL_CHECK("Dispatch");
}

void DeviceContext::dispatchIndirect(const Buffer& arguments, std::uint32_t byteOffset) {
    if (!commit(true)) return;
    bindIndirect(GL_DISPATCH_INDIRECT_BUFFER, arguments);
    // Unlike the draw calls, the indirect dispatch takes its offset as an integer rather than as a
    // pointer.
    glDispatchComputeIndirect(static_cast<GLintptr>(arguments.storage().offset + byteOffset));
    afterWork();
    TAVRO_GL_CHECK("DispatchIndirect");
}

// ---- clears: ignore scissor and write masks, as D3D does ----

void DeviceContext::clearRenderTargetView(const RenderTargetView& view, const float rgba[4]) {
    // The texture is marked written before deciding where the clear goes.
    view.texture()->noteWritten();
    // The whole back buffer is cleared where it will be drawn: in the window when it can be.
    const bool inWindow = isWindowColour(*view.texture()) && window_.sameSize && view.mip() == 0 && view.slice() == 0;
    if (inWindow) {
        // The clear overwrites every pixel, so nothing is copied in first; the window's copy
        // becomes the only current one and the texture's goes stale.
        window_.colourHome = Home::Window;
    } else {
        // Otherwise any newer window contents are copied into the texture first and the texture is
        // marked as the newest home.
        textureAccess(*view.texture(), true);
    }
    // Colour write masks are lifted around the clear and restored after it, so the clear writes
    // every channel whatever the blend state masks.
    liftClearMasks(true, false, false);
    // Framebuffer 0 is the window's own; other views clear through their own single-attachment
    // framebuffer.
    glClearNamedFramebufferfv(inWindow ? 0 : view.soloFramebuffer(), GL_COLOR, 0, rgba);
    restoreClearMasks(true, false, false);
    TAVRO_GL_CHECK("ClearRenderTargetView");
}

void DeviceContext::clearDepthStencilView(const DepthStencilView& view, std::uint32_t flags, float depth,
                                          std::uint8_t stencil) {
    view.texture()->noteWritten();
    const bool depthToo = flags & clearFlag::Depth, stencilToo = flags & clearFlag::Stencil;
    const bool inWindow = isWindowDepth(*view.texture()) && window_.sameSize && view.mip() == 0 && view.slice() == 0;
    // Same rule as colour clears: only level 0, slice 0 of the window's depth texture at matching
    // size is cleared in the window.
    if (inWindow) {
        // A clear of depth or stencil alone keeps the other, wherever it is newest.
        if (!(depthToo && stencilToo)) moveWindowContents(false, true, Home::Window);
        window_.depthHome = Home::Window;
    } else {
        textureAccess(*view.texture(), true);
    }
    liftClearMasks(false, depthToo, stencilToo);
    GLuint fb = inWindow ? 0 : view.soloFramebuffer();
    const FormatInfo* info = formatInfo(view.texture()->desc().format);
    // Stencil is cleared only for formats of kind DepthStencil; a stencil flag on a depth-only
    // format is ignored.
    bool hasStencil = info && info->kind() == FormatKind::DepthStencil;
    // Both parts are cleared together with one call when the format has stencil.
    if ((flags & clearFlag::Depth) && (flags & clearFlag::Stencil) && hasStencil) {
        glClearNamedFramebufferfi(fb, GL_DEPTH_STENCIL, 0, depth, stencil);
    } else {
        if (flags & clearFlag::Depth) glClearNamedFramebufferfv(fb, GL_DEPTH, 0, &depth);
        if ((flags & clearFlag::Stencil) && hasStencil) {
            // The 8-bit stencil value is widened to GLint for the integer clear call.
            GLint s = stencil;
            glClearNamedFramebufferiv(fb, GL_STENCIL, 0, &s);
        }
    }
    restoreClearMasks(false, depthToo, stencilToo);
    TAVRO_GL_CHECK("ClearDepthStencilView");
}

void DeviceContext::clearUnorderedAccessViewUint(const UnorderedAccessView& view, const std::uint32_t values[4]) {
    if (view.texture()) view.texture()->noteWritten();
    // For storage buffers the clear covers byteSize bytes from the view's offset within the
    // buffer's current storage. With GL_R32UI as the internal format, only values[0] is used,
    // repeated across the range.
    if (view.kind() == ViewKind::StorageBuffer && view.buffer()) {
        glClearNamedBufferSubData(view.buffer()->storage().glName, GL_R32UI,
                                  static_cast<GLintptr>(view.buffer()->storage().offset + view.byteOffset()),
                                  static_cast<GLsizeiptr>(view.byteSize()), GL_RED_INTEGER, GL_UNSIGNED_INT, values);
        // The buffer is marked touched after the GPU writes its bytes.
        view.buffer()->touch();
    } else if (view.texture()) {
        const FormatInfo* info = formatInfo(view.texture()->desc().format);
        // Integer texture formats take the raw 32-bit values; any other format gets each value
        // converted numerically to float, e.g. 255u becomes 255.0f.
        GLenum format = info->kind() == FormatKind::UInt || info->kind() == FormatKind::SInt ? GL_RGBA_INTEGER : GL_RGBA;
        std::array<float, 4> asFloat{float(values[0]), float(values[1]), float(values[2]), float(values[3])};
        const void* data = format == GL_RGBA ? static_cast<const void*>(asFloat.data()) : values;
        // The clear covers the view's mip level of the texture.
        glClearTexImage(view.texture()->glName(), static_cast<GLint>(view.mip()), format,
                        format == GL_RGBA ? GL_FLOAT : GL_UNSIGNED_INT, data);
    }
    TAVRO_GL_CHECK("ClearUnorderedAccessViewUint");
}

void DeviceContext::clearUnorderedAccessViewFloat(const UnorderedAccessView& view, const float values[4]) {
    if (view.texture()) view.texture()->noteWritten();
    if (view.kind() == ViewKind::StorageBuffer && view.buffer()) {
        // As in the integer clear, GL_R32F means only values[0] is repeated over the range.
        glClearNamedBufferSubData(view.buffer()->storage().glName, GL_R32F,
                                  static_cast<GLintptr>(view.buffer()->storage().offset + view.byteOffset()),
                                  static_cast<GLsizeiptr>(view.byteSize()), GL_RED, GL_FLOAT, values);
        view.buffer()->touch();
    } else if (view.texture()) {
        glClearTexImage(view.texture()->glName(), static_cast<GLint>(view.mip()), GL_RGBA, GL_FLOAT, values);
    }
    TAVRO_GL_CHECK("ClearUnorderedAccessViewFloat");
}

// ---- data ----

void DeviceContext::updateSubresource(Buffer& buffer, const void* data, const Box* box) {
    std::uint32_t begin = box ? box->left : 0;
    // The box end is clipped to the buffer, e.g. a box of 16..1000 on a 512-byte buffer writes
    // bytes 16..512, 496 bytes in all.
    std::uint32_t end = box ? std::min(box->right, buffer.desc().byteWidth) : buffer.desc().byteWidth;
    // Immutable buffers never change; Dynamic ones are written through maps (D3D refuses both).
    if (!data || begin >= end || buffer.desc().usage == Usage::Immutable || buffer.desc().usage == Usage::Dynamic) return;
    // Writes go to the buffer's own storage at its own offsets; no ring storage offset is
    // involved.
    glNamedBufferSubData(buffer.ownStorage().glName, begin, end - begin, data);
    buffer.touch();
    TAVRO_GL_CHECK("UpdateSubresource");
}

void DeviceContext::updateSubresource(Texture2D& texture, std::uint32_t mip, std::uint32_t slice, const void* data,
                                      std::uint32_t rowPitch, const Box* box) {
    const Texture2DDesc& d = texture.desc();
    const FormatInfo* info = formatInfo(d.format);
    if (!data || !info || mip >= d.mipLevels || slice >= d.arraySize) return;
    // Any newer window contents reach the texture before a partial update, so texels outside the
    // box are kept and the texture becomes the newest home.
    textureAccess(texture, true);
    std::uint32_t x = box ? box->left : 0, y = box ? box->top : 0;
    // A given box is used as is; its size is not clipped to the mip level.
    std::uint32_t w = box ? box->right - box->left : texture.mipWidth(mip);
    std::uint32_t h = box ? box->bottom - box->top : texture.mipHeight(mip);
    std::uint32_t tight = rowBytes(*info, w);
    // For block-compressed formats rows are rows of 4x4 blocks, e.g. a height of 10 gives (10 + 3)
    // / 4 = 3 block rows.
    std::uint32_t rows = info->compressed() ? (h + 3) / 4 : h;
    // A pitch of 0 means tightly packed rows; unmap relies on this.
    if (rowPitch == 0) rowPitch = tight;
    // Repack rows when the pitch has padding or the bytes need D3D-to-GL reordering.
    std::vector<std::uint8_t> packed;
    const auto* source = static_cast<const std::uint8_t*>(data);
    // Padded rows are copied one at a time, dropping the padding: with pitch 1024 and 800 tight
    // bytes, row r copies 800 bytes from source + r * 1024. D24S8 is always repacked so its bytes
    // can be reordered without touching the caller's data.
    if (rowPitch != tight || isD24S8(*info)) {
        packed.resize(std::size_t(tight) * rows);
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::memcpy(&packed[std::size_t(r) * tight], source + std::size_t(r) * rowPitch, tight);
        }
        if (isD24S8(*info)) swizzleDepthStencil(packed, false);
        source = packed.data();
    }
    // Alignment 1 and row length 0 match the tightly packed rows built above, whatever these were
    // set to before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Any target other than GL_TEXTURE_2D is treated as layered: the slice becomes the z offset
    // with a depth of 1.
    bool layered = texture.glTarget() != GL_TEXTURE_2D;
    if (info->compressed()) {
        // The compressed byte count is block rows times bytes per block row.
        auto size = static_cast<GLsizei>(std::size_t(tight) * rows);
        if (layered) {
            glCompressedTextureSubImage3D(texture.glName(), static_cast<GLint>(mip), x, y, slice, w, h, 1,
                                          info->gl.internalFormat, size, source);
        } else {
            glCompressedTextureSubImage2D(texture.glName(), static_cast<GLint>(mip), x, y, w, h, info->gl.internalFormat,
                                          size, source);
        }
    } else if (layered) {
        glTextureSubImage3D(texture.glName(), static_cast<GLint>(mip), x, y, slice, w, h, 1, info->gl.transferFormat,
                            info->gl.transferType, source);
    } else {
        glTextureSubImage2D(texture.glName(), static_cast<GLint>(mip), x, y, w, h, info->gl.transferFormat,
                            info->gl.transferType, source);
    }
    TAVRO_GL_CHECK("UpdateSubresource");
}

void* DeviceContext::map(Buffer& buffer, MapType type, std::uint64_t offset, std::uint64_t size) {
    const BufferDesc& d = buffer.desc();
    // An offset at or past the end gives no mapping; otherwise the size is clipped to what
    // remains.
    if (offset >= d.byteWidth) return nullptr;
    size = std::min<std::uint64_t>(size, d.byteWidth - offset);
    if (d.usage == Usage::Dynamic) {
        // WriteNoOverwrite returns the current persistent mapping with no wait and no rename.
        if (type == MapType::WriteNoOverwrite) return buffer.storage().mapped + offset;
        // Dynamic buffers take only WriteNoOverwrite and WriteDiscard maps.
        if (type != MapType::WriteDiscard) return nullptr;
        // A discard never waits for the GPU: the buffer moves to fresh ring bytes while
        // draws already issued keep reading the old ones.
        StreamAllocation fresh = ring_->allocate(d.byteWidth);
        if (fresh) {
            // The new storage gets a fresh serial id, so caches keyed by storage id, such as the
            // indirect bindings, see a different buffer.
            buffer.moveTo({ring_->buffer()->storage().glName, fresh.offset, newSerialId(), fresh.data});
            // The tenant records which ring segment holds the buffer, so retireTenants can move it
            // home once the GPU is done with that segment.
            tenants_.push_back({buffer.weak_from_this(), buffer.storage().id, fresh.segment});
        } else {
            // Larger than the whole ring: its own storage, once the GPU let go of it.
            ring_->recordStall();
            // Waits for all GPU work so the buffer's own storage can be written without racing
            // earlier draws.
            glFinish();
            buffer.moveHome();
        }
        storageMoved(buffer);
        return buffer.storage().mapped + offset;
    }
    // Apart from Dynamic buffers, only Staging buffers can be mapped.
    if (d.usage != Usage::Staging) return nullptr;
    bool reading = type == MapType::Read || type == MapType::ReadWrite;
    bool writing = type == MapType::Write || type == MapType::ReadWrite;
    if (!reading && !writing) return nullptr;  // discards are for Dynamic buffers
    // Each map must be allowed by the CPU access flags the buffer was created with.
    if (reading && !(d.cpuAccessFlags & cpuAccess::Read)) return nullptr;
    if (writing && !(d.cpuAccessFlags & cpuAccess::Write)) return nullptr;
    // A staging buffer already mapped cannot be mapped a second time.
    if (std::find(mappedStaging_.begin(), mappedStaging_.end(), buffer.serial()) != mappedStaging_.end()) return nullptr;
    GLbitfield access = (reading ? GL_MAP_READ_BIT : 0) | (writing ? GL_MAP_WRITE_BIT : 0);
    void* p = glMapNamedBufferRange(buffer.ownStorage().glName, static_cast<GLintptr>(offset),
                                    static_cast<GLsizeiptr>(size), access);
    TAVRO_GL_CHECK("Map");
    // Only a successful map is recorded, so unmap issues a GL unmap only for real mappings.
    if (p) mappedStaging_.push_back(buffer.serial());
    return p;
}

void DeviceContext::unmap(Buffer& buffer) {
    // Buffers never mapped through GL here, such as Dynamic ones, skip the GL unmap but are still
    // touched.
    auto it = std::find(mappedStaging_.begin(), mappedStaging_.end(), buffer.serial());
    if (it != mappedStaging_.end()) {
        glUnmapNamedBuffer(buffer.ownStorage().glName);
        mappedStaging_.erase(it);
    }
    // Dynamic storage is mapped coherently for good: the bytes are already there.
    buffer.touch();
    TAVRO_GL_CHECK("Unmap");
}

void DeviceContext::endFrame() { ring_->endFrame(); }

// Tenants are queued in allocation order, and the loop stops at the first one whose segment is
// later, so it relies on that order matching segment order.
void DeviceContext::retireTenants(std::uint64_t segment) {
    while (!tenants_.empty() && tenants_.front().segment <= segment) {
        RingTenant t = std::move(tenants_.front());
        tenants_.pop_front();
        std::shared_ptr<Buffer> buffer = t.buffer.lock();
        // A buffer that was destroyed, or discarded again since this record (its storage id
        // differs), is skipped; only its latest record moves it home.
        if (!buffer || buffer->storage().id != t.storage) continue;  // gone, or discarded again
        // The GPU finished with the segment, and so with every use of the buffer's own
        // storage before the rename: the bytes can go home on the CPU, with no GL copy.
        std::memcpy(buffer->ownStorage().mapped, buffer->storage().mapped, buffer->desc().byteWidth);
        // The whole width was copied above, so the buffer's own storage holds its latest bytes
        // before it moves back.
        buffer->moveHome();
        storageMoved(*buffer);
    }
}

MappedSubresource DeviceContext::map(Texture2D& texture, std::uint32_t mip, std::uint32_t slice, MapType type) {
    const FormatInfo* info = formatInfo(texture.desc().format);
    // An unknown format or an out-of-range level or slice gives an empty mapping.
    if (!info || mip >= texture.desc().mipLevels || slice >= texture.desc().arraySize) return {};
    bool reading = type == MapType::Read || type == MapType::ReadWrite;
    // What is written reaches the texture at unmap, which forgets its single texel then.
    TextureMapping m{texture.serial(), mip, slice, type, {}};
    // Only a reading map fetches the level: a Write or WriteDiscard map gives memory whose
    // contents are undefined (zeros here) and replaces the whole level at unmap, as D3D
    // leaves it; what must keep untouched texels (the engine's image lock) maps ReadWrite.
    if (reading) {
        // readTexture copies newer window contents into the texture before reading it.
        m.bytes = readTexture(texture, mip, slice);
        ++stats_.textureReadbacks;
    }
    // Non-reading maps, and reads that returned nothing, get a zero-filled level of surfaceBytes
    // size.
    if (m.bytes.empty()) m.bytes.resize(surfaceBytes(*info, texture.mipWidth(mip), texture.mipHeight(mip)));
    textureMappings_.push_back(std::move(m));
    // The returned pointer refers to the bytes held by this mapping entry until unmap erases it.
    TextureMapping& kept = textureMappings_.back();
    // The pitch is the tight row size, matching the pitch of 0 that unmap passes to
    // updateSubresource.
    std::uint32_t pitch = rowBytes(*info, texture.mipWidth(mip));
    return {kept.bytes.data(), pitch, static_cast<std::uint32_t>(kept.bytes.size())};
}

void DeviceContext::unmap(Texture2D& texture, std::uint32_t mip, std::uint32_t slice) {
    for (auto it = textureMappings_.begin(); it != textureMappings_.end(); ++it) {
        // The first mapping with the same texture serial, mip and slice is used; with no match
        // unmap does nothing.
        if (it->texture == texture.serial() && it->mip == mip && it->slice == slice) {
            // Read maps upload nothing. Every other map replaces the whole level through
            // updateSubresource, which also puts D24S8 bytes back into GL order.
            if (it->type != MapType::Read) updateSubresource(texture, mip, slice, it->bytes.data(), 0);
            textureMappings_.erase(it);
            return;
        }
    }
}

void DeviceContext::copyResource(Buffer& destination, const Buffer& source) {
    // Only as many bytes as the smaller buffer holds are copied.
    copyBufferRegion(destination, 0, source, 0, std::min(destination.desc().byteWidth, source.desc().byteWidth));
}

void DeviceContext::copyBufferRegion(Buffer& destination, std::uint32_t destinationOffset, const Buffer& source,
                                     std::uint32_t sourceOffset, std::uint32_t size) {
    if (sourceOffset >= source.desc().byteWidth || destinationOffset >= destination.desc().byteWidth) return;
    // The size is clipped to both remaining ranges, e.g. a source of 100 bytes from offset 40 and
    // a destination of 64 bytes from offset 32 with a size of 1000 copy min(1000, 60, 32) = 32
    // bytes.
    size = std::min({size, source.desc().byteWidth - sourceOffset, destination.desc().byteWidth - destinationOffset});
    // Both sides use their current storage plus its offset, so renamed Dynamic buffers copy their
    // latest bytes.
    glCopyNamedBufferSubData(source.storage().glName, destination.storage().glName,
                             static_cast<GLintptr>(source.storage().offset + sourceOffset),
                             static_cast<GLintptr>(destination.storage().offset + destinationOffset), size);
    destination.touch();
    TAVRO_GL_CHECK("CopyBufferRegion");
}

void DeviceContext::copyResource(Texture2D& destination, const Texture2D& source) {
    // Levels and slices present in both textures are copied level for level; copyTextureRegion
    // clips each copy to the destination level's size.
    std::uint32_t mips = std::min(destination.desc().mipLevels, source.desc().mipLevels);
    std::uint32_t slices = std::min(destination.desc().arraySize, source.desc().arraySize);
    for (std::uint32_t s = 0; s < slices; ++s) {
        for (std::uint32_t m = 0; m < mips; ++m) copyTextureRegion(destination, m, s, 0, 0, source, m, s, nullptr);
    }
}

void DeviceContext::copyTextureRegion(Texture2D& destination, std::uint32_t dstMip, std::uint32_t dstSlice,
                                      std::uint32_t dstX, std::uint32_t dstY, const Texture2D& source,
                                      std::uint32_t srcMip, std::uint32_t srcSlice, const Box* sourceBox) {
    if (dstMip >= destination.desc().mipLevels || srcMip >= source.desc().mipLevels) return;
    // The source is settled as read first, then the destination as written, so window contents of
    // either reach their texture before the GPU copy.
    textureAccess(source, false);
    textureAccess(destination, true);
    std::uint32_t x = sourceBox ? sourceBox->left : 0, y = sourceBox ? sourceBox->top : 0;
    std::uint32_t w = sourceBox ? sourceBox->right - sourceBox->left : source.mipWidth(srcMip);
    std::uint32_t h = sourceBox ? sourceBox->bottom - sourceBox->top : source.mipHeight(srcMip);
    // The copy is clipped to the destination level, e.g. width 64, dstX 60 and a 16-wide source
    // give 4 columns; a dstX past the edge gives 0 and the copy is skipped.
    w = std::min(w, destination.mipWidth(dstMip) - std::min(dstX, destination.mipWidth(dstMip)));
    h = std::min(h, destination.mipHeight(dstMip) - std::min(dstY, destination.mipHeight(dstMip)));
    if (w == 0 || h == 0) return;
    glCopyImageSubData(source.glName(), source.glTarget(), static_cast<GLint>(srcMip), x, y, srcSlice,
                       destination.glName(), destination.glTarget(), static_cast<GLint>(dstMip), dstX, dstY, dstSlice,
                       w, h, 1);
    TAVRO_GL_CHECK("CopySubresourceRegion");
}

void DeviceContext::copyStructureCount(Buffer& destination, std::uint32_t byteOffset, const UnorderedAccessView& view) {
    // The counter is 4 bytes at offset 0 of the view's counter buffer; views without one, or a
    // destination too small, copy nothing.
    if (!view.counterBuffer() || byteOffset + 4 > destination.desc().byteWidth) return;
    glCopyNamedBufferSubData(view.counterBuffer(), destination.storage().glName, 0,
                             static_cast<GLintptr>(destination.storage().offset + byteOffset), 4);
    destination.touch();
}

void DeviceContext::generateMips(const ShaderResourceView& view) {
    if (view.texture()) view.texture()->noteWritten();
    // Mipmaps are generated only for views of kind Texture.
    if (view.glTexture() && view.kind() == ViewKind::Texture) glGenerateTextureMipmap(view.glTexture());
    TAVRO_GL_CHECK("GenerateMips");
}

std::vector<std::uint8_t> DeviceContext::readTexture(const Texture2D& texture, std::uint32_t mip, std::uint32_t slice) {
    const Texture2DDesc& d = texture.desc();
    const FormatInfo* info = formatInfo(d.format);
    if (!info || mip >= d.mipLevels || slice >= d.arraySize) return {};
    // Newer window contents are copied into the texture before the GPU reads it.
    textureAccess(texture, false);
    std::uint32_t w = texture.mipWidth(mip), h = texture.mipHeight(mip);
    // One slice of one level, tightly packed, matching the pack state set next.
    std::vector<std::uint8_t> bytes(surfaceBytes(*info, w, h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (info->compressed()) {
        // The slice is read as a z offset with a depth of 1.
        glGetCompressedTextureSubImage(texture.glName(), static_cast<GLint>(mip), 0, 0, static_cast<GLint>(slice), w, h,
                                       1, static_cast<GLsizei>(bytes.size()), bytes.data());
    } else {
        glGetTextureSubImage(texture.glName(), static_cast<GLint>(mip), 0, 0, static_cast<GLint>(slice), w, h, 1,
                             info->gl.transferFormat, info->gl.transferType, static_cast<GLsizei>(bytes.size()),
                             bytes.data());
    }
    TAVRO_GL_CHECK("readTexture");
    // D24S8 bytes are reordered into D3D layout after the read, so callers always see D3D order.
    if (isD24S8(*info)) swizzleDepthStencil(bytes, true);
    return bytes;
}

std::vector<std::uint8_t> DeviceContext::readBuffer(const Buffer& buffer) {
    std::vector<std::uint8_t> bytes(buffer.desc().byteWidth);
    // The whole buffer is read from its current storage, including ring storage after a discard.
    glGetNamedBufferSubData(buffer.storage().glName, static_cast<GLintptr>(buffer.storage().offset),
                            static_cast<GLsizeiptr>(bytes.size()), bytes.data());
    TAVRO_GL_CHECK("readBuffer");
    return bytes;
}

void DeviceContext::readBufferRange(const Buffer& buffer, std::uint64_t offset, std::uint32_t size, void* out) {
    // Writes by shaders are ordered before this by the barrier that followed their work.
    glGetNamedBufferSubData(buffer.storage().glName, static_cast<GLintptr>(buffer.storage().offset + offset),
                            static_cast<GLsizeiptr>(size), out);
    TAVRO_GL_CHECK("readBufferRange");
}

}  // namespace tavro::gfx
