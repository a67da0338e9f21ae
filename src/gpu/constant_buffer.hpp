#pragma once
// Shader constants: a CPU copy written by byte offset, and a GPU buffer brought up to date
// only when the buffer is about to be used and only when something was written since.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/handles.hpp"
#include "math/matrix.hpp"
#include "platform/gfx/resources.hpp"

namespace tavro {

class ConstantBuffer : public core::HandleOwner {
  public:
    // The size is rounded up to a multiple of 16 (0 gives 16). A size past the 65536 bytes a
    // shader can see is fatal (exit code 1) naming the running command; throws the engine's
    // exception when the GPU buffer cannot be made.
    ConstantBuffer(bool dynamic, std::uint32_t requestedSize);

    static std::uint32_t roundedSize(std::uint32_t requested);

    // Writes n bytes at offset; beyond the end is fatal (exit code 3).
    void write(std::uint32_t offset, const void* bytes, std::uint32_t n);
    // Stored transposed, as shaders read matrices column by column.
    void writeMatrix(std::uint32_t offset, const math::Float4x4& matrix);

    // Uploads when written since the last upload; every binding calls it first.
    const std::shared_ptr<gfx::Buffer>& getBuffer();

    std::uint32_t size() const { return size_; }
    bool dirty() const { return dirty_; }
    bool dynamic() const { return dynamic_; }
    const std::uint8_t* data() const { return data_.data(); }
    std::uint32_t uploadCount() const { return uploads_; }

  private:
    std::vector<std::uint8_t> data_;
    std::uint32_t size_;
    std::shared_ptr<gfx::Buffer> buffer_;
    bool dirty_ = true;
    bool dynamic_;
    std::uint32_t uploads_ = 0;
};

}  // namespace tavro
