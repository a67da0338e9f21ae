#include "scene/model_reader.hpp"

#include <assimp/Importer.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>  // memfd_create
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/file_paths.hpp"
#include "scene/model_handback.hpp"

namespace tavro {
namespace {

// ---- the file system Assimp reads through ----

class ByteStream : public Assimp::IOStream {
  public:
    explicit ByteStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        const std::size_t left = bytes_->size() - at_;
        const std::size_t whole = std::min(count, left / size);
        std::memcpy(buffer, bytes_->data() + at_, whole * size);
        at_ += whole * size;
        return whole;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        std::size_t base = 0;
        if (origin == aiOrigin_CUR) base = at_;
        else if (origin == aiOrigin_END) base = bytes_->size();
        else if (origin != aiOrigin_SET) return aiReturn_FAILURE;
        // Assimp seeks backwards from the end with a wrapped offset.
        const std::size_t target = base + offset;
        if (target > bytes_->size()) return aiReturn_FAILURE;
        at_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return bytes_->size(); }
    void Flush() override {}

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::size_t at_ = 0;
};

class ModelFileSystem : public Assimp::IOSystem {
  public:
    // Anything that is there counts, so that Assimp opens it and the open can say why a pipe
    // or a folder cannot be read instead of the file being skipped as missing.
    bool Exists(const char* file) const override {
        struct stat info {};
        return file && ::stat(normalisePath(file).c_str(), &info) == 0;
    }
    char getOsSeparator() const override { return '/'; }

    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (!file || !mode || std::strpbrk(mode, "wa+")) return nullptr;
        const std::string path = normalisePath(file);
        // Importers open their file several times (to detect the format, then to read it):
        // it is read once per import.
        auto known = opened_.find(path);
        if (known == opened_.end()) {
            auto bytes = std::make_shared<std::vector<std::uint8_t>>();
            const FileReadResult result = readRegularFile(path, *bytes, maxModelFileSize);
            if (result == FileReadResult::Missing) return nullptr;
            if (result != FileReadResult::Read) {
                if (refusal.empty()) refusal = unreadableFileText(path, result, maxModelFileSize);
                return nullptr;
            }
            known = opened_.emplace(path, std::move(bytes)).first;
        }
        return new ByteStream(known->second);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

    // The first file that is there and could not be read; empty when none.
    std::string refusal;

