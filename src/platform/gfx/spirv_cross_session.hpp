#pragma once
// One SPIRV-Cross context and compiler over a SPIR-V module, released together. Errors
// of the library are kept as text instead of being printed.
#include <spirv_cross/spirv_cross_c.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::gfx {

class SpirvCrossSession {
  public:
    SpirvCrossSession(const std::vector<std::uint32_t>& spirv, spvc_backend backend);
    ~SpirvCrossSession();
    SpirvCrossSession(const SpirvCrossSession&) = delete;
    SpirvCrossSession& operator=(const SpirvCrossSession&) = delete;

    bool valid() const { return compiler_ != nullptr; }
    spvc_compiler compiler() const { return compiler_; }
    spvc_resources resources();
    std::vector<spvc_reflected_resource> list(spvc_resource_type type);
    const std::string& error() const { return error_; }
    void setError(std::string text) { error_ = std::move(text); }

  private:
    spvc_context context_ = nullptr;
    spvc_compiler compiler_ = nullptr;
    spvc_resources resources_ = nullptr;
    std::string error_;
};

}  // namespace tavro::gfx
