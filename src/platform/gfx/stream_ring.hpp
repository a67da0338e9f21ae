#pragma once
// Per-frame data (instance records, per-frame constants, discard maps of Dynamic buffers)
// is written straight into one persistently mapped GL buffer and handed out in aligned
// pieces. Each frame's piece of the ring is fenced when the frame ends; the ring waits
// only when it comes round to a piece whose fence has not signalled yet, and counts each
// such wait, so a frame loop can show that it never waits in steady state. When every
// piece has retired, the next one starts at the front again.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/gfx/resources.hpp"

namespace tavro::gfx {

struct StreamStats {
    std::uint64_t allocations = 0;
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
    std::uint64_t wraps = 0;  // times the ring went back to its start
    std::uint64_t stalls = 0;  // waits on a fence that had not signalled
    std::uint64_t oversized = 0;  // requests larger than the ring, refused
};

struct StreamAllocation {
    std::uint8_t* data = nullptr;  // null: refused
    std::uint64_t offset = 0;      // in `buffer`
    std::uint64_t size = 0;
    std::uint64_t segment = 0;  // the fenced piece it belongs to
    explicit operator bool() const { return data != nullptr; }
};

class StreamRing {
  public:
    // Called once a piece's fence has signalled and before its bytes are written again.
    using RetireHook = std::function<void(std::uint64_t retiredSegment)>;

    explicit StreamRing(std::uint64_t capacity);
    ~StreamRing();
    StreamRing(const StreamRing&) = delete;
    StreamRing& operator=(const StreamRing&) = delete;

    // `alignment` 0 takes the strictest offset alignment of uniform, storage and texel
    // buffer bindings, so the piece binds as any of them.
    StreamAllocation allocate(std::uint64_t size, std::uint64_t alignment = 0);
    // Fences what the frame allocated; the swap chain's present calls it.
    void endFrame();

    // The ring as a buffer, for range bindings (setConstantBufferRange, ...).
    const std::shared_ptr<Buffer>& buffer() const { return buffer_; }
    std::uint64_t capacity() const { return capacity_; }
    std::uint64_t uniformAlignment() const { return uniformAlignment_; }
    std::uint64_t storageAlignment() const { return storageAlignment_; }
    std::uint64_t bindAlignment() const { return bindAlignment_; }
    std::uint64_t currentSegment() const { return openSegment_; }
    const StreamStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }
    void setRetireHook(RetireHook hook) { retireHook_ = std::move(hook); }
    // A wait for the GPU outside the ring, on behalf of a request it could not serve.
    void recordStall() { ++stats_.stalls; }

  private:
    struct Segment {
        std::uint64_t id;
        std::uint64_t begin, end;
        bool wrapped;  // covers [begin, capacity) and [0, end)
        void* fence;
    };
    bool overlaps(const Segment& s, std::uint64_t begin, std::uint64_t end) const;
    void closeOpenSegment();
    void retireOldest(bool wait);
    void retireSignalled();

    std::shared_ptr<Buffer> buffer_;
    std::uint8_t* mapped_ = nullptr;
    std::uint64_t capacity_;
    std::uint64_t uniformAlignment_ = 256, storageAlignment_ = 256, bindAlignment_ = 256;
    std::uint64_t head_ = 0;
    std::uint64_t openBegin_ = 0;
    bool openUsed_ = false, openWrapped_ = false;
    std::uint64_t openSegment_ = 1;
    std::deque<Segment> inFlight_;
    StreamStats stats_;
    RetireHook retireHook_;
};

}  // namespace tavro::gfx
