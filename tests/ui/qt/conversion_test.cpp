#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "conversion/image_check.h"
#include "ui/model/size_text.h"
#include "ui/qt/image_survey.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "png_writer.h"
#include "swf_tags.h"
#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

using Texts = std::vector<std::string>;

class ConvertTest : public WindowTest {
protected:
    void SetUp() override { std::filesystem::create_directories(m_out.Path()); }

    // pCount copies of one corpus image, added through the Add dialog.
    void AddImages(int pCount, const char* pImage = "basn6a08.png") {
        QStringList files;
        for (int i = 0; i < pCount; ++i) {
            const std::string name = "img" + std::to_string(i) + ".png";
            m_dir.CopyOf(CorpusImage(pImage), name);
            files << m_dir.Q(name);
        }
        AddThroughDialog(files);
    }

    // Records the progress bar's values and the status text shown with each.
    void Record() {
        QObject::connect(Progress(), &QProgressBar::valueChanged, [this](int pValue) {
            m_progress.push_back(pValue);
            m_statusAtProgress.push_back(Status()->text().toStdString());
        });
    }

    // Gives pName the bytes pContent once the header checks and the survey
    // have found it sound: the file fails only in the conversion, which no
    // question about marked rows comes before.
    void BreakAfterChecks(const std::string& pName, const std::string& pContent) {
        ASSERT_TRUE(WaitUntil([&] {
            return !m_window.CheckingImages() && m_window.Survey().ThumbnailsPending() == 0 &&
                   m_window.Survey().SizesPending() == 0;
        }));
        m_dir.Text(pName, pContent);
    }

    bool WaitForEnded(int pCount = 1) {
        return WaitUntil([&] { return m_ended.count() >= pCount; });
    }

    TempDir m_out;
    QSignalSpy m_ended{&m_window, &MainWindow::ConversionEnded};
    std::vector<int> m_progress;
    Texts m_statusAtProgress;
};

TEST_F(ConvertTest, EightImagesReportEveryStepAndWriteTheMovie) {
    AddImages(8);
    Record();
    const auto output = m_out.Path() / "movie.swf";
    ConvertTo(output);
    ASSERT_TRUE(WaitForEnded());
    EXPECT_EQ(m_progress, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100, 0}));
    EXPECT_EQ(m_statusAtProgress[0], "convert...");
    EXPECT_EQ(m_statusAtProgress[7], "convert...");
    EXPECT_EQ(m_statusAtProgress[8], "complete!!");
    EXPECT_EQ(Status()->text(), "complete!!");
    const auto bytes = ReadAll(output);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "FWS");
    EXPECT_EQ(bytes[3], 9);
    const std::uint32_t length = test::Le(bytes, 4, 4);
    EXPECT_EQ(length, bytes.size());
    const std::string text(bytes.begin(), bytes.end());
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(text.find("img" + std::to_string(i) + '\0'), std::string::npos) << "instance img" << i;
    }
    EXPECT_EQ(m_out.Names(), Texts{"movie.swf"});
    EXPECT_EQ(m_window.RunningConversions(), 0u);
}

TEST_F(ConvertTest, UsesTheSnapshotAndTheOptionsOfTheMomentOfConfirming) {
    AddImages(2);
    Control<QCheckBox>("compressBox")->setChecked(true);
    ConvertTo(m_out.Path() / "packed.swf");
    // Changing the list and the options now must not touch the running job.
    Control<QCheckBox>("compressBox")->setChecked(false);
    List()->selectAll();
    Control<QPushButton>("removeButton")->click();
    ASSERT_TRUE(WaitForEnded());
    EXPECT_EQ(Status()->text(), "complete!!");
    const auto bytes = ReadAll(m_out.Path() / "packed.swf");
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "CWS");
}

TEST_F(ConvertTest, QualityIsTheSliderTimesTen) {
    AddImages(3, "basn2c08.png");
    Control<QSlider>("qualitySlider")->setValue(0);
    ConvertTo(m_out.Path() / "low.swf");
    ASSERT_TRUE(WaitForEnded(1));
    Control<QSlider>("qualitySlider")->setValue(10);
    ConvertTo(m_out.Path() / "high.swf");
    ASSERT_TRUE(WaitForEnded(2));
    EXPECT_LT(std::filesystem::file_size(m_out.Path() / "low.swf"),
              std::filesystem::file_size(m_out.Path() / "high.swf"));
}

