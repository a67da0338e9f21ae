// Model files made by others (Debian's assimp-testmodels) loaded with TAVRO LOAD OBJECT:
// limb tree, meshes, counts and textures against what Assimp itself reports for the same
// post-processing, and the failures that end the program.
#include <gtest/gtest.h>

#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"
#include "model_test_support.hpp"

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "image/image.hpp"
#include "image/image_file_cache.hpp"
#include "math/command_calls.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/context.hpp"
#include "scene/mesh.hpp"
#include "scene/mesh_skin.hpp"
#include "scene/model_import.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

using testing::call;
using testing::channel;
using testing::firstTexture;
using testing::model;
using testing::objectAt;
using testing::renderFront;
using U = std::uint32_t;

// Holds what Assimp itself reports for a file, in the same order the engine's object is walked, so
// each vector can be indexed alongside the object's limbs and meshes.
struct Expected {
    std::vector<std::string> limbNames;              // depth first, each node before its children
    std::vector<std::vector<U>> limbMeshes;          // model mesh indices per node
    std::vector<std::pair<U, U>> meshCounts;         // vertices, 3 x faces per model mesh
    std::vector<bool> meshHasBones;
    U animations = 0;
};

// What Assimp's C interface reads from the file with the engine's flags.
Expected assimpReads(const std::string& path) {
    // Uses the engine's own post-processing flags, because vertex and face counts change with
    // post-processing and must match what TAVRO LOAD OBJECT produced.
    const aiScene* scene = aiImportFile(path.c_str(), modelImportFlags);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void and this one returns Expected.
    EXPECT_NE(scene, nullptr) << aiGetErrorString();
    Expected e;
    // On a failed import the empty Expected is returned, so the caller's size assertions fail
    // instead of dereferencing a null scene.
    if (!scene) return e;
    // A std::function is needed because the lambda calls itself and must name its own type. Each
    // node is pushed before its children are visited, which gives the depth-first order that
    // flatLimbs is compared against.
    std::function<void(const aiNode*)> walk = [&](const aiNode* node) {
        e.limbNames.emplace_back(node->mName.C_Str());
        e.limbMeshes.emplace_back(node->mMeshes, node->mMeshes + node->mNumMeshes);
        for (U c = 0; c < node->mNumChildren; ++c) walk(node->mChildren[c]);
    };
    walk(scene->mRootNode);
    for (U m = 0; m < scene->mNumMeshes; ++m) {
        // The index count is expected to be three per face, so a mesh of 12 faces should report 36
        // indices.
        e.meshCounts.emplace_back(scene->mMeshes[m]->mNumVertices, scene->mMeshes[m]->mNumFaces * 3);
        e.meshHasBones.push_back(scene->mMeshes[m]->HasBones());
    }
    // Counts animations only when the first one has no mesh channels. For example, 3 animations
    // whose first has 0 mesh channels gives 3, and the same file with 2 mesh channels in the first
    // gives 0.
    e.animations = scene->mNumAnimations > 0 && scene->mAnimations[0]->mNumMeshChannels == 0 ? scene->mNumAnimations : 0;
    aiReleaseImport(scene);
    return e;
}

