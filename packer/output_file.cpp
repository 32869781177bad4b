#include "packer/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"

namespace veldrin {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& pTarget, int pErrno) {
    throw Error(pTarget.string() + ": cannot write: " + std::strerror(pErrno));
}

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
class TemporaryName {
public:
    explicit TemporaryName(std::string pName) : m_strName(std::move(pName)) {}
    ~TemporaryName() {
        if (!m_bKept) {
            ::unlink(m_strName.c_str());
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    const char* CStr() const { return m_strName.c_str(); }
    void Keep() { m_bKept = true; }

private:
    std::string m_strName;
    bool m_bKept = false;
};

mode_t ModeFor(const std::filesystem::path& pTarget) {
    struct stat existing {};
    if (::stat(pTarget.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;  // a replaced file keeps its permissions
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void WriteAll(int pFd, std::span<const std::uint8_t> pBytes, const std::filesystem::path& pTarget) {
    while (!pBytes.empty()) {
        const ssize_t written = ::write(pFd, pBytes.data(), pBytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(pTarget, errno);
        }
        pBytes = pBytes.subspan(static_cast<std::size_t>(written));
    }
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& pTarget, std::span<const std::uint8_t> pBytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(pTarget, ec)) {
        throw Error(pTarget.string() + ": cannot write: it is a folder");
    }
    const std::filesystem::path folder = pTarget.has_parent_path() ? pTarget.parent_path() : ".";
    std::string pattern = (folder / ("." + pTarget.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    UniqueFd fd(::mkstemp(name.data()));
    if (fd.Get() < 0) {
        Fail(pTarget, errno);
    }
    TemporaryName temporary(name.data());
    WriteAll(fd.Get(), pBytes, pTarget);
    if (::fchmod(fd.Get(), ModeFor(pTarget)) != 0 || ::fsync(fd.Get()) != 0 || fd.Close() != 0) {
        Fail(pTarget, errno);
    }
    if (::rename(temporary.CStr(), pTarget.c_str()) != 0) {
        Fail(pTarget, errno);
    }
    temporary.Keep();
    // Make the rename itself durable; a failure here loses nothing.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
}

}  // namespace veldrin
