/*
 * Holds one vertex as raw bytes sized by its layout and reads and writes them either at byte
 * offsets or at the offset the layout finds for a named semantic with an index. Every access is
 * range-checked against the whole vertex, and a failure is fatal with exit 3, naming the command
 * through findCommandName. An unknown semantic makes a write return false but makes a read throw.
 */
#include "gpu/vertex.hpp"

#include <cstring>
#include <string>

#include "core/fatal_error.hpp"
#include "core/generic_exception.hpp"

namespace tavro {

// A zero-size layout still allocates one byte, so data_ is never null, while size_ stays 0.
VertexLayoutVertex::VertexLayoutVertex(std::shared_ptr<const VertexLayout> layout)
    : data_(std::make_unique<std::uint8_t[]>(layout->vertexSize() == 0 ? 1 : layout->vertexSize())),
      layout_(std::move(layout)),
      size_(layout_->vertexSize()) {}

void VertexLayoutVertex::write(std::uint32_t offset, const void* source, std::uint32_t count,
                               const char* functionName) {
    if (!fits(offset, count)) outOfRange(offset, count, functionName);
    std::memcpy(data_.get() + offset, source, count);
}

void VertexLayoutVertex::read(std::uint32_t offset, void* destination, std::uint32_t count,
                              const char* functionName) const {
    if (!fits(offset, count)) outOfRange(offset, count, functionName);
    std::memcpy(destination, data_.get() + offset, count);
}

// The count is checked against the whole vertex, not against the semantic's own width. An unknown
// semantic returns false, so callers can skip elements the layout lacks.
bool VertexLayoutVertex::writeSemantic(std::string_view name, std::uint32_t index, const void* source,
                                       std::uint32_t count, const char* functionName) {
    const std::uint32_t offset = layout_->findOffset(name, index);
    if (offset == VertexLayout::noSuchElement) return false;
    write(offset, source, count, functionName);
    return true;
}

void VertexLayoutVertex::readSemantic(std::string_view name, std::uint32_t index, void* destination,
                                      std::uint32_t count, const char* functionName) const {
    const std::uint32_t offset = layout_->findOffset(name, index);
    // Reads treat an unknown semantic as an error because there would be nothing to fill the
    // destination with.
    if (offset == VertexLayout::noSuchElement) throw ex::GenericException("No such Vertex semantic exists!");
    read(offset, destination, count, functionName);
}

// A null functionName falls back to the class name before the command lookup.
void VertexLayoutVertex::outOfRange(std::uint32_t offset, std::uint32_t count, const char* functionName) const {
    // Same exit code as the other buffer overflows of the engine.
    core::reportFatalError("Cannot access " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                               " of a " + std::to_string(size_) + "-byte Vertex in " +
                               core::findCommandName(functionName ? functionName : "VertexLayout::Vertex") +
                               " since it would reach beyond the vertex!",
                           3);
}

}  // namespace tavro
