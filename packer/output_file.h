#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace veldrin {

// Writes pBytes to pTarget as one piece: into a temporary file in the same
// folder, flushed to disk, then renamed over the target. Whatever fails, the
// target is either the complete new file or exactly what it was before, and
// no temporary file is left behind. Throws Error naming the target.
void WriteFileAtomically(const std::filesystem::path& pTarget, std::span<const std::uint8_t> pBytes);

}  // namespace veldrin
