#pragma once

// Cases about what a user may not read or write need a user without root's
// powers: run as root, they run as nobody in a child process.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.h"

namespace veldrin::test {

struct User {
    uid_t Uid;
    gid_t Gid;
    bool Switch;  // the child process becomes this user
};

inline constexpr uid_t kNobody = 65534;

// In a child process: becomes pUser, if it is to switch.
inline bool Become(const User& pUser) {
    return !pUser.Switch || (::setgroups(0, nullptr) == 0 && ::setgid(pUser.Gid) == 0 && ::setuid(pUser.Uid) == 0);
}

inline bool CanBecome(const User& pUser) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(Become(pUser) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of veldrin-pack that another user can run. The build folder may lie
// in a folder only its owner may enter (a clone in a 0700 temporary folder,
// or in /root), so the cases that run as nobody run this copy, made in a
// fresh temporary folder that anyone may enter.
class ProgramForAnyone {
public:
    explicit ProgramForAnyone(const std::filesystem::path& pProgram) : m_copy(m_dir / pProgram.filename().string()) {
        std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));
        std::filesystem::copy_file(pProgram, m_copy);
        std::filesystem::permissions(m_copy, std::filesystem::perms(0755));
    }
    const std::filesystem::path& Path() const { return m_copy; }

private:
    TempDir m_dir;
    std::filesystem::path m_copy;
};

}  // namespace veldrin::test
