// Model import, the part that runs in the engine's own process. Assimp itself runs in the
// model reader's process, where a crash or a hang is contained and reported; what the engine
// runs on a file's bytes is fuzzed here:
//  - the header checks (model_prechecks.hpp) read the bytes as each format they know;
//  - the hand-back decoder (model_handback.hpp) reads the bytes as the reader's answer. What
//    it accepts must keep every promise the object builder relies on (streams as long as the
//    vertex count, indices below it, bones weighing existing vertices, nodes after their
//    parents, node meshes that exist), and must encode and decode to the same bytes.
// The first byte chooses: even, a model file for the header checks; odd, a reader's answer.
// The seeds are small files of assimp-testmodels (as model files) and the answers the reader
// gives for them (scripts/fuzz.sh makes those with fuzz_model_handback_seeds).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "scene/model_handback.hpp"
#include "scene/model_prechecks.hpp"

using namespace tavro;

namespace {

void require(bool promise) {
    if (!promise) std::abort();
}

void checkPromises(const ModelData& model) {
    for (const ModelMeshData& mesh : model.meshes) {
        const std::size_t n = mesh.vertexCount;
        require(mesh.positions.size() == n);  // none only for a mesh of no vertices
        for (const auto* stream : {&mesh.normals, &mesh.tangents, &mesh.bitangents}) require(stream->empty() || stream->size() == n);
        for (const auto& set : mesh.texcoords) require(set.empty() || set.size() == n);
        for (const auto& set : mesh.colours) require(set.empty() || set.size() == n);
        require(mesh.indices.size() % 3 == 0);
        for (const std::uint32_t index : mesh.indices) require(index < n);
        for (const ModelBoneData& bone : mesh.bones) {
            require(bone.vertices.size() == bone.weights.size());
            for (const std::uint32_t vertex : bone.vertices) require(vertex < n);
        }
    }
    require(!model.nodes.empty());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNodeData& node = model.nodes[i];
        require(i == 0 ? node.parent == noParentNode : node.parent < i);
        for (const std::uint32_t mesh : node.meshes) require(mesh < model.meshes.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        for (const char* name : {"model.off", "model.ply", "model.md5mesh", "MODEL.PLY"}) (void)modelHeaderProblem(name, bytes);
        return 0;
    }
    ModelData model;
    std::string error;
    if (!decodeModelData(bytes, model, error)) {
        require(!error.empty());
        return 0;
    }
    checkPromises(model);
    const std::vector<std::uint8_t> again = encodeModelData(model);
    require(again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin()));
    return 0;
}
