#include "packer/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>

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
    // Closes now, so that a failing close is reported rather than ignored.
    int Close() {
        const int status = ::close(m_iFd);
        m_iFd = -1;
        return status;
    }

private:
    int m_iFd;
};

// The temporary file: removed unless Keep() was called after the rename.
class TemporaryFile {
public:
    TemporaryFile(int pFd, std::string pName) : m_fd(pFd), m_strName(std::move(pName)) {}
    ~TemporaryFile() {
        if (!m_bKept) {
            ::unlink(m_strName.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    UniqueFd& Fd() { return m_fd; }
    const char* Name() const { return m_strName.c_str(); }
    void Keep() { m_bKept = true; }

private:
    UniqueFd m_fd;
    std::string m_strName;
    bool m_bKept = false;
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
// default ACL apply as they would to the target itself. Returns nothing, with
// errno set, when the folder takes no new file.
std::optional<TemporaryFile> CreateTemporaryFile(const path& pFolder) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        std::string name = kTemporaryPrefix;
        for (int i = 0; i < 6; ++i) {
            name += kAlphabet[pick(generator)];
        }
        name = (pFolder / name).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return std::optional<TemporaryFile>(std::in_place, fd, std::move(name));
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The replaced file's owner, where the system lets this user give it away
// (root may: a file root writes for someone stays theirs); whether it could.
bool KeepOwner(int pFd, const struct stat& pExisting) { return ::fchown(pFd, pExisting.st_uid, pExisting.st_gid) == 0; }

// Why a replacement cannot be made beside the file, though the file itself
// can be written: no new file in its folder, or no rename over it there
// (a sticky folder, a file mounted over).
bool CannotReplaceHere(int pErrno) { return pErrno == EACCES || pErrno == EPERM || pErrno == EBUSY || pErrno == EXDEV; }

// The temporary-file-and-rename write. pExisting is the file being replaced,
// or null for a new one. Returns false, having changed nothing, when the
// folder allows no replacement of an existing file.
bool ReplaceAtomically(const path& pFile, const struct stat* pExisting, std::span<const std::uint8_t> pBytes,
                       const path& pTarget) {
    const path folder = pFile.has_parent_path() ? pFile.parent_path() : path(".");
    std::optional<TemporaryFile> temporary = CreateTemporaryFile(folder);
    if (!temporary) {
        if (pExisting != nullptr && CannotReplaceHere(errno)) {
            return false;
        }
        Fail(pTarget, errno);
    }
    UniqueFd& fd = temporary->Fd();
    if (const int error = WriteAll(fd.Get(), pBytes); error != 0) {
        Fail(pTarget, error);
    }
    if (pExisting != nullptr) {
        KeepOwner(fd.Get(), *pExisting);  // first: a change of owner clears set-id bits
        if (::fchmod(fd.Get(), pExisting->st_mode & 07777) != 0) {
            Fail(pTarget, errno);
        }
    }
    if (::fsync(fd.Get()) != 0 || fd.Close() != 0) {
        Fail(pTarget, errno);
    }
    if (::rename(temporary->Name(), pFile.c_str()) != 0) {
        if (pExisting != nullptr && CannotReplaceHere(errno)) {
            return false;
        }
        Fail(pTarget, errno);
    }
    temporary->Keep();
    // Make the rename itself durable; a failure here loses nothing.
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
    return true;
}

// Over the old bytes of a regular file, so that the file keeps its identity
// and every name of it. The movie is complete before this starts; only the
// file system can still fail it, and then the message says the file is spoilt.
void WriteInPlace(UniqueFd& pFd, std::span<const std::uint8_t> pBytes, const path& pTarget) {
    const std::size_t size = pBytes.size();
    int error = WriteAll(pFd.Get(), pBytes);
    if (error == 0 && ::ftruncate(pFd.Get(), static_cast<off_t>(size)) != 0) {
        error = errno;
    }
    if (error != 0) {
        Fail(pTarget, std::string(std::strerror(error)) +
                          (pBytes.size() < size ? "; the file, written in place, is now incomplete" : ""));
    }
    if (::fsync(pFd.Get()) != 0 || pFd.Close() != 0) {
        Fail(pTarget, errno);
    }
}

// A device, a FIFO or standard output: the bytes go straight in.
void WriteDirectly(int pFd, std::span<const std::uint8_t> pBytes, const path& pTarget) {
    const SigPipeHeld held;
    if (const int error = WriteAll(pFd, pBytes); error != 0) {
        Fail(pTarget, error);
    }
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

void WriteToDevice(const path& pFile, bool pFifo, std::span<const std::uint8_t> pBytes, const path& pTarget,
                   const std::stop_token& pStop) {
    UniqueFd fd(pFifo ? OpenFifo(pFile, pStop) : ::open(pFile.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        Fail(pTarget, errno);
    }
    WriteDirectly(fd.Get(), pBytes, pTarget);
    if (fd.Close() != 0) {
        Fail(pTarget, errno);
    }
}

void WriteRegularFile(const path& pFile, const struct stat& pExisting, std::span<const std::uint8_t> pBytes,
                      const path& pTarget) {
    // Opening it for writing asks the system whether this user may; what it
    // refuses is left as it is, with its reason.
    UniqueFd fd(::open(pFile.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        Fail(pTarget, errno);
    }
    if (pExisting.st_nlink > 1 || !ReplaceAtomically(pFile, &pExisting, pBytes, pTarget)) {
        WriteInPlace(fd, pBytes, pTarget);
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

void WriteOutputFile(const path& pTarget, std::span<const std::uint8_t> pBytes, std::stop_token pStop) {
    if (IsStandardOutput(pTarget)) {
        WriteDirectly(STDOUT_FILENO, pBytes, pTarget);
        return;
    }
    const path file = FollowLinks(pTarget);
    struct stat existing {};
    if (::lstat(file.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            Fail(pTarget, errno);
        }
        ReplaceAtomically(file, nullptr, pBytes, pTarget);
    } else if (S_ISDIR(existing.st_mode)) {
        Fail(pTarget, "it is a folder");
    } else if (S_ISREG(existing.st_mode)) {
        WriteRegularFile(file, existing, pBytes, pTarget);
    } else {
        WriteToDevice(file, S_ISFIFO(existing.st_mode), pBytes, pTarget, pStop);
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

}  // namespace veldrin