TEST_F(ConvertTest, EmptyListStillWritesAMovie) {
    Record();
    ConvertTo(m_out.Path() / "empty.swf");
    ASSERT_TRUE(WaitForEnded());
    EXPECT_EQ(Status()->text(), "complete!!");
    EXPECT_EQ(Progress()->value(), 0);
    EXPECT_EQ(std::filesystem::file_size(m_out.Path() / "empty.swf"), 57u);
}

TEST_F(ConvertTest, CancelledSaveDialogStartsNothing) {
    AddImages(1);
    ConvertTo("");
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    QTest::qWait(50);
    EXPECT_EQ(Status()->text(), "");
}

TEST_F(ConvertTest, BadImageShowsTheErrorAndWritesNothing) {
    AddImages(2);
    m_dir.CopyOf(CorpusImage("basn6a08.png"), "notes.png");
    AddThroughDialog({m_dir.Q("notes.png")});
    BreakAfterChecks("notes.png", "this is not an image");
    const auto output = m_out.Path() / "movie.swf";
    std::ofstream(output, std::ios::binary) << "old content";
    Record();
    ::testing::internal::CaptureStderr();
    ConvertTo(output);
    const bool ended = WaitForEnded();
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    const std::string status = Status()->text().toStdString();
    EXPECT_EQ(status.rfind("error: ", 0), 0u) << status;
    EXPECT_NE(status.find("notes.png"), std::string::npos) << status;
    EXPECT_EQ(stderrText, status.substr(7) + "\n") << "the message, as one line";
    EXPECT_EQ(m_progress, (std::vector<int>{33, 67, 0})) << "the bar empties: it must not look like progress";
    const auto bytes = ReadAll(output);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old content");
    EXPECT_EQ(m_out.Names(), Texts{"movie.swf"});
}

// A file name may hold a newline or a terminal's escape sequence; the status
// and the debug line still show the message as one line.
TEST_F(ConvertTest, ControlCharactersInANameAreShownEscaped) {
    m_dir.CopyOf(CorpusImage("basn6a08.png"), "bad\nname\x1b[31m.png");
    AddThroughDialog({m_dir.Q("bad\nname\x1b[31m.png")});
    BreakAfterChecks("bad\nname\x1b[31m.png", "this is not an image");
    ::testing::internal::CaptureStderr();
    ConvertTo(m_out.Path() / "movie.swf");
    const bool ended = WaitForEnded();
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    const std::string expected = (m_dir.Path() / "bad").string() + "\\nname\\x1b[31m.png: not a PNG, JPEG or GIF image";
    EXPECT_EQ(Status()->text().toStdString(), "error: " + expected);
    EXPECT_EQ(stderrText, expected + "\n");
}

// A name given in the list is the name the movie holds.
TEST_F(ConvertTest, RenamedEntriesArePlacedUnderTheirNewNames) {
    const struct {
        const char* Name;  // UTF-8
    } rows[] = {{"hero"}, {"two words"}, {"h\xC3\xA9ros"}, {"img0"}};
    for (const auto& row : rows) {
        AddImages(3);
        EditName(1, row.Name);
        const auto output = m_out.Path() / "renamed.swf";
        const auto ended = static_cast<int>(m_ended.count());
        ConvertTo(output);
        ASSERT_TRUE(WaitForEnded(ended + 1));
        const auto bytes = ReadAll(output);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(std::string(row.Name) + '\0'), std::string::npos) << row.Name;
        if (std::string(row.Name) != "img0") {
            EXPECT_EQ(text.find(std::string("img1") + '\0'), std::string::npos) << row.Name;
        }
        EXPECT_NE(text.find(std::string("img2") + '\0'), std::string::npos) << row.Name;
        List()->selectAll();
        Control<QPushButton>("removeButton")->click();
    }
}