TEST(ModelImport, LimbsMeshesAndCountsAreWhatAssimpReads) {
    testing::ensureEngine();
    for (const char* file : {"X/Testwuson.X", "Collada/duck.dae", "OBJ/spider.obj",
                             "glTF2/BoxTextured-glTF/BoxTextured.gltf", "X/anim_test.x", "Collada/teapots.DAE"}) {
        SCOPED_TRACE(file);
        const std::string path = model(file);
        const Expected expected = assimpReads(path);
        const U handle = call<U>("TAVRO LOAD OBJECT[", "DS", path.c_str());
        const Object& object = objectAt(handle);

        std::vector<std::string> names;
        std::map<U, const Mesh*> meshOfModelMesh;
        bool sharedAsInTheFile = true;
        // Asserted first so that index i stays within expected.limbMeshes on every pass of the
        // loop below.
        ASSERT_EQ(object.flatLimbs.size(), expected.limbNames.size());
        for (std::size_t i = 0; i < object.flatLimbs.size(); ++i) {
            const Limb& limb = *object.flatLimbs[i];
            names.push_back(limb.name);
            ASSERT_EQ(limb.meshSlots.size(), expected.limbMeshes[i].size()) << limb.name;
            for (std::size_t s = 0; s < limb.meshSlots.size(); ++s) {
                const U modelMesh = expected.limbMeshes[i][s];
                const Mesh* mesh = limb.meshSlots[s].mesh.get();
                // emplace keeps the first Mesh seen for a model mesh index. If nodes A and B both
                // list mesh 2 and B holds a different Mesh pointer than A, the sharing flag turns
                // false.
                auto [known, fresh] = meshOfModelMesh.emplace(modelMesh, mesh);
                if (!fresh && known->second != mesh) sharedAsInTheFile = false;
                EXPECT_EQ(mesh->vertexCount(), expected.meshCounts[modelMesh].first) << limb.name;
                EXPECT_EQ(mesh->indexCount(), expected.meshCounts[modelMesh].second) << limb.name;
                EXPECT_EQ(mesh->skinned, bool(expected.meshHasBones[modelMesh])) << limb.name;
                // Ties skinning to buffer usage: a skinned mesh must have Dynamic vertex usage and
                // an unskinned one must not.
                EXPECT_EQ(mesh->skinned, mesh->vertexUsage() == gfx::Usage::Dynamic) << "skinned meshes are CPU-writable";
            }
        }
        EXPECT_EQ(names, expected.limbNames);
        EXPECT_TRUE(sharedAsInTheFile) << "nodes showing one model mesh share one Mesh";
        EXPECT_EQ(object.animationOrNone().animations.size(), expected.animations);
        // The root is the first name in depth-first order.
        EXPECT_EQ(object.rootLimb->name, expected.limbNames.front());
        // Each file's object is deleted before the next file loads.
        call<void>("TAVRO DELETE OBJECT", "D", handle);
    }
}

TEST(ModelImport, SkinnedMeshesKeepTheirBindPoseAndInfluencesAndBonesFindTheirLimbs) {
    testing::ensureEngine();
    const U handle = call<U>("TAVRO LOAD OBJECT[", "DS", model("X/Testwuson.X").c_str());
    const Object& object = objectAt(handle);
    int skinnedMeshes = 0;
    for (const Limb* limb : object.flatLimbs) {
        for (const auto& slot : limb->meshSlots) {
            const Mesh& mesh = *slot.mesh;
            if (!mesh.skinned) continue;
            ++skinnedMeshes;
            ASSERT_TRUE(mesh.skin);
            EXPECT_EQ(mesh.skin->bindPositions.size(), mesh.vertexCount());
            EXPECT_EQ(mesh.skin->influences.size(), mesh.vertexCount());
            ASSERT_EQ(mesh.skin->boneLimbs.size(), mesh.skin->boneNames.size());
            for (std::size_t b = 0; b < mesh.skin->boneLimbs.size(); ++b) {
                // Checked before the index is used to reach into flatLimbs.
                ASSERT_LT(mesh.skin->boneLimbs[b], object.flatLimbs.size()) << mesh.skin->boneNames[b];
                const Limb& bone = *object.flatLimbs[mesh.skin->boneLimbs[b]];
                EXPECT_EQ(bone.name, mesh.skin->boneNames[b]);
                // boneTableSlot indexes each bone's offset table, so every bone must have more
                // offsets than that slot number.
                EXPECT_GT(bone.boneOffsets().size(), mesh.skin->boneTableSlot);
            }
            U weighted = 0;
            for (const BoneInfluence& influence : mesh.skin->influences) {
                // Vertices with count 0 carry no weights and are left out of the sum check. The
                // test still requires at least one weighted vertex per skinned mesh.
                EXPECT_LE(influence.count, 4u);
                float sum = 0;
                for (U i = 0; i < influence.count; ++i) sum += influence.weights[i];
                if (influence.count) {
                    ++weighted;
                    EXPECT_NEAR(sum, 1.0f, 0.01f);
                }
            }
            EXPECT_GT(weighted, 0u);
        }
    }
    EXPECT_GT(skinnedMeshes, 0);
    EXPECT_GT(object.animationOrNone().animations.size(), 1u) << "the file has several animations";
    call<void>("TAVRO DELETE OBJECT", "D", handle);
}

