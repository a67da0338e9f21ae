#include "gpu/default_shaders.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/engine.hpp"
#include "gpu/shader_include_handler.hpp"
#include "gpu/shaders.hpp"
#include "host/fatal_error.hpp"

namespace tavro {
namespace {

// Writes an embedded source to the temporary folder for the time its shaders compile. The
// file sits in a folder of this process's own, so engines starting side by side do not
// overwrite or delete each other's sources.
class TemporarySource {
  public:
    TemporarySource(const char* fileName, std::uint32_t resourceId)
        : folder_(engine().tempFolder + "tavro-" + std::to_string(::getpid())), path_(folder_ + "/" + fileName) {
        std::filesystem::create_directories(folder_);
        std::filesystem::remove(path_);
        std::string_view text = shaderResource(resourceId);
        std::ofstream out(path_, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) host::reportFatalError("Cannot write the engine's shader source to '" + path_ + "'.", 4);
    }
    ~TemporarySource() {
        std::error_code ignored;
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
    Engine& e = engine();
    {
        TemporarySource sprite("ss.fx", 117);
        e.spriteVertexShader = loadShader<VertexShader>(sprite.path(), "VS", "vs_4_0");
        e.spritePixelShader = loadShader<PixelShader>(sprite.path(), "PS", "ps_4_0");
    }
    {
        TemporarySource objects("ds.fx", 101);
        e.defaultVertexShader = loadShader<VertexShader>(objects.path(), "VS", "vs_4_0");
        e.defaultPixelShader = loadShader<PixelShader>(objects.path(), "PS", "ps_4_0");
        e.depthOnlyVertexShader = loadShader<VertexShader>(objects.path(), "DepthOnlyVS", "vs_4_0");
        e.depthOnlyPixelShader = loadShader<PixelShader>(objects.path(), "DepthOnlyPS", "ps_4_0");
    }
}

void releaseDefaultShaders() {
    Engine& e = engine();
    e.spriteVertexShader.reset();
    e.spritePixelShader.reset();
    e.defaultVertexShader.reset();
    e.defaultPixelShader.reset();
    e.depthOnlyVertexShader.reset();
    e.depthOnlyPixelShader.reset();
}

}  // namespace tavro
