#include "scene/model_import.hpp"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "core/file_paths.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/vertex_layout.hpp"
#include "image/image.hpp"
#include "platform/dialog.hpp"
#include "scene/animation.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/mesh_skin.hpp"
#include "scene/model_textures.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

constexpr int importErrorExitCode = 4;
constexpr std::uint32_t none = VertexLayout::noSuchElement;

// Assimp's matrices act on column vectors; the engine's on row vectors.
math::Float4x4 rowVectorMatrix(const aiMatrix4x4& m) {
    math::Float4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out(r, c) = m[c][r];
    }
    return out;
}

std::string folderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::current_path().string() : folder.string();
}

[[noreturn]] void missingVertexData(const char* what, const char* semantic) {
    core::reportFatalError(std::string("The loaded mesh contains no ") + what + " data as requested by the semantic " +
                               semantic + " used in the associated vertex layout!",
                           "Cannot find vertex data", importErrorExitCode);
}

[[noreturn]] void missingTangentFrame(const aiMesh& mesh, const char* semantic) {
    if (!mesh.HasNormals() || !mesh.HasTextureCoords(0)) {
        std::string missing;
        if (!mesh.HasNormals()) missing += "normal ";
        if (!mesh.HasNormals() && !mesh.HasTextureCoords(0)) missing += "and ";
        if (!mesh.HasTextureCoords(0)) missing += "texcoord ";
        core::reportFatalError(std::string("The loaded mesh contains no tangent data as requested by the semantic "
                                           "TANGENT used in the associated vertex layout.\r\n") +
                                   "Tangent and binormal data can be automatically calculated (however better artistic "
                                   "effects can of course be achieved by their manual tweaking) " +
                                   "from normal and texture coordinate data, but the loaded mesh does not contain any " +
                                   missing + "data.",
                               "Cannot find or calculate vertex data", importErrorExitCode);
    }
    if (std::strcmp(semantic, "TANGENT") == 0) missingVertexData("tangent", "TANGENT");
    missingVertexData("binormal", "BINORMAL");
}

// Writes `width` bytes of `value` into the element, never past the element or the vertex.
void put(std::uint8_t* vertex, const ElementInfo& element, std::uint32_t stride, const void* value, std::uint32_t width) {
    if (element.offset >= stride) return;
    const std::uint32_t room = std::min({width, element.size, stride - element.offset});
    std::memcpy(vertex + element.offset, value, room);
}

