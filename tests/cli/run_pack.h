#pragma once

// Runs the built veldrin-pack as a pipeline would: arguments as a list (no
// shell), a working folder, standard input from a string, standard output and
// error captured apart; or under a pseudo-terminal, as a person runs it.

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace veldrin::test {

struct PackRun {
    int Status = -1;
    std::string Out;
    std::string Err;
    // The first line of standard error, without its newline.
    std::string ErrLine() const { return Err.substr(0, Err.find('\n')); }
};

inline std::string Slurp(const std::filesystem::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

[[noreturn]] inline void ExecPack(const std::vector<std::string>& pArgs, const std::filesystem::path& pCwd) {
    if (!pCwd.empty() && ::chdir(pCwd.c_str()) != 0) {
        ::_exit(126);
    }
    std::vector<char*> argv = {const_cast<char*>(VELDRIN_PACK)};
    for (const std::string& arg : pArgs) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(VELDRIN_PACK, argv.data());
    ::_exit(127);
}

inline int ExitStatus(pid_t pChild) {
    int status = 0;
    while (::waitpid(pChild, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline PackRun RunPack(const std::vector<std::string>& pArgs, const std::filesystem::path& pCwd = {},
                       const std::string& pStdin = "") {
    const TempDir io;
    std::ofstream(io / "in", std::ios::binary) << pStdin;
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open((io / "in").c_str(), O_RDONLY);
        const int out = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(125);
        }
        ExecPack(pArgs, pCwd);
    }
    PackRun run;
    run.Status = ExitStatus(child);
    run.Out = Slurp(io / "out");
    run.Err = Slurp(io / "err");
    return run;
}

// Standard input, output and error all on one pseudo-terminal; Out holds
// everything the terminal showed.
inline PackRun RunPackOnTerminal(const std::vector<std::string>& pArgs, const std::filesystem::path& pCwd = {}) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ExecPack(pArgs, pCwd);
    }
    PackRun run;
    if (child < 0) {
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            run.Out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;  // EIO once the child has closed its side
        }
    }
    ::close(terminal);
    run.Status = ExitStatus(child);
    return run;
}

}  // namespace veldrin::test
