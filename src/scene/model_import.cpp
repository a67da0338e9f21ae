/*
 * Turns a model file into an engine object in two stages: the file is checked and read into a
 * ModelData, and ModelBuilder then builds the object from that data alone. The builder works in a
 * fixed order. Meshes come first, since limbs take them by index; then the limb tree, wrapped in
 * an Object; then the bones, which need the object's flat limb indices; then animations; and
 * texture decoding last. Data the vertex layout asks for but the model lacks ends the import
 * through reportFatalError with importErrorExitCode. So does a missing, unreadable or oversized
 * file.
 */
#include "scene/model_import.hpp"

#include <sys/stat.h>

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
#include "scene/model_data.hpp"
#include "scene/model_prechecks.hpp"
#include "scene/model_reader.hpp"
#include "scene/model_textures.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

constexpr int importErrorExitCode = 4;
// This is the layout's missing-element value. bindBones also stores it as the limb of a bone whose
// name matches no limb.
constexpr std::uint32_t none = VertexLayout::noSuchElement;

// Assimp's matrices act on column vectors; the engine's on row vectors.
math::Float4x4 rowVectorMatrix(const std::array<float, 16>& m) {
    // A transpose: out(r, c) takes Assimp's row c, column r. Example: the translation x at index 3
    // (row 0, column 3) lands in out(3, 0), which is where skinMesh reads the x translation.
    math::Float4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out(r, c) = m[std::size_t(c * 4 + r)];
    }
    return out;
}

std::string folderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, so its textures are looked up in the current
    // working directory.
    return folder.empty() ? std::filesystem::current_path().string() : folder.string();
}

// Declared noreturn, so callers go straight on to use the stream they checked. This relies on
// reportFatalError not returning.
[[noreturn]] void missingVertexData(const char* what, const char* semantic) {
    core::reportFatalError(std::string("The loaded mesh contains no ") + what + " data as requested by the semantic " +
                               semantic + " used in the associated vertex layout!",
                           "Cannot find vertex data", importErrorExitCode);
}

[[noreturn]] void missingTangentFrame(const ModelMeshData& mesh, const char* semantic) {
    const bool hasNormals = !mesh.normals.empty(), hasTexcoords = !mesh.texcoords[0].empty();
    // Per the message, tangents are derived from normals and the first texture coordinate set. The
    // message names whichever of those two is absent, for example "normal and texcoord data" when
    // both are.
    if (!hasNormals || !hasTexcoords) {
        std::string missing;
        if (!hasNormals) missing += "normal ";
        if (!hasNormals && !hasTexcoords) missing += "and ";
        if (!hasTexcoords) missing += "texcoord ";
        core::reportFatalError(std::string("The loaded mesh contains no tangent data as requested by the semantic "
                                           "TANGENT used in the associated vertex layout.\r\n") +
                                   "Tangent and binormal data can be automatically calculated (however better artistic "
                                   "effects can of course be achieved by their manual tweaking) " +
                                   "from normal and texture coordinate data, but the loaded mesh does not contain any " +
                                   missing + "data.",
                               "Cannot find or calculate vertex data", importErrorExitCode);
    }
    // When both inputs are present, the message names the stream that the requesting semantic
    // asked for.
    if (std::strcmp(semantic, "TANGENT") == 0) missingVertexData("tangent", "TANGENT");
    missingVertexData("binormal", "BINORMAL");
}

// Writes `width` bytes of `value` into the element, never past the element or the vertex.
void put(std::uint8_t* vertex, const ElementInfo& element, std::uint32_t stride, const void* value, std::uint32_t width) {
    if (element.offset >= stride) return;
    // Example: a 12-byte position written into an 8-byte element at offset 40 of a 48-byte stride
    // copies 8 bytes, the x and y.
    const std::uint32_t room = std::min({width, element.size, stride - element.offset});
    std::memcpy(vertex + element.offset, value, room);
}

