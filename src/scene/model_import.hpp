#pragma once
// Model files through Assimp: the node tree becomes the limb tree, each model mesh a Mesh in
// the requested vertex layout (shared by every node that uses it), diffuse textures are
// loaded from beside the model, bone weights are kept for CPU skinning and node animations
// become the object's animations. The import returns before the textures are decoded and
// made GPU images; they are finished when first needed (see model_textures.hpp).
#include <cstdint>
#include <memory>
#include <string>

namespace tavro {

class Image;
class Object;
class VertexLayout;
struct ModelData;

// Assimp's post-processing for every model: tangent space, joined vertices, left-handed,
// triangles, smooth normals, split large meshes, at most four bone weights, sorted by
// primitive type, invalid data removed, generated texture coordinates, flipped v and
// clockwise winding.
inline constexpr std::uint32_t modelImportFlags = 0x18682CF;

// `name` is the host's file name (for messages), `path` where the search paths found it.
// The file is read by the model reader (model_reader.hpp), in its own process, after the
// checks of model_prechecks.hpp. A file that is missing, not a regular file or too large,
// one the checks or the importer refuse, one whose reading crashes, runs out of memory or
// overruns its time, a referenced file (material library, buffer) that is there but cannot
// be read, and a mesh without an element the layout asks for are fatal ("Failed to load
// object" with the reason); zero normals and mesh animations are reported and skipped. A
// texture file that is found but cannot be loaded is fatal when the textures are finished.
// `defaultTexture` is what meshes without a diffuse texture show.
std::shared_ptr<Object> importModel(const std::string& name, const std::string& path,
                                    const std::shared_ptr<VertexLayout>& layout,
                                    const std::shared_ptr<Image>& defaultTexture);

// The object of a model read already: meshes in `layout`, limbs in the node list's order,
// bones, animations and the textures beside `modelFolder`. Trusts only what
// decodeModelData guarantees.
std::shared_ptr<Object> buildModelObject(const std::string& name, const ModelData& model, const std::string& modelFolder,
                                         const std::shared_ptr<VertexLayout>& layout,
                                         const std::shared_ptr<Image>& defaultTexture);

}  // namespace tavro
