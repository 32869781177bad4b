/*
 * Drives the veldrin-pack executable through a shell and checks its exit status, its stderr text
 * and the bytes of the movie it writes. Pack runs one command line and returns the code with all
 * the tool printed to stderr. The fixture writes three inputs into a fresh temporary folder before
 * each test. Names reads placement names back out of a movie, so order and duplicates can be
 * checked without decoding images.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "encoder/byte_writer.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

struct PackRun {
    int Status;
    std::string Stderr;
};

// Runs veldrin-pack with the arguments (already shell-quoted), stderr captured.
PackRun Pack(const std::string& pArgs) {
    // Redirections apply left to right: stderr first joins the pipe that stdout points at, then
    // stdout alone goes to /dev/null, so the pipe carries only the tool's messages.
    const std::string command = std::string("'") + VELDRIN_PACK + "' " + pArgs + " 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
        output += buf;
    }
    const int status = ::pclose(pipe);
    // A child killed by a signal reports -1, which no test expects, so a crash fails every status
    // check.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Q(const std::filesystem::path& pPath) { return "'" + pPath.string() + "'"; }

class VeldrinPack : public ::testing::Test {
protected:
    void SetUp() override {
        // logo.final.png checks that only the last extension leaves the name; notes.png has a PNG
        // name but text content.
        WriteFile(m_dir / "red.png", MakePng(2, 1, {255, 0, 0, 255, 255, 0, 0, 128}));
        WriteFile(m_dir / "logo.final.png", MakePng(1, 1, {0, 0, 255, 0}));
        WriteFile(m_dir / "notes.png", {'n', 'o', 't', 'e', 's'});
    }
    // The placement names of a plain movie, in order.
    static std::vector<std::string> Names(const std::vector<std::uint8_t>& pMovie) {
        std::vector<std::string> names;
        // Tags are split from byte 53 on; for each code-26 tag the name is the body from byte 6 up
        // to, not including, its last byte.
        for (const Tag& tag : SplitTags(pMovie, 8 + 45)) {
            if (tag.Code == 26) {
                names.emplace_back(tag.Body.begin() + 6, tag.Body.end() - 1);
            }
        }
        return names;
    }
    TempDir m_dir;
};

TEST_F(VeldrinPack, PacksInOrderWithNamesFromTheFiles) {
    const auto out = m_dir / "lib.swf";
    const PackRun run = Pack("-o " + Q(out) + " " + Q(m_dir / "logo.final.png") + " " + Q(m_dir / "red.png") + " " +
                             Q(m_dir / "logo.final.png"));
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    const Bytes movie = ReadFile(out);
    ASSERT_GE(movie.size(), 57u);
    EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
    EXPECT_EQ(Le(movie, 4, 4), movie.size());
    // Three paths in, two names out: the repeated logo.final.png is dropped and first-seen order
    // kept.
    EXPECT_EQ(Names(movie), (std::vector<std::string>{"logo.final", "red"})) << "a path given twice is packed once";
}

TEST_F(VeldrinPack, CompressedMovieInflatesToThePlainOne) {
    ASSERT_EQ(Pack("-q 60 -o " + Q(m_dir / "plain.swf") + " " + Q(m_dir / "red.png")).Status, 0);
    ASSERT_EQ(Pack("--compress --quality 60 -o " + Q(m_dir / "packed.swf") + " " + Q(m_dir / "red.png")).Status, 0);
    const Bytes plain = ReadFile(m_dir / "plain.swf");
    const Bytes packed = ReadFile(m_dir / "packed.swf");
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 3), "CWS");
    // Only the signature differs: bytes 3 to 7 (version and declared length) match, so the length
    // counts the uncompressed movie, and the body from byte 8 inflates to exactly the plain body.
    EXPECT_EQ(Bytes(packed.begin() + 3, packed.begin() + 8), Bytes(plain.begin() + 3, plain.begin() + 8));
    EXPECT_EQ(Inflate(packed, 8), Bytes(plain.begin() + 8, plain.end()));
}

TEST_F(VeldrinPack, NoImagesGiveTheEmptyMovie) {
    ASSERT_EQ(Pack("-o " + Q(m_dir / "empty.swf")).Status, 0);
    EXPECT_EQ(ReadFile(m_dir / "empty.swf").size(), 57u);
}

TEST_F(VeldrinPack, BadImageFailsAndLeavesTheTargetUntouched) {
    const auto out = m_dir / "lib.swf";
    WriteFile(out, {'o', 'l', 'd'});
    const PackRun run = Pack("-o " + Q(out) + " " + Q(m_dir / "red.png") + " " + Q(m_dir / "notes.png"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Stderr, "veldrin-pack: " + (m_dir / "notes.png").string() + ": not a PNG, JPEG or GIF image\n");
    EXPECT_EQ(ReadFile(out), (Bytes{'o', 'l', 'd'}));
    // The folder held the three SetUp files plus the old lib.swf, so a fifth entry would be a
    // leftover temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 4) << "no temporary file";

    const PackRun missing = Pack("-o " + Q(m_dir / "new.swf") + " " + Q(m_dir / "gone.png"));
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Stderr.find((m_dir / "gone.png").string() + ": cannot read"), std::string::npos)
        << missing.Stderr;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "new.swf"));
}

TEST_F(VeldrinPack, UsageErrors) {
    // Usage errors exit 2, apart from bad input (1); messages are matched as substrings, so other
    // text may surround them.
    const char* const cases[][2] = {
        {"", "no output file"},
        {"-q 101 -o x.swf", "-q takes a number from 0 to 100"},
        {"-q abc -o x.swf", "-q takes a number from 0 to 100, not 'abc'"},
        {"--bogus", "unknown option --bogus"},
        {"-o", "-o needs a value"},
    };
    for (const auto& c : cases) {
        const PackRun run = Pack(c[0]);
        EXPECT_EQ(run.Status, 2) << c[0];
        EXPECT_NE(run.Stderr.find(c[1]), std::string::npos) << c[0] << " -> " << run.Stderr;
    }
    EXPECT_EQ(Pack("--help").Status, 0);
    EXPECT_EQ(Pack("--version").Status, 0);
}

}  // namespace
}  // namespace veldrin
