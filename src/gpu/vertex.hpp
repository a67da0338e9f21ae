#pragma once
// One vertex held on the CPU, laid out by a VertexLayout. The host fills and reads it by
// semantic or by byte offset and copies it into its own memory; it never touches a mesh.
// The vertex keeps its layout alive, so deleting the layout's handle leaves it usable.
#include <cstdint>
#include <memory>
#include <string_view>

#include "gpu/vertex_layout.hpp"
#include "core/handles.hpp"

namespace tavro {

class VertexLayoutVertex : public core::HandleOwner {
  public:
    // All bytes zero; `size` is the layout's vertexSize now (0 for a layout not yet final).
    explicit VertexLayoutVertex(std::shared_ptr<const VertexLayout> layout);

    std::uint32_t size() const { return size_; }
    const std::uint8_t* data() const { return data_.get(); }
    const VertexLayout& layout() const { return *layout_; }

    // Whether `count` bytes at `offset` lie inside the vertex.
    bool fits(std::uint32_t offset, std::uint32_t count) const {
        return std::uint64_t{offset} + count <= size_;
    }

    // Plain byte copies. A range outside the vertex is fatal (exit code 3) naming the
    // command whose function is `functionName`; nothing is written or read then.
    void write(std::uint32_t offset, const void* source, std::uint32_t count, const char* functionName);
    void read(std::uint32_t offset, void* destination, std::uint32_t count, const char* functionName) const;

    // By semantic: a write to a semantic the layout lacks does nothing (returns false); a
    // read of one raises ex::GenericException "No such Vertex semantic exists!".
    bool writeSemantic(std::string_view name, std::uint32_t index, const void* source, std::uint32_t count,
                       const char* functionName);
    void readSemantic(std::string_view name, std::uint32_t index, void* destination, std::uint32_t count,
                      const char* functionName) const;

  private:
    [[noreturn]] void outOfRange(std::uint32_t offset, std::uint32_t count, const char* functionName) const;

    std::unique_ptr<std::uint8_t[]> data_;
    std::shared_ptr<const VertexLayout> layout_;
    std::uint32_t size_;
};

}  // namespace tavro