TEST(ModelImport, ATexturedModelDrawsWithItsTextureAndAMissingTextureLosesNothingElse) {
    testing::ensureEngine();
    // The duck's material names duckCM.tga: the texture is found beside the model and its
    // yellow body fills the middle of the view.
    const U duck = call<U>("TAVRO LOAD OBJECT[", "DS", model("Collada/duck.dae").c_str());
    // Takes the first mesh in limb order, skipping limbs that have no slots.
    const Mesh* firstMesh = nullptr;
    for (const Limb* limb : objectAt(duck).flatLimbs) {
        if (!firstMesh && !limb->meshSlots.empty()) firstMesh = limb->meshSlots[0].mesh.get();
    }
    ASSERT_NE(firstMesh, nullptr);
    const Mesh& duckMesh = *firstMesh;
    ASSERT_TRUE(duckMesh.texture(0));
    // A texture that was not found would be the default image, so inequality here shows the file
    // was found beside the model.
    EXPECT_NE(duckMesh.texture(0), engine().defaultImage);
    EXPECT_EQ(duckMesh.texture(0)->desc().width, 512u) << "duckCM.tga is 512 x 512";
    U centre = 0;
    // renderFront stores the pixel at (32, 32) of its 64 x 64 view in centre. Two channels must be
    // high and the one at shift 0 low, as the message below describes.
    renderFront(duck, centre);
    EXPECT_GT(channel(centre, 16), 150) << std::hex << centre;
    EXPECT_GT(channel(centre, 8), 100) << std::hex << centre;
    EXPECT_LT(channel(centre, 0), 100) << std::hex << centre << ": yellow, not the grey default or the backdrop";
    call<void>("TAVRO DELETE OBJECT", "D", duck);

    // The same file copied alone, without its picture: it draws with the default texture,
    // its geometry complete.
    const std::string alone = (std::filesystem::temp_directory_path() / "tavro_duck_alone").string();
    std::filesystem::create_directories(alone);
    // overwrite_existing lets the test run again over a copy left by an earlier run.
    std::filesystem::copy_file(model("Collada/duck.dae"), alone + "/duck.dae",
                               std::filesystem::copy_options::overwrite_existing);
    // Reads the copy itself, so the expected counts come from the same file the engine loads.
    const Expected expected = assimpReads(alone + "/duck.dae");
    const U bare = call<U>("TAVRO LOAD OBJECT[", "DS", (alone + "/duck.dae").c_str());
    std::vector<U> vertexCounts;
    const Mesh* bareMesh = nullptr;
    for (const Limb* limb : objectAt(bare).flatLimbs) {
        for (const auto& slot : limb->meshSlots) {
            vertexCounts.push_back(slot.mesh->vertexCount());
            if (!bareMesh) bareMesh = slot.mesh.get();
        }
    }
    ASSERT_NE(bareMesh, nullptr);
    EXPECT_EQ(bareMesh->texture(0), engine().defaultImage);
    // vertexCounts has one entry per slot in limb order, while meshCounts has one per model mesh
    // in scene order. They line up only when each model mesh fills exactly one slot in that order.
    ASSERT_EQ(vertexCounts.size(), expected.meshCounts.size());
    for (std::size_t m = 0; m < vertexCounts.size(); ++m) EXPECT_EQ(vertexCounts[m], expected.meshCounts[m].first);
    renderFront(bare, centre);
    // All three channels must fall within 2 of 0xE6.
    for (int shift : {16, 8, 0}) EXPECT_NEAR(channel(centre, shift), 0xE6, 2) << std::hex << centre << ": the light grey default texture";
    call<void>("TAVRO DELETE OBJECT", "D", bare);
}

