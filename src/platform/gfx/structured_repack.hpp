#pragma once
// Structured buffers whose HLSL packing GLSL cannot express (float3 records, a float then a
// float3) are seen by shaders through a copy in the GL layout. The copy is refreshed on the
// GPU when the buffer's contents changed, and written back after a shader wrote to it, so
// the bytes the engine writes mean in every shader what they mean in HLSL.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/serial_id.hpp"

namespace tavro::gfx {

class Buffer;
struct ProgramBinding;

class StructuredRepacker {
  public:
    StructuredRepacker();
    ~StructuredRepacker();
    StructuredRepacker(const StructuredRepacker&) = delete;
    StructuredRepacker& operator=(const StructuredRepacker&) = delete;

    struct Copy {
        SerialId serial = 0;  // new whenever the copy gets a new GL buffer
        unsigned glBuffer = 0;
        std::uint64_t size = 0;
    };
    // The GL-layout copy of `size` bytes at `offset` of `source` for this binding's layout.
    Copy toGlLayout(const std::shared_ptr<Buffer>& source, std::uint64_t offset, std::uint64_t size,
                    const ProgramBinding& binding, bool& refreshed);
    // Writes the copy back into `source` after a shader wrote to it.
    void writeBack(const std::shared_ptr<Buffer>& source, std::uint64_t offset, std::uint64_t size,
                   const ProgramBinding& binding);

  private:
    struct Entry {
        std::weak_ptr<Buffer> source;
        std::uint64_t offset = 0;
        const void* layout = nullptr;
        unsigned glBuffer = 0;
        SerialId serial = 0;
        std::uint64_t capacity = 0;
        std::uint64_t version = 0;
    };
    Entry& entryFor(const std::shared_ptr<Buffer>& source, std::uint64_t offset, const ProgramBinding& binding);
    unsigned mapBuffer(const ProgramBinding& binding);
    void run(unsigned from, std::uint64_t fromOffset, unsigned to, std::uint64_t toOffset, std::uint32_t records,
             const ProgramBinding& binding, bool toHlsl);

    unsigned program_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::pair<const void*, unsigned>> maps_;
    std::vector<std::shared_ptr<const std::vector<std::uint32_t>>> keptLayouts_;
};

}  // namespace tavro::gfx
