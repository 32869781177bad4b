// Where the movie goes, for every kind of target a user can name, through
// the core's road (Convert, as the window's worker calls it) and through
// veldrin-pack: what the target, its other names and the input images hold
// afterwards, and that no temporary file stays behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, declared here only
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): posix_openpt and ptsname, likewise
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/instance_name.h"
#include "encoder/byte_writer.h"
#include "other_user.h"
#include "png_writer.h"

namespace veldrin {
namespace {

using namespace veldrin::test;
using std::filesystem::path;

// Core runs Convert in a forked child of the test; Pack executes veldrin-pack.
enum class Road { Core, Pack };

// Who a case runs as. Root may write whatever it likes, so the cases about
// what a user may not write run as another user then (nobody).
enum class Needs {
    Nothing,
    Root,         // to make a device node
    NonRoot,      // the test's own user, or nobody when the test runs as root
    RootAndOther  // root to prepare another user's file, nobody to run
};

// Status stays -1 when the child is ended by a signal.
struct Outcome {
    int Status = -1;
    std::string Stderr;
    Bytes Stdout;
};

// Drops progress and labels, so the core road writes nothing but its error messages.
class QuietReporter : public ConversionReporter {
public:
    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t) override {}
};

// Two images, whatever a case puts beside them, and the movie they make.
class Scene {
public:
    Scene() {
        std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));  // for another user too
        WriteFile(m_dir / "a.png", MakePng(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
        WriteFile(m_dir / "b.png", MakePng(1, 2, {0, 255, 0, 0, 9, 9, 9, 255}));
    }
    // The reader process is ended before the folders are opened back up, so it does not outlive
    // the scene.
    ~Scene() {
        FinishReader();
        // Folders a case locked must let the temporary folder go.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path())) {
            if (entry.is_directory() && !entry.is_symlink()) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms(0755));
            }
        }
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    path operator/(const std::string& pName) const { return m_dir / pName; }
    std::vector<path> Inputs() const { return {m_dir / "a.png", m_dir / "b.png"}; }
    // By default the test's own ids with Switch false, so Become does nothing.
    const User& Actor() const { return m_actor; }
    void SetActor(User pActor) { m_actor = pActor; }

    // A file owned by the user the case runs as.
    path OwnedFile(const std::string& pName, const Bytes& pBytes, unsigned pMode) const {
        const path file = m_dir / pName;
        WriteFile(file, pBytes);
        // chown to the test's own ids works without root; to nobody it needs root, which Arrange
        // ensures.
        EXPECT_EQ(::chown(file.c_str(), m_actor.Uid, m_actor.Gid), 0);
        EXPECT_EQ(::chmod(file.c_str(), static_cast<mode_t>(pMode)), 0);
        return file;
    }

    // Every name under the folder, folders included, relative and sorted.
    std::vector<std::string> Listing() const {
        // The names in sorted order, so a listing compares with a Names list written in that order
        // whatever order the iteration took.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path())) {
            names.push_back(entry.path().lexically_relative(m_dir.Path()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A reader that takes whatever comes through the FIFO until its writer
    // closes it. It is a process of its own, not a thread: the roads run in
    // forked children, and a child forked while another thread holds the
    // allocator's lock would wait for it forever. It holds the FIFO itself,
    // so that it is not left waiting should the name be replaced by a file.
    void StartReader(const path& pFifo) {
        // Built before fork, so the child needs no allocation to know where to write.
        const std::string capture = (m_readerDir / "got").string();
        m_iReader = ::fork();
        if (m_iReader == 0) {
            // Only system calls from here on: the child must not allocate.
            const int fd = ::open(pFifo.c_str(), O_RDONLY | O_NONBLOCK);
            const int out = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // A buffer on the stack, since the child must not allocate.
            std::uint8_t buffer[4096];
            for (;;) {
                pollfd ready{fd, POLLIN, 0};
                ::poll(&ready, 1, 50);
                // read gives 0 whenever no writer holds the FIFO, even before the first arrives;
                // the reader ends only on 0 with POLLHUP set, which follows a writer's close.
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got > 0) {
                    // A short write to the capture file ends the reader with status 1.
                    if (::write(out, buffer, static_cast<std::size_t>(got)) != got) {
                        ::_exit(1);
                    }
                } else if (got == 0 && (ready.revents & POLLHUP) != 0) {
                    ::_exit(0);
                }
            }
        }
    }
    // What the reader got, once the writer is done or will never come.
    const Bytes& FinishReader() {
        // Runs once per StartReader: m_iReader is reset below, so the destructor's later call
        // returns the bytes already read.
        if (m_iReader > 0) {
            // Waits up to 100 times 50 ms, five seconds, for the reader to end by itself.
            int status = 0;
            // The writer has ended: a reader it reached sees the end at once.
            for (int tries = 0; tries < 100 && ::waitpid(m_iReader, &status, WNOHANG) == 0; ++tries) {
                ::usleep(50'000);
            }
            // A reader still running, whose writer never came or never closed, is killed and
            // reaped.
            if (::kill(m_iReader, SIGKILL) == 0) {
                ::waitpid(m_iReader, &status, 0);
            }
            m_iReader = -1;
            // The error_code overload does not throw; if the reader never made its file, m_read
            // stays empty.
            std::error_code error;
            if (std::filesystem::exists(m_readerDir / "got", error)) {
                m_read = ReadFile(m_readerDir / "got");
            }
        }
        return m_read;
    }

private:
    TempDir m_dir;
    User m_actor{::getuid(), ::getgid(), false};
    // A folder apart from m_dir, so the reader's capture file never shows in Listing.
    TempDir m_readerDir;
    // -1 while no reader process runs.
    pid_t m_iReader = -1;
    Bytes m_read;
};

// The conversion of the two images as a child process would end it.
int ConvertAndReport(const std::string& pTarget, const std::vector<path>& pInputs) {
    std::vector<ConversionEntry> entries;
    entries.reserve(pInputs.size());
    for (const path& input : pInputs) {
        // Each image is paired with the name DeriveInstanceName gives its full path.
        entries.push_back({input, DeriveInstanceName(input.native())});
    }
    QuietReporter reporter;
    try {
        Convert({pTarget, false, {.JpegQuality = 80}, 1}, entries, reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

std::string ReadText(const path& pFile) {
    const Bytes bytes = ReadFile(pFile);
    return std::string(bytes.begin(), bytes.end());
}

// Runs one road in a child process (as the case's user), standard output and
// error captured.
Outcome RunRoad(Road pRoad, const Scene& pScene, const std::string& pTarget) {
    const TempDir captures;
    std::optional<ProgramForAnyone> copy;
    // Only veldrin-pack is executed, so only that road needs a copy that nobody may run.
    if (pRoad == Road::Pack && pScene.Actor().Switch) {
        copy.emplace(VELDRIN_PACK);
    }
    // Computed before fork, so the child needs no allocation before exec.
    const std::string program = copy ? copy->Path().string() : std::string(VELDRIN_PACK);
    // O_CLOEXEC closes these descriptors at exec; dup2 gives the new 1 and 2 no such flag, so only
    // those reach the program.
    const int out = ::open((captures / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open((captures / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // Becomes the case's user after redirecting, so the core road too meets nobody's
        // permissions.
        if (!Become(pScene.Actor())) {
            ::_exit(126);
        }
        // The core road runs the test binary's own Convert and leaves by _exit, without the test
        // process's exit handlers.
        if (pRoad == Road::Core) {
            ::_exit(ConvertAndReport(pTarget, pScene.Inputs()));
        }
        const std::string a = pScene.Inputs()[0].string();
        const std::string b = pScene.Inputs()[1].string();
        ::execl(program.c_str(), "veldrin-pack", "-o", pTarget.c_str(), a.c_str(), b.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The core road writes only to standard error, through the catch in ConvertAndReport.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(captures / "stderr"), ReadFile(captures / "stdout")};
}

// The movie the two images make, written to an ordinary new file.
Bytes ExpectedMovie(const Scene& pScene) {
    // Made through the core road, as the test's own user, into a new file; every road and target
    // that takes the movie must hold these bytes.
    const TempDir dir;
    EXPECT_EQ(ConvertAndReport((dir / "movie.swf").string(), pScene.Inputs()), 0);
    return ReadFile(dir / "movie.swf");
}

// At 3000 bytes, a movie written over it in place without truncation would leave old bytes at its
// end.
const Bytes kOld(3000, 'o');  // an old file, longer than the movie

// The SWC library the two images make, written to an ordinary new file: a
// library takes the movie's road to its target, so any target that gets one
// gets these bytes.
Bytes ExpectedLibrary(const Scene& pScene) {
    const TempDir dir;
    EXPECT_EQ(ConvertAndReport((dir / "lib.swc").string(), pScene.Inputs()), 0);
    Bytes library = ReadFile(dir / "lib.swc");
    // A zip begins with the bytes 'P', 'K', 3, 4.
    EXPECT_TRUE(library.size() > 4 && library[0] == 'P' && library[1] == 'K' && library[2] == 3 && library[3] == 4)
        << "a zip";
    return library;
}

// Compares the link's literal target text, not the file it resolves to.
bool IsLinkTo(const path& pLink, const std::string& pTarget) {
    return std::filesystem::is_symlink(pLink) && std::filesystem::read_symlink(pLink) == pTarget;
}

// 0 when lstat fails, so an S_IS test on it is false and a mode comparison fails rather than
// throws.
mode_t ModeOf(const path& pFile) {
    struct stat status {};
    return ::lstat(pFile.c_str(), &status) == 0 ? status.st_mode : 0;
}

// st_rdev of a missing node is read as 0, which matches no expected device.
dev_t DeviceOf(const path& pFile) {
    struct stat status {};
    return ::lstat(pFile.c_str(), &status) == 0 ? status.st_rdev : 0;
}

// A device node like /dev/null or /dev/full, in the scene; false when this
// system lets no device node be made or written here.
bool MakeDevice(const path& pNode, unsigned pMinor) {
    // mknod takes privilege; in a container it may be refused even to root.
    if (::mknod(pNode.c_str(), S_IFCHR | 0666, makedev(1, pMinor)) != 0) {
        return false;
    }
    // A node can be made and still not open, as on a file system mounted nodev; that also counts
    // as false.
    const int fd = ::open(pNode.c_str(), O_WRONLY);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

using Names = std::vector<std::string>;

// Each case runs once through each road.
struct TargetCase {
    const char* Name;
    Needs Need;
    // Puts the target beside the images; returns what is given as the output.
    std::string (*Prepare)(Scene& pScene);
    // What everything holds afterwards (the images are checked for every case).
    void (*Check)(Scene& pScene, const Outcome& pRun, const Bytes& pMovie);
};

const TargetCase kTargets[] = {
    {"RegularFile", Needs::Nothing,
     [](Scene& pScene) {
         WriteFile(pScene / "out.swf", kOld);
         ::chmod((pScene / "out.swf").c_str(), 0640);
         return (pScene / "out.swf").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_EQ(ReadFile(pScene / "out.swf"), pMovie);
         EXPECT_EQ(ModeOf(pScene / "out.swf") & 07777, 0640u);
         // The listing also shows that no temporary file stayed.
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "out.swf"}));
     }},
    {"SymbolicLink", Needs::Nothing,
     [](Scene& pScene) {
         WriteFile(pScene / "real.swf", kOld);
         // The link must stay a link; the movie lands in real.swf.
         std::filesystem::create_symlink("real.swf", pScene / "lib.swf");
         return (pScene / "lib.swf").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_TRUE(IsLinkTo(pScene / "lib.swf", "real.swf"));
         EXPECT_EQ(ReadFile(pScene / "real.swf"), pMovie);
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swf", "real.swf"}));
     }},
    {"DanglingSymbolicLink", Needs::Nothing,
     [](Scene& pScene) {
         // The target does not exist; the movie must create made.swf through the link.
         std::filesystem::create_symlink("made.swf", pScene / "lib.swf");
         return (pScene / "lib.swf").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_TRUE(IsLinkTo(pScene / "lib.swf", "made.swf"));
         EXPECT_EQ(ReadFile(pScene / "made.swf"), pMovie);
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swf", "made.swf"}));
     }},
    {"SymbolicLinkChain", Needs::Nothing,
     [](Scene& pScene) {
         std::filesystem::create_directory(pScene / "sub");
         WriteFile(pScene / "sub" / "real.swf", kOld);
         std::filesystem::create_symlink("sub/real.swf", pScene / "mid.swf");
         // lib.swf reaches mid.swf, which reaches sub/real.swf, both resolved from the scene's
         // folder.
         std::filesystem::create_symlink("mid.swf", pScene / "lib.swf");
         return (pScene / "lib.swf").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_TRUE(IsLinkTo(pScene / "lib.swf", "mid.swf"));
         EXPECT_TRUE(IsLinkTo(pScene / "mid.swf", "sub/real.swf"));
         EXPECT_EQ(ReadFile(pScene / "sub" / "real.swf"), pMovie);
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swf", "mid.swf", "sub", "sub/real.swf"}));
     }},
    {"HardLink", Needs::Nothing,
     [](Scene& pScene) {
         WriteFile(pScene / "lib.swf", kOld);
         // Two names for one file: the movie must reach the shared file, not a new one under one
         // name.
         std::filesystem::create_hard_link(pScene / "lib.swf", pScene / "other.swf");
         return (pScene / "lib.swf").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_EQ(ReadFile(pScene / "lib.swf"), pMovie);
         EXPECT_EQ(ReadFile(pScene / "other.swf"), pMovie) << "every name sees the new movie";
         EXPECT_TRUE(std::filesystem::equivalent(pScene / "lib.swf", pScene / "other.swf"));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swf", "other.swf"}));
     }},
    {"FifoWithAReader", Needs::Nothing,
     [](Scene& pScene) {
         EXPECT_EQ(::mkfifo((pScene / "pipe").c_str(), 0644), 0);
         // The reader starts before the run, so the writer finds a reader when it opens the FIFO.
         pScene.StartReader(pScene / "pipe");
         return (pScene / "pipe").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         // FinishReader waits for the reader to see the writer's close and returns what came
         // through.
         EXPECT_EQ(pScene.FinishReader(), pMovie);
         EXPECT_TRUE(S_ISFIFO(ModeOf(pScene / "pipe")));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "pipe"}));
     }},
    {"CharacterDevice", Needs::Root,
     [](Scene& pScene) {
         // An empty output makes the test skip the case.
         if (!MakeDevice(pScene / "null", 3)) {
             return std::string();
         }
         return (pScene / "null").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         // The node must stay a character device with its numbers, not be replaced by a regular
         // file.
         EXPECT_TRUE(S_ISCHR(ModeOf(pScene / "null"))) << "the node is not replaced";
         EXPECT_EQ(DeviceOf(pScene / "null"), makedev(1, 3));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "null"}));
     }},
    // The bytes reach the device itself: it answers them with its error.
    {"CharacterDeviceThatIsFull", Needs::Root,
     [](Scene& pScene) {
         // The device named full answers every write with "No space left on device", as the check
         // expects.
         if (!MakeDevice(pScene / "full", 7)) {
             return std::string();
         }
         return (pScene / "full").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find((pScene / "full").string() + ": cannot write: No space left on device"),
                   std::string::npos)
             << pRun.Stderr;
         EXPECT_TRUE(S_ISCHR(ModeOf(pScene / "full")));
         EXPECT_EQ(DeviceOf(pScene / "full"), makedev(1, 7));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "full"}));
     }},
    {"StandardOutput", Needs::Nothing, [](Scene&) { return std::string("-"); },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_EQ(pRun.Stdout, pMovie);
         // "-" is standard output; no file of that name may appear.
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png"})) << "no file named -";
     }},
    // In the user's own folder, where a replacement could be made.
    {"ReadOnlyFile", Needs::NonRoot,
     [](Scene& pScene) {
         std::filesystem::create_directory(pScene / "mine");
         ::chown((pScene / "mine").c_str(), pScene.Actor().Uid, pScene.Actor().Gid);
         return pScene.OwnedFile("mine/out.swf", kOld, 0444).string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         const path file = pScene / "mine" / "out.swf";
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find(file.string() + ": cannot write: Permission denied"), std::string::npos)
             << pRun.Stderr;
         EXPECT_EQ(ReadFile(file), kOld);
         EXPECT_EQ(ModeOf(file) & 07777, 0444u);
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "mine", "mine/out.swf"}));
     }},
    {"WritableFileInAReadOnlyFolder", Needs::NonRoot,
     [](Scene& pScene) {
         std::filesystem::create_directory(pScene / "locked");
         // Written before the folder is made 0555, since afterwards the case's user can create
         // nothing in it.
         const path file = pScene.OwnedFile("locked/out.swf", kOld, 0644);
         ::chown((pScene / "locked").c_str(), pScene.Actor().Uid, pScene.Actor().Gid);
         ::chmod((pScene / "locked").c_str(), 0555);
         return file.string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         // The folder takes no new name, so the movie can only be written into the existing file.
         EXPECT_EQ(ReadFile(pScene / "locked" / "out.swf"), pMovie) << "written in place, the old tail cut off";
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "locked", "locked/out.swf"}));
     }},
    // Like /tmp: anyone may create files, but not replace another's.
    {"OthersWritableFileInAStickyFolder", Needs::RootAndOther,
     [](Scene& pScene) {
         std::filesystem::create_directory(pScene / "shared");
         ::chmod((pScene / "shared").c_str(), 01777);
         WriteFile(pScene / "shared" / "out.swf", kOld);
         ::chmod((pScene / "shared" / "out.swf").c_str(), 0666);
         // Made by root, since this case runs only as root, and writable by anyone.
         return (pScene / "shared" / "out.swf").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_EQ(ReadFile(pScene / "shared" / "out.swf"), pMovie);
         struct stat status {};
         ::stat((pScene / "shared" / "out.swf").c_str(), &status);
         // The run is as nobody, yet the file must remain root's, so it was written in place.
         EXPECT_EQ(status.st_uid, 0u) << "still root's file";
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "shared", "shared/out.swf"}));
     }},
    {"NameOf255Bytes", Needs::Nothing,
     [](Scene& pScene) { return (pScene / (std::string(251, 'n') + ".swf")).string(); },
     [](Scene& pScene, const Outcome& pRun, const Bytes& pMovie) {
         // 251 + 4 = 255 bytes, the longest name NAME_MAX allows on most Linux file systems.
         const std::string name = std::string(251, 'n') + ".swf";
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_EQ(ReadFile(pScene / name), pMovie);
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", name}));
     }},
    {"AnotherSpellingOfAnInput", Needs::Nothing, [](Scene& pScene) { return (pScene / "." / "a.png").string(); },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find((pScene / "." / "a.png").string() + ": cannot write: it is the input image " +
                                    (pScene / "a.png").string()),
                   std::string::npos)
             << pRun.Stderr;
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png"}));
     }},
    {"LinkToAnInput", Needs::Nothing,
     [](Scene& pScene) {
         // A link to the input b.png: the movie must not be written through it.
         std::filesystem::create_symlink("b.png", pScene / "out.swf");
         return (pScene / "out.swf").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find((pScene / "out.swf").string() + ": cannot write: it is the input image " +
                                    (pScene / "b.png").string()),
                   std::string::npos)
             << pRun.Stderr;
         EXPECT_TRUE(IsLinkTo(pScene / "out.swf", "b.png"));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "out.swf"}));
     }},
    // A SWC library takes the same road.
    {"LibraryReplacingAFile", Needs::Nothing,
     [](Scene& pScene) {
         WriteFile(pScene / "lib.swc", kOld);
         ::chmod((pScene / "lib.swc").c_str(), 0640);
         return (pScene / "lib.swc").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         // Made after the run in a folder of its own, so the scene's listing is not touched.
         EXPECT_EQ(ReadFile(pScene / "lib.swc"), ExpectedLibrary(pScene));
         EXPECT_EQ(ModeOf(pScene / "lib.swc") & 07777, 0640u);
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swc"}));
     }},
    {"LibraryThroughASymbolicLink", Needs::Nothing,
     [](Scene& pScene) {
         WriteFile(pScene / "real.swc", kOld);
         std::filesystem::create_symlink("real.swc", pScene / "lib.swc");
         return (pScene / "lib.swc").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 0) << pRun.Stderr;
         EXPECT_TRUE(IsLinkTo(pScene / "lib.swc", "real.swc"));
         EXPECT_EQ(ReadFile(pScene / "real.swc"), ExpectedLibrary(pScene));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swc", "real.swc"}));
     }},
    {"LibraryNamingAFolder", Needs::Nothing,
     [](Scene& pScene) {
         // A folder where the library should go: refused, and the folder left as it was.
         std::filesystem::create_directory(pScene / "lib.swc");
         return (pScene / "lib.swc").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find((pScene / "lib.swc").string() + ": cannot write: it is a folder"),
                   std::string::npos)
             << pRun.Stderr;
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swc"}));
     }},
    {"LibraryInAMissingFolder", Needs::Nothing, [](Scene& pScene) { return (pScene / "gone" / "lib.swc").string(); },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 1);
         // The message must begin "No such file".
         EXPECT_NE(pRun.Stderr.find((pScene / "gone" / "lib.swc").string() + ": cannot write: No such file"),
                   std::string::npos)
             << pRun.Stderr;
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png"}));
     }},
    {"LibraryOverAReadOnlyFile", Needs::NonRoot,
     [](Scene& pScene) {
         std::filesystem::create_directory(pScene / "mine");
         ::chown((pScene / "mine").c_str(), pScene.Actor().Uid, pScene.Actor().Gid);
         return pScene.OwnedFile("mine/lib.swc", kOld, 0444).string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         const path file = pScene / "mine" / "lib.swc";
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find(file.string() + ": cannot write: Permission denied"), std::string::npos)
             << pRun.Stderr;
         EXPECT_EQ(ReadFile(file), kOld);
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "mine", "mine/lib.swc"}));
     }},
    {"LibraryOnAFullDevice", Needs::Root,
     [](Scene& pScene) {
         if (!MakeDevice(pScene / "full.swc", 7)) {
             return std::string();
         }
         return (pScene / "full.swc").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find((pScene / "full.swc").string() + ": cannot write: No space left on device"),
                   std::string::npos)
             << pRun.Stderr;
         EXPECT_TRUE(S_ISCHR(ModeOf(pScene / "full.swc")));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "full.swc"}));
     }},
    {"LibraryLinkedToAnInput", Needs::Nothing,
     [](Scene& pScene) {
         std::filesystem::create_symlink("b.png", pScene / "lib.swc");
         return (pScene / "lib.swc").string();
     },
     [](Scene& pScene, const Outcome& pRun, const Bytes&) {
         EXPECT_EQ(pRun.Status, 1);
         EXPECT_NE(pRun.Stderr.find((pScene / "lib.swc").string() + ": cannot write: it is the input image " +
                                    (pScene / "b.png").string()),
                   std::string::npos)
             << pRun.Stderr;
         EXPECT_TRUE(IsLinkTo(pScene / "lib.swc", "b.png"));
         EXPECT_EQ(pScene.Listing(), (Names{"a.png", "b.png", "lib.swc"}));
     }},
};

