#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "packer/movie_sink.h"

namespace veldrin {

// The target that names standard output.
inline constexpr const char* kStandardOutput = "-";

// How messages name a target: its path, or "standard output".
std::string TargetName(const std::filesystem::path& pTarget);

// Writes the finished movie where pTarget means it, harming nothing else:
// - "-" is standard output, and so is any name of it (/dev/stdout);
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
//   system's reason ("Permission denied"), left as it is; a folder that takes
//   no new file says so ("cannot create a file in /proc"), and a closed
//   standard output is refused before anything is written.
// Throws Error "<target>: cannot write: <reason>"; no temporary file stays.
void WriteOutputFile(const std::filesystem::path& pTarget, std::span<const std::uint8_t> pBytes,
                     std::stop_token pStop = {});

// The same rules for a file written as it is made, so that it never has to be
// held in memory. The target is looked at, and refused, when this is made;
// nothing is visible there before Commit(). A target that is replaced gets
// its temporary file beside it at once; every other one (written in place, a
// device, a FIFO, standard output) receives the bytes only once the file is
// whole, copied from an unnamed temporary file (in its folder, else TMPDIR,
// else /tmp). Destroyed without Commit(), or after a failure, the target is
// as it was and no temporary file stays; once pStop is requested the
// temporary file's name goes at once, and Commit() throws Stopped. Throws
// Error "<target>: cannot write: <reason>". A process ending on a signal
// takes every temporary file's name away with RemoveTemporaryFilesForExit.
class OutputStream final : public MovieSink {
public:
    explicit OutputStream(const std::filesystem::path& pTarget, std::stop_token pStop = {});
    ~OutputStream() override;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    void Append(std::span<const std::uint8_t> pBytes) override;
    void Overwrite(std::uint64_t pOffset, std::span<const std::uint8_t> pBytes) override;
    // All of Commit() that can fail without changing the target: the
    // temporary file's mode, owner and bytes on disk; a device opened, a FIFO
    // waited for until it has a reader or pStop is requested (Stopped).
    void Flush();
    // Flushes (if not yet done) and makes the file the target's.
    void Commit();
    // Several files that belong together (a movie and its manifest): each
    // flushed before any is committed, so that a missing folder, a full disk
    // or a FIFO without reader changes none; then the copies into devices,
    // pipes and files in place, which can still fail part-way, and last the
    // renames, which all but never fail.
    static void CommitTogether(std::initializer_list<OutputStream*> pOutputs);
    // Whether writing has failed: the error came from the target, not from
    // what was being written.
    bool Failed() const { return m_bFailed; }

private:
    enum class Road;
    struct Files;
    void OpenRegularFile(const struct stat& pExisting);
    void OpenSpoolFor(Road pRoad, const std::filesystem::path* pFolder);
    void OpenStandardOutput();
    void UnlinkOnStop();
    void SealTemporaryFile();
    bool Rename();
    void CopyInPlace();
    void CopyDirectly(int pFd);

    std::filesystem::path m_target;
    std::filesystem::path m_file;    // links followed
    std::filesystem::path m_folder;  // m_file's
    std::stop_token m_stop;
    std::unique_ptr<Files> m_files;
    struct stat m_existing {};  // the regular file replaced or written in place
    Road m_road{};
    std::uint64_t m_iSize = 0;
    bool m_bFailed = false;
    bool m_bFlushed = false;
};

// For a process about to end on a signal: takes away the name of every
// temporary file an OutputStream holds (the targets keep what they had) and
// lets no new one be made. Safe from any thread, not from a signal handler.
void RemoveTemporaryFilesForExit();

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

// What writing a target would change: the file there, or for one not made
// yet its folder and name (NewName), so that two spellings of one new file
// are known to be one before either exists.
struct TargetId {
    FileId File;
    std::string NewName;
    bool operator==(const TargetId&) const = default;
};
// Empty when the target's folder is not there either.
std::optional<TargetId> OutputTargetId(const std::filesystem::path& pTarget);

}  // namespace veldrin