// Two rows named alike are both converted; only the second is marked, and
// says which row is the one reachable by that name.
TEST_F(ConvertTest, SameNamesAreMarkedAndStillConverted) {
    m_dir.CopyOf(CorpusImage("basn6a08.png"), "a/logo.png");
    m_dir.CopyOf(CorpusImage("basn2c08.png"), "b/logo.png");
    m_dir.CopyOf(CorpusImage("basn0g08.png"), "other.png");
    AddThroughDialog({m_dir.Q("a/logo.png"), m_dir.Q("other.png"), m_dir.Q("b/logo.png")});
    ASSERT_TRUE(WaitUntil([&] { return !m_window.CheckingImages(); }));
    const QAbstractItemModel* model = List()->model();
    EXPECT_TRUE(model->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(model->index(2, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(model->index(2, 0).data(Qt::ToolTipRole).toString(),
              m_dir.Q("a/logo.png") + " has the instance name \"logo\" too: only the first is reachable by that name");
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitForEnded());
    EXPECT_EQ(Status()->text(), "complete!!");
    const auto bytes = ReadAll(m_out.Path() / "movie.swf");
    const std::string text(bytes.begin(), bytes.end());
    const std::string name = std::string("logo") + '\0';
    EXPECT_NE(text.find(name, text.find(name) + 1), std::string::npos) << "both images are in the movie";
    EditName(2, "logo2");
    EXPECT_TRUE(model->index(2, 0).data(Qt::DecorationRole).isNull()) << "renamed: the mark goes";
}

struct CheckCase {
    const char* Name;
    const char* File;  // a corpus file, or "" for the text below
    const char* Text;
    const char* Reason;  // "" for an image that passes
};

void PrintTo(const CheckCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class CheckedWhenAddedTest : public ConvertTest, public testing::WithParamInterface<CheckCase> {};

// A file that cannot be converted is marked with the reason as soon as its
// header has been read, before any conversion.
TEST_P(CheckedWhenAddedTest, UnreadableFilesAreMarkedWithTheReason) {
    const CheckCase& c = GetParam();
    const std::string file = std::string(c.File);
    const auto path =
        file.empty() ? m_dir.Text("added.png", c.Text)
                     : m_dir.CopyOf(test::Corpus(file), "added" + std::filesystem::path(file).extension().string());
    AddThroughDialog({QString::fromStdString(path.string())});
    ASSERT_TRUE(WaitUntil([&] { return !m_window.CheckingImages(); }));
    const QModelIndex name = List()->model()->index(0, 0);
    if (*c.Reason == '\0') {
        EXPECT_TRUE(name.data(Qt::DecorationRole).isNull());
        EXPECT_TRUE(name.data(Qt::ToolTipRole).isNull());
        return;
    }
    EXPECT_FALSE(name.data(Qt::DecorationRole).isNull());
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString().toStdString(), path.string() + ": " + c.Reason);
    EXPECT_TRUE(List()->model()->index(0, 1).data(Qt::ToolTipRole).toString().contains(c.Reason))
        << "the path's tooltip says it too";
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckedWhenAddedTest,
    testing::Values(CheckCase{"Text", "", "this is not an image", "not a PNG, JPEG or GIF image"},
                    CheckCase{"Empty", "", "", "not a PNG, JPEG or GIF image"},
                    CheckCase{"PngCutInItsHeader", "", "\x89PNG\r\n\x1A\n", "truncated PNG data"},
                    CheckCase{"GifOfNoWidth", "gif/zero_width.gif", "", "image is 0x32 px, it has no pixels"},
                    CheckCase{"Png", "pngsuite/basn6a08.png", "", ""}, CheckCase{"Jpeg", "jpeg/hopper.jpg", "", ""}),
    [](const testing::TestParamInfo<CheckCase>& pInfo) { return std::string(pInfo.param.Name); });

struct FailureCase {
    const char* Name;
    int Broken;  // the row of the file that fails, among four
    bool SortFirst;
};

void PrintTo(const FailureCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class FailedRowTest : public ConvertTest, public testing::WithParamInterface<FailureCase> {};

// A file cut short in its pixels after the header check and the survey
// found it sound (a marked file is asked about before converting): the
// conversion fails on it. The status keeps the whole message in its
// tooltip, the bar empties, and the row is selected and marked with it.
TEST_P(FailedRowTest, TheFailingRowIsSelectedAndMarked) {
    const FailureCase& c = GetParam();
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "img" + std::to_string(i) + (i == c.Broken ? ".jpg" : ".png");
        m_dir.CopyOf(CorpusImage("basn6a08.png"), name);
        files << m_dir.Q(name);
    }
    AddThroughDialog(files);
    const std::vector<unsigned char> cut = ReadAll(test::Corpus("jpeg/truncated_jpeg.jpg"));
    BreakAfterChecks("img" + std::to_string(c.Broken) + ".jpg", std::string(cut.begin(), cut.end()));
    int row = c.Broken;
    if (c.SortFirst) {
        QHeaderView* header = List()->horizontalHeader();
        header->sectionClicked(1);  // file names descending: img3 first
        row = 3 - c.Broken;
    }
    EXPECT_TRUE(ImageProblem(m_dir.Path() / ("img" + std::to_string(c.Broken) + ".jpg")).empty());
    EXPECT_TRUE(List()->model()->index(row, 0).data(Qt::DecorationRole).isNull()) << "not marked before";
    List()->clearSelection();
    Record();
    ::testing::internal::CaptureStderr();
    ConvertTo(m_out.Path() / "movie.swf");
    const bool ended = WaitForEnded();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    const QString status = Status()->text();
    EXPECT_TRUE(status.startsWith("error: ")) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("img%1.jpg").arg(c.Broken))) << status.toStdString();
    EXPECT_EQ(Status()->toolTip(), status) << "the whole message";
    EXPECT_EQ(Progress()->value(), 0);
    const QModelIndexList selected = List()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), row);
    const QModelIndex name = List()->model()->index(row, 0);
    EXPECT_FALSE(name.data(Qt::DecorationRole).isNull());
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), status.mid(7));
    for (int other = 0; other < 4; ++other) {
        if (other != row) {
            EXPECT_TRUE(List()->model()->index(other, 0).data(Qt::DecorationRole).isNull()) << other;
        }
    }
    EXPECT_TRUE(m_out.Names().empty());
    // The next conversion starts afresh: the mark goes until it fails again.
    Control<QPushButton>("removeButton")->click();
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitForEnded(2));
    EXPECT_EQ(Status()->text(), "complete!!");
}

