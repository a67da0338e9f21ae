// The swap chain's back buffer drawn in the window's own framebuffer.
//
// Everything else the context draws into is a texture attached to a framebuffer object,
// rows running top to bottom as D3D counts them (the upper-left clip origin). The window's
// framebuffer runs its rows bottom to top, so while it is bound the clip origin is the
// lower-left one and viewports and scissor rectangles are turned over. The pictures come
// out the same; what could tell them apart (a pixel shader reading its position or
// vertical derivatives, blending with destination alpha the window lacks) moves the
// binding back to the textures before that draw.
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"

namespace tavro::gfx {
namespace {

int attachmentSize(GLenum attachment, GLenum parameter) {
    GLint size = 0;
    glGetNamedFramebufferAttachmentParameteriv(0, attachment, parameter, &size);
    return size;
}

unsigned framebufferOf(const Texture2D& texture, GLenum attachment) {
    unsigned name = 0;
    glCreateFramebuffers(1, &name);
    glNamedFramebufferTexture(name, attachment, texture.glName(), 0);
    if (attachment != GL_COLOR_ATTACHMENT0) {
        glNamedFramebufferDrawBuffer(name, GL_NONE);
        glNamedFramebufferReadBuffer(name, GL_NONE);
    }
    return name;
}

bool usesDestinationAlpha(const BlendDesc& desc) {
    auto readsDestAlpha = [](Blend b) { return b == Blend::DestAlpha || b == Blend::InvDestAlpha; };
    const std::size_t targets = desc.independentBlendEnable ? renderTargetSlots : 1;
    for (std::size_t i = 0; i < targets; ++i) {
        const RenderTargetBlendDesc& t = desc.renderTarget[i];
        if (!t.blendEnable) continue;
        if (readsDestAlpha(t.srcBlend) || readsDestAlpha(t.destBlend) || readsDestAlpha(t.srcBlendAlpha) ||
            readsDestAlpha(t.destBlendAlpha)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void DeviceContext::setWindowBackBuffer(const std::shared_ptr<Texture2D>& backBuffer, std::uint32_t windowWidth,
                                        std::uint32_t windowHeight) {
    if (windowMode_) leaveWindowForTextures();
    if (window_.colourFramebuffer) glDeleteFramebuffers(1, &window_.colourFramebuffer);
    window_.colourFramebuffer = 0;
    window_.colour = backBuffer;
    window_.colourSerial = backBuffer ? backBuffer->serial() : 0;
    window_.colourHome = Home::Texture;
    window_.width = windowWidth;
    window_.height = windowHeight;
    window_.sameSize = false;  // until a present sees the window at this size
    if (!backBuffer) return;
    window_.colourFramebuffer = framebufferOf(*backBuffer, GL_COLOR_ATTACHMENT0);
    window_.hasAlpha = attachmentSize(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) >= 8;
    window_.hasDepthStencil = attachmentSize(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) == 24 &&
                              attachmentSize(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) == 8;
    TAVRO_GL_CHECK("SetWindowBackBuffer");
}

void DeviceContext::setWindowDepthBuffer(const std::shared_ptr<Texture2D>& depth) {
    if (windowMode_) leaveWindowForTextures();
    if (window_.depthFramebuffer) glDeleteFramebuffers(1, &window_.depthFramebuffer);
    window_.depthFramebuffer = 0;
    window_.depth.reset();
    window_.depthSerial = 0;
    window_.depthHome = Home::Texture;
    const FormatInfo* info = depth ? formatInfo(depth->desc().format) : nullptr;
    if (!depth || !window_.hasDepthStencil || !info || info->gl.internalFormat != GL_DEPTH24_STENCIL8) return;
    window_.depth = depth;
    window_.depthSerial = depth->serial();
    window_.depthFramebuffer = framebufferOf(*depth, GL_DEPTH_STENCIL_ATTACHMENT);
}

bool DeviceContext::windowCanTake(std::span<RenderTargetView* const> colour, DepthStencilView* depth) const {
    if (!window_.sameSize || colour.empty() || !colour[0] || !isWindowColour(*colour[0]->texture())) return false;
    if (colour[0]->mip() != 0 || colour[0]->slice() != 0) return false;
    for (std::size_t i = 1; i < colour.size(); ++i) {
        if (colour[i]) return false;
    }
    return !depth || (isWindowDepth(*depth->texture()) && depth->mip() == 0 && depth->slice() == 0);
}

void DeviceContext::moveWindowContents(bool colour, bool depth, Home to) {
    const auto needs = [to](Home home) { return home != Home::Both && home != to; };
    const bool moveColour = colour && needs(window_.colourHome) && !window_.colour.expired();
    const bool moveDepth = depth && needs(window_.depthHome) && !window_.depth.expired();
    if (!moveColour && !moveDepth) return;
    if (gl_.scissorTest) glDisable(GL_SCISSOR_TEST);
    const auto w = static_cast<GLint>(window_.width), h = static_cast<GLint>(window_.height);
    // The window's rows run the other way: every copy turns the picture over.
    const auto copy = [&](unsigned textureFramebuffer, GLbitfield mask) {
        if (to == Home::Window) {
            glBlitNamedFramebuffer(textureFramebuffer, 0, 0, 0, w, h, 0, h, w, 0, mask, GL_NEAREST);
        } else {
            glBlitNamedFramebuffer(0, textureFramebuffer, 0, 0, w, h, 0, h, w, 0, mask, GL_NEAREST);
        }
    };
    if (moveColour) {
        copy(window_.colourFramebuffer, GL_COLOR_BUFFER_BIT);
        window_.colourHome = Home::Both;
        ++stats_.windowCopies;
    }
    if (moveDepth) {
        copy(window_.depthFramebuffer, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        window_.depthHome = Home::Both;
        ++stats_.windowCopies;
    }
    if (gl_.scissorTest) glEnable(GL_SCISSOR_TEST);
    TAVRO_GL_CHECK("window copy");
}

void DeviceContext::textureAccess(const Texture2D& texture, bool writes) {
    if (writes) texture.noteWritten();
    if (window_.colourSerial == 0) return;
    const bool colour = isWindowColour(texture), depth = isWindowDepth(texture);
    if (!colour && !depth) return;
    // A read leaves the window bound: the texture gets a copy, and the next draw into the
    // window makes the window's the newer one again.
    if (writes && windowMode_) leaveWindowForTextures();
    moveWindowContents(colour, depth, Home::Texture);
    if (!writes) return;
    if (colour) window_.colourHome = Home::Texture;
    if (depth) window_.depthHome = Home::Texture;
}

void DeviceContext::setWindowMode(bool on) {
    if (windowMode_ == on) return;
    windowMode_ = on;
    // Front faces need no change: with either origin GL judges winding as the picture shows it.
    glClipControl(on ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    for (std::size_t i = 0; i < viewports_.size(); ++i) {
        if (viewportsSent_ >> i & 1) sendViewport(i, viewports_[i]);
        if (scissorsSent_ >> i & 1) sendScissor(i, scissors_[i]);
    }
}

void DeviceContext::sendViewport(std::size_t index, const Viewport& v) {
    const float y = windowMode_ ? static_cast<float>(window_.height) - v.topLeftY - v.height : v.topLeftY;
    glViewportIndexedf(static_cast<GLuint>(index), v.topLeftX, y, v.width, v.height);
    glDepthRangeIndexed(static_cast<GLuint>(index), v.minDepth, v.maxDepth);
    viewports_[index] = v;
    viewportsSent_ |= 1u << index;
    ++stats_.viewportSets;
}

void DeviceContext::sendScissor(std::size_t index, const Rect& r) {
    const GLint y = windowMode_ ? static_cast<GLint>(window_.height) - r.bottom : r.top;
    glScissorIndexed(static_cast<GLuint>(index), r.left, y, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    scissors_[index] = r;
    scissorsSent_ |= 1u << index;
    ++stats_.viewportSets;
}

void DeviceContext::enterWindow(bool depth) {
    moveWindowContents(true, depth, Home::Window);
    window_.colourHome = Home::Window;
    if (depth) window_.depthHome = Home::Window;
}

bool DeviceContext::windowCannotDraw(const LinkedProgram& program) const {
    if (program.readsScreenOrientation) return true;
    return !window_.hasAlpha && blend_ && usesDestinationAlpha(blend_->desc());
}

void DeviceContext::leaveWindowForTextures() {
    moveWindowContents(true, windowDepthBound_, Home::Texture);
    window_.colourHome = Home::Texture;
    if (windowDepthBound_) window_.depthHome = Home::Texture;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFallbackFramebuffer_);
    boundDrawFramebuffer_ = windowFallbackFramebuffer_;
    ++stats_.framebufferBinds;
    setWindowMode(false);
}

namespace {

// A pixel value no picture is likely to hold, to see whether a swap keeps the back buffer.
constexpr float swapProbeColour[4] = {1.0f / 255, 2.0f / 255, 3.0f / 255, 1.0f};

}  // namespace

void DeviceContext::prepareWindowPresent(std::uint32_t windowWidth, std::uint32_t windowHeight) {
    const std::shared_ptr<Texture2D> backBuffer = window_.colour.lock();
    if (!backBuffer) return;
    if (window_.colourHome != Home::Texture && window_.sameSize) {
        // The picture is in the window. Where a swap may not keep the back buffer, the
        // texture keeps a copy for what reads it later; the first such present finds out
        // with one marked pixel, read again after the swap.
        if (window_.swapKeepsBackBuffer != Knowledge::Yes) moveWindowContents(true, false, Home::Texture);
        if (window_.swapKeepsBackBuffer == Knowledge::Unknown) markSwapProbe();
    } else {
        const Texture2DDesc& d = backBuffer->desc();
        if (gl_.scissorTest) glDisable(GL_SCISSOR_TEST);
        glBlitNamedFramebuffer(window_.colourFramebuffer, 0, 0, 0, static_cast<GLint>(d.width),
                               static_cast<GLint>(d.height), 0, static_cast<GLint>(windowHeight),
                               static_cast<GLint>(windowWidth), 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        if (gl_.scissorTest) glEnable(GL_SCISSOR_TEST);
        window_.colourHome = Home::Texture;
        ++stats_.windowCopies;
    }
    // The window's size for the frames to come. A window that has just changed size may
    // still have framebuffers of the old one, so it is drawn in only once a second present
    // finds it at the back buffer's size.
    const bool steady = windowWidth == window_.width && windowHeight == window_.height;
    const bool sameSize = steady && windowWidth == backBuffer->desc().width && windowHeight == backBuffer->desc().height;
    if (!sameSize && window_.sameSize) moveWindowContents(false, true, Home::Texture);
    window_.width = windowWidth;
    window_.height = windowHeight;
    window_.sameSize = sameSize;
}

void DeviceContext::markSwapProbe() {
    liftClearMasks(true, false, false);
    glEnable(GL_SCISSOR_TEST);
    glScissorIndexed(0, 0, 0, 1, 1);
    glClearNamedFramebufferfv(0, GL_COLOR, 0, swapProbeColour);
    if (scissorsSent_ & 1) {
        sendScissor(0, scissors_[0]);
    } else {
        glScissorIndexed(0, 0, 0, static_cast<GLsizei>(window_.width), static_cast<GLsizei>(window_.height));
    }
    glDisable(GL_SCISSOR_TEST);
    restoreClearMasks(true, false, false);
    swapProbeMarked_ = true;
}

void DeviceContext::windowPresented() {
    if (swapProbeMarked_) {
        swapProbeMarked_ = false;
        std::uint8_t pixel[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        const bool kept = pixel[0] == 1 && pixel[1] == 2 && pixel[2] == 3;
        window_.swapKeepsBackBuffer = kept ? Knowledge::Yes : Knowledge::No;
        window_.colourHome = Home::Texture;  // the window's copy has the mark in it
        TAVRO_GL_CHECK("swap probe");
        return;
    }
    // A back buffer the swap did not keep: the texture's copy is the picture.
    if (window_.swapKeepsBackBuffer != Knowledge::Yes && window_.colourHome == Home::Both) {
        window_.colourHome = Home::Texture;
    }
}

}  // namespace tavro::gfx