TEST(ModelImport, AModelLoadedAgainUsesItsDecodedTexturesAndGetsImagesOfItsOwn) {
    testing::ensureEngine();
    // Cleared so that the counts below start from this test's loads alone.
    image::imageFileCache().clear();
    const U first = call<U>("TAVRO LOAD OBJECT[", "DS", model("Collada/duck.dae").c_str());
    // Captured before the second load, so the two objects' images can be compared afterwards.
    const auto firstImage = firstTexture(first);
    EXPECT_EQ(image::imageFileCache().cachedImages(), 1u) << "duckCM.tga, decoded with its chain";
    const std::size_t cachedBytes = image::imageFileCache().cachedBytes();
    const U second = call<U>("TAVRO LOAD OBJECT[", "DS", model("Collada/duck.dae").c_str());
    EXPECT_EQ(image::imageFileCache().cachedImages(), 1u);
    // An unchanged byte total shows the second load decoded nothing new.
    EXPECT_EQ(image::imageFileCache().cachedBytes(), cachedBytes);

    const auto secondImage = firstTexture(second);
    ASSERT_TRUE(firstImage && secondImage);
    EXPECT_NE(firstImage, secondImage) << "each object's texture is its own GPU image";
    ASSERT_EQ(firstImage->desc().mipLevels, secondImage->desc().mipLevels);
    // A full chain for 512 x 512 is log2(512) + 1 = 10 levels.
    EXPECT_EQ(firstImage->desc().mipLevels, 10u) << "512 x 512 with its full chain";
    // Compares the first, a middle and the last mip (level 9 of 10).
    for (std::uint32_t mip : {0u, 5u, 9u}) {
        SCOPED_TRACE(mip);
        EXPECT_EQ(engine().context->readTexture(*firstImage->texture(), mip, 0),
                  engine().context->readTexture(*secondImage->texture(), mip, 0));
    }
    call<void>("TAVRO DELETE OBJECT", "D", first);
    call<void>("TAVRO DELETE OBJECT", "D", second);
}

// A copy of a model file cut short, in the test's temporary folder.
std::string truncatedCopy(const std::string& relative, double keep) {
    // Reads the whole file into memory, then writes back only the first keep fraction of it.
    std::ifstream in(model(relative), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name carries the percentage and the base name, so cases do not overwrite each other. For
    // example, keep 0.5 of duck.dae becomes tavro_cut_50_duck.dae with half the bytes, and keep
    // 0.0 becomes an empty file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tavro_cut_" + std::to_string(int(keep * 100)) + "_" +
                               std::filesystem::path(relative).filename().string()))
                                 .string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(double(bytes.size()) * keep));
    return path;
}

// The fatal box of a file cut short: the importer refuses it (the engine's words, then the
// importer's), or what it could read lacks an element the layout needs.
std::string importFailure(const std::string& name) {
    // The engine's pattern loses its last character and gets ".+" appended, so any importer text
    // may follow it. The second alternative accepts the missing-vertex-data box instead.
    const std::string refused = testing::fatalPattern("Error", "Failed to load object '" + name + "'.\r\n\t");
    return "(" + refused.substr(0, refused.size() - 1) + ".+|\\[error\\] Cannot find vertex data\nThe loaded mesh contains no [a-z]+ data as requested)";
}

