#include "scene/model_textures.hpp"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "core/file_paths.hpp"
#include "image/image.hpp"

#include <sys/stat.h>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace tavro {
namespace {

// What a model's texture loads with: the options of TAVRO LOAD IMAGE with mips, unconverted.
image::ImageLoadOptions textureOptions() {
    image::ImageLoadOptions options;
    options.generateMips = true;
    options.convertToB8G8R8A8 = false;
    return options;
}

}  // namespace

std::string findModelTexture(const std::string& texturePath, const std::string& modelFolder) {
    // A pipe, device or folder where the texture should be is found, so that loading it
    // fails with the reason rather than the model silently showing the default texture.
    auto there = [](const std::string& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return false;
        return !S_ISREG(info.st_mode) || canOpenRegularFile(path);
    };
    auto lookup = [&](const std::string& given) -> std::string {
        const std::string path = normalisePath(given);
        if (there(path)) return path;
        const std::string beside = modelFolder + "/" + path;
        if (there(beside)) return beside;
        const std::string bare = std::filesystem::path(path).filename().string();
        if (!bare.empty() && there(modelFolder + "/" + bare)) return modelFolder + "/" + bare;
        return {};
    };
    const std::size_t size = texturePath.size();
    auto upper = [&](std::size_t i) { return std::toupper(static_cast<unsigned char>(texturePath[i])); };
    const bool wasTga = size >= 3 && upper(size - 3) == 'T' && upper(size - 2) == 'G' && upper(size - 1) == 'A';
    const std::string path = wasTga ? std::string(texturePath, 0, size - 3) + "png" : texturePath;
    std::string found = lookup(path);
    // The engine reads TGA too, so a model shipping only the TGA keeps its texture.
    if (found.empty() && wasTga) found = lookup(texturePath);
    return found;
}

namespace {

// Jobs not finished yet, oldest first. Only the thread that owns the device imports models
// and renders, so the list needs no lock.
std::vector<std::shared_ptr<ModelTextures>>& pendingJobs() {
    // Never destroyed: meshes may outlive static destruction's start.
    static auto* jobs = new std::vector<std::shared_ptr<ModelTextures>>();
    return *jobs;
}

// One thread decodes for every model, made by the first model with textures and kept:
// starting a thread per import costs more than reading a small model does.
class DecodingThread {
  public:
    static DecodingThread& instance() {
        // Never destroyed: a decoding may still run while static destruction starts.
        static auto* thread = new DecodingThread();
        return *thread;
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        posted_.notify_one();
    }

  private:
    DecodingThread() {
        std::thread([this] {
#if defined(__linux__)
            // Woken by an import, it would otherwise often take the importing thread's core
            // from it; batch scheduling lets it wait for a core of its own instead.
            const sched_param normal{};
            pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
#endif
            run();
        }).detach();
    }

    [[noreturn]] void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                posted_.wait(lock, [&] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace

std::shared_ptr<ModelTextures> ModelTextures::start(const std::vector<std::string>& materialTextures,
                                                    const std::string& modelFolder) {
    std::shared_ptr<ModelTextures> job(new ModelTextures());
    job->work_ = std::make_shared<Work>();
    job->work_->modelFolder = modelFolder;
    std::vector<Texture>& textures = job->work_->textures;
    job->textureOfMaterial_.assign(materialTextures.size(), -1);
    for (std::size_t m = 0; m < materialTextures.size(); ++m) {
        const std::string& path = materialTextures[m];
        if (path.empty()) continue;
        auto known = std::find_if(textures.begin(), textures.end(),
                                  [&](const Texture& t) { return t.materialPath == path; });
        if (known == textures.end()) {
            textures.push_back({path, {}, {}});
            known = textures.end() - 1;
        }
        job->textureOfMaterial_[m] = static_cast<int>(known - textures.begin());
    }
    if (textures.empty()) return nullptr;
    pendingJobs().push_back(job);
    DecodingThread::instance().post([work = job->work_] { work->decodeRemaining(true); });
    return job;
}

void ModelTextures::Work::decodeRemaining(bool onWorker) {
    for (;;) {
        std::size_t index;
        {
            std::lock_guard lock(mutex);
            if (next >= textures.size()) break;
            index = next++;
            if (onWorker) ++inWorker;
        }
        Texture& texture = textures[index];
        try {
            texture.file = findModelTexture(texture.materialPath, modelFolder);
            if (!texture.file.empty()) {
                texture.loaded = image::imageFileCache().load(texture.file, textureOptions());
                texture.decoded = true;
            }
        } catch (const std::exception&) {
            // Left to the calling thread, which loads it the ordinary way and reports what
            // goes wrong there.
            texture.decoded = false;
        }
        if (onWorker) {
            std::lock_guard lock(mutex);
            --inWorker;
            done.notify_all();
        }
    }
}

std::shared_ptr<Image> ModelTextures::imageOf(const Texture& texture) {
    if (texture.decoded) return loadImageFile(texture.file, texture.file, texture.loaded, ImageAccess::GpuReadOnly);
    return loadImageFile(texture.file, texture.file, true, false, ImageAccess::GpuReadOnly);
}

void ModelTextures::finish() {
    if (finished_) return;
    // Set first: a fatal error below ends the process, and nothing finishes twice.
    finished_ = true;
    // Whoever asked holds the job, so leaving the list does not end it here.
    std::vector<std::shared_ptr<ModelTextures>>& pending = pendingJobs();
    std::erase_if(pending, [&](const std::shared_ptr<ModelTextures>& job) { return job.get() == this; });
    work_->decodeRemaining(false);
    {
        std::unique_lock lock(work_->mutex);
        work_->done.wait(lock, [&] { return work_->inWorker == 0; });
    }
    const std::vector<Texture>& textures = work_->textures;
    images_.assign(textures.size(), nullptr);
    std::map<std::string, std::shared_ptr<Image>> byFile;
    for (const int index : textureOfMaterial_) {
        if (index < 0 || images_[std::size_t(index)]) continue;
        const Texture& texture = textures[std::size_t(index)];
        if (texture.file.empty()) continue;
        auto [entry, fresh] = byFile.try_emplace(texture.file);
        if (fresh) entry->second = imageOf(texture);
        images_[std::size_t(index)] = entry->second;
    }
    // The decoded pixels are the cache's to keep or let go now that the GPU has them.
    work_.reset();
}

const std::shared_ptr<Image>& ModelTextures::image(std::uint32_t index) {
    finish();
    static const std::shared_ptr<Image> none;
    return index < images_.size() ? images_[index] : none;
}

void finishPendingModelTextures() {
    std::vector<std::shared_ptr<ModelTextures>>& pending = pendingJobs();
    if (pending.empty()) return;
    std::vector<std::shared_ptr<ModelTextures>> jobs;
    jobs.swap(pending);
    for (const auto& job : jobs) job->finish();
}

}  // namespace tavro
