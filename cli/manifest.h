#pragma once

#include <filesystem>
#include <string>

#include "conversion/conversion.h"

namespace veldrin {

// The manifest of a written movie as JSON: the movie's size and compression,
// then one object per image in movie order (name, source, width, height,
// bitmap_id, shape_id, sprite_id, depth, kind, bitmap_bytes, symbol_bytes).
std::string ManifestJson(const std::filesystem::path& pMovie, const MovieSummary& pSummary);

// Writes it by the same rule as the movie: whole or not at all.
void WriteManifest(const std::filesystem::path& pManifest, const std::filesystem::path& pMovie,
                   const MovieSummary& pSummary);

}  // namespace veldrin
