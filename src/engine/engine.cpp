#include "engine/engine.hpp"

#include <filesystem>

#include "platform/clock.hpp"

namespace tavro {
namespace {

Engine makeLoadedEngine() {
    Engine e;
    e.engineTick = platform::millisecondClock();
    e.performanceFrequency = platform::performanceFrequency();
    e.performanceFrequencySeconds = static_cast<double>(e.performanceFrequency);
    e.performanceCounterAtLoad = platform::performanceCounter();
    std::error_code ec;
    std::string temp = std::filesystem::temp_directory_path(ec).string();
    if (temp.empty()) temp = "/tmp";
    if (temp.back() != '/') temp += '/';
    e.tempFolder = temp;
    return e;
}

}  // namespace

Engine& engine() {
    // Never destroyed: the host may call Destructor after static destruction has begun.
    static Engine& instance = [] () -> Engine& {
        auto* e = new Engine(makeLoadedEngine());
        installEngineState(*e);
        return *e;
    }();
    return instance;
}

namespace {
// Subsystems read the engine state from the moment the plug-in is loaded.
[[maybe_unused]] const Engine& loadedEngine = engine();
}  // namespace

}  // namespace tavro
