#pragma once
// SPIR-V of one stage to GLSL 4.50 for one particular program: inputs placed where the
// previous stage wrote the same semantic, resources renamed per stage and given GL
// bindings from the program's running counters, texture/sampler pairs combined.
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/instance_streams.hpp"
#include "platform/gfx/program_cache.hpp"

namespace tavro::gfx {

struct BindingCounters {
    std::uint16_t uniformBuffers = 0, storageBuffers = 0, textureUnits = 0, imageUnits = 0;
};

struct StageGlsl {
    std::string source;
    std::vector<ProgramBinding> bindings;
    std::vector<SignatureElement> outputs;  // as placed, for the next stage
    std::optional<InstanceStream> instanceStream;  // vertex stage: a buffer read as attributes
    std::string error;
};

// `upstream`: outputs of the previous present stage (null for the first). `hull`: the hull
// shader when generating a domain shader, whose tessellation modes GL wants here.
// `instanceStreams`: a structured buffer a vertex shader reads only at its instance's index
// becomes per-instance attributes (instance_streams.hpp).
bool generateStageGlsl(const ShaderBytecode& bytecode, const std::vector<SignatureElement>* upstream,
                       const ShaderBytecode* hull, BindingCounters& counters, StageGlsl& out,
                       bool instanceStreams = false);

}  // namespace tavro::gfx