TEST(ModelImportDeathTest, UnreadableFilesEndTheProgramWithTheImportersText) {
    const std::string missing = "/nonexistent/model.x";
    // ensureEngine runs inside the death-test child, so the exit happens there and not in the test
    // process.
    EXPECT_EXIT(
        {
            testing::ensureEngine();
            call<U>("TAVRO LOAD OBJECT[", "DS", missing.c_str());
        },
        ::testing::ExitedWithCode(4), testing::fatalPattern("Error", "The file '" + missing + "' does not exist."));
    // Three files times three fractions gives nine separate exit checks.
    for (const char* file : {"X/Testwuson.X", "Collada/duck.dae", "OBJ/spider.obj"}) {
        for (double keep : {0.0, 0.1, 0.5}) {
            const std::string cut = truncatedCopy(file, keep);
            SCOPED_TRACE(cut);
            EXPECT_EXIT(
                {
                    testing::ensureEngine();
                    call<U>("TAVRO LOAD OBJECT[", "DS", cut.c_str());
                    std::exit(0);
                },
                ::testing::ExitedWithCode(4), importFailure(cut));
        }
    }
}

// A layout asking for what a model cannot give ends the program naming the element. The
// box of the OBJ tests has positions only: normals are generated, texture coordinates and
// therefore tangents cannot be.
TEST(ModelImportDeathTest, ALayoutAskingForMissingElementsIsFatal) {
    // Both cases expect identical text, naming TANGENT even when the layout asks for BINORMAL.
    const std::string box = model("OBJ/box.obj");
    const struct {
        const char* semantic;
        std::string caption, text;
    } cases[] = {
        {"TANGENT", "Cannot find or calculate vertex data",
         "The loaded mesh contains no tangent data as requested by the semantic TANGENT used in the associated vertex "
         "layout.\r\nTangent and binormal data can be automatically calculated (however better artistic effects can of "
         "course be achieved by their manual tweaking) from normal and texture coordinate data, but the loaded mesh "
         "does not contain any texcoord data."},
        {"BINORMAL", "Cannot find or calculate vertex data",
         "The loaded mesh contains no tangent data as requested by the semantic TANGENT used in the associated vertex "
         "layout.\r\nTangent and binormal data can be automatically calculated (however better artistic effects can of "
         "course be achieved by their manual tweaking) from normal and texture coordinate data, but the loaded mesh "
         "does not contain any texcoord data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.semantic);
        EXPECT_EXIT(
            {
                testing::ensureEngine();
                const U layout = call<U>("TAVRO CREATE VERTEX LAYOUT[", "D");
                call<void>("TAVRO ADD VERTEX LAYOUT ELEMENT", "DSD", layout, "POSITION", 6u);
                call<void>("TAVRO ADD VERTEX LAYOUT ELEMENT", "DSD", layout, c.semantic, 6u);
                call<void>("TAVRO FINALIZE VERTEX LAYOUT", "D", layout);
                call<U>("TAVRO LOAD OBJECT[", "DSD", box.c_str(), layout);
                std::exit(0);
            },
            ::testing::ExitedWithCode(4), testing::fatalPattern(c.caption, c.text));
    }
}

// Loads without a layout argument, and the sum of vertices over all slots must equal the sum over
// Assimp's model meshes. For example, meshes of 8 and 16 vertices must total 24.
TEST(ModelImport, AModelWithoutTextureCoordinatesLoadsInALayoutThatDoesNotAskForTangents) {
    testing::ensureEngine();
    const std::string box = model("OBJ/box.obj");
    const Expected expected = assimpReads(box);
    const U handle = call<U>("TAVRO LOAD OBJECT[", "DS", box.c_str());
    const Object& object = objectAt(handle);
    ASSERT_EQ(object.flatLimbs.size(), expected.limbNames.size());
    U vertices = 0;
    for (const Limb* limb : object.flatLimbs) {
        for (const auto& slot : limb->meshSlots) vertices += slot.mesh->vertexCount();
    }
    U expectedVertices = 0;
    for (const auto& counts : expected.meshCounts) expectedVertices += counts.first;
    EXPECT_EQ(vertices, expectedVertices);
    // Deleted so the object does not stay in the registry after the test.
    call<void>("TAVRO DELETE OBJECT", "D", handle);
}

}  // namespace
}  // namespace tavro
