/*
 * Keeps what is written from landing on what is read, and keeps a killed run from leaving
 * temporary files behind. CheckOutputsAgainstLists compares the movie, then the manifest, with
 * each --files-from list through RefuseSame, which throws only when both identities are known and
 * equal. OpenClosedStandardStreams fills descriptors 0, 1 and 2 in that order.
 * RemoveTemporaryFilesOnSignals blocks the chosen signals and hands them to a detached thread that
 * waits in sigwait and calls EndBy, which removes the temporary files and then ends the process by
 * the same signal.
 */
#include "cli/outputs.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion.h"  // OutputTargetId, TargetName

namespace veldrin {

namespace {

struct Named {
    const char* What;  // "the movie"
    std::string Name;  // as given, or "standard input"
    std::optional<TargetId> Id;
};

void RefuseSame(const Named& pFirst, const Named& pSecond) {
    // An unknown first identity is no clash, and neither is one that differs from the second,
    // including a second that is unknown.
    if (!pFirst.Id || pFirst.Id != pSecond.Id) {
        return;
    }
    // The name is shown once when both sides were given alike, so "out.swf" twice reads "out.swf";
    // otherwise it reads "a and b".
    const std::string names = pFirst.Name == pSecond.Name ? pFirst.Name : pFirst.Name + " and " + pSecond.Name;
    throw UsageError(std::string(pFirst.What) + " and " + pSecond.What + " are the same file: " + names);
}

// A list is there to be read, or it is no list.
std::optional<TargetId> ListId(const std::string& pList) {
    struct stat status {};
    // A list that cannot be stat'ed gets no identity, so RefuseSame lets it pass.
    if (pList == "-" ? ::fstat(STDIN_FILENO, &status) != 0 : ::stat(pList.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return TargetId{{status.st_dev, status.st_ino}, {}};
}

[[noreturn]] void EndBy(int pSignal) {
    // This runs on the waiting thread, not in a handler, so the cleanup may make ordinary calls.
    // The default action is then restored and the signal unblocked in this thread, where it was
    // held back, so that raise ends the process by it.
    RemoveTemporaryFilesForExit();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(pSignal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, pSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(pSignal);
    ::_exit(128 + pSignal);  // should the signal not end it after all
}

}  // namespace

void CheckOutputsAgainstLists(const Options& pOptions) {
    const std::filesystem::path& movie = pOptions.Request.OutputPath;
    std::vector<Named> outputs = {{"the movie", TargetName(movie), OutputTargetId(movie)}};
    if (pOptions.Manifest) {
        outputs.push_back({"the manifest", TargetName(*pOptions.Manifest), OutputTargetId(*pOptions.Manifest)});
        // The manifest goes first so that the message reads "the manifest and the movie".
        RefuseSame(outputs[1], outputs[0]);
    }
    for (const InputArgument& input : pOptions.Inputs) {
        if (input.Kind != InputKind::List) {
            continue;
        }
        const Named list{"the list", input.Text == "-" ? "standard input" : input.Text, ListId(input.Text)};
        for (const Named& output : outputs) {
            RefuseSame(output, list);
        }
    }
}

bool OpenClosedStandardStreams() {
    // This is read before the loop, because the loop opens a closed standard output.
    const bool outputOpen = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1) {
            // The lowest free number: this one, since those below are open.
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
    return outputOpen;
}

void RemoveTemporaryFilesOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A signal that was ignored stays out of the set, so it is neither blocked nor waited for
        // and goes on being ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&signals, signal);
        }
    }
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int signal = 0;
        // sigwait returns nonzero on failure, so the loop waits again until a signal does arrive.
        while (::sigwait(&signals, &signal) != 0) {
        }
        EndBy(signal);
    }).detach();
}

}  // namespace veldrin
