/*
 * Keeps GPU copies of structured-buffer records in GL packing. A compute shader builds each copy
 * from HLSL-packed source bytes, moving every word to the place a per-layout word map gives it,
 * and runs in reverse for write-back. A copy is keyed by source buffer, offset and layout.
 * toGlLayout grows the copy's buffer when it is too small and repacks only when the source's
 * content version differs from the one the copy last matched; writeBack records the version it
 * leaves behind.
 */
#include "platform/gfx/structured_repack.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>

#include "platform/gfx/gl_check.hpp"
#include "platform/gfx/program_cache.hpp"
#include "platform/gfx/resources.hpp"

namespace tavro::gfx {
namespace {

// One invocation per HLSL word; the map gives the word's place in a GL record.
const char* repackSource = R"(#version 450
layout(local_size_x = 64) in;
layout(std430, binding = 0) readonly buffer Source { uint source[]; };
layout(std430, binding = 1) buffer Destination { uint destination[]; };
layout(std430, binding = 2) readonly buffer Layout { uint glWordOf[]; };
layout(location = 0) uniform uvec4 shape;  // HLSL words, GL words per record, records, to HLSL
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= shape.x * shape.z) return;
    uint record = i / shape.x, word = i % shape.x;
    uint hlsl = i, gl = record * shape.y + glWordOf[word];
    if (shape.w == 0u) destination[gl] = source[hlsl]; else destination[hlsl] = source[gl];
}
)";

}  // namespace

StructuredRepacker::StructuredRepacker() {
    GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    glShaderSource(shader, 1, &repackSource, nullptr);
    glCompileShader(shader);
    program_ = glCreateProgram();
    glAttachShader(program_, shader);
    glLinkProgram(program_);
    glDeleteShader(shader);
    TAVRO_GL_CHECK("StructuredRepacker");
}

StructuredRepacker::~StructuredRepacker() {
    for (Entry& e : entries_) glDeleteBuffers(1, &e.glBuffer);
    for (auto& m : maps_) glDeleteBuffers(1, &m.second);
    if (program_) glDeleteProgram(program_);
}

unsigned StructuredRepacker::mapBuffer(const ProgramBinding& binding) {
    // Maps are keyed by the address of the binding's layout vector, so bindings that share one
    // vector share one map buffer.
    const void* key = binding.repack.get();
    for (auto& m : maps_) {
        if (m.first == key) return m.second;
    }
    GLuint name = 0;
    glCreateBuffers(1, &name);
    glNamedBufferStorage(name, static_cast<GLsizeiptr>(binding.repack->size() * 4), binding.repack->data(), 0);
    maps_.emplace_back(key, name);
    keptLayouts_.push_back(binding.repack);  // keeps the key's address from being reused
    return name;
}

StructuredRepacker::Entry& StructuredRepacker::entryFor(const std::shared_ptr<Buffer>& source, std::uint64_t offset,
                                                        const ProgramBinding& binding) {
    // Entries whose source buffer has been destroyed are dropped first, along with their GL
    // copies.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](Entry& e) {
                                      if (!e.source.expired()) return false;
                                      glDeleteBuffers(1, &e.glBuffer);
                                      return true;
                                  }),
                   entries_.end());
    for (Entry& e : entries_) {
        // The same buffer at two offsets, or under two layouts, gets two separate copies.
        if (e.offset == offset && e.layout == binding.repack.get() && e.source.lock() == source) return e;
    }
    Entry e;
    e.source = source;
    e.offset = offset;
    e.layout = binding.repack.get();
    entries_.push_back(e);
    // A new entry has no GL buffer and a capacity of 0, so toGlLayout creates one. The reference
    // stays valid only until entries_ next changes.
    return entries_.back();
}

void StructuredRepacker::run(unsigned from, std::uint64_t fromOffset, unsigned to, std::uint64_t toOffset,
                             std::uint32_t records, const ProgramBinding& binding, bool toHlsl) {
    auto hlslWords = static_cast<std::uint32_t>(binding.repack->size());
    // Byte ranges follow the direction: with an HLSL stride of 12, a GL stride of 16 and 10
    // records, the forward pass reads 120 bytes and writes 160.
    std::uint64_t fromBytes = std::uint64_t(records) * (toHlsl ? binding.glStride : binding.hlslStride);
    std::uint64_t toBytes = std::uint64_t(records) * (toHlsl ? binding.hlslStride : binding.glStride);
    // The first barrier makes earlier writes to the source visible to the compute reads; the
    // second makes the results visible to whatever uses them next.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    glUseProgram(program_);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, from, static_cast<GLintptr>(fromOffset),
                      static_cast<GLsizeiptr>(fromBytes));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, to, static_cast<GLintptr>(toOffset), static_cast<GLsizeiptr>(toBytes));
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, mapBuffer(binding));
    glUniform4ui(0, hlslWords, binding.glStride / 4, records, toHlsl ? 1u : 0u);
    // Runs one invocation per HLSL word, rounded up to groups of 64: 3 words and 10 records need
    // 30 invocations, which is one group, and the extra invocations return early in the shader.
    glDispatchCompute((hlslWords * records + 63) / 64, 1, 1);
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    TAVRO_GL_CHECK("StructuredRepack");
}

StructuredRepacker::Copy StructuredRepacker::toGlLayout(const std::shared_ptr<Buffer>& source, std::uint64_t offset,
                                                        std::uint64_t size, const ProgramBinding& binding,
                                                        bool& refreshed) {
    refreshed = false;
    Entry& e = entryFor(source, offset, binding);
    // Only whole records count: 130 bytes at stride 12 give 10.
    auto records = static_cast<std::uint32_t>(size / binding.hlslStride);
    // The size is at least 16 bytes, so even zero records yield a buffer that can be bound.
    std::uint64_t needed = std::max<std::uint64_t>(std::uint64_t(records) * binding.glStride, 16);
    if (e.capacity < needed) {
        if (e.glBuffer) glDeleteBuffers(1, &e.glBuffer);
        glCreateBuffers(1, &e.glBuffer);
        // A new GL buffer gets a new serial, which tells holders of the old Copy that the name has
        // changed.
        e.serial = newSerialId();
        glNamedBufferStorage(e.glBuffer, static_cast<GLsizeiptr>(needed), nullptr, GL_DYNAMIC_STORAGE_BIT);
        e.capacity = needed;
        e.version = 0;
    }
    if (e.version != source->contentVersion() && records > 0) {
        run(source->storage().glName, source->storage().offset + offset, e.glBuffer, 0, records, binding, false);
        refreshed = true;
    }
    e.version = source->contentVersion();
    return {e.serial, e.glBuffer, needed};
}

void StructuredRepacker::writeBack(const std::shared_ptr<Buffer>& source, std::uint64_t offset, std::uint64_t size,
                                   const ProgramBinding& binding) {
    Entry& e = entryFor(source, offset, binding);
    auto records = static_cast<std::uint32_t>(size / binding.hlslStride);
    // There is nothing to copy back without a copy or a whole record.
    if (!e.glBuffer || records == 0) return;
    run(e.glBuffer, 0, source->storage().glName, source->storage().offset + offset, records, binding, true);
    source->touch();
    e.version = source->contentVersion();  // the copy already holds what was written
}

}  // namespace tavro::gfx
