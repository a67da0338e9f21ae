#pragma once
// Resolves #include during shader compilation: local includes relative to the directory of
// the including file (a stack of directories, innermost on top), system includes through
// the engine's virtual names ("vorrin", "vlight") served from embedded sources.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/hlsl_compiler.hpp"

namespace tavro {

class ShaderIncludeHandler : public gfx::IncludeHandler {
  public:
    struct IncludeMapping {
        std::string virtualFileName;
        std::uint32_t resourceId;
    };

    void addMapping(const std::string& name, const std::string& virtualFileName, std::uint32_t resourceId);
    void pushDirectory(const std::string& directory);
    void popDirectory();
    const std::vector<std::string>& directoryStack() const { return directoryStack_; }

    bool open(gfx::IncludeType type, const std::string& fileName, const char*& data, std::size_t& size) override;
    void close(const char* data) override;
    std::string lastError() const override { return lastError_; }

  private:
    struct OpenBuffer {
        std::unique_ptr<char[]> bytes;
        bool pushed;
    };
    std::map<std::string, IncludeMapping> includeMappings_;
    std::map<const char*, OpenBuffer> openBuffers_;
    std::vector<std::string> directoryStack_;
    std::string lastError_;
};

// Shader files and included files larger than this are refused before they are read.
inline constexpr std::uint64_t maxShaderFileSize = 4u << 20;

// The directory of a path (everything before its last separator) ending in "/"; a path
// without a separator gives the current directory; a relative path is made absolute.
std::string directoryOfPath(const std::string& path);

// The embedded "SHADER" source with this id, or empty when the plug-in carries none.
std::string_view shaderResource(std::uint32_t id);

// The process's one include handler, with the engine's two virtual names.
ShaderIncludeHandler& shaderIncludeHandler();

}  // namespace tavro
