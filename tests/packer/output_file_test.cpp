#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/error.h"
#include "base/stop.h"
#include "encoder/byte_writer.h"
#include "packer/output_file.h"
#include "png_writer.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

std::size_t FilesIn(const std::filesystem::path& pDir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(pDir), {}));
}

TEST(WriteOutputFile, CreatesAndReplacesWholeFiles) {
    TempDir dir;
    const auto target = dir / "out.swf";
    WriteOutputFile(target, Bytes{1, 2, 3});
    EXPECT_EQ(ReadFile(target), (Bytes{1, 2, 3}));
    WriteFile(target, Bytes(1000, 7));  // a larger file is replaced entirely
    WriteOutputFile(target, Bytes{9});
    EXPECT_EQ(ReadFile(target), Bytes{9});
    EXPECT_EQ(FilesIn(dir.Path()), 1u) << "no temporary file left";
}

TEST(WriteOutputFile, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    const auto target = dir / "out.swf";
    WriteFile(target, Bytes{1});
    ::chmod(target.c_str(), 0640);
    WriteOutputFile(target, Bytes{2});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WriteOutputFile, FailuresNameTheTargetAndLeaveNothingBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.swf");
    const struct {
        std::filesystem::path Target;
        const char* Reason;
    } cases[] = {
        {dir / "folder.swf", "it is a folder"},
        {dir / "no-such-folder" / "out.swf", "No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            WriteOutputFile(c.Target, Bytes{1});
            ADD_FAILURE() << "no error for " << c.Target;
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.Target.string() + ": cannot write: "), std::string::npos) << message;
            EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        }
    }
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.swf"));
}

TEST(WriteOutputFile, LinksThatLoopAreRefused) {
    TempDir dir;
    std::filesystem::create_symlink("b.swf", dir / "a.swf");
    std::filesystem::create_symlink("a.swf", dir / "b.swf");
    try {
        WriteOutputFile(dir / "a.swf", Bytes{1});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  (dir / "a.swf").string() + ": cannot write: Too many levels of symbolic links");
    }
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
}

// Root writing someone's movie for them leaves it theirs, as it was.
TEST(WriteOutputFile, ReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempDir dir;
    const auto target = dir / "theirs.swf";
    WriteFile(target, Bytes{1});
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    WriteOutputFile(target, Bytes{2, 3});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(ReadFile(target), (Bytes{2, 3}));
}

// A reader that went away is an error to report, not the end of the program
// (the window's, say, writing to a FIFO): SIGPIPE is held back and dropped.
TEST(WriteOutputFile, StandardOutputWithoutAReaderIsAnError) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    std::string message;
    try {
        WriteOutputFile("-", Bytes(100, 7));
    } catch (const Error& e) {
        message = e.what();
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(message, "standard output: cannot write: Broken pipe");
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE left to arrive later";
}

// A movie written as it is made: the header is rewritten last, whichever way
// the target is reached (replaced beside it, or copied into a file with a
// second name only once whole).
TEST(OutputStream, OverwrittenHeaderReachesEveryKindOfFile) {
    TempDir dir;
    WriteFile(dir / "linked.swf", Bytes(50, 1));
    std::filesystem::create_hard_link(dir / "linked.swf", dir / "other.swf");
    const auto contents = [&](const char* pName) {
        return std::filesystem::exists(dir / pName) ? ReadFile(dir / pName) : Bytes{};
    };
    for (const char* name : {"new.swf", "linked.swf"}) {
        const Bytes before = contents(name);
        OutputStream out(dir / name);
        out.Append(Bytes{0, 0, 0, 7});
        out.Append(Bytes(10, 9));
        EXPECT_EQ(contents(name), before) << "nothing reaches the target before the commit";
        out.Overwrite(1, Bytes{5, 6});
        out.Commit();
        EXPECT_EQ(ReadFile(dir / name), (Bytes{0, 5, 6, 7, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9})) << name;
    }
    EXPECT_EQ(ReadFile(dir / "other.swf"), ReadFile(dir / "linked.swf"));
    EXPECT_EQ(FilesIn(dir.Path()), 3u);
}

// The temporary file goes the moment the stop is asked for, not when the
// writer next looks; the old file stays.
TEST(OutputStream, AStopTakesTheTemporaryFileAwayAtOnce) {
    TempDir dir;
    WriteFile(dir / "out.swf", Bytes{1});
    std::stop_source stop;
    OutputStream out(dir / "out.swf", stop.get_token());
    out.Append(Bytes(100, 2));
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
    stop.request_stop();
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    out.Append(Bytes(100, 3));  // the writer has not noticed yet
    EXPECT_THROW(out.Commit(), Stopped);
    EXPECT_EQ(ReadFile(dir / "out.swf"), Bytes{1});
}

// Two spellings of one target are one target, whether it is there yet or not.
TEST(OutputTargetId, ComparesFilesNotSpellings) {
    TempDir dir;
    WriteFile(dir / "old.swf", Bytes{1});
    std::filesystem::create_symlink("old.swf", dir / "link.swf");
    std::filesystem::create_symlink("new.swf", dir / "dangling.swf");
    std::filesystem::create_directory(dir / "sub");
    const auto id = [&](const std::string& pName) { return OutputTargetId(dir / pName); };
    EXPECT_EQ(id("old.swf"), id("./old.swf"));
    EXPECT_EQ(id("old.swf"), id("link.swf"));
    EXPECT_EQ(id("old.swf"), id("sub/../old.swf"));
    EXPECT_EQ(id("new.swf"), id("./new.swf"));
    EXPECT_EQ(id("new.swf"), id("dangling.swf"));
    EXPECT_EQ(id("new.swf"), id("sub/../new.swf"));
    EXPECT_NE(id("new.swf"), id("sub/new.swf"));
    EXPECT_NE(id("new.swf"), id("old.swf"));
    EXPECT_EQ(id("missing/new.swf"), std::nullopt);
}

// A process ending on a signal takes every temporary file's name away and
// makes no new one; the targets keep what they had. In a child process, since
// no temporary file is made in it afterwards.
TEST(RemoveTemporaryFilesForExit, LeavesTheFoldersAsTheyWere) {
    TempDir dir;
    WriteFile(dir / "old.swf", Bytes{1});
    const pid_t child = ::fork();
    if (child == 0) {
        OutputStream movie(dir / "old.swf");
        OutputStream manifest(dir / "new.json");
        movie.Append(Bytes(100, 2));
        if (FilesIn(dir.Path()) != 3) {
            ::_exit(1);
        }
        RemoveTemporaryFilesForExit();
        if (FilesIn(dir.Path()) != 1) {
            ::_exit(2);
        }
        try {
            OutputStream late(dir / "late.swf");
            ::_exit(3);
        } catch (const Error&) {
        }
        ::_exit(FilesIn(dir.Path()) == 1 ? 0 : 4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(dir / "old.swf"), Bytes{1});
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace veldrin
