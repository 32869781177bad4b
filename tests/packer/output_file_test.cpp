#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
}  // namespace veldrin
