// A camera's colour and depth outputs: images it renders into.
#include <algorithm>

#include "platform/gfx/format.hpp"
#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/sr_buffer.hpp"
#include "image/image.hpp"
#include "platform/dialog.hpp"
#include "render/camera.hpp"

namespace tavro {
namespace {

// Shows a warning dialog with the given caption, then returns so the calling setter can return
// straight after it.
void warn(const std::string& text, const char* caption) {
    platform::showMessageBox(text, caption, platform::DialogIcon::Warning);
}

// Slots a camera may use: eight in TAVRO mode, one in DX10 mode.
bool slotAllowed(std::uint32_t slot) { return engineState().tavroMode() ? slot <= 7 : slot == 0; }

// Makes a view of mip 0 on one array slice; a slice past the end is clamped to the last one, so
// slice 9 of a 4-slice image gives slice 3.
std::shared_ptr<gfx::RenderTargetView> viewOn(const Image& image, std::uint32_t arraySlice) {
    const std::uint32_t slice = std::min(image.desc().arraySize - 1, arraySlice);
    return engineState().device->createRenderTargetView(image.texture(), 0, slice);
}

}  // namespace

// A slot out of range is ignored, and an empty slot leaves the count alone. Once no colour view is
// left, the depth view goes too, and so does the depth image unless the engine owns the targets;
// the viewport size drops to 0x0 but its depth range is kept.
void Camera::releaseRenderTarget(std::uint32_t slot) {
    if (slot >= static_cast<std::uint32_t>(maxCameraTargets)) return;
    if (renderTargetViews[slot]) {
        renderTargetViews[slot].reset();
        targetImages[slot].reset();
        --renderTargetCount;
    }
    const bool anyColour =
        std::any_of(renderTargetViews.begin(), renderTargetViews.end(), [](const auto& v) { return v != nullptr; });
    if (!anyColour && depthStencilView) {
        if (!engineOwnedTargets) depthImage.reset();
        depthStencilView.reset();
        viewport = {0, 0, 0, 0, viewport.minDepth, viewport.maxDepth};
    }
}

// The slot is released before the size check, so replacing a camera's only target with one of
// another size passes the check, since the count is then 0. It also drops the depth buffer, which
// the caller must set again.
void Camera::setRenderTarget(std::uint32_t slot, std::uint32_t arraySlice, std::shared_ptr<Image> image) {
    if (isMainCamera()) return warn("Cannot set custom render target of main system Camera!", "Camera::SetRenderTarget");
    if (!slotAllowed(slot)) {
        return warn("Can only set up to 8 render targets for a camera (0..7) in TAVRO mode or 1 (0) in DX10 "
                    "compatibility mode!",
                    "Camera::SetRenderTarget");
    }
    releaseRenderTarget(slot);
    const gfx::Texture2DDesc& d = image->desc();
    if (renderTargetCount > 0 && (d.width != static_cast<std::uint32_t>(viewport.width) ||
                                  d.height != static_cast<std::uint32_t>(viewport.height))) {
        core::reportFatalError("Render target dimensions differ for the same camera!\r\nThis is not allowed; all render "
                               "targets must be of the same size.",
                               "Camera::SetRenderTarget", 996);
    }
    // The image is stored before its view is made, and it is released again if making the view
    // fails, so the slot never holds an image without a view.
    targetImages[slot] = image;
    renderTargetViews[slot] = viewOn(*image, arraySlice);
    if (!renderTargetViews[slot]) {
        platform::showMessageBox("Failed to create render target view", "Camera::SetRenderTarget",
                                 platform::DialogIcon::Error);
        targetImages[slot].reset();
        return;
    }
    ++renderTargetCount;
    // Every successful set resizes the viewport to the image and resets its depth range to 0..1.
    viewport = {0, 0, static_cast<float>(d.width), static_cast<float>(d.height), 0, 1};
}

// `what` is a bit set: 1 makes a colour target in `slot`, 2 a depth buffer, 4 gives that depth
// buffer one slice instead of `arraySize`. The colour image is returned when bit 1 is set or bit 2
// is not; with only bit 2 set, the depth image is returned. A size that differs from the existing
// targets is forced to theirs with a warning, unlike setRenderTarget.
std::shared_ptr<Image> Camera::renderToImage(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                             std::uint32_t slot, std::uint32_t arraySize, std::uint32_t what) {
    constexpr std::uint32_t colourBit = 1, depthBit = 2, depthWithoutArrayBit = 4;
    if (isMainCamera()) {
        warn("Cannot set custom render target of main system Camera!", "Camera::RenderToImage");
        return nullptr;
    }
    if (!slotAllowed(slot)) {
        warn("Can only set up to 8 render targets for a camera (0..7) in TAVRO mode, or 1 (0) in DX10 compatibility "
             "mode!",
             "Camera::RenderToImage");
        return nullptr;
    }
    if (renderTargetCount > 0 && (width != static_cast<std::uint32_t>(viewport.width) ||
                                  height != static_cast<std::uint32_t>(viewport.height))) {
        warn("Render target dimensions differ for the same camera!\nForcing to the previous size.",
             "Camera::RenderToImage");
        width = static_cast<std::uint32_t>(viewport.width);
        height = static_cast<std::uint32_t>(viewport.height);
    }
    // arraySize 0 is treated as 1.
    const std::int32_t slices = static_cast<std::int32_t>(std::max(1u, arraySize));
    // The slot is let go before the new depth buffer is made: releasing the last colour
    // target also drops the depth buffer, which would otherwise be the one just made.
    if ((what & colourBit) && renderTargetViews[slot]) releaseRenderTarget(slot);
    std::shared_ptr<Image> depth;
    if (what & depthBit) {
        // With a colour target, the depth buffer takes a fixed depth format and `format` applies
        // to the colour image. With depth alone, `format` is the depth format.
        const std::uint32_t depthFormat = (what & colourBit) ? 45u : format;
        depth = Image::createRenderTarget(width, height, depthFormat, (what & depthWithoutArrayBit) ? 1 : slices, true);
        depthImage = depth;
        // The camera binds the depth image's first slice view; if creation failed or gave no slice
        // views, the camera is left with no depth view.
        depthStencilView = depth && !depth->sliceViews().empty() ? depth->sliceViews().front() : nullptr;
    }
    std::shared_ptr<Image> colour;
    if (what & colourBit) {
        colour = Image::createRenderTarget(width, height, format, slices, false);
        targetImages[slot] = colour;
        renderTargetViews[slot] = colour ? viewOn(*colour, 0) : nullptr;
        if (!renderTargetViews[slot]) {
            platform::showMessageBox("Failed to create render target view", "Camera::RenderToImage",
                                     platform::DialogIcon::Error);
            targetImages[slot].reset();
            return nullptr;
        }
        ++renderTargetCount;
        viewport = {0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
    } else if (renderTargetCount == 0) {
        viewport = {0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
    }
    return (what & colourBit) || !(what & depthBit) ? colour : depth;
}

// The main camera only draws a warning; the stored slot is still returned, null for an
// out-of-range slot.
std::shared_ptr<Image> Camera::getRenderTarget(std::uint32_t slot) {
    if (isMainCamera()) {
        warn("Cannot retrieve back buffer (render target of main camera) as an Image!", "Camera::GetRenderTarget");
    }
    return slot < static_cast<std::uint32_t>(maxCameraTargets) ? targetImages[slot] : nullptr;
}

// A null image detaches the depth buffer. Otherwise `arraySlice` must index one of the image's
// slice views; an image with none, as a colour image, fails for every slice.
void Camera::setDepthStencilBuffer(std::uint32_t arraySlice, std::shared_ptr<Image> image) {
    if (isMainCamera()) {
        return warn("Cannot set custom depth-stencil buffer of main system Camera!", "Camera::SetDepthStencilBuffer");
    }
    if (!image) {
        depthImage.reset();
        depthStencilView.reset();
        return;
    }
    if (arraySlice >= image->sliceViews().size()) {
        core::reportFatalError("The provided image resource must have been created using one of the DXGI_FORMAT_D??S?? "
                               "formats!",
                               "Camera::SetDepthStencilBuffer", 998);
    }
    depthImage = image;
    depthStencilView = image->sliceViews()[arraySlice];
}

// Made on first request at the viewport's current size with one slice. Only the image is stored;
// depthStencilView is not set here.
std::shared_ptr<Image> Camera::depthStencilBuffer() {
    if (!depthImage) {
        depthImage = Image::createRenderTarget(static_cast<std::uint32_t>(viewport.width),
                                               static_cast<std::uint32_t>(viewport.height), gfx::dxgi::D24_UNorm_S8_UInt, 1, true);
    }
    return depthImage;
}

// An image and a buffer share slot numbers: setting an image clears the slot's buffer and append
// flag. Passing null clears only the image and leaves a buffer in the slot.
void Camera::setWritableImage(std::uint32_t slot, std::shared_ptr<Image> image) {
    if (!engineState().tavroMode()) core::reportFatalError("Can only bind read/write images to a camera in TAVRO mode!", 98);
    if (slot > 7) {
        core::reportFatalError("Can only bind up to a maximum of 8 (0..7) RWTextures to a camera!\r\nAlso note that the "
                               "number of render targets plus the number of RWTextures and RWBuffers must not exceed 8.",
                               8);
    }
    if (image && !image->unorderedAccessView()) {
        core::reportFatalError("An image must be writable by the GPU in order to be set as a camera RW texture (render "
                               "target substitute)!",
                               99);
    }
    if (image) {
        rwBuffers[slot].reset();
        appendConsume[slot] = false;
    }
    rwImages[slot] = std::move(image);
}

namespace {

const char* const tooManyBuffers =
    "Can only bind up to a maximum of 8 (0..7) RWBuffers to a camera!\r\nAlso note that the number of render targets "
    "plus the number of RWTextures and RWBuffers must not exceed 8.";

void requireTavroModeForBuffers() {
    if (!engineState().tavroMode()) core::reportFatalError("Can only bind read/write buffers to a camera in TAVRO mode!", 98);
}

}  // namespace

// As with images, a non-null buffer takes the slot from any image. The append flag is cleared even
// for null, so this also turns an append/consume slot into a plain one.
void Camera::setWritableBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer) {
    requireTavroModeForBuffers();
    if (slot > 7) core::reportFatalError(tooManyBuffers, 98);
    if (buffer && !buffer->isGpuWritable()) {
        core::reportFatalError("A buffer must be writable by the GPU in order to be set as a camera RW buffer (render "
                               "target substitute)!",
                               99);
    }
    if (buffer) rwImages[slot].reset();
    rwBuffers[slot] = std::move(buffer);
    appendConsume[slot] = false;
}

void Camera::setAppendConsumeBuffer(std::uint32_t slot, std::shared_ptr<StructuredBuffer> buffer) {
    requireTavroModeForBuffers();
    if (slot > 7) core::reportFatalError(tooManyBuffers, 8);
    if (buffer && !buffer->isAppendConsume()) {
        core::reportFatalError("Camera::SetAppendConsumeBuffer expects an append/consume buffer but was provided a "
                               "structured buffer.\r\nIf this was the intent, use the Camera::SetRWBuffer function "
                               "instead.",
                               "Wrong type of buffer provided", 98);
    }
    if (buffer) rwImages[slot].reset();
    // The flag is computed before the buffer is moved into place, since the move empties `buffer`.
    appendConsume[slot] = buffer != nullptr;
    rwBuffers[slot] = std::move(buffer);
}

}  // namespace tavro
