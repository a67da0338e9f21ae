/*
 * Turns a ModelData into a flat byte buffer and back, checking everything on the way in. Writer
 * appends each value's raw bytes in host order. Reader walks a span with a cursor, checks every
 * read and every count against the bytes left, and keeps the first error it meets. encodeModelData
 * and decodeModelData visit the fields in the same order (header, meshes, nodes, texture paths,
 * the animation flag, animations), so a field added to one must be added to the other at the same
 * place. A failed decode leaves the model empty and the reason in the error string.
 */
#include "scene/model_handback.hpp"

#include <cstring>
#include <type_traits>

namespace tavro {
namespace {

constexpr std::uint32_t handbackMagic = 0x444D5654;  // "TVMD"
constexpr std::uint32_t handbackVersion = 1;

// Which vertex streams a mesh carries, one bit each.
constexpr std::uint32_t hasPositions = 1u << 0;
constexpr std::uint32_t hasNormals = 1u << 1;
constexpr std::uint32_t hasTangents = 1u << 2;
constexpr std::uint32_t hasBitangents = 1u << 3;
// Texture set s takes bit 8 + s and colour set s takes bit 16 + s, so set 2 of each is bits 10 and
// 18. readMesh refuses any bit outside knownStreamBits.
constexpr std::uint32_t texcoordBit(std::uint32_t set) { return 1u << (8 + set); }
constexpr std::uint32_t colourBit(std::uint32_t set) { return 1u << (16 + set); }
constexpr std::uint32_t knownStreamBits = 0x00FFFF0Fu;

// On the wire a key is its time followed by its four value components, which is the least that
// each counted key can take.
constexpr std::size_t keyBytes = sizeof(float) * 5;

// Appends values to bytes with no padding, tags or lengths of its own. A count exists only where a
// caller writes one, so the byte layout is exactly the sequence of calls.
class Writer {
  public:
    template <class T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void count(std::size_t n) { value(static_cast<std::uint32_t>(n)); }
    // Writes the elements back to back with no count. The reader must learn the length elsewhere:
    // from a count written just before, or, for vertex streams and bone weights, from a count it
    // has already read.
    template <class T>
    void array(const std::vector<T>& values) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
        bytes.insert(bytes.end(), p, p + values.size() * sizeof(T));
    }
    void text(const std::string& s) {
        count(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }

    std::vector<std::uint8_t> bytes;
};

// A cursor over a borrowed span, so the bytes must outlive the Reader. Every read moves at_
// forward only after checking it against left(), so at_ never passes the end.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    template <class T>
    bool value(T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (left() < sizeof(T)) return fail("the data ends early");
        std::memcpy(&v, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // A count of things each at least `each` bytes long, checked against what is left.
    bool count(std::uint32_t& n, std::size_t each, const char* what) {
        if (!value(n)) return false;
        // The product is taken in 64 bits so a huge count cannot wrap. Example: 100000 weights at
        // 8 bytes each need 800000 bytes; with 1000 bytes left, the count fails before any vector
        // is resized. An `each` of 0 skips this check.
        if (each != 0 && std::uint64_t(n) * each > left()) return fail(std::string("a count of ") + what + " exceeds the data");
        return true;
    }
    template <class T>
    bool array(std::vector<T>& values, std::uint32_t n) {
        // This check is what bounds an array whose length came from a plain value, such as a
        // vertex stream sized by vertexCount, before resize allocates.
        if (std::uint64_t(n) * sizeof(T) > left()) return fail("an array exceeds the data");
        values.resize(n);
        if (n == 0) return true;  // an empty vector's data may be null, which memcpy must not get
        std::memcpy(values.data(), bytes_.data() + at_, std::size_t(n) * sizeof(T));
        at_ += std::size_t(n) * sizeof(T);
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n = 0;
        if (!count(n, 1, "characters")) return false;
        s.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return true;
    }
    // Keeps only the first reason. One failure makes the later checks fail too, and their messages
    // would hide the cause.
    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }
    std::size_t left() const { return bytes_.size() - at_; }

    std::string error;

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The stream flags go out before the streams so the reader knows which arrays to expect. Each
// present stream is written without a count of its own because it holds vertexCount values. A
// bone's vertices and weights share the one count written before the vertices, so the two lists
// are expected to be equally long.
void writeMesh(Writer& out, const ModelMeshData& mesh) {
    std::uint32_t streams = 0;
    if (!mesh.positions.empty()) streams |= hasPositions;
    if (!mesh.normals.empty()) streams |= hasNormals;
    if (!mesh.tangents.empty()) streams |= hasTangents;
    if (!mesh.bitangents.empty()) streams |= hasBitangents;
    for (std::uint32_t s = 0; s < modelTexcoordSets; ++s) {
        if (!mesh.texcoords[s].empty()) streams |= texcoordBit(s);
    }
    for (std::uint32_t s = 0; s < modelColourSets; ++s) {
        if (!mesh.colours[s].empty()) streams |= colourBit(s);
    }
    out.value(mesh.vertexCount);
    out.value(mesh.material);
    out.value(streams);
    out.array(mesh.positions);
    out.array(mesh.normals);
    out.array(mesh.tangents);
    out.array(mesh.bitangents);
    for (const auto& set : mesh.texcoords) out.array(set);
    for (const auto& set : mesh.colours) out.array(set);
    out.count(mesh.indices.size());
    out.array(mesh.indices);
    out.count(mesh.bones.size());
    for (const ModelBoneData& bone : mesh.bones) {
        out.text(bone.name);
        out.value(bone.offset);
        out.count(bone.vertices.size());
        out.array(bone.vertices);
        out.array(bone.weights);
    }
}

bool readMesh(Reader& in, ModelMeshData& mesh) {
    std::uint32_t streams = 0;
    if (!in.value(mesh.vertexCount) || !in.value(mesh.material) || !in.value(streams)) return false;
    if (streams & ~knownStreamBits) return in.fail("a mesh names an unknown vertex stream");
    const std::uint32_t n = mesh.vertexCount;
    // Without positions nothing would bound the vertex count by the data's size.
    if (n != 0 && !(streams & hasPositions)) return in.fail("a mesh has vertices without positions");
    // With a vertex count of 0 no stream can hold values, so a set flag is refused rather than
    // read as an empty array.
    if (n == 0 && streams != 0) return in.fail("a mesh without vertices has vertex streams");
    // Reads vertexCount values into a stream only when its flag is set. An absent stream stays
    // empty, and the builder treats that as missing data.
    auto stream = [&](auto& values, bool present) { return !present || in.array(values, n); };
    if (!stream(mesh.positions, streams & hasPositions) || !stream(mesh.normals, streams & hasNormals) ||
        !stream(mesh.tangents, streams & hasTangents) || !stream(mesh.bitangents, streams & hasBitangents)) {
        return false;
    }
    for (std::uint32_t s = 0; s < modelTexcoordSets; ++s) {
        if (!stream(mesh.texcoords[s], streams & texcoordBit(s))) return false;
    }
    for (std::uint32_t s = 0; s < modelColourSets; ++s) {
        if (!stream(mesh.colours[s], streams & colourBit(s))) return false;
    }
    std::uint32_t indexCount = 0;
    if (!in.count(indexCount, sizeof(std::uint32_t), "indices") || !in.array(mesh.indices, indexCount)) return false;
    // This is checked after the read because only the size check can run before it. Example: 7
    // indices fail here even when their 28 bytes are present.
    if (indexCount % 3 != 0) return in.fail("a mesh's index count is not a whole number of triangles");
    for (const std::uint32_t index : mesh.indices) {
        if (index >= n) return in.fail("a mesh's index is past its vertices");
    }
    std::uint32_t boneCount = 0;
    // A bone is at least its name's length, its offset and its weight count.
    if (!in.count(boneCount, 4 + 64 + 4, "bones")) return false;
    mesh.bones.resize(boneCount);
    for (ModelBoneData& bone : mesh.bones) {
        std::uint32_t weights = 0;
        // The weight count is checked at 8 bytes per weight (one vertex index and one float), and
        // it sizes both the vertices and the weights arrays.
        if (!in.text(bone.name) || !in.value(bone.offset) || !in.count(weights, 8, "bone weights") ||
            !in.array(bone.vertices, weights) || !in.array(bone.weights, weights)) {
            return false;
        }
        for (const std::uint32_t vertex : bone.vertices) {
            if (vertex >= n) return in.fail("a bone weighs a vertex past its mesh's vertices");
        }
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeModelData(const ModelData& model) {
    Writer out;
    out.value(handbackMagic);
    out.value(handbackVersion);
    out.count(model.meshes.size());
    for (const ModelMeshData& mesh : model.meshes) writeMesh(out, mesh);
    out.count(model.nodes.size());
    for (const ModelNodeData& node : model.nodes) {
        out.text(node.name);
        out.value(node.transform);
        out.value(node.parent);
        out.count(node.meshes.size());
        out.array(node.meshes);
    }
    out.count(model.diffuseTextures.size());
    for (const std::string& path : model.diffuseTextures) out.text(path);
    out.value(std::uint8_t(model.firstAnimationMovesMeshes ? 1 : 0));
    out.count(model.animations.size());
    for (const ModelAnimationData& animation : model.animations) {
        out.text(animation.name);
        out.value(animation.duration);
        out.value(animation.ticksPerSecond);
        out.count(animation.channels.size());
        for (const ModelChannelData& channel : animation.channels) {
            out.text(channel.nodeName);
            for (const auto& keys : channel.keys) {
                out.count(keys.size());
                for (const ModelKeyData& key : keys) {
                    out.value(key.time);
                    out.value(key.value);
                }
            }
        }
    }
    return std::move(out.bytes);
}

bool decodeModelData(std::span<const std::uint8_t> bytes, ModelData& model, std::string& error) {
    // The model is cleared at the start and again on failure, so the caller only ever sees a
    // complete model or an empty one.
    model = ModelData{};
    Reader in(bytes);
    // Falls back to a generic message in case a read stopped without the Reader recording why.
    auto failed = [&] {
        error = in.error.empty() ? "the data is damaged" : in.error;
        model = ModelData{};
        return false;
    };
    std::uint32_t magic = 0, version = 0, count = 0;
    if (!in.value(magic) || !in.value(version)) return failed();
    // Magic and version must both match exactly. Any other layout is refused rather than read
    // field by field.
    if (magic != handbackMagic || version != handbackVersion) {
        in.fail("the data is not a model of this engine's reader");
        return failed();
    }
    // A mesh is at least its vertex count, material, streams, index count and bone count.
    if (!in.count(count, 20, "meshes")) return failed();
    model.meshes.resize(count);
    for (ModelMeshData& mesh : model.meshes) {
        if (!readMesh(in, mesh)) return failed();
    }
    // A node is at least its name's length, transform, parent and mesh count.
    if (!in.count(count, 4 + 64 + 4 + 4, "nodes")) return failed();
    // The builder takes the first node as the root of the limb tree, so a model with no nodes is
    // refused here.
    if (count == 0) {
        in.fail("the model has no root node");
        return failed();
    }
    model.nodes.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ModelNodeData& node = model.nodes[i];
        std::uint32_t meshes = 0;
        if (!in.text(node.name) || !in.value(node.transform) || !in.value(node.parent) ||
            !in.count(meshes, 4, "node meshes") || !in.array(node.meshes, meshes)) {
            return failed();
        }
        // The root must have no parent, and every later node must have a parent with a smaller
        // index. Example: node 4 naming parent 2 passes; naming 4 or 7 fails. This rules out
        // cycles and lets the builder link the tree in one forward pass.
        if (i == 0 ? node.parent != noParentNode : node.parent >= i) {
            in.fail("the node list is not a tree with each node after its parent");
            return failed();
        }
        for (const std::uint32_t mesh : node.meshes) {
            if (mesh >= model.meshes.size()) {
                in.fail("a node shows a mesh the model does not have");
                return failed();
            }
        }
    }
    if (!in.count(count, 4, "materials")) return failed();
    model.diffuseTextures.resize(count);
    for (std::string& path : model.diffuseTextures) {
        if (!in.text(path)) return failed();
    }
    std::uint8_t movesMeshes = 0;
    if (!in.value(movesMeshes)) return failed();
    if (movesMeshes > 1) {
        in.fail("the animation flag is damaged");
        return failed();
    }
    model.firstAnimationMovesMeshes = movesMeshes == 1;
    // An animation is at least its name's length, duration, rate and channel count.
    if (!in.count(count, 4 + 8 + 8 + 4, "animations")) return failed();
    model.animations.resize(count);
    for (ModelAnimationData& animation : model.animations) {
        std::uint32_t channels = 0;
        // A channel is at least its name's length and three key counts, which gives 4 + 3 * 4.
        if (!in.text(animation.name) || !in.value(animation.duration) || !in.value(animation.ticksPerSecond) ||
            !in.count(channels, 4 + 3 * 4, "channels")) {
            return failed();
        }
        animation.channels.resize(channels);
        for (ModelChannelData& channel : animation.channels) {
            if (!in.text(channel.nodeName)) return failed();
            for (auto& keys : channel.keys) {
                std::uint32_t keyCount = 0;
                // Each key list is checked at keyBytes per key before resize, so a key count the
                // bytes cannot hold fails without allocating.
                if (!in.count(keyCount, keyBytes, "keys")) return failed();
                keys.resize(keyCount);
                for (ModelKeyData& key : keys) {
                    if (!in.value(key.time) || !in.value(key.value)) return failed();
                }
            }
        }
    }
    // Trailing bytes would mean the writer and the reader disagree about the layout, so they are
    // an error rather than ignored.
    if (in.left() != 0) {
        in.fail("bytes follow the model");
        return failed();
    }
    return true;
}

}  // namespace tavro
