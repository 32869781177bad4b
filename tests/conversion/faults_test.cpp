// Faults on the road of a conversion: each gives a message naming the file,
// leaves no partial file at the target, keeps an existing file there intact
// and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "base/error.h"
#include "conversion/conversion.h"
#include "encoder/byte_writer.h"
#include "packer/output_file.h"
#include "png_writer.h"
#include "sanitized.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

class QuietReporter : public ConversionReporter {
public:
    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t) override {}
};

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(m_dir / "a.png", MakePng(4, 4, std::vector<std::uint8_t>(64, 200)));
        WriteFile(m_dir / "b.png", MakePng(3, 5, std::vector<std::uint8_t>(60, 90)));
        WriteFile(m_dir / "out.swf", m_old);
    }
    // Converts and returns the error message, or "" on success.
    std::string ConvertError(const std::vector<ConversionEntry>& pEntries, const std::filesystem::path& pTarget) {
        QuietReporter reporter;
        try {
            Convert({pTarget, true, {.JpegQuality = 80}, 2}, pEntries, reporter);
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }
    std::vector<ConversionEntry> Entries() const { return {{m_dir / "a.png", u"a"}, {m_dir / "b.png", u"b"}}; }
    void ExpectNothingLost() const {
        EXPECT_EQ(ReadFile(m_dir / "out.swf"), m_old);
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
            ++files;
        }
        EXPECT_EQ(files, 3u);
    }
    TempDir m_dir;
    const Bytes m_old{'o', 'l', 'd', ' ', 'm', 'o', 'v', 'i', 'e'};
};

TEST_F(Faults, ImageVanishedOrReplacedByGarbageBeforeConverting) {
    auto entries = Entries();
    entries.push_back({m_dir / "gone.png", u"gone"});
    EXPECT_EQ(ConvertError(entries, m_dir / "out.swf").rfind((m_dir / "gone.png").string() + ": cannot read", 0), 0u);
    ExpectNothingLost();

    WriteFile(m_dir / "b.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0});
    const std::string message = ConvertError(Entries(), m_dir / "out.swf");
    EXPECT_EQ(message.rfind((m_dir / "b.png").string() + ": ", 0), 0u) << message;
    ExpectNothingLost();
}

TEST_F(Faults, TargetIsAFolderOrInAMissingFolder) {
    std::filesystem::create_directory(m_dir / "folder.swf");
    EXPECT_EQ(ConvertError(Entries(), m_dir / "folder.swf"),
              (m_dir / "folder.swf").string() + ": cannot write: it is a folder");
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "folder.swf"));
    std::filesystem::remove(m_dir / "folder.swf");
    const auto missing = m_dir / "no" / "out.swf";
    EXPECT_EQ(ConvertError(Entries(), missing), missing.string() + ": cannot write: No such file or directory");
    ExpectNothingLost();
}

TEST_F(Faults, FolderNotWritable) {
    // Root passes permission bits, so there a folder of the kernel's stands in.
    const bool root = ::geteuid() == 0;
    const std::filesystem::path folder = root ? std::filesystem::path("/proc/self") : m_dir / "locked";
    if (!root) {
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    const std::string message = ConvertError(Entries(), folder / "out.swf");
    EXPECT_EQ(message.rfind((folder / "out.swf").string() + ": cannot write: ", 0), 0u) << message;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.swf"));
    if (!root) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        std::filesystem::remove(folder);
    }
    ExpectNothingLost();
}