INSTANTIATE_TEST_SUITE_P(Rows, FailedRowTest,
                         testing::Values(FailureCase{"First", 0, false}, FailureCase{"Second", 1, false},
                                         FailureCase{"Last", 3, false}, FailureCase{"AfterSorting", 1, true}),
                         [](const testing::TestParamInfo<FailureCase>& pInfo) {
                             return std::string(pInfo.param.Name);
                         });

TEST_F(ConvertTest, ResultShowsCountSizeAndPathWithShowInFolder) {
    QString opened;
    m_window.SetFolderOpener([&](const QString& pFile) {
        opened = pFile;
        return true;
    });
    AddImages(8);
    const auto output = m_out.Path() / "movie.swf";
    ConvertTo(output);
    EXPECT_FALSE(Control<QWidget>("resultLabel")->isVisible()) << "not before it is written";
    ASSERT_TRUE(WaitForEnded());
    auto* result = Control<QLabel>("resultLabel");
    EXPECT_TRUE(result->isVisible());
    const std::string expected =
        "8 images · " + ByteSizeText(std::filesystem::file_size(output)) + " · " + output.string();
    EXPECT_EQ(result->text().toStdString(), expected);
    EXPECT_EQ(result->toolTip(), result->text());
    auto* show = Control<QAbstractButton>("showFolderButton");
    ASSERT_TRUE(show->isVisible());
    EXPECT_EQ(show->text(), "Show in folder");
    show->click();
    EXPECT_EQ(opened.toStdString(), output.string()) << "the movie, shown in its folder";
    Drop({Url(m_dir.Text("notes.txt", "x"))});
    EXPECT_EQ(Notice(), "1 item skipped: not PNG, JPEG or GIF");
    EXPECT_FALSE(result->isVisible()) << "the notice takes the room";
    Control<QStatusBar>("statusBar")->clearMessage();
    EXPECT_TRUE(result->isVisible()) << "and gives it back";
    EXPECT_TRUE(show->isVisible());
    ConvertTo(m_out.Path() / "again.swf");
    EXPECT_FALSE(result->isVisible()) << "hidden while the next one runs";
    ASSERT_TRUE(WaitForEnded(2));
    EXPECT_TRUE(result->text().startsWith("8 images · "));
    EXPECT_TRUE(result->text().endsWith("again.swf"));
}

