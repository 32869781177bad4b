/*
 * Opens a movie file as a ByteSource that reads at any offset. A regular file is read in place
 * with pread through its own descriptor; a non-directory that is not a regular file has its header
 * checked first and is then copied into an unnamed temporary file, which is read instead.
 * Descriptor closes its descriptor on every way out until Release hands it to a FileSource, which
 * keeps it for its own lifetime. System failures throw Error with the path and strerror's text.
 */
#include "reader/movie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "reader/cursor.h"

namespace veldrin {

namespace {

class Descriptor {
public:
    explicit Descriptor(int pFd) : m_fd(pFd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over without closing it; this owner then holds -1, which the destructor
    // skips.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

[[noreturn]] void CannotRead(const std::filesystem::path& pFile, int pErrno) {
    throw Error(pFile.string() + ": cannot read: " + std::strerror(pErrno));
}

class FileSource : public ByteSource {
public:
    FileSource(std::filesystem::path pFile, int pFd, std::uint64_t pSize)
        : m_path(std::move(pFile)), m_fd(pFd), m_iSize(pSize) {}

    // Loops until pInto is full, retrying on EINTR; at end of file it returns fewer bytes, so the
    // caller sees the shortfall.
    std::size_t ReadAt(std::uint64_t pOffset, std::span<std::uint8_t> pInto) const override {
        std::size_t done = 0;
        while (done < pInto.size()) {
            const ssize_t got =
                ::pread(m_fd.Get(), pInto.data() + done, pInto.size() - done, static_cast<off_t>(pOffset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                CannotRead(m_path, errno);
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }
    std::uint64_t Size() const override { return m_iSize; }

private:
    std::filesystem::path m_path;
    Descriptor m_fd;
    std::uint64_t m_iSize;
};

// ReadAt's loop for a descriptor read in sequence: the same EINTR retry and the same short count
// at the end.
std::size_t ReadSome(const std::filesystem::path& pFile, int pFd, std::span<std::uint8_t> pInto) {
    std::size_t done = 0;
    while (done < pInto.size()) {
        const ssize_t got = ::read(pFd, pInto.data() + done, pInto.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            CannotRead(pFile, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// The header first (refused at once if it is none), then the rest, into a
// temporary file that can be read again.
std::unique_ptr<ByteSource> Spool(const std::filesystem::path& pFile, int pFd) {
    std::vector<std::uint8_t> piece(std::size_t{1} << 16);
    // Reads only the 8 header bytes at first, so a stream of non-movie data is refused before
    // anything is copied; if the stream ends sooner, the header check reports the short length.
    std::size_t got = ReadSome(pFile, pFd, std::span(piece).first(kMovieHeaderBytes));
    try {
        ReadMovieHeader(SpanSource(std::span(piece).first(got)));
    } catch (const Malformed& fault) {
        throw Error(pFile.string() + ": byte " + std::to_string(fault.Offset) + ": " + fault.What);
    }
    // O_TMPFILE gives a file with no name, which goes away when its last descriptor closes.
    const int spool = ::open(std::filesystem::temp_directory_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool < 0) {
        throw Error(pFile.string() + ": cannot keep a copy to read: " + std::strerror(errno));
    }
    Descriptor owner(spool);
    std::uint64_t total = 0;
    // Copying stops once more than the largest movie plus 1 MiB is kept; the test comes before
    // each write, so the copy can pass that limit by up to one 64 KiB piece.
    while (got > 0 && total <= kMaxMovieBytes + (std::uint64_t{1} << 20)) {
        if (::write(spool, piece.data(), got) != static_cast<ssize_t>(got)) {
            throw Error(pFile.string() + ": cannot keep a copy to read: " + std::strerror(errno));
        }
        total += got;
        got = ReadSome(pFile, pFd, piece);
    }
    // The size is what was copied, not what the stream might still have held.
    return std::make_unique<FileSource>(pFile, owner.Release(), total);
}

}  // namespace

std::unique_ptr<ByteSource> OpenMovieFile(const std::filesystem::path& pFile) {
    const int fd = ::open(pFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        CannotRead(pFile, errno);
    }
    Descriptor owner(fd);
    struct stat facts = {};
    if (::fstat(fd, &facts) != 0) {
        CannotRead(pFile, errno);
    }
    if (S_ISDIR(facts.st_mode)) {
        CannotRead(pFile, EISDIR);
    }
    // Pipes, devices and other files that are not regular are copied first, so they can be read at
    // an offset again and again.
    if (!S_ISREG(facts.st_mode)) {
        return Spool(pFile, fd);
    }
    return std::make_unique<FileSource>(pFile, owner.Release(), static_cast<std::uint64_t>(facts.st_size));
}

}  // namespace veldrin
