/*
 * Compiles the engine's shaders from sources that the compiler reads as files. TemporarySource
 * writes each source to a temporary file, every entry point is compiled from that path as shader
 * model 4.0, and the file is removed when its block ends. The sprite, object and one-texel sources
 * each get their own block, so only one of their temporary files exists at a time. Compiled
 * shaders go into the default pipeline, except the drawables' shaders, which are returned to the
 * caller.
 */
#include "gpu/default_shaders.hpp"
#include "gpu/default_pipeline.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/engine_state.hpp"
#include "gpu/shader_include_handler.hpp"
#include "gpu/shaders.hpp"
#include "core/fatal_error.hpp"
#include "platform/resources.hpp"

namespace tavro {
namespace {

// Writes an embedded source to the temporary folder for the time its shaders compile. The
// file sits in a folder of this process's own, so engines starting side by side do not
// overwrite or delete each other's sources.
class TemporarySource {
  public:
    TemporarySource(const char* fileName, std::uint32_t resourceId)
        : TemporarySource(fileName, shaderResource(resourceId)) {}
    TemporarySource(const char* fileName, std::string_view text)
        : folder_(engineState().tempFolder + "tavro-" + std::to_string(::getpid())), path_(folder_ + "/" + fileName) {
        std::filesystem::create_directories(folder_);
        // A file left from before is removed first, so the write starts from nothing whatever was
        // there.
        std::filesystem::remove(path_);
        std::ofstream out(path_, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // A failed open or write leaves the stream failed, and that is fatal with exit code 4.
        if (!out) core::reportFatalError("Cannot write the engine's shader source to '" + path_ + "'.", 4);
    }
    ~TemporarySource() {
        std::error_code ignored;
        // The error_code forms never throw, which matters because a throw out of this destructor
        // would end the program.
        std::filesystem::remove(path_, ignored);
        std::filesystem::remove(folder_, ignored);  // only when empty
    }
    const std::string& path() const { return path_; }

  private:
    std::string folder_;
    std::string path_;
};

}  // namespace

void compileDefaultShaders() {
    {
        TemporarySource sprite("ss.fx", 117);
        defaultPipeline().spriteVertexShader = loadShader<VertexShader>(sprite.path(), "VS", "vs_4_0");
        defaultPipeline().spritePixelShader = loadShader<PixelShader>(sprite.path(), "PS", "ps_4_0");
    }
    {
        TemporarySource objects("ds.fx", 101);
        defaultPipeline().defaultVertexShader = loadShader<VertexShader>(objects.path(), "VS", "vs_4_0");
        defaultPipeline().defaultPixelShader = loadShader<PixelShader>(objects.path(), "PS", "ps_4_0");
        defaultPipeline().depthOnlyVertexShader = loadShader<VertexShader>(objects.path(), "DepthOnlyVS", "vs_4_0");
        defaultPipeline().depthOnlyPixelShader = loadShader<PixelShader>(objects.path(), "DepthOnlyPS", "ps_4_0");
    }
    {
        // This source comes from a resource file found by path, not from an embedded resource id.
        TemporarySource oneTexel("one_texel.fx", platform::findResource("shaders/one_texel.fx"));
        defaultPipeline().oneTexelVertexShader = loadShader<VertexShader>(oneTexel.path(), "VS", "vs_4_0");
        defaultPipeline().oneTexelPixelShader = loadShader<PixelShader>(oneTexel.path(), "PS", "ps_4_0");
    }
}

void compileLineShaders() {
    // Compilation is skipped only when both shaders already exist; if just one does, both are
    // compiled again.
    if (defaultPipeline().lineVertexShader && defaultPipeline().linePixelShader) return;
    TemporarySource lines("ls.fx", 111);
    defaultPipeline().lineVertexShader = loadShader<VertexShader>(lines.path(), "VS", "vs_4_0");
    defaultPipeline().linePixelShader = loadShader<PixelShader>(lines.path(), "PS", "ps_4_0");
}

DrawableShaders compileDrawableShaders() {
    // Nothing is cached: each call compiles all five shaders anew, and the caller owns the result.
    TemporarySource source("drawables.fx", platform::findResource("shaders/drawables.fx"));
    DrawableShaders shaders;
    shaders.vertex = loadShader<VertexShader>(source.path(), "VS", "vs_4_0");
    shaders.rect = loadShader<PixelShader>(source.path(), "RectPS", "ps_4_0");
    shaders.circle = loadShader<PixelShader>(source.path(), "CirclePS", "ps_4_0");
    shaders.image = loadShader<PixelShader>(source.path(), "ImagePS", "ps_4_0");
    shaders.text = loadShader<PixelShader>(source.path(), "TextPS", "ps_4_0");
    return shaders;
}

// The drawables' shaders are not touched here; they belong to whoever called
// compileDrawableShaders.
void releaseDefaultShaders() {
    defaultPipeline().spriteVertexShader.reset();
    defaultPipeline().spritePixelShader.reset();
    defaultPipeline().defaultVertexShader.reset();
    defaultPipeline().defaultPixelShader.reset();
    defaultPipeline().depthOnlyVertexShader.reset();
    defaultPipeline().depthOnlyPixelShader.reset();
    defaultPipeline().oneTexelVertexShader.reset();
    defaultPipeline().oneTexelPixelShader.reset();
    defaultPipeline().lineVertexShader.reset();
    defaultPipeline().linePixelShader.reset();
}

}  // namespace tavro
