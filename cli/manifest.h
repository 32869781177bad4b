#pragma once

#include <filesystem>
#include <string>

#include "conversion/conversion.h"

namespace veldrin {

// The manifest of a written movie as JSON: the movie's size and compression,
// then one object per image in movie order (name, source, width, height,
// bitmap_id, shape_id, sprite_id, depth, kind, bitmap_bytes, symbol_bytes).
// Written beside the movie as its CompanionFile: committed with it.
std::string ManifestJson(const std::filesystem::path& pMovie, const MovieSummary& pSummary);

}  // namespace veldrin
