// A model's textures finish after TAVRO LOAD OBJECT returns: the first look at a mesh's
// textures, the next render pass or the engine's shutdown makes them. What a program sees is
// what it saw when the import made them itself: the same pixels, its own texture kept, one
// decode of a file loaded twice, and a damaged texture file still ending the program.
#include <gtest/gtest.h>

#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"
#include "model_test_support.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/engine_lifecycle.hpp"
#include "image/image.hpp"
#include "image/image_file_cache.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

using testing::call;
using testing::meshesOf;
using testing::model;
using testing::renderFront;
using U = std::uint32_t;

const std::string boxModel = "glTF2/BoxTextured-glTF/BoxTextured.gltf";

U loadObject(const std::string& path) { return call<U>("TAVRO LOAD OBJECT[", "DS", path.c_str()); }

bool anyPending(U object) {
    for (const Mesh* mesh : meshesOf(object)) {
        if (mesh->texturePending()) return true;
    }
    return false;
}

TEST(ModelTextures, AModelDrawnStraightAfterLoadingShowsThePixelsOfItsTexturesMadeAtOnce) {
    testing::ensureEngine();
    const struct {
        const char* model;
        const char* texture;  // the file the model's one material names
    } cases[] = {
        {"Collada/duck.dae", "Collada/duckCM.tga"},
        {boxModel.c_str(), "glTF2/BoxTextured-glTF/CesiumLogoFlat.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        image::imageFileCache().clear();
        const U drawnAtOnce = loadObject(model(c.model));
        EXPECT_TRUE(anyPending(drawnAtOnce)) << "the import returns before its textures are made";
        U centre = 0;
        const std::vector<std::uint8_t> pixels = renderFront(drawnAtOnce, centre);
        for (const Mesh* mesh : meshesOf(drawnAtOnce)) {
            EXPECT_FALSE(mesh->texturePending());
            EXPECT_NE(mesh->texture(0), engine().defaultImage);
        }
        call<void>("TAVRO DELETE OBJECT", "D", drawnAtOnce);

        // The same model given the images the import made before it returned: the texture
        // file loaded as TAVRO LOAD IMAGE loads it, with its mips.
        const U given = loadObject(model(c.model));
        const std::string texture = model(c.texture);
        const auto image = loadImageFile(texture, texture, true, false, ImageAccess::GpuReadOnly);
        for (Mesh* mesh : meshesOf(given)) mesh->setTexture(0, image);
        U givenCentre = 0;
        EXPECT_EQ(renderFront(given, givenCentre), pixels);
        EXPECT_NE(centre, 0xFF0000FFu) << "the model is in view, not the backdrop";
        call<void>("TAVRO DELETE OBJECT", "D", given);
    }
}

TEST(ModelTextures, EachLookAtTheTexturesFinishesThemAndAProgramsOwnTextureStays) {
    testing::ensureEngine();
    const float red[4] = {1, 0, 0, 1};
    const auto own = Image::createFilled(4, 4, gfx::dxgi::B8G8R8A8_UNorm, false, red, ImageAccess::GpuReadOnly);
    const struct {
        const char* look;
        std::function<void(Mesh&)> run;
        bool ownTexture;  // slot 0 ends with the program's texture
    } cases[] = {
        {"texture()", [](Mesh& mesh) { EXPECT_TRUE(mesh.texture(3) == nullptr); }, false},
        {"setTexture()", [&](Mesh& mesh) { mesh.setTexture(0, own); }, true},
        {"setTexture() of another slot", [&](Mesh& mesh) { mesh.setTexture(1, own); }, false},
        {"clone()", [](Mesh& mesh) { EXPECT_EQ(mesh.clone(nullptr)->texture(0), nullptr); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        const U object = loadObject(model(boxModel));
        std::vector<Mesh*> meshes = meshesOf(object);
        ASSERT_FALSE(meshes.empty());
        Mesh& mesh = *meshes.front();
        ASSERT_TRUE(mesh.texturePending());
        c.run(mesh);
        EXPECT_FALSE(mesh.texturePending());
        // A frame afterwards changes nothing.
        call<void>("TAVRO SYNC", "D", 1u);
        ASSERT_TRUE(mesh.texture(0));
        if (c.ownTexture) {
            EXPECT_EQ(mesh.texture(0), own);
        } else {
            EXPECT_NE(mesh.texture(0), engine().defaultImage);
            EXPECT_EQ(mesh.texture(0)->desc().width, 211u) << "CesiumLogoFlat.png is 211 x 211";
            EXPECT_EQ(mesh.texture(0)->desc().mipLevels, 8u);
        }
        call<void>("TAVRO DELETE OBJECT", "D", object);
    }
}

TEST(ModelTextures, AFileLoadedTwiceBeforeEitherIsFinishedIsDecodedOnceAndGivesTheSamePixels) {
    testing::ensureEngine();
    image::imageFileCache().clear();
    const U first = loadObject(model("Collada/duck.dae"));
    const U second = loadObject(model("Collada/duck.dae"));
    ASSERT_TRUE(anyPending(first) && anyPending(second));
    const auto firstImage = testing::firstTexture(second), secondImage = testing::firstTexture(first);
    ASSERT_TRUE(firstImage && secondImage);
    EXPECT_NE(firstImage, secondImage) << "each object's texture is its own GPU image";
    EXPECT_EQ(image::imageFileCache().cachedImages(), 1u);
    EXPECT_EQ(image::imageFileCache().decodedFiles(), 1u) << "the second load waited for the first one's decoding";
    for (std::uint32_t mip : {0u, 9u}) {
        EXPECT_EQ(engine().context->readTexture(*firstImage->texture(), mip, 0),
                  engine().context->readTexture(*secondImage->texture(), mip, 0));
    }
    call<void>("TAVRO DELETE OBJECT", "D", first);
    call<void>("TAVRO DELETE OBJECT", "D", second);
}

// A copy of a model in a folder of its own whose texture file is damaged.
std::string copyWithDamagedTexture(const std::string& folderName, const std::string& relativeModel,
                                   const std::vector<std::string>& companions, const std::string& texture,
                                   const std::string& damagedBytes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = std::filesystem::path(model(relativeModel));
    for (const std::string& file : companions) {
        std::filesystem::copy_file(source.parent_path() / file, folder / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::ofstream(folder / texture, std::ios::binary) << damagedBytes;
    return (folder / source.filename()).string();
}

// The first half of a real PNG: its header is sound, its pixels cut short.
std::string truncatedPng() {
    std::ifstream in(model("glTF2/BoxTextured-glTF/CesiumLogoFlat.png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.substr(0, bytes.size() / 2);
}

// A texture that is there but is no picture ends the program as TAVRO LOAD IMAGE does, when
// the textures are finished: whatever looks first, and even when no frame ever comes.
TEST(ModelTexturesDeathTest, ADamagedTextureFileIsTheImageLoadErrorWhenTheTexturesFinish) {
    const std::string duck = copyWithDamagedTexture("tavro_duck_damaged", "Collada/duck.dae", {"duck.dae"},
                                                    "duckCM.tga", "not a picture");
    const std::string box = copyWithDamagedTexture("tavro_box_damaged", boxModel, {"BoxTextured.gltf", "BoxTextured0.bin"},
                                                   "CesiumLogoFlat.png", truncatedPng());
    const std::string duckTexture = std::filesystem::path(duck).parent_path().string() + "/./duckCM.tga";
    const std::string boxTexture = std::filesystem::path(box).parent_path().string() + "/CesiumLogoFlat.png";
    const struct {
        const char* what;
        std::string model, texture;
        std::function<void(U)> then;
    } cases[] = {
        {"a frame", duck, duckTexture, [](U) { call<void>("TAVRO SYNC", "D", 1u); }},
        {"a frame", box, boxTexture, [](U) { call<void>("TAVRO SYNC", "D", 1u); }},
        {"a look at a mesh's texture", box, boxTexture, [](U object) { meshesOf(object).front()->texture(0); }},
        {"a frame after the object is gone", box, boxTexture,
         [](U object) {
             call<void>("TAVRO DELETE OBJECT", "D", object);
             call<void>("TAVRO SYNC", "D", 1u);
         }},
        {"the engine's shutdown", box, boxTexture, [](U) { shutdownEngine(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what + (" after loading " + c.model));
        EXPECT_EXIT(
            {
                testing::ensureEngine();
                const U object = loadObject(c.model);
                c.then(object);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1),
            testing::fatalPattern("Failed to load image", "Failed to load image '" + c.texture + "'"));
    }
}

}  // namespace
}  // namespace tavro