  private:
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> opened_;
};

// ---- Assimp's scene to ModelData ----

std::array<float, 16> matrixOf(const aiMatrix4x4& m) {
    return {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4};
}

template <class To, class From, class Convert>
void copyStream(std::vector<To>& out, const From* source, std::uint32_t count, Convert convert) {
    if (!source) return;
    out.resize(count);
    for (std::uint32_t v = 0; v < count; ++v) out[v] = convert(source[v]);
}

math::Float3 float3(const aiVector3D& v) { return {v.x, v.y, v.z}; }

void convertMesh(const aiMesh& source, ModelMeshData& mesh) {
    const std::uint32_t n = source.mNumVertices;
    mesh.vertexCount = n;
    mesh.material = source.mMaterialIndex;
    copyStream(mesh.positions, source.mVertices, n, float3);
    copyStream(mesh.normals, source.mNormals, n, float3);
    copyStream(mesh.tangents, source.mTangents, n, float3);
    copyStream(mesh.bitangents, source.mBitangents, n, float3);
    for (std::uint32_t s = 0; s < modelTexcoordSets; ++s) {
        copyStream(mesh.texcoords[s], source.mTextureCoords[s], n,
                   [](const aiVector3D& uv) { return math::Float2{uv.x, uv.y}; });
    }
    for (std::uint32_t s = 0; s < modelColourSets; ++s) {
        copyStream(mesh.colours[s], source.mColors[s], n,
                   [](const aiColor4D& c) { return math::Float4{c.r, c.g, c.b, c.a}; });
    }
    // Triangles after triangulation; a point or line face left by a model is padded to a
    // degenerate triangle, and an index past the vertices points at vertex 0.
    mesh.indices.reserve(std::size_t(source.mNumFaces) * 3);
    for (std::uint32_t f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        for (std::uint32_t corner = 0; corner < 3; ++corner) {
            const std::uint32_t i = face.mNumIndices == 0 ? 0 : face.mIndices[std::min(corner, face.mNumIndices - 1)];
            mesh.indices.push_back(i < n ? i : 0);
        }
    }
    if (n == 0) mesh.indices.clear();
    mesh.bones.resize(source.mNumBones);
    for (std::uint32_t b = 0; b < source.mNumBones; ++b) {
        const aiBone& bone = *source.mBones[b];
        ModelBoneData& out = mesh.bones[b];
        out.name = bone.mName.C_Str();
        out.offset = matrixOf(bone.mOffsetMatrix);
        for (std::uint32_t w = 0; w < bone.mNumWeights; ++w) {
            if (bone.mWeights[w].mVertexId >= n) continue;
            out.vertices.push_back(bone.mWeights[w].mVertexId);
            out.weights.push_back(bone.mWeights[w].mWeight);
        }
    }
}

std::string diffusePath(const aiMaterial& material) {
    if (material.GetTextureCount(aiTextureType_DIFFUSE) == 0) return {};
    aiString texturePath;
    if (material.GetTexture(aiTextureType_DIFFUSE, 0, &texturePath) != AI_SUCCESS) return {};
    return texturePath.C_Str();
}

void convertScene(const aiScene& scene, ModelData& model) {
    model.meshes.resize(scene.mNumMeshes);
    for (std::uint32_t m = 0; m < scene.mNumMeshes; ++m) convertMesh(*scene.mMeshes[m], model.meshes[m]);

    // Depth first without recursion: a deep tree only makes the list of pending nodes long.
    std::vector<std::pair<const aiNode*, std::uint32_t>> pending{{scene.mRootNode, noParentNode}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        const auto index = static_cast<std::uint32_t>(model.nodes.size());
        ModelNodeData& out = model.nodes.emplace_back();
        out.name = node->mName.C_Str();
        out.transform = matrixOf(node->mTransformation);
        out.parent = parent;
        for (std::uint32_t m = 0; m < node->mNumMeshes; ++m) {
            if (node->mMeshes[m] < scene.mNumMeshes) out.meshes.push_back(node->mMeshes[m]);
        }
        for (std::uint32_t c = node->mNumChildren; c-- > 0;) pending.emplace_back(node->mChildren[c], index);
    }

    model.diffuseTextures.resize(scene.mNumMaterials);
    for (std::uint32_t m = 0; m < scene.mNumMaterials; ++m) model.diffuseTextures[m] = diffusePath(*scene.mMaterials[m]);

    model.firstAnimationMovesMeshes = scene.mNumAnimations > 0 && scene.mAnimations[0]->mNumMeshChannels > 0;
    model.animations.resize(scene.mNumAnimations);
    for (std::uint32_t a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene.mAnimations[a];
        ModelAnimationData& out = model.animations[a];
        out.name = animation.mName.C_Str();
        out.duration = animation.mDuration;
        out.ticksPerSecond = animation.mTicksPerSecond;
        out.channels.resize(animation.mNumChannels);
        for (std::uint32_t c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            ModelChannelData& to = out.channels[c];
            to.nodeName = channel.mNodeName.C_Str();
            for (std::uint32_t k = 0; k < channel.mNumPositionKeys; ++k) {
                const aiVectorKey& key = channel.mPositionKeys[k];
                to.keys[0].push_back({float(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z, 0}});
            }
            for (std::uint32_t k = 0; k < channel.mNumRotationKeys; ++k) {
                const aiQuatKey& key = channel.mRotationKeys[k];
                to.keys[1].push_back({float(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w}});
            }
            for (std::uint32_t k = 0; k < channel.mNumScalingKeys; ++k) {
                const aiVectorKey& key = channel.mScalingKeys[k];
                to.keys[2].push_back({float(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z, 0}});
            }
        }
    }
}

// Assimp's words for an allocation that failed, and what the reader says instead.
std::string explainedImporterError(std::string error) {
    if (error.find("bad_alloc") != std::string::npos || error.find("bad_array_new_length") != std::string::npos) {
        return "The model needs more memory than a model may take (" +
               std::to_string(modelReaderMemoryBudget >> 30) + " GiB): " + error;
    }
    return error;
}

bool readWithAssimp(const std::string& path, std::uint32_t flags, ModelData& model, std::string& error) {
    Assimp::Importer importer;
    auto* files = new ModelFileSystem();  // the importer owns it
    importer.SetIOHandler(files);
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!files->refusal.empty()) {
        error = files->refusal;
        return false;
    }
    if (!scene || !scene->mRootNode) {
        error = explainedImporterError(importer.GetErrorString());
        return false;
    }
    try {
        convertScene(*scene, model);
    } catch (const std::bad_alloc& e) {
        error = explainedImporterError(e.what());
        return false;
    }
    return true;
}

