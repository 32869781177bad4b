// What a slip on the command line, or a signal, can do to the files around:
// nothing. Each row runs veldrin-pack in a folder of its own and checks the
// exit status, the message, and every file of the folder before and after.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, declared here only
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "other_user.h"
#include "png_writer.h"
#include "row_name.h"
#include "run_pack.h"
#include "temp_dir.h"
#include "test_files.h"

namespace veldrin {
namespace {

using namespace veldrin::test;
using std::filesystem::path;
using Bytes = std::vector<std::uint8_t>;

// Every name under pDir with what it is: a file's size and FNV-1a hash, a
// link's target, a folder's or special file's kind and mode.
std::map<std::string, std::string> FolderState(const path& pDir) {
    // Keyed by the path relative to pDir, so two snapshots of the same folder compare equal only
    // when the same names exist with the same kind, mode, size and bytes.
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pDir)) {
        // For pDir/art/private this gives "art/private", so a name is compared with itself across
        // snapshots whatever the folder's absolute path.
        const std::string name = entry.path().lexically_relative(pDir).string();
        // lstat describes a link itself rather than what it reaches, so a link's kind and target
        // are recorded, and a dangling link such as m.json pointing at new.swf still gets an
        // entry.
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        // st_mode holds both the file type and the permission bits, so a chmod, or a file replaced
        // by a FIFO or a link, changes the entry.
        std::string what = "mode " + std::to_string(status.st_mode);
        if (S_ISREG(status.st_mode)) {
            // The FNV-1a 64-bit offset basis; each byte is XORed in and then multiplied by the FNV
            // prime, wrapping modulo 2^64 as unsigned arithmetic does.
            std::uint64_t hash = 14695981039346656037ULL;
            for (const std::uint8_t byte : ReadFile(entry.path())) {
                hash = (hash ^ byte) * 1099511628211ULL;
            }
            // Size and hash together: old.swf rewritten with another 300 bytes keeps its size but
            // changes its hash.
            what += ", " + std::to_string(status.st_size) + " bytes, hash " + std::to_string(hash);
        } else if (S_ISLNK(status.st_mode)) {
            // Only the link's target text is recorded; the file it reaches has an entry of its own
            // if it lies under pDir.
            what += ", link to " + std::filesystem::read_symlink(entry.path()).string();
        }
        // Folders, FIFOs and device nodes get the mode alone.
        state[name] = what;
    }
    return state;
}

// Captured goes to a file read after exit, Pipe to a pipe the parent drains, DevFull to a device
// where every write fails, and Closed leaves descriptor 1 closed.
enum class Stdout { Captured, Pipe, DevFull, Closed };

// Status stays -1 when Launched gives up before forking, which no row expects.
struct Ended {
    int Status = -1;  // the exit status, or 128 + the signal that ended it
    std::string Out;
    std::string Err;
};

// A child ended by SIGINT (2 on Linux) gives 130; a status that is neither an exit nor a signal
// gives -1.
int StatusOf(int pWaitStatus) {
    return WIFEXITED(pWaitStatus)     ? WEXITSTATUS(pWaitStatus)
           : WIFSIGNALED(pWaitStatus) ? 128 + WTERMSIG(pWaitStatus)
                                      : -1;
}