// The save dialog opens where the last movie of this run went, with its name.
TEST_F(ConvertTest, SaveDialogProposesTheLastMovieWritten) {
    AddImages(1);
    ConvertTo(m_out.Path() / "first.swf");
    EXPECT_EQ(m_proposed, "library.swf");
    ASSERT_TRUE(WaitForEnded(1));
    ConvertTo(m_out.Path() / "no-such-folder" / "second.swf");
    EXPECT_EQ(m_proposed.toStdString(), (m_out.Path() / "first.swf").string());
    ASSERT_TRUE(WaitForEnded(2));
    ConvertTo("");
    EXPECT_EQ(m_proposed.toStdString(), (m_out.Path() / "first.swf").string()) << "a failed one was not written";
}

struct StopCase {
    const char* Name;
    bool ByButton;  // the status bar's Stop, or File > Stop
};

void PrintTo(const StopCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class StopTest : public ConvertTest, public testing::WithParamInterface<StopCase> {};

// Stop ends the running conversions at their next image; nothing is written
// and the window says so.
TEST_P(StopTest, StopEndsConversionsWithoutAFile) {
    AddImages(24);
    auto* stop = Control<QAction>("stopAction");
    auto* button = Control<QToolButton>("stopButton");
    EXPECT_FALSE(stop->isEnabled());
    bool stopped = false;
    QObject::connect(Progress(), &QProgressBar::valueChanged, [&](int pValue) {
        if (!stopped && pValue > 0) {
            stopped = true;
            EXPECT_TRUE(stop->isEnabled());
            EXPECT_TRUE(button->isVisible());
            const Watchdog watchdog("stop", std::chrono::seconds(60));
            if (GetParam().ByButton) {
                button->click();
            } else {
                stop->trigger();
            }
        }
    });
    ConvertTo(m_out.Path() / "movie.swf");
    ConvertTo(m_out.Path() / "second.swf");
    ASSERT_TRUE(WaitUntil([&] { return stopped; }));
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    QTest::qWait(200);
    EXPECT_EQ(Status()->text(), "stopped");
    EXPECT_EQ(Progress()->value(), 0);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(m_out.Names().empty()) << "neither movie nor a temporary file";
    EXPECT_FALSE(Control<QWidget>("resultLabel")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, StopTest, testing::Values(StopCase{"FileMenu", false}, StopCase{"StatusBar", true}),
                         [](const testing::TestParamInfo<StopCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ConvertTest, TwoConversionsAtOnceBothFinish) {
    AddImages(6);
    ConvertTo(m_out.Path() / "first.swf");
    ConvertTo(m_out.Path() / "second.swf");
    EXPECT_EQ(m_window.RunningConversions(), 2u);
    ASSERT_TRUE(WaitForEnded(2));
    EXPECT_EQ(ReadAll(m_out.Path() / "first.swf"), ReadAll(m_out.Path() / "second.swf"));
    EXPECT_EQ(m_out.Names(), (Texts{"first.swf", "second.swf"}));
    EXPECT_EQ(Status()->text(), "complete!!");
    EXPECT_EQ(Progress()->value(), 0);
}

// Closing from inside a report: the window thread is applying the worker's
// call while it stops and waits for that worker.
TEST_F(ConvertTest, ClosingDuringAReportStopsTheWorkerWithoutAFile) {
    AddImages(24);
    bool closed = false;
    QObject::connect(Progress(), &QProgressBar::valueChanged, [&] {
        if (!closed) {
            closed = true;
            const Watchdog watchdog("close during a report", std::chrono::seconds(60));
            m_window.close();
        }
    });
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitUntil([&] { return closed; }));
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    QTest::qWait(200);
    EXPECT_LT(Progress()->value(), 100);
    EXPECT_EQ(Status()->text(), "convert...");
    EXPECT_TRUE(m_out.Names().empty()) << "neither the movie nor a temporary file";
    EXPECT_EQ(m_ended.count(), 0);
}

// The trap: the worker waits in a synchronous report that the window thread
// has not run yet, and the window thread then stops and waits for the worker.
TEST_F(ConvertTest, ClosingWhileAReportWaitsDoesNotDeadlock) {
    AddImages(24);
    ConvertTo(m_out.Path() / "movie.swf");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker now waits on "convert..."
    {
        const Watchdog watchdog("close while a report waits", std::chrono::seconds(60));
        m_window.close();
    }
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    QTest::qWait(200);
    EXPECT_EQ(Status()->text(), "") << "a stopped worker reports nothing";
    EXPECT_EQ(Progress()->value(), 0);
    EXPECT_TRUE(m_out.Names().empty());
}

// Closing while a large image is on its way: the window goes at once, and
// the worker, left to stop at its next row or step, writes nothing. How soon
// it ends is a figure (printed here, measured by bench/stop_latency).
TEST_F(ConvertTest, ClosingDuringALargeImageHidesTheWindowAtOnce) {
    test::WriteLargePng(m_dir / "large.png", 8192, 8192);
    AddThroughDialog({m_dir.Q("large.png")});
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitUntil([&] { return Status()->text() == "convert..."; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // inside the image by now
    const auto start = std::chrono::steady_clock::now();
    m_window.close();
    const auto closing = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_LT(closing, std::chrono::seconds(1)) << "the window waited for the worker";
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return m_window.StoppingConversions() == 0; }));
    const auto stopped = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("closing took %.3f s; the worker ended %.3f s after the close\n",
                std::chrono::duration<double>(closing).count(), stopped);
    EXPECT_TRUE(m_out.Names().empty()) << "neither the movie nor a temporary file";
    EXPECT_EQ(Status()->text(), "convert...");
    EXPECT_EQ(m_ended.count(), 0);
}

// The window never waits for a worker: this one is held inside its last
// step, writing to a FIFO whose one-page buffer is full, where no stop can
// reach it. Let go afterwards, it finishes the write it had started.
TEST_F(ConvertTest, ClosingNeverWaitsForAWorker) {
    AddImages(8);
    const auto fifo = m_out.Path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    ConvertTo(fifo);
    const auto waiting = [&] {
        int queued = 0;
        return ::ioctl(reader, FIONREAD, &queued) == 0 && queued == 4096;
    };
    ASSERT_TRUE(WaitUntil(waiting)) << "the worker never filled the FIFO";
    {
        const Watchdog watchdog("closing with a worker held", std::chrono::seconds(60));
        m_window.close();
    }
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    std::vector<unsigned char> movie;
    const auto drain = [&] {
        unsigned char buffer[4096];
        for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) {
            movie.insert(movie.end(), buffer, buffer + got);
        }
        return m_window.StoppingConversions() == 0;
    };
    EXPECT_TRUE(WaitUntil(drain));
    drain();
    ::close(reader);
    ASSERT_GT(movie.size(), 4096u);
    EXPECT_EQ(movie[4] | movie[5] << 8 | movie[6] << 16, static_cast<int>(movie.size())) << "one whole movie";
    EXPECT_EQ(m_out.Names(), Texts{"pipe"});
}