// ---- the reader process ----
//
// Request: flags (u32), path length (u32), path. Answer: a header (status: 0 a model, 1 an
// error; the length; whether the bytes come in a file), then the model's bytes or the error
// text. A large model comes in a sealed memory file passed with the header: the reader never
// waits for the engine to drain a socket, and the engine reads the bytes where they are.

struct AnswerHeader {
    std::uint8_t status = 0;
    std::uint8_t inMemoryFile = 0;
    std::uint8_t unused[6] = {};
    std::uint64_t length = 0;
};
static_assert(sizeof(AnswerHeader) == 16);

constexpr std::size_t largestAnswerInSocket = std::size_t{64} << 10;
constexpr int answerSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

constexpr std::size_t readerStackSize = std::size_t{1} << 30;

bool sendAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, p, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        p += sent;
        size -= std::size_t(sent);
    }
    return true;
}

// Blocking: the reader waits for the engine's next request.
bool receiveAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, p, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        size -= std::size_t(got);
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* p, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, p, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        p += written;
        size -= std::size_t(written);
    }
    return true;
}

// A large answer in a sealed memory file; -1 for a small one, or when the file cannot be
// made (the socket carries the answer then).
int answerFile(const std::vector<std::uint8_t>& answer) {
    if (answer.size() <= largestAnswerInSocket) return -1;
    const int file = ::memfd_create("tavro-model", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) return -1;
    if (!writeAll(file, answer.data(), answer.size()) || ::fcntl(file, F_ADD_SEALS, answerSeals) != 0) {
        ::close(file);
        return -1;
    }
    return file;
}

bool sendAnswer(int fd, std::uint8_t status, const std::vector<std::uint8_t>& answer) {
    AnswerHeader header;
    header.status = status;
    header.length = answer.size();
    const int file = answerFile(answer);
    header.inMemoryFile = file >= 0 ? 1 : 0;
    iovec parts[2] = {{&header, sizeof header},
                      {const_cast<std::uint8_t*>(answer.data()), file >= 0 ? 0 : answer.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (file >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&message);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &file, sizeof file);
    }
    ssize_t sent;
    while ((sent = ::sendmsg(fd, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (file >= 0) ::close(file);
    if (sent < 0) return false;
    // What the first call did not take goes after it, without the file.
    std::size_t done = std::size_t(sent);
    if (done < sizeof header) {
        if (!sendAll(fd, reinterpret_cast<const std::uint8_t*>(&header) + done, sizeof header - done)) return false;
        done = sizeof header;
    }
    const std::size_t payload = file >= 0 ? 0 : answer.size();
    const std::size_t payloadSent = done - sizeof header;
    return sendAll(fd, answer.data() + payloadSent, payload - payloadSent);
}

struct ReaderThread {
    int socket = -1;
};

void* serveRequests(void* argument) {
    const int fd = static_cast<ReaderThread*>(argument)->socket;
    for (;;) {
        std::uint32_t header[2];
        if (!receiveAll(fd, header, sizeof header)) return nullptr;
        std::string path(header[1], '\0');
        if (!receiveAll(fd, path.data(), path.size())) return nullptr;
        std::uint8_t status = 0;
        std::vector<std::uint8_t> answer;
        {
            ModelData model;
            std::string error;
            bool read = false;
            try {
                read = readWithAssimp(path, header[0], model, error);
                if (read) answer = encodeModelData(model);
            } catch (const std::exception& e) {
                read = false;
                error = explainedImporterError(e.what());
            } catch (...) {
                read = false;
                error = "The importer failed without a reason.";
            }
            if (!read) {
                status = 1;
                answer.assign(error.begin(), error.end());
            }
        }
        if (!sendAnswer(fd, status, answer)) return nullptr;
    }
}

std::uint64_t addressSpaceInUse() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long long pages = 0;
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
    return pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
}

// The forked reader's whole life. Only the forking thread exists here; everything it
// touches is its own or Assimp's, and it leaves with _exit so that nothing of the engine's
// (atexit handlers, buffered output, the GL driver) runs twice.
[[noreturn]] void runReader(int socket, pid_t engine) {
    // Killed with the engine, so that a reader spinning in a damaged file never outlives it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != engine) ::_exit(0);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
        ::signal(signal, SIG_DFL);
    }
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    // Only the socket stays open: the engine's window, files and pipes are not the reader's.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int kept = 3;
    if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    }
    if (::dup2(socket, kept) < 0) ::_exit(1);
    ::close_range(kept + 1, ~0u, 0);

    // Memory freed after one model is kept for the next (up to 64 MiB): given back to the
    // system, every import would fault its pages in again, which costs more than reading a
    // small model. Blocks of 32 MiB and more are mapped alone and go back when freed.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    ::mallopt(M_ARENA_MAX, 1);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, readerStackSize);
    // The memory limit counts from what the fork brought along (the engine's mappings) and
    // the stack below, and holds before the first request is read.
    const std::uint64_t limit = addressSpaceInUse() + readerStackSize + modelReaderMemoryBudget;
    const rlimit memory{limit, limit};
    ::setrlimit(RLIMIT_AS, &memory);
    ReaderThread reader{kept};
    pthread_t thread;
    // Assimp's parsers recurse into nested nodes and frames; a large stack (reserved, and
    // only touched as deep as a file goes) lets deep but valid trees load.
    if (::pthread_create(&thread, &attributes, serveRequests, &reader) != 0) ::_exit(1);
    ::pthread_join(thread, nullptr);
    ::_exit(0);
}

