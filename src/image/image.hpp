#pragma once
// The engine's GPU texture: single, array, cube map or cube-map array, with the views the
// engine binds. Images are created filled with a colour, loaded from files, or made as
// render and depth targets for cameras; the host locks them through a staging copy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.hpp"
#include "platform/gfx/resources.hpp"

namespace tavro {

namespace image {
struct ImageData;
struct CachedImageLoad;
}
class PixelMap;

// How the host may touch an image: host values 0, 1, 2 are stored as 0, 2, 3.
enum class ImageAccess : std::int32_t { GpuReadOnly = 0, CpuWritable = 2, GpuWritable = 3 };

class Image : public core::HandleOwner {
  public:
    ~Image();

    // Host access mode 0..2 as stored; false for any other value.
    static bool accessFromHost(std::int32_t hostValue, ImageAccess& access);

    // A colour-filled image or array (array size clamped to 1..2048); fatal on failure. Here
    // and in the two below, a side past 16384 pixels or a texture past the device's resource
    // size is fatal (exit code 2) naming the running command.
    static std::shared_ptr<Image> createFilled(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                               bool generateMips, const float fill[4], ImageAccess access,
                                               std::uint32_t arraySize = 1, bool cube = false);
    // A B8G8R8A8 image of a pixel map's size and pixels (with mips: the full chain).
    static std::shared_ptr<Image> fromPixelMap(const PixelMap& map, bool generateMips, ImageAccess access);
    // From decoded file data; null when the GPU refuses it.
    static std::shared_ptr<Image> fromData(const image::ImageData& data, ImageAccess access);
    // A colour target (RENDER_TARGET | SHADER_RESOURCE) or, with depth, a depth-stencil
    // target with one depth view per slice. Negative array sizes ask for cube maps when a
    // multiple of 6. Null when the texture cannot be made within those limits.
    static std::shared_ptr<Image> createRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                                     std::int32_t arraySize, bool depthStencil);

    // An array (or cube map, cube-map array) made of copies of the given images; empty
    // elements stay zero. `commandName` names the command in messages. Fatal on mismatched
    // elements, on a cube count that is not a multiple of 6, and on cube arrays below 10_1.
    static std::shared_ptr<Image> createArrayFrom(const std::vector<std::shared_ptr<Image>>& elements, bool cube,
                                                  ImageAccess access, const char* commandName);

    // Lock a region of one mip of one slice; 0 on failure (a message box says why).
    bool lock(std::uint32_t slice, std::uint32_t mip, std::uint32_t x, std::uint32_t y, std::uint32_t width,
              std::uint32_t height);
    void unlock();
    bool locked() const { return pixels_ != nullptr; }

    bool saveImage(const std::string& path);
    bool saveTexture(const std::string& path);

    const std::shared_ptr<gfx::Texture2D>& texture() const { return texture_; }
    const std::shared_ptr<gfx::ShaderResourceView>& shaderResourceView() const { return shaderResourceView_; }
    const std::shared_ptr<gfx::UnorderedAccessView>& unorderedAccessView() const { return unorderedAccessView_; }
    const std::vector<std::shared_ptr<gfx::DepthStencilView>>& sliceViews() const { return sliceViews_; }
    const gfx::Texture2DDesc& desc() const { return texture_->desc(); }
    ImageAccess access() const { return access_; }
    bool hasMips() const { return hasMips_; }

    // The lock's mapping.
    void* pixelBuffer() const { return pixels_; }
    std::uint32_t pixelBufferWidth() const { return pixelBufferWidth_; }
    std::uint32_t pixelBufferHeight() const { return pixelBufferHeight_; }
    std::uint32_t pixelBufferSize() const { return pixelBufferSize_; }

  private:
    Image() = default;
    bool createViews();

    std::shared_ptr<gfx::Texture2D> texture_;
    std::shared_ptr<gfx::ShaderResourceView> shaderResourceView_;
    std::shared_ptr<gfx::UnorderedAccessView> unorderedAccessView_;
    std::vector<std::shared_ptr<gfx::DepthStencilView>> sliceViews_;
    ImageAccess access_ = ImageAccess::GpuReadOnly;
    bool hasMips_ = false;

    // Lock state.
    std::shared_ptr<gfx::Texture2D> staging_;
    void* pixels_ = nullptr;
    std::uint32_t pixelBufferWidth_ = 0, pixelBufferHeight_ = 0, pixelBufferSize_ = 0;
    std::uint32_t lockedX_ = 0, lockedY_ = 0, lockedWidth_ = 0, lockedHeight_ = 0;
    std::int32_t lockedSlice_ = -1, lockedMip_ = -1;
};

// The image file at `path` read, decoded and uploaded, as TAVRO LOAD IMAGE does; a file
// that cannot be read or decoded is the fatal load error naming `name`. The decoded image
// comes from the engine's image file cache when the file was loaded before.
std::shared_ptr<Image> loadImageFile(const std::string& path, const std::string& name, bool generateMips,
                                     bool convertToB8G8R8A8, ImageAccess access);
// The same, from what the image file cache already gave for `path` (a load made on another
// thread, say): uploaded, or its failure reported as above.
std::shared_ptr<Image> loadImageFile(const std::string& path, const std::string& name,
                                     const image::CachedImageLoad& loaded, ImageAccess access);

}  // namespace tavro
