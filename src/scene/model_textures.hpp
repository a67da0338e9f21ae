#pragma once
// The diffuse textures of a model's materials. Their files are found and decoded on a worker
// thread, started as soon as the materials are read, while Assimp post-processes the scene
// and the meshes are built; the calling thread takes the textures the worker has not begun
// when it asks for the images, and makes the GPU images. Decoded textures come from the engine's image file cache, so a texture file
// loaded before is not decoded again.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/image_file_cache.hpp"

struct aiScene;

namespace tavro {

class Image;

class ModelTextures {
  public:
    // Starts on the materials of `scene` (as read, before post-processing); the worker reads
    // only copies of their texture paths, so the scene may change meanwhile.
    ModelTextures(const aiScene& scene, const std::string& modelFolder);
    ModelTextures(const ModelTextures&) = delete;
    ModelTextures& operator=(const ModelTextures&) = delete;

    // Waits for the worker and gives each material of `scene` (post-processed) its image,
    // null for a material without a diffuse texture or whose file is not found. Materials
    // naming one file share one image. A file that is found but cannot be loaded is the
    // fatal error of TAVRO LOAD IMAGE.
    std::vector<std::shared_ptr<Image>> finish(const aiScene& scene);

  private:
    struct Texture {
        std::string materialPath;  // as the material names it
        std::string file;          // where it was found; empty when nowhere
        image::CachedImageLoad loaded;
        bool decoded = false;  // false: to be loaded on the calling thread
    };

    // What the two threads share. The worker is detached and holds it too: an import never
    // waits for a worker that has not started (a busy machine may start it late), only for
    // textures it took; a worker starting after the import took all finds nothing to do.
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

    std::shared_ptr<Image> imageOf(const Texture& texture);

    std::shared_ptr<Work> work_;
    std::vector<int> textureOfMaterial_;  // index into the textures, -1 for none
};

// The file a material's texture path names: as given, beside the model, or its bare file
// name beside the model. Paths ending in TGA look for a PNG of that name first. Empty when
// none is there.
std::string findModelTexture(const std::string& texturePath, const std::string& modelFolder);

}  // namespace tavro
