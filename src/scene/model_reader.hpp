#pragma once
// Reading a model file with Assimp so that no file can take the engine's process down or
// hang it. Assimp's parsers trust what files declare: damaged files overflow the stack,
// trip assertions, read past arrays or spin, and a file a model names (a material library,
// a glTF buffer) could be a pipe that blocks the open for ever. So:
//  - every file Assimp opens goes through the engine's own file system: only regular files,
//    opened without blocking, at most maxModelFileSize bytes, names with '\' read as '/'; a
//    referenced file that is there but cannot be read fails the import, naming that file;
//  - Assimp runs in the model reader, a process forked from the engine at the first import
//    and kept for the next ones (a fork per import would cost more than reading a small
//    model). It runs Assimp on a thread with a large stack, under a limit on its memory,
//    converts the scene to ModelData without recursion and hands it back as bytes
//    (model_handback.hpp) over a socket; it touches nothing else of the engine (no GL, no
//    other thread, no file but the model's) and leaves with _exit;
//  - the engine waits for the answer at most a time that grows with the file's size; a
//    reader that dies (a signal, the memory limit) or overruns is killed and reaped, the
//    import fails with the reason, and the next import starts a fresh reader.
#include <cstdint>
#include <string>

#include "scene/model_data.hpp"

namespace tavro {

inline constexpr std::uint64_t maxModelFileSize = std::uint64_t{1} << 30;
// What the reader may allocate beyond what it had when it was forked.
inline constexpr std::uint64_t modelReaderMemoryBudget = std::uint64_t{4} << 30;

// Seconds the engine waits for the reader on a file of `bytes` bytes.
double modelReadTimeLimit(std::uint64_t bytes);

// Reads `path` with Assimp's post-processing `flags` in the model reader. True with `model`
// filled; false with `error` giving the reason (Assimp's own error text, a referenced file
// that cannot be read, or how the reader ended).
bool readModelFile(const std::string& path, std::uint32_t flags, ModelData& model, std::string& error);

// Ends the model reader (if one runs) and reaps it. The next read starts another.
void stopModelReader();

}  // namespace tavro
