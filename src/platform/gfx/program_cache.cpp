/*
 * Links GL programs from sets of stage shaders. linkProgram turns each present stage into GLSL in
 * stage order, giving every stage the previous present stage's outputs and one shared binding
 * counter, compiles it, checks the binding totals and links. ProgramCache keeps each program keyed
 * by its stages' serials and always asks for the instance-stream rewrite. Each cache adds itself
 * to a process-wide list, so forgetShader can drop programs from all of them at once.
 */
#include "platform/gfx/program_cache.hpp"

#include <epoxy/gl.h>

#include "platform/gfx/glsl_generator.hpp"
#include "platform/gfx/shader_objects.hpp"

namespace tavro::gfx {
namespace {

GLenum glShaderType(ShaderStage s) {
    switch (s) {
        case ShaderStage::Vertex: return GL_VERTEX_SHADER;
        case ShaderStage::Hull: return GL_TESS_CONTROL_SHADER;
        case ShaderStage::Domain: return GL_TESS_EVALUATION_SHADER;
        case ShaderStage::Geometry: return GL_GEOMETRY_SHADER;
        case ShaderStage::Pixel: return GL_FRAGMENT_SHADER;
        case ShaderStage::Compute: return GL_COMPUTE_SHADER;
    }
    return GL_VERTEX_SHADER;
}

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The buffer holds at least one byte, so data() is writable even when GL reports an empty log,
    // and returning c_str() cuts the string at the first null.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.c_str();
}

}  // namespace

namespace {
// A function-local static exists before any cache constructor adds itself, whatever the order of
// static initialization.
std::vector<ProgramCache*>& liveCaches() {
    static std::vector<ProgramCache*> caches;
    return caches;
}
}  // namespace

ProgramCache::ProgramCache() { liveCaches().push_back(this); }

ProgramCache::~ProgramCache() { std::erase(liveCaches(), this); }

// An entry is erased when any stage slot of its key equals the serial.
void ProgramCache::forgetShader(std::uint64_t serial) {
    for (ProgramCache* cache : liveCaches()) {
        std::erase_if(cache->programs_, [serial](const auto& entry) {
            for (std::uint64_t s : entry.first) {
                if (s == serial) return true;
            }
            return false;
        });
    }
}

namespace {

// Whether a pixel shader sees which way the target's rows run: its pixel position, the
// vertical derivatives, sample positions. A window framebuffer runs them the other way.
bool readsScreenOrientation(const std::string& source) {
    // This is a plain substring search, so a match inside a comment or inside a longer identifier
    // also counts.
    for (const char* word : {"gl_FragCoord", "dFdy", "gl_SamplePosition", "interpolateAtOffset", "interpolateAtSample"}) {
        if (source.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

LinkedProgram::~LinkedProgram() {
    if (glName) glDeleteProgram(glName);
}

std::unique_ptr<LinkedProgram> linkProgram(const StageSet& stages, bool instanceStreams) {
    auto program = std::make_unique<LinkedProgram>();
    BindingCounters counters;
    // upstream points at the outputs of the last present stage, and is null for the first. Absent
    // stages are skipped without resetting it, so a pixel shader with no geometry or domain stage
    // is given the vertex stage's outputs.
    const std::vector<SignatureElement>* upstream = nullptr;
    std::vector<SignatureElement> previousOutputs;
    std::vector<GLuint> shaders;
    const Shader* hull = stages[stageIndex(ShaderStage::Hull)];
    bool ok = true;
    for (std::size_t i = 0; i < shaderStageCount && ok; ++i) {
        const Shader* shader = stages[i];
        if (!shader) continue;
        StageGlsl glsl;
        if (!generateStageGlsl(shader->bytecode(), upstream, hull ? &hull->bytecode() : nullptr, counters, glsl,
                               instanceStreams)) {
            program->log = shader->bytecode().sourceName + " (" + shader->bytecode().entryPoint + "): " + glsl.error;
            ok = false;
            break;
        }
        GLuint glShader = glCreateShader(glShaderType(shader->stage()));
        const char* text = glsl.source.c_str();
        glShaderSource(glShader, 1, &text, nullptr);
        glCompileShader(glShader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(glShader, GL_COMPILE_STATUS, &compiled);
        // The shader is recorded even when it fails to compile, so the loop at the end deletes it.
        // The cleared ok flag then stops the loop.
        shaders.push_back(glShader);
        if (!compiled) {
            program->log = shader->bytecode().entryPoint + ": " + shaderLog(glShader) + "\n" + glsl.source;
            ok = false;
        }
        program->bindings.insert(program->bindings.end(), glsl.bindings.begin(), glsl.bindings.end());
        if (shader->stage() == ShaderStage::Pixel) program->readsScreenOrientation = readsScreenOrientation(glsl.source);
        if (glsl.instanceStream) program->instanceStream = std::move(glsl.instanceStream);
        program->glsl.push_back(std::move(glsl.source));
        // The outputs are moved into a vector outside the loop so that upstream still points at
        // live data on the next iteration.
        previousOutputs = std::move(glsl.outputs);
        upstream = &previousOutputs;
    }
    // The context's shadow of GL bindings covers this many of each.
    if (ok && (counters.uniformBuffers > 96 || counters.storageBuffers > 96 || counters.textureUnits > 192 ||
               counters.imageUnits > 32)) {
        program->log = "the stages use more resources than the GL bindings available";
        ok = false;
    }
    if (ok && !shaders.empty()) {
        program->glName = glCreateProgram();
        for (GLuint s : shaders) glAttachShader(program->glName, s);
        glLinkProgram(program->glName);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->glName, GL_LINK_STATUS, &linked);
        program->linked = linked == GL_TRUE;
        if (!program->linked) program->log = programLog(program->glName);
        // Detaching after the link lets the glDeleteShader calls below free the shader objects
        // now, not when the program is deleted.
        for (GLuint s : shaders) glDetachShader(program->glName, s);
    }
    for (GLuint s : shaders) glDeleteShader(s);
    return program;
}

const LinkedProgram& ProgramCache::get(const StageSet& stages) {
    std::array<std::uint64_t, shaderStageCount> key{};
    // Vertex serial 7 and pixel serial 9, with no other stages, make a key holding 7 and 9 at
    // those stages' indices and 0 everywhere else.
    for (std::size_t i = 0; i < shaderStageCount; ++i) key[i] = stages[i] ? stages[i]->serial() : 0;
    auto it = programs_.find(key);
    if (it != programs_.end()) return *it->second;
    ++links_;
    auto made = linkProgram(stages, true);
    // The map owns the program, so the returned reference stays valid until clear(), forgetShader
    // or the cache's destruction removes the entry.
    return *programs_.emplace(key, std::move(made)).first->second;
}

}  // namespace tavro::gfx
