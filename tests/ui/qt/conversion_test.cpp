#include <QAction>
#include <QSignalSpy>
#include <QTimer>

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
    const std::uint32_t length =
        bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<std::uint32_t>(bytes[7]) << 24);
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
    m_dir.Text("notes.png", "this is not an image");
    AddThroughDialog({m_dir.Q("notes.png")});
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
    EXPECT_EQ(m_progress, (std::vector<int>{33, 67}));  // the bar keeps its last value
    const auto bytes = ReadAll(output);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old content");
    EXPECT_EQ(m_out.Names(), Texts{"movie.swf"});
}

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

TEST_F(ConvertTest, ExitStopsConversionsAndEndsTheLoopWithStatusZero) {
    AddImages(24);
    ConvertTo(m_out.Path() / "a.swf");
    ConvertTo(m_out.Path() / "b.swf");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QTimer::singleShot(0, Control<QAction>("exitAction"), &QAction::trigger);
    int status = -1;
    {
        const Watchdog watchdog("exit", std::chrono::seconds(60));
        status = QApplication::exec();
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_window.RunningConversions(), 0u);
    EXPECT_TRUE(m_out.Names().empty());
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
    window->SetSaveFileDialog([output](QWidget*) { return output; });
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
