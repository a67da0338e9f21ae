#include "scene/model_textures.hpp"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "image/image.hpp"

namespace tavro {
namespace {

bool canOpen(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

std::string withForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The diffuse texture path a material names; empty when it names none.
std::string diffusePath(const aiMaterial& material) {
    if (material.GetTextureCount(aiTextureType_DIFFUSE) == 0) return {};
    aiString texturePath;
    if (material.GetTexture(aiTextureType_DIFFUSE, 0, &texturePath) != AI_SUCCESS) return {};
    return texturePath.C_Str();
}

// What a model's texture loads with: the options of TAVRO LOAD IMAGE with mips, unconverted.
image::ImageLoadOptions textureOptions() {
    image::ImageLoadOptions options;
    options.generateMips = true;
    options.convertToB8G8R8A8 = false;
    return options;
}

}  // namespace

std::string findModelTexture(const std::string& texturePath, const std::string& modelFolder) {
    auto lookup = [&](const std::string& given) -> std::string {
        const std::string path = withForwardSlashes(given);
        if (canOpen(path)) return path;
        const std::string beside = modelFolder + "/" + path;
        if (canOpen(beside)) return beside;
        const std::string fileName = modelFolder + "/" + std::filesystem::path(path).filename().string();
        if (canOpen(fileName)) return fileName;
        return {};
    };
    const std::size_t size = texturePath.size();
    auto upper = [&](std::size_t i) { return std::toupper(static_cast<unsigned char>(texturePath[i])); };
    const bool wasTga = size >= 3 && upper(size - 3) == 'T' && upper(size - 2) == 'G' && upper(size - 1) == 'A';
    const std::string path = wasTga ? std::string(texturePath, 0, size - 3) + "png" : texturePath;
    std::string found = lookup(path);
    // The engine reads TGA too, so a model shipping only the TGA keeps its texture.
    if (found.empty() && wasTga) found = lookup(texturePath);
    return found;
}

ModelTextures::ModelTextures(const aiScene& scene, const std::string& modelFolder)
    : work_(std::make_shared<Work>()) {
    work_->modelFolder = modelFolder;
    std::vector<Texture>& textures = work_->textures;
    textureOfMaterial_.assign(scene.mNumMaterials, -1);
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        std::string path = diffusePath(*scene.mMaterials[m]);
        if (path.empty()) continue;
        auto known = std::find_if(textures.begin(), textures.end(),
                                  [&](const Texture& t) { return t.materialPath == path; });
        if (known == textures.end()) {
            textures.push_back({std::move(path), {}, {}});
            known = textures.end() - 1;
        }
        textureOfMaterial_[m] = static_cast<int>(known - textures.begin());
    }
    if (!textures.empty()) std::thread([work = work_] { work->decodeRemaining(true); }).detach();
}

void ModelTextures::Work::decodeRemaining(bool onWorker) {
    for (;;) {
        std::size_t index;
        {
            std::lock_guard lock(mutex);
            if (next >= textures.size()) break;
            index = next++;
            if (onWorker) ++inWorker;
        }
        Texture& texture = textures[index];
        try {
            texture.file = findModelTexture(texture.materialPath, modelFolder);
            if (!texture.file.empty()) {
                texture.loaded = image::imageFileCache().load(texture.file, textureOptions());
                texture.decoded = true;
            }
        } catch (const std::exception&) {
            // Left to the calling thread, which loads it the ordinary way and reports what
            // goes wrong there.
            texture.decoded = false;
        }
        if (onWorker) {
            std::lock_guard lock(mutex);
            --inWorker;
            done.notify_all();
        }
    }
}

std::shared_ptr<Image> ModelTextures::imageOf(const Texture& texture) {
    if (texture.decoded) return loadImageFile(texture.file, texture.file, texture.loaded, ImageAccess::GpuReadOnly);
    return loadImageFile(texture.file, texture.file, true, false, ImageAccess::GpuReadOnly);
}

std::vector<std::shared_ptr<Image>> ModelTextures::finish(const aiScene& scene) {
    work_->decodeRemaining(false);
    {
        std::unique_lock lock(work_->mutex);
        work_->done.wait(lock, [&] { return work_->inWorker == 0; });
    }
    const std::vector<Texture>& textures = work_->textures;
    std::vector<std::shared_ptr<Image>> images(scene.mNumMaterials);
    std::map<std::string, std::shared_ptr<Image>> byFile;
    auto imageOfFile = [&](const Texture& texture) {
        auto [entry, fresh] = byFile.try_emplace(texture.file);
        if (fresh) entry->second = imageOf(texture);
        return entry->second;
    };
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        const std::string path = diffusePath(*scene.mMaterials[m]);
        if (path.empty()) continue;
        const int index = m < textureOfMaterial_.size() ? textureOfMaterial_[m] : -1;
        if (index >= 0 && textures[std::size_t(index)].materialPath == path) {
            const Texture& texture = textures[std::size_t(index)];
            if (!texture.file.empty()) images[m] = imageOfFile(texture);
            continue;
        }
        // Post-processing renamed the texture: found and loaded here instead.
        Texture late{path, findModelTexture(path, work_->modelFolder), {}};
        if (!late.file.empty()) images[m] = imageOfFile(late);
    }
    return images;
}

}  // namespace tavro