std::uint8_t colourByte(float channel) {
    // NaN becomes 0, and the value is clamped to 0..1 before scaling. For example, 0.5 gives
    // 127.5, which lround makes 128.
    const float clamped = std::clamp(std::isnan(channel) ? 0.0f : channel, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

// Single use: meshes_ fills during build and stays indexed like model.meshes, which is how nodes
// and bones reach their meshes.
class ModelBuilder {
  public:
    ModelBuilder(const std::string& name, std::shared_ptr<VertexLayout> layout, std::shared_ptr<Image> defaultTexture)
        : name_(name),
          layout_(std::move(layout)),
          defaultTexture_(std::move(defaultTexture)) {}

    std::shared_ptr<Object> build(const ModelData& model, const std::string& modelFolder) {
        meshes_.reserve(model.meshes.size());
        for (std::uint32_t i = 0; i < model.meshes.size(); ++i) meshes_.push_back(buildMesh(model.meshes[i], i));
        auto object = Object::createWithTree(buildLimbs(model));
        bindBones(model, *object);
        importAnimations(model, *object);
        // Decoding begins only now: on a busy machine a worker decoding beside the import
        // slows it more than the overlap gains.
        if (const auto textures = ModelTextures::start(model.diffuseTextures, modelFolder)) {
            for (std::uint32_t i = 0; i < model.meshes.size(); ++i) {
                // A negative index means the material names no texture, so that mesh gets no
                // pending texture.
                const int texture = textures->textureOfMaterial(model.meshes[i].material);
                if (texture >= 0) meshes_[i]->setPendingTexture(textures, static_cast<std::uint32_t>(texture));
            }
        }
        return object;
    }

  private:
    std::shared_ptr<Mesh> buildMesh(const ModelMeshData& source, std::uint32_t index) {
        const std::uint32_t stride = layout_->vertexSize();
        const std::uint32_t vertexCount = source.vertexCount;
        // The buffer is zero-filled, so any element this loop does not write (another input slot,
        // an unknown semantic, a texture set the model lacks) stays zero.
        std::vector<std::uint8_t> vertices(std::size_t(stride) * vertexCount, 0);
        const auto elements = layout_->elements();
        const auto info = layout_->elementInfo();
        bool nullNormalReported = false;
        for (std::size_t e = 0; e < elements.size(); ++e) {
            if (elements[e].inputSlot != 0 || elements[e].inputSlotClass != InputClassification::PerVertexData) continue;
            const std::string_view semantic = elements[e].semanticName;
            const std::uint32_t semanticIndex = elements[e].semanticIndex;
            const ElementInfo& element = info[e];
            // Runs `write` once per vertex with that vertex's start. The offset is computed in
            // size_t so the vertex index times the stride cannot wrap.
            auto each = [&](auto&& write) {
                for (std::uint32_t v = 0; v < vertexCount; ++v) write(vertices.data() + std::size_t(v) * stride, v);
            };
            // A stream the model data has holds vertexCount values (the hand-back's rule).
            if (semantic == "POSITION") {
                if (source.positions.empty()) missingVertexData("positional", "POSITION");
                each([&](std::uint8_t* vertex, std::uint32_t v) { put(vertex, element, stride, &source.positions[v], 12); });
            } else if (semantic == "NORMAL") {
                if (source.normals.empty()) missingVertexData("normal", "NORMAL");
                each([&](std::uint8_t* vertex, std::uint32_t v) {
                    const math::Float3& n = source.normals[v];
                    // Warns once per mesh, at its first all-zero normal. The normal is still
                    // written as it is.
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
                if (semanticIndex >= modelTexcoordSets || source.texcoords[semanticIndex].empty()) continue;
                const math::Float2* uv = source.texcoords[semanticIndex].data();
                each([&](std::uint8_t* vertex, std::uint32_t v) { put(vertex, element, stride, &uv[v], 8); });
            } else if (semantic == "COLOR") {
                const bool has = semanticIndex < modelColourSets && !source.colours[semanticIndex].empty();
                each([&](std::uint8_t* vertex, std::uint32_t v) {
                    // Without colours in the file a vertex is opaque white, so the texture
                    // shows as it is.
                    std::uint8_t rgba[4] = {255, 255, 255, 255};
                    if (has) {
                        const math::Float4& c = source.colours[semanticIndex][v];
                        rgba[0] = colourByte(c.x);
                        rgba[1] = colourByte(c.y);
                        rgba[2] = colourByte(c.z);
                        rgba[3] = colourByte(c.w);
                    }
                    put(vertex, element, stride, rgba, 4);
                });
            } else if (semantic == "TANGENT") {
                // Tangents and bitangents are both required, even when the layout asks for only
                // one of the two semantics.
                if (source.tangents.empty() || source.bitangents.empty()) missingTangentFrame(source, "TANGENT");
                each([&](std::uint8_t* vertex, std::uint32_t v) { put(vertex, element, stride, &source.tangents[v], 12); });
            } else if (semantic == "BINORMAL") {
                if (source.tangents.empty() || source.bitangents.empty()) missingTangentFrame(source, "BINORMAL");
                each([&](std::uint8_t* vertex, std::uint32_t v) { put(vertex, element, stride, &source.bitangents[v], 12); });
            }
        }

        Mesh::Options options;
        options.layout = layout_;
        const bool hasBones = !source.bones.empty();
        // Only meshes with bones are made dynamic. These are the ones that get a skin and have
        // their positions rewritten by skinMesh.
        options.dynamic = hasBones;
        options.defaultTexture = defaultTexture_;
        options.initialVertices = vertices;
        options.initialIndices = source.indices;
        auto mesh = std::make_shared<Mesh>(vertexCount, static_cast<std::uint32_t>(source.indices.size()), options);
        if (layout_->findOffset("OVERLAPSTATE", 0) != none) mesh->identifyOverlappingVertices();
        if (hasBones) attachSkin(*mesh, source, index);
        return mesh;
    }

    void attachSkin(Mesh& mesh, const ModelMeshData& source, std::uint32_t index) {
        auto skin = std::make_shared<MeshSkin>();
        // The mesh's index in the model is also the slot that bindBones fills in each bone limb's
        // offsets, so the two must agree.
        skin->boneTableSlot = index;
        skin->bindPositions.assign(source.positions.begin(), source.positions.end());
        // Resized so that every vertex has a bind position and an influence slot.
        skin->bindPositions.resize(source.vertexCount);
        skin->influences.resize(source.vertexCount);
        for (std::uint32_t b = 0; b < source.bones.size(); ++b) {
            const ModelBoneData& bone = source.bones[b];
            skin->boneNames.push_back(bone.name);
            for (std::size_t w = 0; w < bone.vertices.size(); ++w) {
                if (bone.vertices[w] >= source.vertexCount) continue;
                BoneInfluence& influence = skin->influences[bone.vertices[w]];
                // A vertex keeps at most four influences, in bone order. Later ones are dropped
                // and the kept weights are not rescaled. Example: a vertex weighed by bones 0 to 4
                // keeps bones 0 to 3.
                if (influence.count >= influence.weights.size()) continue;
                influence.weights[influence.count] = bone.weights[w];
                // b is the bone's position in source.bones, which is also its index in boneNames
                // and in the boneLimbs list that bindBones builds.
                influence.bones[influence.count] = b;
                ++influence.count;
            }
        }
        mesh.skinned = true;
        mesh.skin = std::move(skin);
    }

    // The node list has each node after its parent, depth first, so one pass links them in
    // the file's order, however deep the tree.
    std::shared_ptr<Limb> buildLimbs(const ModelData& model) {
        std::vector<std::shared_ptr<Limb>> limbs;
        limbs.reserve(model.nodes.size());
        for (const ModelNodeData& node : model.nodes) {
            auto limb = std::make_shared<Limb>(defaultPipeline().defaultTechnique, node.name);
            // The node's own placement under its parent; an animation of the node replaces it.
            limb->animationMatrix = rowVectorMatrix(node.transform);
            for (const std::uint32_t m : node.meshes) {
                if (m < meshes_.size()) limb->addMeshSlot(meshes_[m]);
            }
            // The root's parent is noParentNode, which no index reaches, so only the first node
            // stays unlinked. Every other node's parent is already in limbs.
            if (node.parent < limbs.size()) {
                limb->parentLimb = limbs[node.parent];
                limbs[node.parent]->children.push_back(limb);
            }
            limbs.push_back(std::move(limb));
        }
        return limbs.empty() ? nullptr : limbs.front();
    }

    // Each bone names a limb; that limb keeps the bone's offset matrix for the mesh.
    void bindBones(const ModelData& model, Object& object) {
        const std::size_t meshCount = model.meshes.size();
        for (std::size_t m = 0; m < meshCount; ++m) {
            Mesh& mesh = *meshes_[m];
            if (!mesh.skin) continue;
            for (const ModelBoneData& bone : model.meshes[m].bones) {
                auto limb = object.findLimb(bone.name);
                // A bone whose name matches no limb gets `none`, so boneLimbs keeps exactly one
                // entry per bone, in bone order.
                mesh.skin->boneLimbs.push_back(limb ? static_cast<std::uint32_t>(limb->flatIndex) : none);
                if (!limb) continue;
                auto& offsets = limb->editBoneOffsets();
                // A limb keeps one offset per mesh of the model, with identity where it is no bone
                // of that mesh. Example: a limb that is a bone of meshes 0 and 2 in a three-mesh
                // model has offsets [mesh 0's, identity, mesh 2's].
                if (offsets.size() < meshCount) offsets.resize(meshCount, math::identityMatrix());
                offsets[m] = rowVectorMatrix(bone.offset);
            }
        }
    }

    void importAnimations(const ModelData& model, Object& object) {
        if (model.animations.empty()) return;
        // Mesh animation in the first animation drops every animation, skeletal ones included,
        // after a single warning.
        if (model.firstAnimationMovesMeshes) {
            platform::showMessageBox(name_ +
                                         " seems to contain mesh animation data.\r\nThe current version of the TAVRO "
                                         "Plugin only supports skeletal animations.\r\nThe object will be imported "
                                         "with its animation data stripped out.",
                                     "Mesh animation currently not supported", platform::DialogIcon::Warning);
            return;
        }
        // Reused across animations: it is cleared and resized for each one, so its storage is
        // kept.
        std::vector<ImportedChannel> channels;
        for (const ModelAnimationData& animation : model.animations) {
            channels.clear();
            channels.resize(animation.channels.size());
            for (std::size_t c = 0; c < animation.channels.size(); ++c) {
                const ModelChannelData& channel = animation.channels[c];
                ImportedChannel& out = channels[c];
                out.nodeName = channel.nodeName;
                for (std::size_t kind = 0; kind < channel.keys.size(); ++kind) {
                    out.keys[kind].reserve(channel.keys[kind].size());
                    for (const ModelKeyData& key : channel.keys[kind]) out.keys[kind].push_back({key.value, key.time});
                }
            }
            // Animations are built and appended in file order, so their positions follow the
            // model's order.
            object.animation().animations.push_back(
                buildAnimation(object, animation.name, animation.duration, animation.ticksPerSecond, channels));
        }
    }

    std::string name_;
    std::shared_ptr<VertexLayout> layout_;
    std::shared_ptr<Image> defaultTexture_;
    std::vector<std::shared_ptr<Mesh>> meshes_;
};

}  // namespace

namespace {

[[noreturn]] void failedToLoad(const std::string& name, const std::string& reason) {
    core::reportFatalError("Failed to load object '" + name + "'.\r\n\t" + reason, importErrorExitCode);
}

// The model file itself: there, a regular file, not too large, and (for the formats whose
// headers Assimp trusts) declaring no more than its bytes can hold.
void checkModelFile(const std::string& name, const std::string& path) {
    struct stat info {};
    // A missing file, a non-regular file and an oversized file each end the import here, judged
    // from stat before any byte is read.
    if (::stat(path.c_str(), &info) != 0) reportMissingFile(name);
    if (!S_ISREG(info.st_mode)) reportUnreadableFile(name, FileReadResult::NotARegularFile, maxModelFileSize);
    if (std::uint64_t(info.st_size) > maxModelFileSize) reportUnreadableFile(name, FileReadResult::TooLarge, maxModelFileSize);
    // Only formats with a header precheck are read at this point. The whole file is loaded,
    // bounded by maxModelFileSize, so that modelHeaderProblem can compare declared sizes with the
    // real bytes.
    if (!modelFormatHasPrecheck(path)) return;
    std::vector<std::uint8_t> bytes;
    readFileOrFatal(path, bytes, maxModelFileSize);
    const std::string problem = modelHeaderProblem(path, bytes);
    if (!problem.empty()) failedToLoad(name, problem);
}

}  // namespace

std::shared_ptr<Object> importModel(const std::string& name, const std::string& path,
                                    const std::shared_ptr<VertexLayout>& layout,
                                    const std::shared_ptr<Image>& defaultTexture) {
    // The file checks come first, so the reader only opens a file that passed them. A reader
    // failure ends the import with the reader's error.
    checkModelFile(name, path);
    ModelData model;
    std::string error;
    if (!readModelFile(path, modelImportFlags, model, error)) failedToLoad(name, error);
    return buildModelObject(name, model, folderOf(path), layout, defaultTexture);
}

std::shared_ptr<Object> buildModelObject(const std::string& name, const ModelData& model, const std::string& modelFolder,
                                         const std::shared_ptr<VertexLayout>& layout,
                                         const std::shared_ptr<Image>& defaultTexture) {
    // A fresh builder per call, so meshes_ never carries meshes over from an earlier model.
    return ModelBuilder(name, layout, defaultTexture).build(model, modelFolder);
}

}  // namespace tavro
