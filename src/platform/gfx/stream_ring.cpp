/*
 * Hands out aligned pieces of one persistently mapped GL buffer used as a ring, grouping all
 * pieces taken between two endFrame calls into one numbered open segment. endFrame fences that
 * segment and queues it in flight. allocate first retires segments whose fences have signalled;
 * when a new piece would overlap a segment still in flight, it waits on the oldest fence until the
 * overlap is gone. Each retirement reports the segment's id to the retire hook.
 */
#include "platform/gfx/stream_ring.hpp"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/gfx/gl_check.hpp"

namespace tavro::gfx {
namespace {

// A zero or negative answer becomes 1, so the value can serve as a divisor in alignUp.
std::uint64_t queryAlignment(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value > 0 ? static_cast<std::uint64_t>(value) : 1;
}

// Rounds up to a multiple: 300 with alignment 256 gives (300 + 255) / 256 * 256 = 512, and 512
// stays 512.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

StreamRing::StreamRing(std::uint64_t capacity) : capacity_(std::max<std::uint64_t>(capacity, 4096)) {
    uniformAlignment_ = queryAlignment(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT);
    storageAlignment_ = queryAlignment(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT);
    // The strictest of the three offset alignments, and at least 16: uniform 256, storage 32 and
    // texel 16 give 256.
    bindAlignment_ = std::max({std::uint64_t(16), uniformAlignment_, storageAlignment_,
                               queryAlignment(GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT)});
    GLuint name = 0;
    glCreateBuffers(1, &name);
    // A coherent persistent mapping lets writes through mapped_ reach the GPU without a flush or
    // unmap, so the fences alone keep the CPU off bytes the GPU still reads.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(name, static_cast<GLsizeiptr>(capacity_), nullptr, flags);
    mapped_ = static_cast<std::uint8_t*>(glMapNamedBufferRange(name, 0, static_cast<GLsizeiptr>(capacity_), flags));
    TAVRO_GL_CHECK("StreamRing");
    BufferDesc desc;
    desc.byteWidth = static_cast<std::uint32_t>(capacity_);
    desc.usage = Usage::Dynamic;
    desc.bindFlags = bind::ConstantBuffer | bind::ShaderResource | bind::VertexBuffer | bind::IndexBuffer;
    desc.cpuAccessFlags = cpuAccess::Write;
    buffer_ = std::make_shared<Buffer>(desc, name, mapped_);
}

StreamRing::~StreamRing() {
    for (Segment& s : inFlight_) glDeleteSync(static_cast<GLsync>(s.fence));
}

// Ranges are half-open. A wrapped segment from 3000 to 500 blocks [3500, 3600) and [100, 200) but
// not [1000, 1200).
bool StreamRing::overlaps(const Segment& s, std::uint64_t begin, std::uint64_t end) const {
    if (!s.wrapped) return begin < s.end && s.begin < end;
    return s.begin < end || begin < s.end;  // [s.begin, capacity) and [0, s.end)
}

StreamAllocation StreamRing::allocate(std::uint64_t size, std::uint64_t alignment) {
    if (alignment == 0) alignment = bindAlignment_;
    size = std::max<std::uint64_t>(size, 1);
    if (size > capacity_ || !mapped_) {
        ++stats_.oversized;
        return {};
    }
    retireSignalled();
    if (inFlight_.empty() && !openUsed_ && head_ != 0) {
        // Nothing in flight: start again at the front, where the pages are mapped and in
        // the caches, instead of walking on through memory not touched since it was made.
        head_ = 0;
        ++stats_.wraps;
    }
    std::uint64_t at = 0;
    bool wrapped = false;
    for (;;) {
        // With capacity 8192, head 5000 and alignment 256, a piece of size 1000 lands at 5120. A
        // piece of size 4000 would end at 9120, so it goes to 0, and the tail stays unused on this
        // pass.
        at = alignUp(head_, alignment);
        wrapped = at + size > capacity_;
        if (wrapped) at = 0;
        Segment open{openSegment_, openBegin_, head_, openWrapped_, nullptr};
        // Without a wrap, the frame's pieces only move forward from openBegin_, so they cannot
        // reach back into the frame's own bytes.
        if (openUsed_ && (wrapped || openWrapped_) && overlaps(open, at, at + size)) {
            // One frame wants more than the ring holds: fence what it has so far and wait.
            closeOpenSegment();
            // The open segment is now in flight, so the next pass treats it like any other
            // blocking segment.
            continue;
        }
        bool blocked = false;
        for (const Segment& s : inFlight_) blocked = blocked || overlaps(s, at, at + size);
        if (!blocked) break;
        retireOldest(true);  // fences signal in order: the oldest goes first
    }
    if (wrapped) {
        ++stats_.wraps;
        if (openUsed_) openWrapped_ = true;
    }
    if (!openUsed_) {
        openBegin_ = at;
        openUsed_ = true;
    }
    head_ = at + size;
    ++stats_.allocations;
    stats_.bytes += size;
    return {mapped_ + at, at, size, openSegment_};
}

void StreamRing::closeOpenSegment() {
    if (!openUsed_) return;
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    inFlight_.push_back({openSegment_, openBegin_, head_, openWrapped_, fence});
    ++openSegment_;
    openUsed_ = false;
    openWrapped_ = false;
}

void StreamRing::endFrame() {
    closeOpenSegment();
    ++stats_.frames;
    retireSignalled();
}

void StreamRing::retireOldest(bool wait) {
    if (inFlight_.empty()) return;
    auto fence = static_cast<GLsync>(inFlight_.front().fence);
    GLenum status = glClientWaitSync(fence, 0, 0);
    if (status == GL_TIMEOUT_EXPIRED) {
        if (!wait) return;
        ++stats_.stalls;
        do {
            status = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        } while (status == GL_TIMEOUT_EXPIRED);
    }
    glDeleteSync(fence);
    std::uint64_t id = inFlight_.front().id;
    inFlight_.pop_front();
    if (retireHook_) retireHook_(id);
}

void StreamRing::retireSignalled() {
    while (!inFlight_.empty()) {
        std::size_t before = inFlight_.size();
        retireOldest(false);
        // Stops at the first fence that has not signalled yet; later fences are not polled.
        if (inFlight_.size() == before) return;
    }
}

}  // namespace tavro::gfx
