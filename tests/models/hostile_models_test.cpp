// Damaged, huge and deep model files: each ends with the fatal "Failed to load object" error
// naming the file and the reason (exit code 4) within its time limit, or loads; none takes
// the program down with a signal or hangs it. The files are made here, in a scratch folder,
// from the assimp-testmodels files or by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model_test_support.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/model_data.hpp"
#include "scene/model_import.hpp"
#include "scene/model_reader.hpp"
#include "scene/object.hpp"
#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro {
namespace {

using testing::call;
using testing::model;
using testing::objectAt;
using U = std::uint32_t;

namespace fs = std::filesystem;

// One folder per test process for the files made here.
const std::string& scratch() {
    static const std::string folder = [] {
        // One name for the test process and its death tests, which re-run the test and make
        // the files again.
        const fs::path path = fs::temp_directory_path() / "tavro_hostile_models";
        fs::create_directories(path);
        return path.string();
    }();
    return folder;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = scratch() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

std::string fifo(const std::string& name) {
    const std::string path = scratch() + "/" + name;
    fs::remove(path);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

std::string folder(const std::string& name) {
    const std::string path = scratch() + "/" + name;
    fs::create_directories(path);
    return path;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A chain of `depth` nested nodes below the root, a triangle in the deepest.
std::string nestedX(int depth) {
    std::string x = "xof 0303txt 0032\n";
    const std::string identity = "FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n";
    for (int i = 0; i < depth; ++i) x += "Frame f" + std::to_string(i) + " {\n" + identity;
    x += "Mesh tri { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
    for (int i = 0; i < depth; ++i) x += "}\n";
    return x;
}

std::string nestedCollada(int depth) {
    std::string dae =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
        "<library_geometries><geometry id=\"tri\"><mesh>\n"
        "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>\n"
        "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
        "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>\n"
        "</mesh></geometry></library_geometries>\n"
        "<library_visual_scenes><visual_scene id=\"scene\">\n";
    for (int i = 0; i < depth; ++i) dae += "<node id=\"n" + std::to_string(i) + "\" name=\"n" + std::to_string(i) + "\">";
    dae += "<instance_geometry url=\"#tri\"/>";
    for (int i = 0; i < depth; ++i) dae += "</node>";
    dae += "\n</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n";
    return dae;
}

// The depth of the deepest limb (the root is 0), from the flat list's order (each limb after
// its parent).
std::size_t deepestLimb(const Object& object) {
    std::vector<std::size_t> depth(object.flatLimbs.size(), 0);
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < object.flatLimbs.size(); ++i) {
        const Limb* parent = object.flatLimbs[i]->parentLimb.get();
        if (!parent) continue;
        EXPECT_LT(std::size_t(parent->flatIndex), i);
        depth[i] = depth[std::size_t(parent->flatIndex)] + 1;
        deepest = std::max(deepest, depth[i]);
    }
    return deepest;
}

// ---- deep trees load, the limb tree as deep as the file's ----

TEST(HostileModels, DeepNodeTreesLoadWithTheirDepth) {
    testing::ensureEngine();
    const struct {
        const char* what;
        std::string path;
        std::size_t nested;
    } cases[] = {
        {".x, 30,000 nested frames", write("deep30000.x", nestedX(30000)), 30000},
        {".x, 45,000 nested frames", write("deep45000.x", nestedX(45000)), 45000},
        {"Collada, 10,000 nested nodes", write("deep10000.dae", nestedCollada(10000)), 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const U handle = call<U>("TAVRO LOAD OBJECT[", "DS", c.path.c_str());
        const Object& object = objectAt(handle);
        // The importer may add a root above the file's first node.
        const std::size_t depth = deepestLimb(object);
        EXPECT_GE(depth, c.nested - 1);
        EXPECT_LE(depth, c.nested + 1);
        const Limb* deepest = object.flatLimbs[object.flatLimbs.size() - 1];
        ASSERT_EQ(deepest->meshSlots.size(), 1u) << "the triangle hangs on the deepest node";
        EXPECT_EQ(deepest->meshSlots[0].mesh->vertexCount(), 3u);
        call<void>("TAVRO DELETE OBJECT", "D", handle);
    }
}

// ---- damaged files end with the import's fatal error ----

struct HostileCase {
    const char* what;
    std::function<std::string()> make;  // the file to load (made in the test process)
    std::string reason;                 // after "Failed to load object '<file>'.\r\n\t"; empty: any
    std::string fullText = {};          // instead of the import's error, when set
};

constexpr unsigned hostileTimeLimitSeconds = 30;  // a hang ends the child with SIGALRM, failing the case

void expectImportFailure(const HostileCase& c) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make();
    const std::string text = !c.fullText.empty() ? c.fullText : "Failed to load object '" + path + "'.\r\n\t" + c.reason;
    std::string pattern = testing::fatalPattern("Error", text);
    if (c.fullText.empty() && c.reason.empty()) pattern = pattern.substr(0, pattern.size() - 1) + ".+";
    EXPECT_EXIT(
        {
            ::alarm(hostileTimeLimitSeconds);
            testing::ensureEngine();
            const U handle = call<U>("TAVRO LOAD OBJECT[", "DS", path.c_str());
            // Textures are finished at the first look at a mesh's texture.
            for (const Mesh* mesh : testing::meshesOf(handle)) (void)mesh->texture(0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(4), pattern);
}

TEST(HostileModelsDeathTest, DamagedFilesEndWithTheImportError) {
    const std::string md5 = readBytes(model("MD5/SimpleCube.md5mesh"));
    const std::string ply = readBytes(model("PLY/cube.ply"));
    const std::string off = readBytes(model("OFF/Cube.off"));
    const std::string cubeObj = readBytes(model("OBJ/box.obj"));
    const std::string gltf = readBytes(model("glTF2/BoxTextured-glTF/BoxTextured.gltf"));
    const HostileCase cases[] = {
        {"MD5 mesh, a weight's joint 999",
         [&] { return write("joint999.md5mesh", replaced(md5, "weight 0 1 ", "weight 0 999 ")); },
         "The file names joint 999 of 3 joints."},
        {"MD5 mesh, a vertex's first weight 999",
         [&] { return write("weight999.md5mesh", replaced(md5, "vert 0 ( 0.1875 -0.25 ) 0 2", "vert 0 ( 0.1875 -0.25 ) 999 2")); },
         "A vertex uses weights 999 to 1000 of a mesh with 16 weights."},
        {"PLY cut to 16 bytes", [&] { return write("cut16.ply", ply.substr(0, 16)); },
         "The header does not end (no end_header line): the file is cut short or damaged."},
        {"PLY declaring 2,000,000,000 vertices",
         [&] { return write("huge.ply", replaced(ply, "element vertex 8", "element vertex 2000000000")); },
         "The file declares 2000000000 'vertex' elements, more than its 108 bytes of data can hold."},
        {"PLY declaring 350,000,000,000 vertices",
         [&] { return write("huger.ply", replaced(ply, "element vertex 8", "element vertex 350000000000")); },
         "The file declares 350000000000 'vertex' elements, more than its 108 bytes of data can hold."},
        {"OFF declaring 2,000,000,000 vertices",
         [&] { return write("huge.off", replaced(off, "8 6 0", "2000000000 6 0")); },
         "The file declares 2000000000 vertices, more than its 288 bytes of data can hold."},
        {"the package's invalid/OutOfMemory.off", [] { return model("invalid/OutOfMemory.off"); },
         "The file declares 353535235358 vertices, more than its 288 bytes of data can hold."},
        {"OBJ whose material library is a pipe",
         [&] {
             fifo("pipe.mtl");
             return write("pipe_mtllib.obj", "mtllib pipe.mtl\n" + cubeObj);
         },
         "The file '" + scratch() + "/pipe.mtl' is not a regular file (a folder, device or pipe) and cannot be loaded."},
        {"OBJ whose material library is a folder",
         [&] {
             folder("folder.mtl");
             return write("folder_mtllib.obj", "mtllib folder.mtl\n" + cubeObj);
         },
         "The file '" + scratch() + "/folder.mtl' is not a regular file (a folder, device or pipe) and cannot be loaded."},
        {"glTF whose buffer is a pipe",
         [&] {
             fifo("pipe.bin");
             return write("pipe_buffer.gltf", replaced(gltf, "BoxTextured0.bin", "pipe.bin"));
         },
         "The file '" + scratch() + "/pipe.bin' is not a regular file (a folder, device or pipe) and cannot be loaded."},
        {"/dev/zero as the model", [] { return std::string("/dev/zero"); }, "",
         "The file '/dev/zero' is not a regular file (a folder, device or pipe) and cannot be loaded."},
        {"a folder as the model", [] { return folder("a_folder.x"); }, "",
         "The file '" + scratch() + "/a_folder.x' is not a regular file (a folder, device or pipe) and cannot be loaded."},
        {"a pipe as the model", [] { return fifo("a_pipe.obj"); }, "",
         "The file '" + scratch() + "/a_pipe.obj' is not a regular file (a folder, device or pipe) and cannot be loaded."},
    };
    for (const HostileCase& c : cases) expectImportFailure(c);
}

// A texture that is there but cannot be read is the fatal error of an unreadable image file.
TEST(HostileModelsDeathTest, UnreadableTexturesEndTheProgram) {
    const std::string cubeObj = readBytes(model("OBJ/box.obj"));
    auto withTexture = [&](const std::string& name, const std::string& texture) {
        write(name + ".mtl", "newmtl textured\nKd 1 1 1\nmap_Kd " + texture + "\n");
        return write(name + ".obj", "mtllib " + name + ".mtl\n" + replaced(cubeObj, "usemtl Default", "usemtl textured"));
    };
    const std::string notRegular = "' is not a regular file (a folder, device or pipe) and cannot be loaded.";
    const HostileCase cases[] = {
        {"/dev/zero", [&] { return withTexture("zero_texture", "/dev/zero"); }, "", "The file '/dev/zero" + notRegular},
        {"a pipe",
         [&] {
             fifo("pipe.png");
             return withTexture("pipe_texture", "pipe.png");
         },
         "", "The file '" + scratch() + "/pipe.png" + notRegular},
        {"a folder",
         [&] {
             folder("folder.png");
             return withTexture("folder_texture", "folder.png");
         },
         "", "The file '" + scratch() + "/folder.png" + notRegular},
    };
    for (const HostileCase& c : cases) expectImportFailure(c);
}

// ---- the reader: whatever a file does to Assimp, the engine's process gets an answer ----

// A copy of the binary .x with one bit flipped, or cut short.
std::string flippedBit(const std::string& bytes, std::size_t bit) {
    std::string copy = bytes;
    copy[bit / 8] = char(copy[bit / 8] ^ (1 << (bit % 8)));
    return copy;
}

TEST(HostileModels, DamagedBinaryXFilesAreReadOrRefusedWithAReason) {
    const std::string binary = readBytes(model("X/test_cube_binary.x"));
    ASSERT_GT(binary.size(), 1000u);
    std::vector<std::pair<std::string, std::string>> variants;
    for (std::size_t i = 0; i < 48; ++i) {
        const std::size_t bit = 16 * 8 + i * (binary.size() * 8 - 16 * 8) / 48 + i % 8;
        variants.emplace_back("bit " + std::to_string(bit), flippedBit(binary, bit));
    }
    for (const double keep : {0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.99}) {
        variants.emplace_back("cut to " + std::to_string(int(keep * 100)) + "%",
                              binary.substr(0, std::size_t(double(binary.size()) * keep)));
    }
    int refused = 0;
    for (const auto& [what, bytes] : variants) {
        SCOPED_TRACE(what);
        const std::string path = write("damaged_binary.x", bytes);
        ModelData data;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const bool read = readModelFile(path, modelImportFlags, data, error);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, modelReadTimeLimit(bytes.size()) + 2) << "the reader answers or is stopped in time";
        if (read) {
            EXPECT_FALSE(data.nodes.empty());
        } else {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_GT(refused, 0) << "cut files at least are refused";
    // The reader is still there for a sound file after all that.
    ModelData cube;
    std::string error;
    EXPECT_TRUE(readModelFile(model("X/test_cube_binary.x"), modelImportFlags, cube, error)) << error;
}

// Without the header checks Assimp crashes on an MD5 mesh naming joint 99999999 and spins on
// a PLY file cut to 16 bytes. The reader dies or is stopped, is reaped (no process is left
// behind), the read fails with the reason, and the next model reads in a fresh reader.
TEST(HostileModels, AReaderThatCrashesOrSpinsIsReapedAndReplaced) {
    const std::string md5 = readBytes(model("MD5/SimpleCube.md5mesh"));
    std::string crashing = md5;
    while (crashing.find(" 1 0.") != std::string::npos) crashing = replaced(crashing, " 1 0.", " 99999999 0.");
    const struct {
        const char* what;
        std::string path;
        std::string reasonStart;
    } cases[] = {
        {"a crash", write("crash.md5mesh", crashing), "The importer crashed reading it (signal "},
        {"a hang", write("spin.ply", readBytes(model("PLY/cube.ply")).substr(0, 16)),
         "Reading it took longer than 5 seconds and was stopped."},
    };
    stopModelReader();  // one another test may have started
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelData data;
        std::string error;
        EXPECT_FALSE(readModelFile(c.path, modelImportFlags, data, error));
        EXPECT_EQ(error.substr(0, c.reasonStart.size()), c.reasonStart) << error;
        EXPECT_TRUE(data.nodes.empty());
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "the reader was reaped and no other is running";
        EXPECT_EQ(errno, ECHILD);
        ModelData cube;
        EXPECT_TRUE(readModelFile(model("OFF/Cube.off"), modelImportFlags, cube, error)) << error;
        EXPECT_EQ(cube.meshes.size(), 1u);
        stopModelReader();
    }
}

}  // namespace
}  // namespace tavro