class ReaderProcess {
  public:
    bool running() const { return pid_ > 0 && owner_ == ::getpid(); }

    bool start(std::string& error) {
        forget();
        int sockets[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
            error = std::string("The model reader could not be started: ") + std::strerror(errno);
            return false;
        }
        const pid_t engine = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            error = std::string("The model reader could not be started: ") + std::strerror(errno);
            ::close(sockets[0]);
            ::close(sockets[1]);
            return false;
        }
        if (pid == 0) runReader(sockets[1], engine);
        ::close(sockets[1]);
        pid_ = pid;
        socket_ = sockets[0];
        owner_ = engine;
        return true;
    }

    // Ends the reader and reaps it.
    void stop() {
        if (running()) {
            ::close(socket_);
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        forget();
    }

    // The reader died or overran: `how` says which, then it is killed and reaped.
    std::string endAfterFailure(bool overran, double timeLimit) {
        std::string how;
        int status = 0;
        pid_t ended = 0;
        if (!overran) {
            // The socket closed: the reader is ending; give it a moment to say how.
            for (int tries = 0; tries < 200 && ended == 0; ++tries) {
                ended = ::waitpid(pid_, &status, WNOHANG);
                if (ended == 0) ::usleep(5000);
            }
        }
        if (ended <= 0) {
            ::kill(pid_, SIGKILL);
            while ((ended = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
            }
        }
        if (overran) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.0f", timeLimit);
            how = std::string("Reading it took longer than ") + seconds + " seconds and was stopped.";
        } else if (ended > 0 && WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            const char* name = ::strsignal(signal);
            how = "The importer crashed reading it (signal " + std::to_string(signal) + (name ? std::string(", ") + name : "") + ").";
            if (signal == SIGKILL) how += " It may have needed more memory than the machine could give.";
        } else if (ended > 0 && WIFEXITED(status)) {
            how = "The importer ended reading it (exit code " + std::to_string(WEXITSTATUS(status)) + ").";
        } else {
            how = "The importer ended reading it.";
        }
        ::close(socket_);
        forget();
        return how;
    }

    // Sends the request; false when the reader is gone (it is then reaped).
    bool send(const std::string& path, std::uint32_t flags) {
        const std::uint32_t header[2] = {flags, static_cast<std::uint32_t>(path.size())};
        if (sendAll(socket_, header, sizeof header) && sendAll(socket_, path.data(), path.size())) return true;
        stop();
        return false;
    }

    enum class Wait { Done, Closed, Overran };

    // Receives the answer's header by `deadline`, and the memory file passed with it.
    Wait receiveHeader(AnswerHeader& header, int& file, std::chrono::steady_clock::time_point deadline) {
        auto* p = reinterpret_cast<std::uint8_t*>(&header);
        std::size_t size = sizeof header;
        while (size > 0) {
            if (!waitReadable(deadline)) return Wait::Overran;
            iovec part{p, size};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t got = ::recvmsg(socket_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) return Wait::Closed;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
                const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int passed;
                    std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
                    if (file < 0) file = passed;
                    else ::close(passed);
                }
            }
            p += got;
            size -= std::size_t(got);
        }
        return Wait::Done;
    }

    // Whether the socket has something to read (or closed) by `deadline`.
    bool waitReadable(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() < 0) return false;
            pollfd ready{socket_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
            if (polled < 0 && errno == EINTR) continue;
            if (polled != 0) return true;
        }
    }

    // Receives `size` bytes by `deadline`.
    Wait receive(void* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
        auto* p = static_cast<std::uint8_t*>(data);
        while (size > 0) {
            if (!waitReadable(deadline)) return Wait::Overran;
            const ssize_t got = ::recv(socket_, p, size, MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) return Wait::Closed;
            p += got;
            size -= std::size_t(got);
        }
        return Wait::Done;
    }

  private:
    // Drops what a forked copy of the engine inherited, or what is gone.
    void forget() {
        if (socket_ >= 0 && owner_ != ::getpid()) ::close(socket_);
        pid_ = -1;
        socket_ = -1;
        owner_ = -1;
    }

    pid_t pid_ = -1;
    int socket_ = -1;
    pid_t owner_ = -1;  // the process that forked the reader; a fork of the engine starts its own
};

