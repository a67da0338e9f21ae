/*
 * Wraps one SPIRV-Cross context; the compiler and resource lists are created from it and released
 * with it in the destructor. Any failed step leaves the compiler null, so valid() reports false
 * and error() holds the library's last message.
 */
#include "platform/gfx/spirv_cross_session.hpp"

namespace tavro::gfx {

SpirvCrossSession::SpirvCrossSession(const std::vector<std::uint32_t>& spirv, spvc_backend backend) {
    if (spvc_context_create(&context_) != SPVC_SUCCESS) return;
    // The callback writes into this object through its address, one reason copying is deleted.
    spvc_context_set_error_callback(
        context_, [](void* self, const char* text) { static_cast<SpirvCrossSession*>(self)->error_ = text; }, this);
    spvc_parsed_ir ir = nullptr;
    if (spvc_context_parse_spirv(context_, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS) return;
    spvc_context_create_compiler(context_, backend, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler_);
}

SpirvCrossSession::~SpirvCrossSession() {
    if (context_) spvc_context_destroy(context_);
}

spvc_resources SpirvCrossSession::resources() {
    if (!resources_ && compiler_) spvc_compiler_create_shader_resources(compiler_, &resources_);
    return resources_;
}

std::vector<spvc_reflected_resource> SpirvCrossSession::list(spvc_resource_type type) {
    const spvc_reflected_resource* items = nullptr;
    std::size_t count = 0;
    if (!resources() || spvc_resources_get_resource_list_for_type(resources_, type, &items, &count) != SPVC_SUCCESS) {
        return {};
    }
    // The items are copied out because the returned array belongs to the context.
    return {items, items + count};
}

}  // namespace tavro::gfx
