#include "packer/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/stop.h"

namespace veldrin {

namespace {

using std::filesystem::path;

// The kernel's own limit of links followed in resolving one path.
constexpr int kMaxLinks = 40;
// ".veldrin-" and six random characters: short, and as long whatever the
// target's name, so that any name the folder takes leaves room for it.
constexpr char kTemporaryPrefix[] = ".veldrin-";
constexpr int kTemporaryTries = 100;

bool IsStandardOutput(const path& pTarget) { return pTarget.native() == kStandardOutput; }

[[noreturn]] void Fail(const path& pTarget, const std::string& pReason) {
    throw Error(TargetName(pTarget) + ": cannot write: " + pReason);
}

[[noreturn]] void Fail(const path& pTarget, int pErrno) { Fail(pTarget, std::strerror(pErrno)); }

// A file descriptor that is closed on every path out.
class UniqueFd {
public:
    explicit UniqueFd(int pFd) : m_iFd(pFd) {}
    ~UniqueFd() {
        if (m_iFd >= 0) {
            ::close(m_iFd);
        }
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return m_iFd; }
    void Reset(int pFd) {
        if (m_iFd >= 0) {
            ::close(m_iFd);
        }
        m_iFd = pFd;
    }
    // Closes now, so that a failing close is reported rather than ignored.
    int Close() {
        const int status = ::close(m_iFd);
        m_iFd = -1;
        return status;
    }

private:
    int m_iFd;
};

class TemporaryFile;

// Every temporary file's name, so that a process ending on a signal can take
// them all away (RemoveTemporaryFilesForExit). The one lock orders any
// removal of a name against its rename and its making.
struct TemporaryNames {
    std::mutex Lock;
    std::set<TemporaryFile*> Live;
    bool Closing = false;  // the process is ending: no new temporary file
};

TemporaryNames& Names() {
    static TemporaryNames names;
    return names;
}

// The temporary file beside a target: its name goes with it unless it was
// renamed over the target.
class TemporaryFile {
public:
    // Call with Names().Lock held.
    TemporaryFile(int pFd, std::string pName) : m_fd(pFd), m_strName(std::move(pName)) { Names().Live.insert(this); }
    ~TemporaryFile() {
        const std::lock_guard lock(Names().Lock);
        Names().Live.erase(this);
        UnlinkLocked();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    UniqueFd& Fd() { return m_fd; }
    // Renames it to pFile and keeps it there. Returns 0, or the errno of the
    // rename that failed; throws Stopped when its name has been taken away.
    int RenameTo(const path& pFile) {
        const std::lock_guard lock(Names().Lock);
        if (m_bUnlinked) {
            throw Stopped();
        }
        if (::rename(m_strName.c_str(), pFile.c_str()) != 0) {
            return errno;
        }
        m_bGone = true;
        return 0;
    }
    // Takes the name away now; the descriptor still writes, to a file no one sees.
    void Unlink() {
        const std::lock_guard lock(Names().Lock);
        UnlinkLocked();
    }
    // With Names().Lock held.
    void UnlinkLocked() {
        if (!m_bGone) {
            ::unlink(m_strName.c_str());
            m_bGone = true;
            m_bUnlinked = true;
        }
    }

private:
    UniqueFd m_fd;
    std::string m_strName;
    bool m_bGone = false;      // renamed or unlinked
    bool m_bUnlinked = false;  // taken away before the rename
};

// While alive, SIGPIPE is held back on this thread: writing to a pipe whose
// reader has gone fails with EPIPE instead of ending the program (the window
// among it). A SIGPIPE raised meanwhile is discarded.
class SigPipeHeld {
public:
    SigPipeHeld() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        m_bWasPending = Pending();
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~SigPipeHeld() {
        if (!m_bWasPending && Pending()) {
            const timespec now{};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigPipeHeld(const SigPipeHeld&) = delete;
    SigPipeHeld& operator=(const SigPipeHeld&) = delete;

private:
    static bool Pending() {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_bWasPending = false;
};

// Writes pBytes from the descriptor's position; advances pBytes past what was
// written. Returns 0, or the errno of the write that failed.
int WriteAll(int pFd, std::span<const std::uint8_t>& pBytes) {
    while (!pBytes.empty()) {
        const ssize_t written = ::write(pFd, pBytes.data(), pBytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        pBytes = pBytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

// pTarget with the symbolic links that name it followed; a dangling link
// gives the name it points to.
path FollowLinks(const path& pTarget) {
    path current = pTarget;
    for (int followed = 0;; ++followed) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        if (followed == kMaxLinks) {
            Fail(pTarget, ELOOP);
        }
        std::error_code error;
        const path next = std::filesystem::read_symlink(current, error);
        if (error) {
            Fail(pTarget, error.value());
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
}

// A new file named kTemporaryPrefix and six random characters in pFolder.
// The mode asked for is that of any new file, so the umask and the folder's
// default ACL apply as they would to the target itself. Returns null, with
// errno set, when the folder takes no new file (ECANCELED once the process
// is ending).
std::unique_ptr<TemporaryFile> CreateTemporaryFile(const path& pFolder) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    const std::lock_guard lock(Names().Lock);
    if (Names().Closing) {
        errno = ECANCELED;
        return nullptr;
    }
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        std::string name = kTemporaryPrefix;
        for (int i = 0; i < 6; ++i) {
            name += kAlphabet[pick(generator)];
        }
        name = (pFolder / name).string();
        // Readable too: should the rename be refused, the movie is copied from it.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return std::make_unique<TemporaryFile>(fd, std::move(name));
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

// A file without a name in pFolder, gone when closed; -1 with errno set.
int OpenUnnamedFile(const path& pFolder) {
    const int fd = ::open(pFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = (pFolder / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

// Where a movie waits for a target that is written only once it is whole
// (in place, a device, a FIFO, standard output): pFolder when given and it
// takes a file, else TMPDIR, else /tmp. -1 with the first folder's errno.
int OpenSpool(const path* pFolder) {
    std::vector<path> folders;
    if (pFolder != nullptr) {
        folders.push_back(*pFolder);
    }
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') {
        folders.emplace_back(tmpdir);
    }
    folders.emplace_back("/tmp");
    int firstError = 0;
    for (const path& folder : folders) {
        const int fd = OpenUnnamedFile(folder);
        if (fd >= 0) {
            return fd;
        }
        firstError = firstError != 0 ? firstError : errno;
    }
    errno = firstError;
    return -1;
}

// The replaced file's owner, where the system lets this user give it away
// (root may: a file root writes for someone stays theirs); whether it could.
bool KeepOwner(int pFd, const struct stat& pExisting) { return ::fchown(pFd, pExisting.st_uid, pExisting.st_gid) == 0; }

// Why a replacement cannot be made beside the file, though the file itself
// can be written: no new file in its folder, or no rename over it there
// (a sticky folder, a file mounted over).
bool CannotReplaceHere(int pErrno) { return pErrno == EACCES || pErrno == EPERM || pErrno == EBUSY || pErrno == EXDEV; }

// Copies the first pSize bytes of pFrom to pTo at its position, in pieces.
// Returns 0, or the errno of the call that failed; pCopied says how far it got.
int CopyFile(int pFrom, std::uint64_t pSize, int pTo, std::uint64_t& pCopied) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(pSize, kPiece)));
    pCopied = 0;
    while (pCopied < pSize) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(pSize - pCopied, buffer.size()));
        const ssize_t got = ::pread(pFrom, buffer.data(), want, static_cast<off_t>(pCopied));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got < 0 ? errno : EIO;
        }
        std::span<const std::uint8_t> piece(buffer.data(), static_cast<std::size_t>(got));
        if (const int error = WriteAll(pTo, piece); error != 0) {
            return error;
        }
        pCopied += static_cast<std::uint64_t>(got);
    }
    return 0;
}

// A FIFO is written once it has a reader, as a shell's redirection does; the
// wait is a loop, so that a stop can end it (an open would not return).
int OpenFifo(const path& pFile, const std::stop_token& pStop) {
    for (;;) {
        const int fd = ::open(pFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) {  // ENXIO: no reader yet
            return -1;
        }
        ThrowIfStopRequested(pStop);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<FileId> IdOf(int pStatus, const struct stat& pStat) {
    if (pStatus != 0) {
        return std::nullopt;
    }
    return FileId{pStat.st_dev, pStat.st_ino};
}

}  // namespace

std::string TargetName(const path& pTarget) { return IsStandardOutput(pTarget) ? "standard output" : pTarget.string(); }

namespace {

// Why no file could be made in pFolder, in the user's terms: a folder that is
// not there is the system's "No such file or directory", but one that is
// there and takes no file (/proc says ENOENT too) is named as such.
[[noreturn]] void FailToCreateIn(const path& pTarget, const path& pFolder, int pErrno) {
    struct stat folder {};
    if (pErrno == ENOENT && ::stat(pFolder.c_str(), &folder) != 0) {
        Fail(pTarget, pErrno);
    }
    std::string reason = "cannot create a file in " + pFolder.string();
    if (pErrno != ENOENT) {
        reason += std::string(": ") + std::strerror(pErrno);
    }
    Fail(pTarget, reason);
}

// Whether pStatus is standard output itself, whatever name reached it
// (/dev/stdout, /proc/self/fd/1).
bool IsStandardOutputFile(const struct stat& pStatus) {
    struct stat out {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == pStatus.st_dev && out.st_ino == pStatus.st_ino;
}

}  // namespace

// How the movie reaches the target: through a named temporary file renamed
// over it, or through an unnamed one copied into it at the end.
enum class OutputStream::Road { Replace, InPlace, Device, Fifo, StandardOutput };

struct OutputStream::Files {
    UniqueFd Target{-1};                       // a regular file that is there: opened to ask whether we may
    std::unique_ptr<TemporaryFile> Temporary;  // Replace: beside the target
    UniqueFd Spool{-1};                        // every other road
    UniqueFd Stream{-1};                       // a device or a FIFO, opened by Flush
    int Fd() { return Temporary ? Temporary->Fd().Get() : Spool.Get(); }
    // A stop takes the temporary file's name away at once, from the thread
    // that asks for it: the folder is as it was as soon as the user stops,
    // however long the image in hand takes to notice. Last, so it goes first.
    std::optional<std::stop_callback<std::function<void()>>> OnStop;
};

OutputStream::OutputStream(const path& pTarget, std::stop_token pStop)
    : m_target(pTarget), m_stop(std::move(pStop)), m_files(std::make_unique<Files>()) {
    struct stat followed {};
    if (IsStandardOutput(pTarget)) {
        OpenStandardOutput();
        return;
    }
    // A stream is opened by the name given: /dev/stdout's link leads into
    // /proc, to a pipe or socket no path names.
    if (::stat(pTarget.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
        m_file = pTarget;
        if (IsStandardOutputFile(followed)) {
            OpenStandardOutput();
        } else {
            OpenSpoolFor(S_ISFIFO(followed.st_mode) ? Road::Fifo : Road::Device, nullptr);
        }
        return;
    }
    m_file = FollowLinks(pTarget);
    m_folder = m_file.has_parent_path() ? m_file.parent_path() : path(".");
    struct stat existing {};
    if (::lstat(m_file.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            Fail(pTarget, errno);
        }
        m_files->Temporary = CreateTemporaryFile(m_folder);
        if (!m_files->Temporary) {
            FailToCreateIn(pTarget, m_folder, errno);
        }
        m_road = Road::Replace;
        UnlinkOnStop();
    } else if (S_ISDIR(existing.st_mode)) {
        Fail(pTarget, "it is a folder");
    } else if (S_ISREG(existing.st_mode)) {
        OpenRegularFile(existing);
    } else {
        OpenSpoolFor(S_ISFIFO(existing.st_mode) ? Road::Fifo : Road::Device, nullptr);
    }
}

// Opening it for writing asks the system whether this user may; what it
// refuses is left as it is, with its reason. One with more names (hard
// links), or in a folder that takes no new file, is written in place.
void OutputStream::OpenRegularFile(const struct stat& pExisting) {
    m_files->Target.Reset(::open(m_file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (m_files->Target.Get() < 0) {
        Fail(m_target, errno);
    }
    m_existing = pExisting;
    if (pExisting.st_nlink == 1) {
        m_files->Temporary = CreateTemporaryFile(m_folder);
        if (m_files->Temporary) {
            m_road = Road::Replace;
            UnlinkOnStop();
            return;
        }
        if (!CannotReplaceHere(errno)) {
            FailToCreateIn(m_target, m_folder, errno);
        }
    }
    OpenSpoolFor(Road::InPlace, &m_folder);
}

// A closed standard output would hand its number to the next file opened,
// and the movie would be written into its own spool file.
void OutputStream::OpenStandardOutput() {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        Fail(m_target, "it is closed");
    }
    OpenSpoolFor(Road::StandardOutput, nullptr);
}

void OutputStream::UnlinkOnStop() {
    Files& files = *m_files;
    files.OnStop.emplace(m_stop, std::function<void()>([&files] { files.Temporary->Unlink(); }));
}

void OutputStream::OpenSpoolFor(Road pRoad, const path* pFolder) {
    m_road = pRoad;
    m_files->Spool.Reset(OpenSpool(pFolder));
    if (m_files->Spool.Get() < 0) {
        Fail(m_target, std::string("no room for the movie until it is complete: ") + std::strerror(errno));
    }
}

OutputStream::~OutputStream() = default;  // the temporary file goes unless committed

void OutputStream::Append(std::span<const std::uint8_t> pBytes) {
    const std::size_t size = pBytes.size();
    if (const int error = WriteAll(m_files->Fd(), pBytes); error != 0) {
        m_bFailed = true;
        Fail(m_target, error);
    }
    m_iSize += size;
}

void OutputStream::Overwrite(std::uint64_t pOffset, std::span<const std::uint8_t> pBytes) {
    while (!pBytes.empty()) {
        const ssize_t written = ::pwrite(m_files->Fd(), pBytes.data(), pBytes.size(), static_cast<off_t>(pOffset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_bFailed = true;
            Fail(m_target, errno);
        }
        pBytes = pBytes.subspan(static_cast<std::size_t>(written));
        pOffset += static_cast<std::uint64_t>(written);
    }
}

void OutputStream::Flush() {
    if (m_bFlushed) {
        return;
    }
    switch (m_road) {
    case Road::Replace:
        SealTemporaryFile();
        break;
    case Road::Device:
    case Road::Fifo:
        m_files->Stream.Reset(m_road == Road::Fifo ? OpenFifo(m_file, m_stop)
                                                   : ::open(m_file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (m_files->Stream.Get() < 0) {
            Fail(m_target, errno);
        }
        break;
    case Road::InPlace:
    case Road::StandardOutput:
        break;
    }
    m_bFlushed = true;
}

void OutputStream::Commit() {
    Flush();
    switch (m_road) {
    case Road::Replace:
        if (Rename()) {
            break;
        }
        [[fallthrough]];  // the folder takes a new file but no rename over this one
    case Road::InPlace:
        CopyInPlace();
        break;
    case Road::Device:
    case Road::Fifo:
        CopyDirectly(m_files->Stream.Get());
        if (m_files->Stream.Close() != 0) {
            Fail(m_target, errno);
        }
        break;
    case Road::StandardOutput:
        CopyDirectly(STDOUT_FILENO);
        break;
    }
}

void OutputStream::CommitTogether(std::initializer_list<OutputStream*> pOutputs) {
    for (OutputStream* output : pOutputs) {
        output->Flush();
    }
    // What can still fail part-way (a copy into a device, a pipe, a file in
    // place) goes first; a rename, which all but never fails, last.
    for (OutputStream* output : pOutputs) {
        if (output->m_road != Road::Replace) {
            output->Commit();
        }
    }
    for (OutputStream* output : pOutputs) {
        if (output->m_road == Road::Replace) {
            output->Commit();
        }
    }
}

// The replaced file's mode and owner, and the bytes on disk: after this only
// the rename is left.
void OutputStream::SealTemporaryFile() {
    const int fd = m_files->Temporary->Fd().Get();
    if (m_files->Target.Get() >= 0) {
        KeepOwner(fd, m_existing);  // first: a change of owner clears set-id bits
        if (::fchmod(fd, m_existing.st_mode & 07777) != 0) {
            Fail(m_target, errno);
        }
    }
    if (::fsync(fd) != 0) {
        Fail(m_target, errno);
    }
}

// Returns false, having changed nothing, when the folder refuses the rename
// over an existing file.
bool OutputStream::Rename() {
    TemporaryFile& temporary = *m_files->Temporary;
    if (const int error = temporary.RenameTo(m_file); error != 0) {
        if (m_files->Target.Get() >= 0 && CannotReplaceHere(error)) {
            return false;
        }
        Fail(m_target, error);
    }
    if (temporary.Fd().Close() != 0) {
        Fail(m_target, errno);
    }
    // Make the rename itself durable; a failure here loses nothing.
    const UniqueFd dir(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
    return true;
}

// Over the old bytes of a regular file, so that the file keeps its identity
// and every name of it. The movie is complete before this starts; only the
// file system can still fail it, and then the message says the file is spoilt.
void OutputStream::CopyInPlace() {
    UniqueFd& target = m_files->Target;
    std::uint64_t copied = 0;
    int error = CopyFile(m_files->Fd(), m_iSize, target.Get(), copied);
    if (error == 0 && ::ftruncate(target.Get(), static_cast<off_t>(m_iSize)) != 0) {
        error = errno;
    }
    if (error != 0) {
        Fail(m_target,
             std::string(std::strerror(error)) + (copied > 0 ? "; the file, written in place, is now incomplete" : ""));
    }
    if (::fsync(target.Get()) != 0 || target.Close() != 0) {
        Fail(m_target, errno);
    }
}

// A device, a FIFO or standard output: the bytes go straight in.
void OutputStream::CopyDirectly(int pFd) {
    const SigPipeHeld held;
    std::uint64_t copied = 0;
    if (const int error = CopyFile(m_files->Fd(), m_iSize, pFd, copied); error != 0) {
        Fail(m_target, error);
    }
}

void WriteOutputFile(const path& pTarget, std::span<const std::uint8_t> pBytes, std::stop_token pStop) {
    OutputStream output(pTarget, std::move(pStop));
    output.Append(pBytes);
    output.Commit();
}

void RemoveTemporaryFilesForExit() {
    const std::lock_guard lock(Names().Lock);
    Names().Closing = true;
    for (TemporaryFile* file : Names().Live) {
        file->UnlinkLocked();
    }
}

std::optional<FileId> OutputFileId(const path& pTarget) {
    struct stat status {};
    if (IsStandardOutput(pTarget)) {
        return IdOf(::fstat(STDOUT_FILENO, &status), status);
    }
    return IdOf(::stat(pTarget.c_str(), &status), status);
}

std::optional<FileId> ExistingFileId(const path& pFile) {
    struct stat status {};
    return IdOf(::stat(pFile.c_str(), &status), status);
}

std::optional<TargetId> OutputTargetId(const path& pTarget) {
    if (const std::optional<FileId> file = OutputFileId(pTarget)) {
        return TargetId{*file, {}};
    }
    if (IsStandardOutput(pTarget)) {
        return std::nullopt;
    }
    path file;
    try {
        file = FollowLinks(pTarget);
    } catch (const Error&) {
        return std::nullopt;  // links that loop name no file
    }
    const std::optional<FileId> folder = ExistingFileId(file.has_parent_path() ? file.parent_path() : path("."));
    if (!folder) {
        return std::nullopt;
    }
    return TargetId{*folder, file.filename().string()};
}

}  // namespace veldrin
