/*
 * Keeps shader constants in a CPU byte vector sized to a multiple of 16, alongside a GPU buffer of
 * the same size. write and writeMatrix change only the vector and mark it dirty. getBuffer copies
 * the whole vector up before handing the buffer out: by mapping with discard for a dynamic buffer,
 * or by a subresource update otherwise.
 */
#include "gpu/constant_buffer.hpp"

#include <cstring>

#include "core/checked_size.hpp"
#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "core/generic_exception.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/limits.hpp"

namespace tavro {

std::uint32_t ConstantBuffer::roundedSize(std::uint32_t requested) {
    if (requested == 0) return 16;
    // Rounds up to the next multiple of 16: 20 gives 20 - 3 + 15 = 32, 16 gives 16 - 15 + 15 = 16,
    // and 1 gives 1 - 0 + 15 = 16.
    return requested - ((requested - 1) & 15) + 15;
}

namespace {
// Checked before the rounding, which would wrap a size near 2^32 to 0. Exit code 1, as
// when the device refuses the buffer.
std::uint32_t bindableSize(std::uint32_t requested) {
    core::requireWithin(requested, gfx::limit::constantBufferBytes, "a constant buffer", "bytes", 1);
    return ConstantBuffer::roundedSize(requested);
}
}  // namespace

ConstantBuffer::ConstantBuffer(bool dynamic, std::uint32_t requestedSize)
    : data_(bindableSize(requestedSize), 0), size_(roundedSize(requestedSize)), dynamic_(dynamic) {
    gfx::Device& device = requireDevice();
    gfx::BufferDesc desc;
    desc.byteWidth = size_;
    desc.usage = dynamic ? gfx::Usage::Dynamic : gfx::Usage::Default;
    desc.cpuAccessFlags = dynamic ? gfx::cpuAccess::Write : 0;
    desc.bindFlags = gfx::bind::ConstantBuffer;
    buffer_ = device.createBuffer(desc);
    if (!buffer_) throw ex::GenericException("Failed to create constant buffer!");
}

void ConstantBuffer::write(std::uint32_t offset, const void* bytes, std::uint32_t n) {
    // Summed in 64 bits so that an offset near 2^32 plus n cannot wrap around and slip under the
    // check.
    if (static_cast<std::uint64_t>(offset) + n > size_) {
        core::reportFatalError("Cannot add member to ConstantBuffer since it would cause a buffer overflow!", 3);
    }
    std::memcpy(data_.data() + offset, bytes, n);
    dirty_ = true;
}

void ConstantBuffer::writeMatrix(std::uint32_t offset, const math::Float4x4& matrix) {
    const math::Float4x4 transposed = math::transpose(matrix);
    write(offset, transposed.data(), sizeof transposed);
}

const std::shared_ptr<gfx::Buffer>& ConstantBuffer::getBuffer() {
    if (!dirty_) return buffer_;
    gfx::DeviceContext& context = *engineState().context;
    if (dynamic_) {
        if (void* mapped = context.map(*buffer_, gfx::MapType::WriteDiscard)) {
            std::memcpy(mapped, data_.data(), size_);
            context.unmap(*buffer_);
        }
    } else {
        context.updateSubresource(*buffer_, data_.data());
    }
    ++uploads_;
    dirty_ = false;
    return buffer_;
}

}  // namespace tavro
