#pragma once
// Sprite layers group sprites for ordering and for switching whole groups off. A layer
// with a higher priority is drawn earlier (further back). Two system layers exist while
// the engine runs: the GUI layer (priority 0, drawn last) and the default layer
// (priority 1) that sprites join when given no layer.
#include <cstdint>
#include <memory>

#include "core/handles.hpp"

namespace tavro {

// Indexes of the system layer table.
enum class SystemLayer : std::uint32_t { Gui = 0, Default = 1 };

class SpriteLayer : public core::HandleOwner {
  public:
    // A host layer: the low 16 bits of `priority`, 0 taking the next automatic priority.
    static std::shared_ptr<SpriteLayer> create(std::uint32_t priority);
    // The system layer at `index`, made on first request; indexes are made in order
    // (fatal exit code 99 otherwise, and for an index the engine does not know).
    static std::shared_ptr<SpriteLayer> createSystem(std::uint32_t index);

    // Host layers only: the low 16 bits, 0 taken as 1. A system layer's priority is fixed
    // (fatal, exit code 98).
    void setPriority(std::uint32_t priority);

    std::uint16_t priority() const { return priority_; }
    bool system() const { return system_; }
    bool excluded = false;

  private:
    SpriteLayer(std::uint16_t priority, bool system) : priority_(priority), system_(system) {}

    std::uint16_t priority_;
    bool system_;
};

// The system layer at that index; null before the engine starts and after it shuts down.
const std::shared_ptr<SpriteLayer>& systemLayer(SystemLayer which);
// Started with the engine: the GUI layer, then the default layer; the automatic
// priorities start again from 2.
void createSystemLayers();
void releaseSystemLayers();

}  // namespace tavro