ReaderProcess& readerProcess() {
    // Never destroyed: the reader ends by itself when the engine's end closes its socket.
    static auto* process = new ReaderProcess();
    return *process;
}

}  // namespace

double modelReadTimeLimit(std::uint64_t bytes) {
    // A few seconds for any file, and two more for each MiB: a .x file of 45,000 nested
    // frames (5 MiB) takes Assimp over 3 s on a busy two-core machine.
    return 5.0 + 2.0 * double(bytes) / double(std::uint64_t{1} << 20);
}

bool readModelFile(const std::string& path, std::uint32_t flags, ModelData& model, std::string& error) {
    struct stat info {};
    const double timeLimit = modelReadTimeLimit(::stat(path.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0);
    ReaderProcess& reader = readerProcess();
    // A reader that ended since the last import (killed from outside) is replaced once.
    bool sent = false;
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (!reader.running() && !reader.start(error)) return false;
        sent = reader.send(path, flags);
    }
    if (!sent) {
        error = "The model reader could not be reached.";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeLimit));
    AnswerHeader header;
    int file = -1;
    ReaderProcess::Wait wait = reader.receiveHeader(header, file, deadline);
    // Closed however the answer ends.
    struct FileCloser {
        int& fd;
        ~FileCloser() {
            if (fd >= 0) ::close(fd);
        }
    } closeFile{file};
    if (wait == ReaderProcess::Wait::Done &&
        (header.status > 1 || header.length > (std::uint64_t{1} << 36) || bool(header.inMemoryFile) != (file >= 0))) {
        reader.stop();
        error = "The model reader's answer is damaged.";
        return false;
    }
    // Kept from one import to the next, so a model's bytes land in memory already faulted in;
    // let go after a large model.
    thread_local std::vector<std::uint8_t> answerBuffer;
    struct BufferTrim {
        ~BufferTrim() {
            if (answerBuffer.size() > (std::size_t{64} << 20)) std::vector<std::uint8_t>().swap(answerBuffer);
        }
    } trimBuffer;
    std::span<std::uint8_t> answer;
    auto makeRoom = [&] {
        if (answerBuffer.size() < header.length) answerBuffer.resize(static_cast<std::size_t>(header.length));
        answer = {answerBuffer.data(), static_cast<std::size_t>(header.length)};
    };
    if (wait == ReaderProcess::Wait::Done && !header.inMemoryFile) {
        makeRoom();
        wait = reader.receive(answer.data(), answer.size(), deadline);
    }
    if (wait != ReaderProcess::Wait::Done) {
        error = reader.endAfterFailure(wait == ReaderProcess::Wait::Overran, timeLimit);
        return false;
    }
    if (header.inMemoryFile) {
        // Sealed, so its size cannot change while it is read and no one writes it any more.
        // Read rather than mapped: unmapping would interrupt every core the engine's threads
        // ran on to flush their address translations.
        struct stat info {};
        if (::fcntl(file, F_GET_SEALS) != answerSeals || ::fstat(file, &info) != 0 ||
            std::uint64_t(info.st_size) != header.length) {
            error = "The model reader's answer is damaged.";
            return false;
        }
        makeRoom();
        std::size_t done = 0;
        while (done < answer.size()) {
            const ssize_t got = ::pread(file, answer.data() + done, answer.size() - done, off_t(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                error = "The model reader's answer could not be read.";
                return false;
            }
            done += std::size_t(got);
        }
    }
    if (header.status == 1) {
        error.assign(answer.begin(), answer.end());
        return false;
    }
    if (!decodeModelData(answer, model, error)) {
        error = "The model reader's answer is damaged: " + error + ".";
        return false;
    }
    return true;
}

void stopModelReader() { readerProcess().stop(); }

}  // namespace tavro
