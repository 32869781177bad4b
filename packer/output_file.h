#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace veldrin {

// The target that names standard output.
inline constexpr const char* kStandardOutput = "-";

// How messages name a target: its path, or "standard output".
std::string TargetName(const std::filesystem::path& pTarget);

// Writes the finished movie where pTarget means it, harming nothing else:
// - "-" is standard output;
// - symbolic links are followed, however many; a dangling one gets the file
//   it names;
// - a regular file with one name is replaced as one piece: the bytes go to a
//   temporary file beside it (a short name of fixed length), flushed to disk
//   and renamed over it, keeping its permissions and, where the system
//   allows, its owner. Whatever fails, it is either the new movie or exactly
//   what it was;
// - a regular file with more names (hard links), or one in a folder where no
//   file can be created or replaced, is written in place, so that every name
//   sees the new movie;
// - anything else (a device, a FIFO, standard output) receives the bytes
//   directly and is never replaced; a FIFO is waited for until it has a
//   reader, or until pStop is requested (Stopped, nothing written);
// - a folder is refused, and so is a file the user may not write, with the
//   system's reason ("Permission denied"), left as it is.
// Throws Error "<target>: cannot write: <reason>"; no temporary file stays.
void WriteOutputFile(const std::filesystem::path& pTarget, std::span<const std::uint8_t> pBytes,
                     std::stop_token pStop = {});

// A file whatever name reaches it.
struct FileId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const FileId&) const = default;
};

// The file that writing pTarget would change (links followed, "-" standard
// output), when there is one already.
std::optional<FileId> OutputFileId(const std::filesystem::path& pTarget);
// An existing file, links followed.
std::optional<FileId> ExistingFileId(const std::filesystem::path& pFile);

}  // namespace veldrin