void PrintTo(const TargetCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }
// Prints the road as the parameter's name in failure output.
void PrintTo(Road pRoad, std::ostream* pOut) { *pOut << (pRoad == Road::Core ? "core" : "veldrin-pack"); }

// The fixture holds the scene, so Arrange can set its user before the test body runs.
class OutputTarget : public ::testing::TestWithParam<std::tuple<TargetCase, Road>> {
protected:
    // Sets the user the case runs as; false (with the reason) when this
    // system cannot give the case what it needs.
    bool Arrange(Needs pNeed, std::string& pWhyNot) {
        const bool root = ::geteuid() == 0;
        const User nobody{kNobody, kNobody, true};
        switch (pNeed) {
        case Needs::Nothing:
            return true;
        case Needs::Root:
            pWhyNot = "making a device node takes root";
            return root;
        case Needs::NonRoot:
            // Any user but root runs as itself.
            if (!root) {
                return true;
            }
            pWhyNot = "root writes whatever it likes and cannot become another user here";
            // The actor is set before CanBecome; when the switch fails the case is skipped.
            m_scene.SetActor(nobody);
            return CanBecome(nobody);
        case Needs::RootAndOther:
            pWhyNot = "another user's file takes root to make and a user to become";
            m_scene.SetActor(nobody);
            // Root makes the root-owned file, and nobody runs the road.
            return root && CanBecome(nobody);
        }
        // Reached by no enumerator; it keeps every path returning a value.
        return false;
    }