// The child as a shell leaves it: default signal actions, none held back.
void ResetSignals() {
    // Ignored signals and the signal mask are kept across exec, so a runner that ignores SIGPIPE
    // or blocks SIGINT would hand that on and the program could not be ended by those signals.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

struct Launch {
    // The arguments after the program's name, relative paths resolved against Cwd.
    std::vector<std::string> Args{};
    path Cwd{};
    Stdout Out = Stdout::Captured;
    path Stdin{};  // empty: /dev/null
    // When set, the child becomes kNobody and executes a copy that anyone may run.
    bool AsNobody = false;
};

// Runs veldrin-pack; standard error captured, standard output as asked.
Ended Launched(const Launch& pLaunch) {
    // The capture files are opened before the child becomes nobody, so nobody needs no right to
    // this folder.
    const TempDir captures;
    // The copy must outlive the child; it is destroyed only when Launched returns, after waitpid.
    std::optional<ProgramForAnyone> copy;
    if (pLaunch.AsNobody) {
        copy.emplace(VELDRIN_PACK);
    }
    // Stays {-1, -1} unless standard output is to be a pipe.
    int ends[2] = {-1, -1};
    // A failed pipe ends the launch with Status -1 and empty output, which fails the caller's
    // status check.
    if (pLaunch.Out == Stdout::Pipe && ::pipe(ends) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ResetSignals();
        // The test makes a row's Stdin absolute before launching; with none, /dev/null gives an
        // immediate end of input instead of a wait for a terminal.
        const int in = ::open(pLaunch.Stdin.empty() ? "/dev/null" : pLaunch.Stdin.c_str(), O_RDONLY);
        const int err = ::open((captures / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Stays -1 for Closed, which makes the child close descriptor 1 below.
        int out = -1;
        switch (pLaunch.Out) {
        case Stdout::Captured:
            out = ::open((captures / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            break;
        // The child keeps only the write end; with its copy of the read end closed, the parent
        // holds the only reader.
        case Stdout::Pipe:
            out = ends[1];
            ::close(ends[0]);
            break;
        // Every write to /dev/full fails with ENOSPC, so the program's check of its flushed output
        // is what the DevFull rows see.
        case Stdout::DevFull:
            out = ::open("/dev/full", O_WRONLY);
            break;
        case Stdout::Closed:
            break;
        }
        // Exit 125, 126 and 127 mark a failure of the harness before the program runs; no row
        // expects them.
        if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(125);
        }
        if (out >= 0 ? ::dup2(out, 1) < 0 : ::close(1) != 0) {
            ::_exit(125);
        }
        // Becomes nobody only after the descriptors are in place, and exits 126 if it cannot.
        if (pLaunch.AsNobody && !Become({kNobody, kNobody, true})) {
            ::_exit(126);
        }
        // argv[0] is "veldrin-pack" whichever file is executed, so every message begins
        // "veldrin-pack:", as the rows' patterns require.
        std::vector<char*> argv = {const_cast<char*>("veldrin-pack")};
        for (const std::string& arg : pLaunch.Args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        // chdir comes after Become, so nobody must be able to enter Cwd, which is why Folder opens
        // its folder to 0755.
        if (::chdir(pLaunch.Cwd.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(copy ? copy->Path().c_str() : VELDRIN_PACK, argv.data());
        ::_exit(127);
    }
    Ended ended;
    // The pipe is drained before waitpid: waiting first would leave a movie larger than the pipe's
    // buffer blocking the child's write forever.
    if (pLaunch.Out == Stdout::Pipe) {
        ::close(ends[1]);
        char buffer[4096];
        ssize_t got = 0;
        // An interrupted read (-1 with EINTR) keeps the loop going and appends nothing, since its
        // count is raised to 0.
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            ended.Out.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        }
        ::close(ends[0]);
    }
    int status = 0;
    // waitpid is retried until it returns for another reason than EINTR.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ended.Status = StatusOf(status);
    // The captured output is read only once the child has ended, so it is complete.
    if (pLaunch.Out == Stdout::Captured) {
        ended.Out = Slurp(captures / "out");
    }
    ended.Err = Slurp(captures / "err");
    return ended;
}

// A folder with two images, an old movie, a list naming the images, and the
// movie the images make (in a folder of its own, to compare with).
class Folder {
public:
    Folder() {
        std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));  // for nobody too
        // MakePng takes width, height and RGBA bytes: 2 by 1 pixels is 8 bytes, as is 1 by 2 for
        // b.png.
        WriteFile(m_dir / "a.png", MakePng(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
        WriteFile(m_dir / "b.png", MakePng(1, 2, {0, 255, 0, 0, 9, 9, 9, 255}));
        // 300 bytes of 'o', so any movie written over old.swf changes its size or hash.
        WriteFile(m_dir / "old.swf", Bytes(300, 'o'));
        // The names are relative, resolved in the child's working directory, the folder itself.
        std::ofstream(m_dir / "list.txt") << "a.png\nb.png\n";
    }
    // Restores 0755 on every folder, art/private included after LockedSubfolder takes all its
    // permissions away, so the temporary folder can be removed.
    ~Folder() {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path())) {
            // Links to folders are skipped so that no permission is changed on a folder outside.
            if (entry.is_directory() && !entry.is_symlink()) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms(0755));
            }
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The Launch's working directory for every row.
    const path& Path() const { return m_dir.Path(); }
    path operator/(const std::string& pName) const { return m_dir / pName; }
    // The movie of a.png and b.png, as written to an ordinary file.
    std::string Movie() const {
        // A separate folder, so making the reference movie leaves the folder under test untouched;
        // the images are copied under the same names and given by the same relative names as the
        // rows give them.
        const TempDir elsewhere;
        std::filesystem::copy_file(m_dir / "a.png", elsewhere / "a.png");
        std::filesystem::copy_file(m_dir / "b.png", elsewhere / "b.png");
        const Ended made = Launched({{"-o", "movie.swf", "a.png", "b.png"}, elsewhere.Path()});
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
        // returns a value.
        EXPECT_EQ(made.Status, 0) << made.Err;
        return Slurp(elsewhere / "movie.swf");
    }

private:
    TempDir m_dir;
};

// What a row needs from the system; Arrange checks it and skips the row when it is missing.
enum class Needs { Nothing, DevFull, DeviceNode, NonRoot };

struct Slip {
    const char* Name;
    Needs Need;
    void (*Prepare)(const Folder& pFolder);  // may be null
    Launch How;                              // Cwd is the folder
    // 2 for a refused command line, whose message ends with the --help hint; 1 for a failure while
    // running.
    int Status;
    // regex_match must match the whole of standard error, so dots and parentheses are escaped.
    const char* Message;  // standard error, as a regular expression
};

// Lets the test framework print a row by its name rather than its bytes.
void PrintTo(const Slip& pSlip, std::ostream* pOut) { *pOut << pSlip.Name; }

void Link(const Folder& pFolder, const char* pTarget, const char* pName) {
    std::filesystem::create_symlink(pTarget, pFolder / pName);
}

// Each row runs in a fresh Folder; the test checks the status, the message, an empty standard
// output and an unchanged folder.
const Slip kSlips[] = {
    // Outputs against inputs and each other, as files.
    {"ManifestIsTheMovieSpelledOtherwise",
     Needs::Nothing,
     nullptr,
     {{"-o", "old.swf", "--manifest", "./old.swf", "a.png"}},
     2,
     "veldrin-pack: the manifest and the movie are the same file: \\./old\\.swf and old\\.swf\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    {"ManifestIsTheMovieNotMadeYet",
     Needs::Nothing,
     nullptr,
     {{"-o", "new.swf", "--manifest", "./new.swf", "a.png"}},
     2,
     "veldrin-pack: the manifest and the movie are the same file: \\./new\\.swf and new\\.swf\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    {"ManifestIsALinkToTheMovie",
     Needs::Nothing,
     [](const Folder& f) { Link(f, "old.swf", "m.json"); },
     {{"-o", "old.swf", "--manifest", "m.json", "a.png"}},
     2,
     "veldrin-pack: the manifest and the movie are the same file: m\\.json and old\\.swf\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    {"ManifestIsADanglingLinkToTheMovie",
     Needs::Nothing,
     [](const Folder& f) { Link(f, "new.swf", "m.json"); },
     {{"-o", "new.swf", "--manifest", "m.json", "a.png"}},
     2,
     "veldrin-pack: the manifest and the movie are the same file: m\\.json and new\\.swf\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    {"ManifestIsAnImage",
     Needs::Nothing,
     nullptr,
     {{"-o", "old.swf", "--manifest", "a.png", "a.png", "b.png"}},
     1,
     "veldrin-pack: a\\.png: cannot write: it is the input image a\\.png\n"},
    {"ManifestIsAnImageOfAList",
     Needs::Nothing,
     nullptr,
     {{"-o", "old.swf", "--manifest", "./b.png", "-T", "list.txt"}},
     1,
     "veldrin-pack: \\./b\\.png: cannot write: it is the input image b\\.png\n"},
    {"ManifestIsAList",
     Needs::Nothing,
     nullptr,
     {{"-o", "old.swf", "--manifest", "list.txt", "-T", "list.txt"}},
     2,
     "veldrin-pack: the manifest and the list are the same file: list\\.txt\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    {"MovieIsAList",
     Needs::Nothing,
     nullptr,
     {{"-T", "list.txt", "-o", "list.txt"}},
     2,
     "veldrin-pack: the movie and the list are the same file: list\\.txt\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    {"MovieIsALinkToAList",
     Needs::Nothing,
     [](const Folder& f) { Link(f, "list.txt", "out.swf"); },
     {{"-T", "list.txt", "-o", "out.swf"}},
     2,
     "veldrin-pack: the movie and the list are the same file: out\\.swf and list\\.txt\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    {"MovieIsTheListOnStandardInput",
     Needs::Nothing,
     nullptr,
     {{"-T", "-", "-o", "list.txt"}, {}, Stdout::Captured, "list.txt"},
     2,
     "veldrin-pack: the movie and the list are the same file: list\\.txt and standard input\n"
     "Try 'veldrin-pack --help' for more information\\.\n"},
    // The manifest's target, opened with the movie's.
    {"ManifestInAMissingFolder",
     Needs::Nothing,
     nullptr,
     {{"-o", "old.swf", "--manifest", "missing/m.json", "a.png"}},
     1,
     "veldrin-pack: missing/m\\.json: cannot write: No such file or directory\n"},
    {"ManifestOnAFullDevice",
     Needs::DeviceNode,
     [](const Folder& f) { ASSERT_EQ(::mknod((f / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); },
     {{"-o", "old.swf", "--manifest", "full", "a.png"}},
     1,
     "veldrin-pack: full: cannot write: No space left on device\n"},
    {"EmptyManifestPath",
     Needs::Nothing,
     nullptr,
     {{"-o", "old.swf", "--manifest=", "a.png"}},
     2,
     "veldrin-pack: an empty manifest path\nTry 'veldrin-pack --help' for more information\\.\n"},
    // Standard output, flushed and checked.
    {"ListingIntoAFullDevice",
     Needs::DevFull,
     [](const Folder& f) {
         // The library is made by a real run before the snapshot, so --list has a movie to read
         // and its presence is not counted as a change.
         ASSERT_EQ(Launched({{"-o", "lib.swf", "a.png", "b.png"}, f.Path()}).Status, 0);
     },
     {{"--list", "lib.swf"}, {}, Stdout::DevFull},
     1,
     "veldrin-pack: standard output: cannot write: No space left on device\n"},
    {"VersionIntoAFullDevice",
     Needs::DevFull,
     nullptr,
     {{"--version"}, {}, Stdout::DevFull},
     1,
     "veldrin-pack: standard output: cannot write: No space left on device\n"},
    {"HelpIntoAFullDevice",
     Needs::DevFull,
     nullptr,
     {{"--help"}, {}, Stdout::DevFull},
     1,
     "veldrin-pack: standard output: cannot write: No space left on device\n"},
    {"VersionWithStandardOutputClosed",
     Needs::Nothing,
     nullptr,
     {{"--version"}, {}, Stdout::Closed},
     1,
     "veldrin-pack: standard output: cannot write: Bad file descriptor\n"},
    {"MovieToAClosedStandardOutput",
     Needs::Nothing,
     nullptr,
     {{"-o", "-", "a.png"}, {}, Stdout::Closed},
     2,
     "veldrin-pack: standard output is closed: redirect it, or name a file with -o\n"},
    {"MovieToAClosedDevStdout",
     Needs::Nothing,
     nullptr,
     {{"-o", "/dev/stdout", "a.png"}, {}, Stdout::Closed},
     1,
     "veldrin-pack: /dev/stdout: cannot write: it is closed\n"},
    // Messages in the user's terms.
    {"LockedSubfolder",
     Needs::NonRoot,
     [](const Folder& f) {
         // art holds a readable a.png beside private, so the run reads one file before it meets
         // the locked folder.
         std::filesystem::create_directories(f / "art" / "private");
         std::filesystem::copy_file(f / "a.png", f / "art" / "a.png");
         std::filesystem::permissions(f / "art" / "private", std::filesystem::perms::none);
     },
     {{"-o", "new.swf", "art"}},
     1,
     "veldrin-pack: art/private: cannot read the folder: Permission denied\n"},
    {"DevZeroAsAnImage",
     Needs::Nothing,
     nullptr,
     {{"-o", "old.swf", "/dev/zero"}},
     1,
     "veldrin-pack: /dev/zero: cannot read: not a regular file \\(it is a device\\)\n"},
    {"FifoAsAnImage",
     Needs::Nothing,
     [](const Folder& f) { ASSERT_EQ(::mkfifo((f / "c.png").c_str(), 0644), 0); },
     {{"-o", "old.swf", "a.png", "c.png"}},
     1,
     "veldrin-pack: c\\.png: cannot read: not a regular file \\(it is a FIFO\\)\n"},
    {"ProcFileAsTheMovie",
     Needs::Nothing,
     nullptr,
     {{"-o", "/proc/version", "a.png"}},
     1,
     "veldrin-pack: /proc/version: cannot write: (cannot create a file in /proc|Permission denied)\n"},
    {"NewFileInProcAsTheMovie",
     Needs::Nothing,
     nullptr,
     {{"-o", "/proc/lib.swf", "a.png"}},
     1,
     "veldrin-pack: /proc/lib\\.swf: cannot write: cannot create a file in /proc(: Permission denied)?\n"},
};

// A parameterized fixture with one instance per row of kSlips.
class OutputGuard : public ::testing::TestWithParam<Slip> {};

// Returns whether the row can run here; pWhyNot is always set first and is read only when it
// returns false.
bool Arrange(Needs pNeed, Launch& pLaunch, std::string& pWhyNot) {
    const bool root = ::geteuid() == 0;
    switch (pNeed) {
    case Needs::Nothing:
        return true;
    case Needs::DevFull:
        pWhyNot = "this system has no /dev/full";
        // Skips the DevFull rows where /dev/full is missing or cannot be written.
        return ::access("/dev/full", W_OK) == 0;
    case Needs::DeviceNode:
        pWhyNot = "making a device node takes root";
        return root;
    case Needs::NonRoot:
        pWhyNot = "root reads every folder and cannot become another user here";
        // Root passes every permission check, so as root a NonRoot row runs as nobody; any other
        // user runs as itself.
        pLaunch.AsNobody = root;
        // CanBecome tries the switch in a forked child, so the test process keeps its own ids
        // either way.
        return !root || CanBecome({kNobody, kNobody, true});
    }
    // Reached by no enumerator; it keeps every path of the function returning a value.
    return false;
}

TEST_P(OutputGuard, RefusesAndChangesNothing) {
    const Slip& slip = GetParam();
    Folder folder;
    // A copy, since the test fills in Cwd and Stdin and Arrange may set AsNobody, and kSlips is
    // const.
    Launch launch = slip.How;
    std::string whyNot;
    // Arranged before Prepare, so a skipped row makes nothing in the folder.
    if (!Arrange(slip.Need, launch, whyNot)) {
        GTEST_SKIP() << whyNot;
    }
    if (slip.Prepare != nullptr) {
        slip.Prepare(folder);
    }
    // The folder exists only now, so rows leave Cwd empty and the test fills it in.
    launch.Cwd = folder.Path();
    if (!launch.Stdin.empty()) {
        // MovieIsTheListOnStandardInput names list.txt, which becomes the folder's own list.txt
        // here.
        launch.Stdin = folder / launch.Stdin.string();
    }
    // Taken after Prepare, so the links, FIFOs and nodes a row makes are part of what must not
    // change.
    const auto before = FolderState(folder.Path());
    const Ended ended = Launched(launch);
    EXPECT_EQ(ended.Status, slip.Status) << ended.Err;
    EXPECT_TRUE(std::regex_match(ended.Err, std::regex(slip.Message))) << ended.Err;
    // Captured rows must write nothing to standard output; for the DevFull and Closed rows Out is
    // never filled.
    EXPECT_EQ(ended.Out, "");
    EXPECT_EQ(FolderState(folder.Path()), before);
}

// RowName names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Slips, OutputGuard, ::testing::ValuesIn(kSlips), RowName());

// /dev/stdout and its like name standard output: a pipe there gets the movie
// as "-" would give it.
class StandardOutputByName : public ::testing::TestWithParam<const char*> {};

TEST_P(StandardOutputByName, WritesThePipe) {
    Folder folder;
    // The reference movie is made in a folder of its own, so it does not touch the snapshot.
    const std::string movie = folder.Movie();
    const auto before = FolderState(folder.Path());
    // Standard output is a pipe, so each of these names reaches the pipe the parent drains.
    const Ended ended = Launched({{"-o", GetParam(), "a.png", "b.png"}, folder.Path(), Stdout::Pipe});
    EXPECT_EQ(ended.Status, 0) << ended.Err;
    EXPECT_EQ(ended.Err, "");
    // The bytes must equal those written to an ordinary file.
    EXPECT_EQ(ended.Out, movie);
    EXPECT_EQ(FolderState(folder.Path()), before);
}

// Each path becomes the instance's name through TestName.
INSTANTIATE_TEST_SUITE_P(Names, StandardOutputByName, ::testing::Values("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"),
                         [](const auto& pInfo) { return TestName(pInfo.param); });

// A signal while the movie is written: the temporary file goes, the old
// files stay, and the process ends by that signal (a shell shows 128 + its
// number). The write is held at a fixed point: the other output is a FIFO
// that no one reads, waited for before anything is committed.
struct SignalCase {
    const char* Name;
    int Signal;
    // When true, the movie goes to old.swf and the manifest to the FIFO.
    bool ManifestIsTheFifo;  // else the movie is, and the manifest's temporary file is the one left
};

void PrintTo(const SignalCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

// Three signals, each with the FIFO first as the manifest and then as the movie.
const SignalCase kSignals[] = {
    {"InterruptWritingTheMovie", SIGINT, true},      {"TerminateWritingTheMovie", SIGTERM, true},
    {"HangUpWritingTheMovie", SIGHUP, true},         {"InterruptWritingTheManifest", SIGINT, false},
    {"TerminateWritingTheManifest", SIGTERM, false}, {"HangUpWritingTheManifest", SIGHUP, false},
};

// Looks only at the folder's top level, where a name starting ".veldrin-" is taken for the
// temporary file.
bool HasTemporaryFile(const path& pDir) {
    for (const auto& entry : std::filesystem::directory_iterator(pDir)) {
        if (entry.path().filename().string().starts_with(".veldrin-")) {
            return true;
        }
    }
    return false;
}

class SignalWhileWriting : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalWhileWriting, RemovesTheTemporaryFile) {
    const SignalCase& signalCase = GetParam();
    Folder folder;
    // No one ever opens the FIFO for reading, so the program's wait for a reader never ends and
    // the signal comes at the same point in each run.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    // Gives the rows that write their manifest to old.json an old file that must survive.
    std::ofstream(folder / "old.json") << "{}\n";
    // Includes the FIFO and old.json; afterwards the folder must match it, with no temporary file
    // left.
    const auto before = FolderState(folder.Path());
    const std::vector<std::string> args =
        signalCase.ManifestIsTheFifo
            ? std::vector<std::string>{"-o", "old.swf", "--manifest", "pipe", "a.png", "b.png"}
            : std::vector<std::string>{"-o", "pipe", "--manifest", "old.json", "a.png", "b.png"};
    const TempDir captures;
    const pid_t child = ::fork();
    // ResetSignals lets the signal's default action end the program, so the status below can carry
    // the signal.
    if (child == 0) {
        ResetSignals();
        // Only standard error is captured, to explain a failed assertion.
        const int err = ::open((captures / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, 2) < 0) {
            ::_exit(125);
        }
        ExecPack(args, folder.Path());
    }
    // The temporary file is made before any image is read and stays until
    // the FIFO has a reader, which never comes. A bound far above any wait.
    for (int tries = 0; tries < 6000 && !HasTemporaryFile(folder.Path()); ++tries) {
        // At most 6000 waits of 10 ms, a bound of 60 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(HasTemporaryFile(folder.Path())) << Slurp(captures / "err");
    // Sent only once the temporary file exists, so the signal arrives during the write.
    ASSERT_EQ(::kill(child, signalCase.Signal), 0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // SIGTERM, 15 on Linux, is expected as 143.
    EXPECT_EQ(StatusOf(status), 128 + signalCase.Signal) << Slurp(captures / "err");
    EXPECT_EQ(FolderState(folder.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWriting, ::testing::ValuesIn(kSignals), RowName());

}  // namespace
}  // namespace veldrin
