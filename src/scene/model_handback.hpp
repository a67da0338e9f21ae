#pragma once
// The bytes in which the model reader's process hands a model back to the engine. The engine
// trusts nothing in them: every count is checked against the bytes that are left before
// anything is allocated, every index against what it indexes, and the node list must be a
// tree (each node's parent before it). Bytes that break a rule decode to an error, never to
// a model the builder could misread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scene/model_data.hpp"

namespace tavro {

std::vector<std::uint8_t> encodeModelData(const ModelData& model);

// True with `model` filled, or false with `error` saying what was wrong.
bool decodeModelData(std::span<const std::uint8_t> bytes, ModelData& model, std::string& error);

}  // namespace tavro