    Scene m_scene;
};

TEST_P(OutputTarget, HoldsWhatTheUserMeant) {
    const auto& [target, road] = GetParam();
    std::string whyNot;
    if (!Arrange(target.Need, whyNot)) {
        GTEST_SKIP() << whyNot;
    }
    // Made before Prepare, in a folder of its own, as the test's user.
    const Bytes movie = ExpectedMovie(m_scene);
    // Copies of the images, to show that no case changes them.
    std::vector<Bytes> inputs;
    for (const path& input : m_scene.Inputs()) {
        inputs.push_back(ReadFile(input));
    }
    const std::string output = target.Prepare(m_scene);
    // An empty output comes only from a device case whose node could not be made.
    if (output.empty()) {
        GTEST_SKIP() << "this system lets no device node be made or written in a temporary folder";
    }
    const Outcome run = RunRoad(road, m_scene, output);
    target.Check(m_scene, run, movie);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(ReadFile(m_scene.Inputs()[i]), inputs[i]) << "input " << m_scene.Inputs()[i] << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputTarget,
                         ::testing::Combine(::testing::ValuesIn(kTargets), ::testing::Values(Road::Core, Road::Pack)),
                         [](const auto& pInfo) {
                             // For example "HardLink_Core" and "HardLink_Pack".
                             return std::string(std::get<0>(pInfo.param).Name) +
                                    (std::get<1>(pInfo.param) == Road::Core ? "_Core" : "_Pack");
                         });

// A movie is bytes no terminal should be sent: veldrin-pack refuses before
// it reads anything.
TEST(StandardOutputTarget, VeldrinPackRefusesATerminal) {
    // A pseudo-terminal stands in for the user's terminal on standard output.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    const TempDir captures;
    const int err = ::open((captures / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Copied before fork, because ptsname returns a static buffer.
    const std::string terminal = ::ptsname(master);
    // missing.png does not exist, so exit 2 with the terminal message shows the refusal came
    // before any image was read.
    const pid_t child = ::fork();
    if (child == 0) {
        // Opened with O_NOCTTY, so the child does not take the terminal as its controlling
        // terminal.
        const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
        ::dup2(slave, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execl(VELDRIN_PACK, "veldrin-pack", "-o", "-", "missing.png", nullptr);
        ::_exit(127);
    }
    ::close(err);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    // A child ended by a signal fails here, before its exit status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadText(captures / "stderr"),
              "veldrin-pack: standard output is a terminal: redirect it, or name a file with -o\n");
}

}  // namespace
}  // namespace veldrin
