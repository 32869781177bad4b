#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/error.h"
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

}  // namespace
}  // namespace veldrin