std::uint8_t colourByte(float channel) {
    const float clamped = std::clamp(std::isnan(channel) ? 0.0f : channel, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

class ModelBuilder {
  public:
    ModelBuilder(const std::string& name, std::shared_ptr<VertexLayout> layout, std::shared_ptr<Image> defaultTexture)
        : name_(name),
          layout_(std::move(layout)),
          defaultTexture_(std::move(defaultTexture)) {}

    std::shared_ptr<Object> build(const aiScene& scene, const std::string& modelFolder) {
        meshes_.reserve(scene.mNumMeshes);
        for (std::uint32_t i = 0; i < scene.mNumMeshes; ++i) meshes_.push_back(buildMesh(*scene.mMeshes[i], i));
        auto root = buildLimb(*scene.mRootNode, nullptr);
        auto object = Object::createWithTree(std::move(root));
        bindBones(scene, *object);
        importAnimations(scene, *object);
        // Decoding begins only now: on a busy machine a worker decoding beside the import
        // slows it more than the overlap gains.
        if (const auto textures = ModelTextures::start(scene, modelFolder)) {
            for (std::uint32_t i = 0; i < scene.mNumMeshes; ++i) {
                const int texture = textures->textureOfMaterial(scene.mMeshes[i]->mMaterialIndex);
                if (texture >= 0) meshes_[i]->setPendingTexture(textures, static_cast<std::uint32_t>(texture));
            }
        }
        return object;
    }

  private:
    std::shared_ptr<Mesh> buildMesh(const aiMesh& source, std::uint32_t index) {
        const std::uint32_t stride = layout_->vertexSize();
        const std::uint32_t vertexCount = source.mNumVertices;
        std::vector<std::uint8_t> vertices(std::size_t(stride) * vertexCount, 0);
        const auto elements = layout_->elements();
        const auto info = layout_->elementInfo();
        bool nullNormalReported = false;
        for (std::size_t e = 0; e < elements.size(); ++e) {
            if (elements[e].inputSlot != 0 || elements[e].inputSlotClass != InputClassification::PerVertexData) continue;
            const std::string_view semantic = elements[e].semanticName;
            const std::uint32_t semanticIndex = elements[e].semanticIndex;
            const ElementInfo& element = info[e];
            auto each = [&](auto&& write) {
                for (std::uint32_t v = 0; v < vertexCount; ++v) write(vertices.data() + std::size_t(v) * stride, v);
            };
            if (semantic == "POSITION") {
                if (!source.HasPositions()) missingVertexData("positional", "POSITION");
                each([&](std::uint8_t* vertex, std::uint32_t v) { put(vertex, element, stride, &source.mVertices[v], 12); });
            } else if (semantic == "NORMAL") {
                if (!source.HasNormals()) missingVertexData("normal", "NORMAL");
                each([&](std::uint8_t* vertex, std::uint32_t v) {
                    const aiVector3D& n = source.mNormals[v];
                    if (n.x == 0 && n.y == 0 && n.z == 0 && !nullNormalReported) {
                        nullNormalReported = true;
                        platform::showMessageBox("A normal having the value (0, 0, 0) was found when importing mesh "
                                                 "data.\r\nThis is not a valid vertex normal and it will cause issues "
                                                 "if used with shading.",
                                                 "Null normal found!", platform::DialogIcon::Warning);
                    }
                    put(vertex, element, stride, &n, 12);
                });
            } else if (semantic == "TEXCOORD") {
                if (semanticIndex >= AI_MAX_NUMBER_OF_TEXTURECOORDS || !source.HasTextureCoords(semanticIndex)) continue;
                const aiVector3D* uv = source.mTextureCoords[semanticIndex];
                each([&](std::uint8_t* vertex, std::uint32_t v) {
                    const float pair[2] = {uv[v].x, uv[v].y};
                    put(vertex, element, stride, pair, 8);
                });
            } else if (semantic == "COLOR") {
                const bool has = semanticIndex < AI_MAX_NUMBER_OF_COLOR_SETS && source.HasVertexColors(semanticIndex);
                each([&](std::uint8_t* vertex, std::uint32_t v) {
                    // Without colours in the file a vertex is opaque white, so the texture
                    // shows as it is.
                    std::uint8_t rgba[4] = {255, 255, 255, 255};
                    if (has) {
                        const aiColor4D& c = source.mColors[semanticIndex][v];
                        rgba[0] = colourByte(c.r);
                        rgba[1] = colourByte(c.g);
                        rgba[2] = colourByte(c.b);
                        rgba[3] = colourByte(c.a);
                    }
                    put(vertex, element, stride, rgba, 4);
                });
            } else if (semantic == "TANGENT") {
                if (!source.HasTangentsAndBitangents()) missingTangentFrame(source, "TANGENT");
                each([&](std::uint8_t* vertex, std::uint32_t v) { put(vertex, element, stride, &source.mTangents[v], 12); });
            } else if (semantic == "BINORMAL") {
                if (!source.HasTangentsAndBitangents()) missingTangentFrame(source, "BINORMAL");
                each([&](std::uint8_t* vertex, std::uint32_t v) { put(vertex, element, stride, &source.mBitangents[v], 12); });
            }
        }

        // Triangles after triangulation; a point or line face left by a model is padded to
        // a degenerate triangle, and an index past the vertices points at vertex 0.
        std::vector<std::uint32_t> indices;
        indices.reserve(std::size_t(source.mNumFaces) * 3);
        for (std::uint32_t f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            for (std::uint32_t corner = 0; corner < 3; ++corner) {
                std::uint32_t i = face.mNumIndices == 0 ? 0 : face.mIndices[std::min(corner, face.mNumIndices - 1)];
                indices.push_back(i < vertexCount ? i : 0);
            }
        }

        Mesh::Options options;
        options.layout = layout_;
        options.dynamic = source.HasBones();
        options.defaultTexture = defaultTexture_;
        options.initialVertices = vertices;
        options.initialIndices = indices;
        auto mesh = std::make_shared<Mesh>(vertexCount, static_cast<std::uint32_t>(indices.size()), options);
        if (layout_->findOffset("OVERLAPSTATE", 0) != none) mesh->identifyOverlappingVertices();
        if (source.HasBones()) attachSkin(*mesh, source, index);
        return mesh;
    }

    void attachSkin(Mesh& mesh, const aiMesh& source, std::uint32_t index) {
        auto skin = std::make_shared<MeshSkin>();
        skin->boneTableSlot = index;
        skin->bindPositions.resize(source.mNumVertices);
        for (std::uint32_t v = 0; v < source.mNumVertices; ++v) {
            skin->bindPositions[v] = {source.mVertices[v].x, source.mVertices[v].y, source.mVertices[v].z};
        }
        skin->influences.resize(source.mNumVertices);
        for (std::uint32_t b = 0; b < source.mNumBones; ++b) {
            const aiBone& bone = *source.mBones[b];
            skin->boneNames.emplace_back(bone.mName.C_Str());
            for (std::uint32_t w = 0; w < bone.mNumWeights; ++w) {
                const aiVertexWeight& weight = bone.mWeights[w];
                if (weight.mVertexId >= source.mNumVertices) continue;
                BoneInfluence& influence = skin->influences[weight.mVertexId];
                if (influence.count >= influence.weights.size()) continue;
                influence.weights[influence.count] = weight.mWeight;
                influence.bones[influence.count] = b;
                ++influence.count;
            }
        }
        mesh.skinned = true;
        mesh.skin = std::move(skin);
    }

    std::shared_ptr<Limb> buildLimb(const aiNode& node, const std::shared_ptr<Limb>& parent) {
        auto limb = std::make_shared<Limb>(defaultPipeline().defaultTechnique, node.mName.C_Str());
        // The node's own placement under its parent; an animation of the node replaces it.
        limb->animationMatrix = rowVectorMatrix(node.mTransformation);
        limb->parentLimb = parent;
        for (std::uint32_t m = 0; m < node.mNumMeshes; ++m) {
            if (node.mMeshes[m] < meshes_.size()) limb->addMeshSlot(meshes_[node.mMeshes[m]]);
        }
        for (std::uint32_t c = 0; c < node.mNumChildren; ++c) limb->children.push_back(buildLimb(*node.mChildren[c], limb));
        return limb;
    }

    // Each bone names a limb; that limb keeps the bone's offset matrix for the mesh.
    void bindBones(const aiScene& scene, Object& object) {
        for (std::uint32_t m = 0; m < scene.mNumMeshes; ++m) {
            Mesh& mesh = *meshes_[m];
            if (!mesh.skin) continue;
            const aiMesh& source = *scene.mMeshes[m];
            for (std::uint32_t b = 0; b < source.mNumBones; ++b) {
                auto limb = object.findLimb(source.mBones[b]->mName.C_Str());
                mesh.skin->boneLimbs.push_back(limb ? static_cast<std::uint32_t>(limb->flatIndex) : none);
                if (!limb) continue;
                auto& offsets = limb->editBoneOffsets();
                if (offsets.size() < scene.mNumMeshes) offsets.resize(scene.mNumMeshes, math::identityMatrix());
                offsets[m] = rowVectorMatrix(source.mBones[b]->mOffsetMatrix);
            }
        }
    }

    void importAnimations(const aiScene& scene, Object& object) {
        if (scene.mNumAnimations == 0) return;
        if (scene.mAnimations[0]->mNumMeshChannels > 0) {
            platform::showMessageBox(name_ +
                                         " seems to contain mesh animation data.\r\nThe current version of the TAVRO "
                                         "Plugin only supports skeletal animations.\r\nThe object will be imported "
                                         "with its animation data stripped out.",
                                     "Mesh animation currently not supported", platform::DialogIcon::Warning);
            return;
        }
        std::vector<ImportedChannel> channels;
        for (std::uint32_t a = 0; a < scene.mNumAnimations; ++a) {
            const aiAnimation& animation = *scene.mAnimations[a];
            channels.clear();
            channels.resize(animation.mNumChannels);
            for (std::uint32_t c = 0; c < animation.mNumChannels; ++c) {
                const aiNodeAnim& channel = *animation.mChannels[c];
                ImportedChannel& out = channels[c];
                out.nodeName = channel.mNodeName.C_Str();
                for (std::uint32_t k = 0; k < channel.mNumPositionKeys; ++k) {
                    const aiVectorKey& key = channel.mPositionKeys[k];
                    out.keys[PositionKeys].push_back({{key.mValue.x, key.mValue.y, key.mValue.z, 0}, float(key.mTime)});
                }
                for (std::uint32_t k = 0; k < channel.mNumRotationKeys; ++k) {
                    const aiQuatKey& key = channel.mRotationKeys[k];
                    out.keys[RotationKeys].push_back(
                        {{key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w}, float(key.mTime)});
                }
                for (std::uint32_t k = 0; k < channel.mNumScalingKeys; ++k) {
                    const aiVectorKey& key = channel.mScalingKeys[k];
                    out.keys[ScaleKeys].push_back({{key.mValue.x, key.mValue.y, key.mValue.z, 0}, float(key.mTime)});
                }
            }
            object.animation().animations.push_back(buildAnimation(object, animation.mName.C_Str(), animation.mDuration,
                                                       animation.mTicksPerSecond, channels));
        }
    }

    std::string name_;
    std::shared_ptr<VertexLayout> layout_;
    std::shared_ptr<Image> defaultTexture_;
    std::vector<std::shared_ptr<Mesh>> meshes_;
};

}  // namespace

std::shared_ptr<Object> importModel(const std::string& name, const std::string& path,
                                    const std::shared_ptr<VertexLayout>& layout,
                                    const std::shared_ptr<Image>& defaultTexture) {
    if (!canOpenRegularFile(path)) reportMissingFile(name);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, modelImportFlags);
    if (!scene || !scene->mRootNode) {
        core::reportFatalError("Failed to load object '" + name + "'.\r\n\t" + importer.GetErrorString(),
                               importErrorExitCode);
    }
    return ModelBuilder(name, layout, defaultTexture).build(*scene, folderOf(path));
}

}  // namespace tavro
