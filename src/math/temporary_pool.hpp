#pragma once
// Storage for one frame's temporary math values: appends into fixed-size chunks, so a value
// never moves once handed out, and keeps its chunks from frame to frame so that a steady
// frame allocates nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tavro::math {

template <class T>
class TemporaryPool {
  public:
    // chunkSize values are reserved up front; more chunks are added as a frame needs them.
    explicit TemporaryPool(std::size_t chunkSize) : chunkSize_(chunkSize) {
        chunks_.push_back(std::make_unique<T[]>(chunkSize_));
        handles_.reserve(chunkSize_);
    }

    // Room for one more value, remembered with its handle until reset.
    T* append(std::uint32_t handle) {
        if (offset_ == chunkSize_) {
            offset_ = 0;
            if (++chunk_ == chunks_.size()) chunks_.push_back(std::make_unique<T[]>(chunkSize_));
        }
        handles_.push_back(handle);
        return &chunks_[chunk_][offset_++];
    }

    // Handles given out since the last reset, oldest first.
    std::span<const std::uint32_t> handles() const { return handles_; }
    std::size_t size() const { return handles_.size(); }
    std::size_t capacity() const { return chunks_.size() * chunkSize_; }

    void reset() {
        handles_.clear();
        chunk_ = 0;
        offset_ = 0;
    }

  private:
    std::size_t chunkSize_;
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::vector<std::uint32_t> handles_;
    std::size_t chunk_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace tavro::math
