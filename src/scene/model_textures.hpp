#pragma once
// The diffuse textures of a model's materials, finished after the import returns. Once the
// model's object is built, their files are handed to a worker thread (one for all models) to
// be found and decoded while the program goes on. Each mesh showing one of them holds the
// shared textures and which texture it is; the first look at the mesh's textures finishes
// them on the calling thread: it decodes what the worker has not begun, waits for the rest
// and makes the GPU images. Every render pass and the engine's shutdown finish whatever is
// still pending first, so the GPU images are made on the thread that owns the device, before
// any frame shows the meshes and never after the device is gone. Decoded textures come from
// the engine's image file cache, so a texture file loaded before is not decoded again.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "image/image_file_cache.hpp"

namespace tavro {

class Image;

class ModelTextures {
  public:
    // The diffuse textures the materials name (one path per material, empty for none), handed
    // to the worker thread. Null when no material names one. The textures are pending until
    // finished.
    static std::shared_ptr<ModelTextures> start(const std::vector<std::string>& materialTextures,
                                                const std::string& modelFolder);

    ModelTextures(const ModelTextures&) = delete;
    ModelTextures& operator=(const ModelTextures&) = delete;

    // The texture material `material` shows (an index for image()), -1 for none.
    int textureOfMaterial(std::uint32_t material) const {
        return material < textureOfMaterial_.size() ? textureOfMaterial_[material] : -1;
    }

    // Waits for the worker and makes the GPU images, in material order, once; later calls
    // return at once. Materials naming one file share one image. A file that is found but
    // cannot be loaded is the fatal error of TAVRO LOAD IMAGE. Only on the thread that owns
    // the device, by a caller holding the textures.
    void finish();

    // The image of texture `index` (finishing first); null for a file that is not found.
    const std::shared_ptr<Image>& image(std::uint32_t index);

  private:
    struct Texture {
        std::string materialPath;  // as the material names it
        std::string file;          // where it was found; empty when nowhere
        image::CachedImageLoad loaded;
        bool decoded = false;  // false: to be loaded on the calling thread
    };

    // What the two threads share. The worker holds it too: finishing never waits for a
    // worker that has not begun on it (a busy machine, or other models' textures ahead of
    // it, may make it late), only for textures it took; a worker beginning after the
    // calling thread took all finds nothing to do.
    struct Work {
        std::string modelFolder;
        std::vector<Texture> textures;  // one per distinct material path
        std::mutex mutex;
        std::condition_variable done;
        std::size_t next = 0;      // first texture no thread has taken
        std::size_t inWorker = 0;  // taken by the worker and not finished

        // Decodes textures not taken yet until none is left; run by both threads.
        void decodeRemaining(bool onWorker);
    };

    ModelTextures() = default;
    std::shared_ptr<Image> imageOf(const Texture& texture);

    std::shared_ptr<Work> work_;          // released once finished
    std::vector<int> textureOfMaterial_;  // index into the work's textures, -1 for none
    std::vector<std::shared_ptr<Image>> images_;
    bool finished_ = false;
};

// Finishes the textures of every model still pending. Cheap when none is.
void finishPendingModelTextures();

// The file a material's texture path names: as given, beside the model, or its bare file
// name beside the model. Paths ending in TGA look for a PNG of that name first. Empty when
// none is there. Something there that is not a regular file (a pipe, a device, a folder)
// is found too: loading it is then the fatal error of an unreadable file.
std::string findModelTexture(const std::string& texturePath, const std::string& modelFolder);

}  // namespace tavro
