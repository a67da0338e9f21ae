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

ModelTextures::ModelTextures(const aiScene& scene, const std::string& modelFolder) : modelFolder_(modelFolder) {
    textureOfMaterial_.assign(scene.mNumMaterials, -1);
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        std::string path = diffusePath(*scene.mMaterials[m]);
        if (path.empty()) continue;
        auto known = std::find_if(textures_.begin(), textures_.end(),
                                  [&](const Texture& t) { return t.materialPath == path; });
        if (known == textures_.end()) {
            textures_.push_back({std::move(path), {}, {}});
            known = textures_.end() - 1;
        }
        textureOfMaterial_[m] = static_cast<int>(known - textures_.begin());
    }
    if (!textures_.empty()) worker_ = std::thread([this] { decodeRemaining(); });
}

ModelTextures::~ModelTextures() {
    if (worker_.joinable()) worker_.join();
}

void ModelTextures::decodeRemaining() {
    for (std::size_t index = nextToDecode_++; index < textures_.size(); index = nextToDecode_++) {
        Texture& texture = textures_[index];
        try {
            texture.file = findModelTexture(texture.materialPath, modelFolder_);
            if (texture.file.empty()) continue;
            texture.loaded = image::imageFileCache().load(texture.file, textureOptions());
            texture.decoded = true;
        } catch (const std::exception&) {
            // Left to the calling thread, which loads it the ordinary way and reports what
            // goes wrong there.
            texture.decoded = false;
        }
    }
}

std::shared_ptr<Image> ModelTextures::imageOf(const Texture& texture) {
    if (texture.decoded) return loadImageFile(texture.file, texture.file, texture.loaded, ImageAccess::GpuReadOnly);
    return loadImageFile(texture.file, texture.file, true, false, ImageAccess::GpuReadOnly);
}

std::vector<std::shared_ptr<Image>> ModelTextures::finish(const aiScene& scene) {
    decodeRemaining();
    if (worker_.joinable()) worker_.join();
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
        if (index >= 0 && textures_[std::size_t(index)].materialPath == path) {
            const Texture& texture = textures_[std::size_t(index)];
            if (!texture.file.empty()) images[m] = imageOfFile(texture);
            continue;
        }
        // Post-processing renamed the texture: found and loaded here instead.
        Texture late{path, findModelTexture(path, modelFolder_), {}};
        if (!late.file.empty()) images[m] = imageOfFile(late);
    }
    return images;
}

}  // namespace tavro
