#pragma once

#include <string>

#include "reader/swf_reader.h"

namespace veldrin {

// `veldrin-pack --list`: a summary line, then one row per named placement
// (depth, sprite, bitmap size, kind, bitmap bytes, name).
std::string ListingText(const std::string& pMovie, const MovieListing& pListing);
// `--list --json`: the same, and every id, as the manifest spells them.
std::string ListingJson(const std::string& pMovie, const MovieListing& pListing);

}  // namespace veldrin