// The filesystem refuses the write part-way (a file-size limit stands in for a
// full disk: the same short write and error path); run in a child process so
// the limit touches nothing else.
TEST_F(Faults, WriteRefusedPartWay) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteOutputFile(m_dir / "out.swf", Bytes(100000, 0x5A));
        } catch (const Error& e) {
            const bool named = std::string(e.what()) == (m_dir / "out.swf").string() + ": cannot write: File too large";
            ::_exit(named ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong message";
    ExpectNothingLost();
}

// The same part-way through a movie that is streamed as it is made: the
// target, replaced or written in place (a second name), keeps its old bytes,
// no temporary file stays, and the message names the target, not an image.
TEST_F(Faults, StreamedMovieRefusedPartWay) {
    Bytes noise(160 * 160 * 4);
    std::uint32_t state = 7;
    for (std::uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const TempDir images;
    WriteFile(images / "noise.png", MakePng(160, 160, noise));  // some 60 KB of symbol
    const std::vector<ConversionEntry> entries(12, {images / "noise.png", u"n"});
    for (const bool secondName : {false, true}) {
        for (const bool compress : {false, true}) {
            if (secondName) {
                std::filesystem::create_hard_link(m_dir / "out.swf", m_dir / "also.swf");
            }
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{200000, 200000};  // a few images in
                ::setrlimit(RLIMIT_FSIZE, &limit);
                QuietReporter reporter;
                try {
                    Convert({m_dir / "out.swf", compress, {.JpegQuality = 90}, 2}, entries, reporter);
                } catch (const EntryError&) {
                    ::_exit(3);
                } catch (const Error& e) {
                    const bool named =
                        std::string(e.what()) == (m_dir / "out.swf").string() + ": cannot write: File too large";
                    ::_exit(named ? 0 : 2);
                }
                ::_exit(1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong message, 3: blamed on an image; second name "
                                              << secondName << ", compress " << compress;
            if (secondName) {
                EXPECT_EQ(ReadFile(m_dir / "also.swf"), m_old);
                std::filesystem::remove(m_dir / "also.swf");
            }
            ExpectNothingLost();
        }
    }
}

// Files far larger than any image: one that does not start like an image is
// refused after its first bytes, one that does by its size; neither is read
// (the files are sparse, so the test costs no disk).
TEST_F(Faults, HugeFilesAreRefusedUnread) {
    const auto garbage = m_dir / "huge.png";
    const auto png = m_dir / "huge_signature.png";
    WriteFile(garbage, Bytes(8, 0));
    WriteFile(png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    constexpr std::uintmax_t kThreeGiB = std::uintmax_t{3} << 30;
    std::filesystem::resize_file(garbage, kThreeGiB);
    std::filesystem::resize_file(png, kThreeGiB);
    EXPECT_EQ(ConvertError({{garbage, u"g"}}, m_dir / "out.swf"), garbage.string() + ": not a PNG, JPEG or GIF image");
    EXPECT_EQ(ConvertError({{png, u"p"}}, m_dir / "out.swf"),
              png.string() + ": the file is 3221225472 bytes, larger than Veldrin reads (2 GiB)");
    std::filesystem::remove(garbage);
    std::filesystem::remove(png);
    ExpectNothingLost();
}

// An image too large for the memory left: the message names it, as every
// other failure does. A limit on address space in a child process stands in
// for a small machine; sanitizers map address space of their own, so not there.
// The image is far larger than any free memory earlier tests in the same
// process may have left inside the heap (which the limit does not take back).
TEST_F(Faults, OutOfMemoryNamesTheImage) {
    if (kSanitized) {
        GTEST_SKIP() << "sanitizers reserve address space of their own";
    }
    const auto big = m_dir / "big.png";
    WriteFile(big, MakePng(6000, 6000, std::vector<std::uint8_t>(6000 * 6000 * 4, 120)));  // 144 MB decoded
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            pages = std::fscanf(statm, "%ld", &pages) == 1 ? pages : 0;
            std::fclose(statm);
        }
        const auto room = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + (24 << 20));
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        QuietReporter reporter;
        try {
            Convert({m_dir / "out.swf", false, {.JpegQuality = 80}, 1}, {{big, u"big"}}, reporter);
        } catch (const Error& e) {
            const bool named = std::string(e.what()) == big.string() + ": not enough memory to convert this image";
            ::_exit(named ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong message, 3: not an Error";
    std::filesystem::remove(big);
    ExpectNothingLost();
}

TEST_F(Faults, TwoConversionsToTheSameTargetAtOnce) {
    const std::vector<ConversionEntry> first = {{m_dir / "a.png", u"a"}};
    const std::vector<ConversionEntry> second = {{m_dir / "b.png", u"b"}, {m_dir / "a.png", u"a"}};
    QuietReporter r1, r2;
    for (int round = 0; round < 10; ++round) {
        std::thread t1([&] { Convert({m_dir / "same.swf", false, {.JpegQuality = 80}, 1}, first, r1); });
        std::thread t2([&] { Convert({m_dir / "same.swf", false, {.JpegQuality = 80}, 1}, second, r2); });
        t1.join();
        t2.join();
        const Bytes result = ReadFile(m_dir / "same.swf");
        ASSERT_GE(result.size(), 8u);
        // Whichever finished last, the file is one whole movie.
        EXPECT_EQ(result[4] | result[5] << 8 | result[6] << 16, static_cast<int>(result.size()));
    }
    std::filesystem::remove(m_dir / "same.swf");
    ExpectNothingLost();
}

TEST_F(Faults, FiveThousandImages) {
    std::vector<ConversionEntry> entries(5000, {m_dir / "a.png", u"a"});
    EXPECT_EQ(ConvertError(entries, m_dir / "many.swf"), "");
    const Bytes movie = ReadFile(m_dir / "many.swf");
    EXPECT_EQ(movie[0], 'C');
    std::filesystem::remove(m_dir / "many.swf");
    ExpectNothingLost();
}

TEST_F(Faults, The21846thImageIsRefusedCleanly) {
    WriteFile(m_dir / "tiny.png", MakePng(1, 1, {1, 2, 3, 4}));
    std::vector<ConversionEntry> entries(21845, {m_dir / "tiny.png", u"t"});
    entries.push_back({m_dir / "b.png", u"b"});
    EXPECT_EQ(ConvertError(entries, m_dir / "out.swf"),
              (m_dir / "b.png").string() + ": a movie holds at most 21845 images (character ids are 16-bit)");
    std::filesystem::remove(m_dir / "tiny.png");
    ExpectNothingLost();
}

// The list's length is known at once: the 21,846th image is refused before
// the first is read (none of these files exists, and none is asked for).
TEST_F(Faults, TooManyImagesAreRefusedBeforeAnyIsRead) {
    std::vector<ConversionEntry> entries(21846, {m_dir / "never-read.png", u"n"});
    entries.back() = {m_dir / "the-21846th.png", u"last"};
    for (unsigned jobs : {1u, 2u}) {
        QuietReporter reporter;
        try {
            Convert({m_dir / "out.swf", false, {.JpegQuality = 80}, jobs}, entries, reporter);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), (m_dir / "the-21846th.png").string() +
                                                 ": a movie holds at most 21845 images (character ids are 16-bit)");
        }
    }
    ExpectNothingLost();
}

}  // namespace
}  // namespace veldrin
