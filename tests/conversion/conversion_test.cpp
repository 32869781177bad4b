/*
 * Drives Convert end to end in a temporary folder and checks what the front ends see and what
 * lands on disk. It covers the order of status, progress and warning reports, stops at several
 * points, and output that matches a movie packed in memory whatever the number of jobs. It also
 * checks that a failure is blamed on the entry or on the movie as it should be, together with the
 * summary, the library extension, and class naming with package checks. RecordingReporter writes
 * every report into one Events list, so a test can compare the whole sequence at once. The fixture
 * writes small PNGs, builds requests and counts the folder's files to show a failed or stopped run
 * added none.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "base/error.h"
#include "conversion/conversion.h"
#include "conversion/image_check.h"
#include "encoder/byte_writer.h"
#include "packer/movie_sink.h"
#include "png_writer.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Records every report, and can ask for a stop after a number of images.
class RecordingReporter : public ConversionReporter {
public:
    // A negative pStopAfter never asks for a stop. Otherwise the stop is requested once reported
    // progress reaches that count.
    explicit RecordingReporter(int pStopAfter = -1) : m_iStopAfter(pStopAfter) {}
    void UpdateStatusLabel(const std::string& pStr) override { Events.push_back(pStr); }
    // Progress counts go into the same list as status labels, as decimal strings, so their order
    // against the labels is checked too.
    void UpdateProgress(std::int32_t pCount) override {
        Events.push_back(std::to_string(pCount));
        if (m_iStopAfter >= 0 && pCount >= m_iStopAfter) {
            m_stop.request_stop();
        }
    }
    // The "warning: " prefix tells warnings apart from status labels in Events.
    void Warn(const std::string& pLine) override {
        Events.push_back("warning: " + pLine);
        if (m_bWarningsAreErrors) {
            throw Error(pLine);
        }
    }
    // Every call gives a token of the same source, so a stop requested in UpdateProgress is seen
    // by the token the conversion already holds.
    std::stop_token StopToken() const override { return m_stop.get_token(); }
    std::vector<std::string> Events;
    bool m_bWarningsAreErrors = false;  // as a strict front end takes them

private:
    int m_iStopAfter;
    std::stop_source m_stop;
};

class Conversion : public ::testing::Test {
protected:
    // Image i is a 2×2 PNG whose 16 bytes are all i*20, so each image differs from the others. Its
    // name is "img" plus one character, which is a digit only for i below 10.
    std::vector<ConversionEntry> Images(int pCount) {
        std::vector<ConversionEntry> entries;
        for (int i = 0; i < pCount; ++i) {
            const auto path = m_dir / ("img" + std::to_string(i) + ".png");
            WriteFile(path, MakePng(2, 2, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(i * 20))));
            entries.push_back({path, u"img" + std::u16string(1, static_cast<char16_t>(u'0' + i))});
        }
        return entries;
    }
    ConversionRequest Request(const std::string& pName, unsigned pJobs = 0) const {
        // The request is built by aggregate initialization: output path, uncompressed, JPEG
        // quality 80, and pJobs passed through as given.
        return {m_dir / pName, false, {.JpegQuality = 80}, pJobs};
    }
    std::size_t FileCount() const {
        // Counting entries lets a test show that a run left no extra file, temporary or final, in
        // the folder.
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}));
    }
    TempDir m_dir;
};

TEST_F(Conversion, ReportsStatusAndProgressInOrder) {
    const auto entries = Images(8);
    for (unsigned jobs : {1u, 2u}) {
        RecordingReporter reporter;
        EXPECT_EQ(Convert(Request("out.swf", jobs), entries, reporter), ConversionResult::Completed);
        // One status label, then one progress report per image counting 1 to 8, then "complete!!"
        // and progress back to 0. It holds for two jobs as well, so images are reported in list
        // order.
        EXPECT_EQ(reporter.Events,
                  (std::vector<std::string>{"convert...", "1", "2", "3", "4", "5", "6", "7", "8", "complete!!", "0"}));
        // 'F' starts an uncompressed SWF header.
        EXPECT_EQ(ReadFile(m_dir / "out.swf")[0], 'F');
    }
}

TEST_F(Conversion, EmptyListWritesTheEmptyMovie) {
    RecordingReporter reporter;
    ConversionRequest request = Request("empty.swf");
    request.CompFlag = true;
    // An empty list still writes a movie, and CompFlag gives the compressed signature 'C'.
    Convert(request, {}, reporter);
    EXPECT_EQ(reporter.Events, (std::vector<std::string>{"convert...", "complete!!", "0"}));
    EXPECT_EQ(ReadFile(m_dir / "empty.swf")[0], 'C');
}

TEST_F(Conversion, StopBetweenImagesWritesNothingAndReportsNothingMore) {
    const auto entries = Images(5);
    WriteFile(m_dir / "out.swf", {'o', 'l', 'd'});
    const std::size_t files = FileCount();
    for (unsigned jobs : {1u, 2u}) {
        RecordingReporter reporter(2);
        EXPECT_EQ(Convert(Request("out.swf", jobs), entries, reporter), ConversionResult::Stopped);
        // Nothing follows the second progress report. The old file keeps its bytes and the folder
        // keeps its file count, so no partial or temporary file is left.
        EXPECT_EQ(reporter.Events, (std::vector<std::string>{"convert...", "1", "2"}));
        EXPECT_EQ(ReadFile(m_dir / "out.swf"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(FileCount(), files);
    }
}

// A stop that comes while images are being prepared is seen inside them, on
// every thread: here it comes before the first image is read, and no image
// is finished, reported or written.
TEST_F(Conversion, StopDuringAnImageEndsItWithoutFinishingIt) {
    const auto entries = Images(5);
    for (unsigned jobs : {1u, 3u}) {
        // The stop is requested from the first status label, before any image is read. StopToken
        // is overridden so this source, not the base's, is the one the conversion reads.
        class StopAtStart : public RecordingReporter {
        public:
            void UpdateStatusLabel(const std::string& pStr) override {
                RecordingReporter::UpdateStatusLabel(pStr);
                m_source.request_stop();
            }
            std::stop_token StopToken() const override { return m_source.get_token(); }

        private:
            std::stop_source m_source;
        } reporter;
        EXPECT_EQ(Convert(Request("stopped.swf", jobs), entries, reporter), ConversionResult::Stopped);
        EXPECT_EQ(reporter.Events, (std::vector<std::string>{"convert..."})) << jobs << " jobs";
        EXPECT_FALSE(std::filesystem::exists(m_dir / "stopped.swf"));
    }
}

// A FIFO nobody reads holds the movie back; a stop ends the wait, and the
// FIFO gets nothing.
TEST_F(Conversion, StopWhileAFifoWaitsForItsReader) {
    const auto entries = Images(2);
    // Opening a FIFO for writing blocks until a reader opens it, and none ever does here.
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    class StopFromOutside : public RecordingReporter {
    public:
        void UpdateProgress(std::int32_t pCount) override {
            RecordingReporter::UpdateProgress(pCount);
            Done = pCount;
        }
        std::stop_token StopToken() const override { return Source.get_token(); }
        std::atomic<std::int32_t> Done{0};
        std::stop_source Source;
    } reporter;
    // The stopper waits until both images are reported and then a further 200 ms, so the stop
    // arrives while the conversion waits to open the FIFO. Done is atomic because it is read from
    // this thread.
    std::thread stopper([&] {
        while (reporter.Done < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // at the FIFO by now
        reporter.Source.request_stop();
    });
    EXPECT_EQ(Convert(Request("pipe"), entries, reporter), ConversionResult::Stopped);
    stopper.join();
    // There is no "complete!!": the stopped run ends without finishing.
    EXPECT_EQ(reporter.Events, (std::vector<std::string>{"convert...", "1", "2"}));
}

TEST_F(Conversion, OutputIsTheSameWhateverTheJobs) {
    const auto entries = Images(6);
    RecordingReporter a, b;
    Convert(Request("one.swf", 1), entries, a);
    Convert(Request("many.swf", 4), entries, b);
    EXPECT_EQ(ReadFile(m_dir / "one.swf"), ReadFile(m_dir / "many.swf"));
}

// The conversion streams the movie to its target; the file is the movie a
// packing job makes in memory, for any number of jobs.
TEST_F(Conversion, FileIsTheMoviePackedInMemory) {
    const auto entries = Images(9);
    for (bool compress : {false, true}) {
        MemorySink sink;
        Packer kept(compress, 80, sink);
        // The reference movie is packed with one job into a MemorySink, and FinishStream closes it
        // before its bytes are taken.
        ASSERT_TRUE(AddImages(kept, entries, 1, [](std::size_t) { return true; }));
        kept.FinishStream();
        const Bytes expected = std::move(sink).Take();
        for (unsigned jobs : {1u, 2u, 8u}) {
            RecordingReporter reporter;
            MovieSummary summary;
            Convert({m_dir / "out.swf", compress, {.JpegQuality = 80}, jobs}, entries, reporter, summary);
            EXPECT_EQ(ReadFile(m_dir / "out.swf"), expected) << jobs << " jobs, compress " << compress;
            // FileBytes must equal the length of the reference bytes.
            EXPECT_EQ(summary.FileBytes, expected.size());
        }
    }
}

// The front ends point at the entry that failed; the message stays the one
// the entry's own error gives.
TEST_F(Conversion, AFailingEntryIsNamedByItsPosition) {
    // Each position is broken in turn with a 3-byte non-image, and the expected message is taken
    // from ImageProblem for that file.
    for (std::size_t broken = 0; broken < 4; ++broken) {
        auto entries = Images(4);
        WriteFile(entries[broken].FileName, {'n', 'o', 't'});
        const std::string expected = ImageProblem(entries[broken].FileName);
        ASSERT_NE(expected, "");
        for (unsigned jobs : {1u, 3u}) {
            RecordingReporter reporter;
            try {
                Convert(Request("out.swf", jobs), entries, reporter);
                ADD_FAILURE() << "no error";
            } catch (const EntryError& e) {
                EXPECT_EQ(e.Entry(), broken) << jobs << " jobs";
                EXPECT_EQ(std::string(e.what()), expected);
            }
            // There is "convert..." plus one progress report per entry before the broken one, so
            // broken = 2 gives 3 events. This holds with three jobs as well, so nothing after the
            // failure is reported.
            EXPECT_EQ(reporter.Events.size(), 1 + broken) << "progress up to the entry before";
        }
    }
}

TEST_F(Conversion, AFailureWritingTheMovieNamesNoEntry) {
    const auto entries = Images(2);
    // A non-empty folder now sits at the target path, so the failure comes from writing the movie,
    // not from any image.
    std::filesystem::create_directories(m_dir / "taken.swf" / "inside");
    RecordingReporter reporter;
    try {
        Convert(Request("taken.swf"), entries, reporter);
        ADD_FAILURE() << "no error";
    } catch (const EntryError&) {
        ADD_FAILURE() << "the movie failed, not an entry";
    } catch (const Error& e) {
        // The message must name the target.
        EXPECT_NE(std::string(e.what()).find("taken.swf"), std::string::npos) << e.what();
    }
}

TEST_F(Conversion, ImageProblemReadsTheHeaderOnly) {
    const auto entries = Images(1);
    EXPECT_EQ(ImageProblem(entries[0].FileName), "");
    WriteFile(m_dir / "notes.png", {'h', 'i'});
    EXPECT_EQ(ImageProblem(m_dir / "notes.png"), (m_dir / "notes.png").string() + ": not a PNG, JPEG or GIF image");
    const std::string missing = ImageProblem(m_dir / "gone.png");
    // rfind with position 0 checks a prefix: the path and "cannot read: ", followed by the
    // system's reason.
    EXPECT_EQ(missing.rfind((m_dir / "gone.png").string() + ": cannot read: ", 0), 0u) << missing;
}

// The summary describes the file on disk, and only once it is there.
TEST_F(Conversion, SummaryDescribesTheWrittenMovie) {
    auto entries = Images(3);
    // The name holds 10 UTF-16 units with a NUL after "two".
    entries[1].InstanceName = std::u16string(u"two\0hidden", 10);
    ConversionRequest request = Request("lib.swf", 2);
    request.CompFlag = true;
    RecordingReporter reporter;
    MovieSummary summary;
    ASSERT_EQ(Convert(request, entries, reporter, summary), ConversionResult::Completed);
    EXPECT_EQ(summary.FileBytes, ReadFile(m_dir / "lib.swf").size());
    EXPECT_TRUE(summary.Compressed);
    ASSERT_EQ(summary.Images.size(), 3u);
    EXPECT_EQ(summary.Images[1].FileName, entries[1].FileName);
    EXPECT_EQ(summary.Images[1].InstanceName, u"two") << "the movie stores the name up to its NUL";
    // The summary gives each image's symbol as written: bitmap id, depth and width.
    EXPECT_EQ(summary.Images[2].Symbol.BitmapId, 7);
    EXPECT_EQ(summary.Images[2].Symbol.Depth, 3);
    EXPECT_EQ(summary.Images[2].Symbol.Width, 2u);

    // Stopping after the first image must leave the summary as it was, with no images and
    // FileBytes still 0.
    RecordingReporter stopping(1);
    MovieSummary untouched;
    EXPECT_EQ(Convert(Request("stopped.swf"), entries, stopping, untouched), ConversionResult::Stopped);
    EXPECT_TRUE(untouched.Images.empty());
    EXPECT_EQ(untouched.FileBytes, 0u);
}

// A library is asked for by the output's name alone, so that the command
// line and the save dialog agree on it.
TEST(IsLibraryPath, TheExtensionSwcInAnyCaseNamesALibrary) {
    // Only a final ".swc" extension in any case names a library. ".swc" alone is a hidden file
    // name with no extension, and "art.swc/x.swf" has it only on a folder.
    const struct {
        const char* Path;
        bool Library;
    } rows[] = {
        {"art.swc", true}, {"out/ART.SWC", true}, {"a.b.Swc", true}, {"art.swf", false},       {"art.swc.swf", false},
        {"swc", false},    {".swc", false},       {"-", false},      {"art.swc/x.swf", false}, {"art.swcx", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsLibraryPath(row.Path), row.Library) << row.Path;
    }
}

}  // namespace
}  // namespace veldrin

namespace veldrin {
namespace {

using namespace veldrin::test;

// The classes go after the last image, the movie otherwise the packing job's;
// smoothing reaches every shape, for any number of jobs.
TEST_F(Conversion, ClassesAndSmoothingAsThePackerWritesThem) {
    // Package "art" and instance names img0 to img2 give these classes.
    const auto entries = Images(3);
    const std::vector<ImageClasses> classes = {
        {"art.Img0", "art.Img0BitmapData"}, {"art.Img1", "art.Img1BitmapData"}, {"art.Img2", "art.Img2BitmapData"}};
    MemorySink sink;
    // The reference order is SetSmooth, the images, then AppendClasses and FinishStream, so the
    // class list follows the last image.
    Packer kept(true, 80, sink);
    kept.SetSmooth(true);
    ASSERT_TRUE(AddImages(kept, entries, 1, [](std::size_t) { return true; }));
    kept.AppendClasses(classes);
    kept.FinishStream();
    const Bytes expected = std::move(sink).Take();
    for (unsigned jobs : {1u, 2u}) {
        ConversionRequest request = Request("out.swf", jobs);
        request.CompFlag = true;
        // Classes, Package and Smooth must match the reference packer's settings for the bytes to
        // agree.
        request.Classes = true;
        request.Package = "art";
        request.Smooth = true;
        RecordingReporter reporter;
        MovieSummary summary;
        Convert(request, entries, reporter, summary);
        EXPECT_EQ(ReadFile(m_dir / "out.swf"), expected) << jobs << " jobs";
        ASSERT_EQ(summary.Images.size(), 3u);
        EXPECT_EQ(summary.Images[2].Classes, classes[2]);
    }
}

TEST_F(Conversion, WithoutClassesTheSummaryHasNone) {
    MovieSummary summary;
    RecordingReporter reporter;
    Convert(Request("out.swf"), Images(1), reporter, summary);
    // Without Classes, each image's Classes stays default-constructed.
    EXPECT_EQ(summary.Images.at(0).Classes, ImageClasses{});
}

// Before any image is read: the renamed class is warned of, and a front end
// that takes warnings for errors gets nothing written.
TEST_F(Conversion, ClassCollisionsAreWarnedBeforeAnyImage) {
    // "iMG0" and "IMG0" both give IMG0, since only the first letter is raised and inner capitals
    // stay. The second entry is renamed IMG02, and its warning comes right after "convert..." and
    // before any progress.
    auto entries = Images(2);
    entries[1].InstanceName = u"IMG0";
    entries[0].InstanceName = u"iMG0";
    ConversionRequest request = Request("out.swf");
    request.Classes = true;
    const std::string warning = "warning: " + entries[1].FileName.string() + ": class IMG0 is already " +
                                entries[0].FileName.string() + "'s; this image's class is IMG02";
    RecordingReporter reporter;
    MovieSummary summary;
    Convert(request, entries, reporter, summary);
    EXPECT_EQ(reporter.Events, (std::vector<std::string>{"convert...", warning, "1", "2", "complete!!", "0"}));
    EXPECT_EQ(summary.Images.at(1).Classes.Sprite, "IMG02");

    RecordingReporter strict;
    // Warn now throws, and Convert lets that Error out before any image is read, so no file
    // appears.
    strict.m_bWarningsAreErrors = true;
    request.OutputPath = m_dir / "strict.swf";
    const std::size_t files = FileCount();
    EXPECT_THROW(Convert(request, entries, strict), Error);
    EXPECT_EQ(strict.Events, (std::vector<std::string>{"convert...", warning}));
    EXPECT_EQ(FileCount(), files);
}

TEST_F(Conversion, ABadPackageIsRefusedBeforeAnyImage) {
    const auto entries = Images(1);
    ConversionRequest request = Request("out.swf");
    request.Classes = true;
    // "Pics" starts with a capital, so the package is refused with a message quoting that part and
    // the whole package. Only "convert..." is reported, and no file is written.
    request.Package = "art.Pics";
    RecordingReporter reporter;
    const std::size_t files = FileCount();
    try {
        Convert(request, entries, reporter);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("part \"Pics\" of package art.Pics"), std::string::npos) << e.what();
    }
    EXPECT_EQ(reporter.Events, (std::vector<std::string>{"convert..."}));
    EXPECT_EQ(FileCount(), files);
}

}  // namespace
}  // namespace veldrin