TEST_F(ConvertTest, ExitStopsConversionsAndEndsTheLoopWithStatusZero) {
    AddImages(24);
    ConvertTo(m_out.Path() / "a.swf");
    ConvertTo(m_out.Path() / "b.swf");
    // Exit as soon as the loop runs, while both are surely converting: 24
    // images can finish within any fixed wait on an idle machine.
    QTimer::singleShot(0, Control<QAction>("exitAction"), &QAction::trigger);
    int status = -1;
    {
        const Watchdog watchdog("exit", std::chrono::seconds(60));
        status = QApplication::exec();
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    // The process ends only once the stopped workers have (their runner waits
    // for them): what is left then is what a user would find.
    ASSERT_TRUE(WaitUntil([&] { return m_window.StoppingConversions() == 0; }));
    EXPECT_TRUE(m_out.Names().empty()) << testing::PrintToString(m_out.Names());
}

TEST_F(ConvertTest, DestroyingTheWindowMidConversionLeavesNothing) {
    auto window = std::make_unique<MainWindow>();
    window->SetOpenFileDialog([this](QWidget*) {
        QStringList files;
        for (int i = 0; i < 24; ++i) {
            const std::string name = "d" + std::to_string(i) + ".png";
            m_dir.CopyOf(CorpusImage("basn6a08.png"), name);
            files << m_dir.Q(name);
        }
        return files;
    });
    const QString output = QString::fromStdString((m_out.Path() / "movie.swf").string());
    window->SetSaveFileDialog([output](QWidget*, const QString&) { return output; });
    window->findChild<QPushButton*>("addButton")->click();
    window->findChild<QPushButton*>("convertButton")->click();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        const Watchdog watchdog("destroying the window", std::chrono::seconds(60));
        window.reset();
    }
    QTest::qWait(100);  // queued reports for the destroyed window must be dropped
    EXPECT_TRUE(m_out.Names().empty());
}

}  // namespace
}  // namespace veldrin::testing_qt
