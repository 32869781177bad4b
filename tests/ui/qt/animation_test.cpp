// "Animate GIFs" driven as a user drives it: the option in the panel, the
// rows that say how many frames, the preview that plays them, and the size
// that counts every one.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include "gif_writer.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/preview_pane.h"
#include "ui/qt/resource_table_model.h"
#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

// Fixture with two rows, the four-picture GIF first and a 2×2 PNG second. The tests address them
// as rows 0 and 1 in that order. The animate option is off when a test begins, as the first test
// checks.
class AnimationTest : public WindowTest {
protected:
    void SetUp() override {
        // Convert writes into m_out, so the folder must exist before any test converts.
        std::filesystem::create_directories(m_out.Path());
        // Red, green, blue, then green again: 4 pictures, each 10 hundredths (2 movie frames).
        std::vector<test::GifFrameSpec> frames;
        for (const std::uint8_t colour : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{1}}) {
            // Each picture is a solid 40×30 frame of one palette colour, so the centre pixel alone
            // tells which picture is shown.
            frames.push_back(test::SolidFrame(40, 30, colour));
        }
        m_gif = m_dir.Path() / "spinner.gif";
        test::WriteFile(m_gif, test::MakeGif(40, 30, frames));
        m_png = m_dir.Path() / "still.png";
        // Sixteen 0xFF bytes for a 2×2 image. This still file checks that the frame count and the
        // player apply only to the animated one.
        test::WriteFile(m_png, test::MakePng(2, 2, std::vector<std::uint8_t>(16, 0xFF)));
        // Added in this order, so the GIF is row 0 and the PNG row 1.
        AddThroughDialog({QString::fromStdString(m_gif.string()), QString::fromStdString(m_png.string())});
    }
    // Waits until sizes and thumbnails are all done and an estimate exists. It is called after
    // each toggle, so the estimate and Dimensions cells read next reflect the new setting.
    bool WaitForSizes() {
        return WaitUntil([&] {
            return m_window.Survey().SizesPending() == 0 && m_window.Survey().ThumbnailsPending() == 0 &&
                   m_window.EstimatedMovieBytes() > 0;
        });
    }
    // Read only for failure messages.
    std::string Title() { return Control<QWidget>("previewTitle")->property("text").toString().toStdString(); }
    QString Dimensions(int pRow) { return List()->model()->index(pRow, kDimensionsColumn).data().toString(); }
    // All three must hold at once. A preview still loading, still showing the previous file, or
    // loaded before the animate option took effect does not pass.
    bool WaitForPreviewOf(const std::filesystem::path& pFile, int pFrames) {
        return WaitUntil([&] {
            return !m_window.Preview().Busy() &&
                   m_window.Preview().ShownFile() == QString::fromStdString(pFile.native()) &&
                   m_window.Preview().FrameCount() == pFrames;
        });
    }
    std::vector<std::uint8_t> Convert(const std::string& pName) {
        // The spy is attached before ConvertTo, so a ConversionEnded emitted quickly is still
        // counted.
        QSignalSpy ended(&m_window, &MainWindow::ConversionEnded);
        ConvertTo(m_out.Path() / pName);
        EXPECT_TRUE(WaitUntil([&] { return ended.count() > 0; }));
        EXPECT_EQ(Status()->text(), "complete!!");
        // Returns the written bytes so a test can compare them with the estimate and split them
        // into tags.
        return test::ReadFile(m_out.Path() / pName);
    }

    TempDir m_out;
    std::filesystem::path m_gif;
    std::filesystem::path m_png;
};

TEST_F(AnimationTest, RowsSayHowManyFramesOnceAnimating) {
    ASSERT_TRUE(WaitForSizes());
    EXPECT_EQ(Dimensions(0), "40 × 30") << "off: the first frame alone";
    const std::uint64_t still = m_window.EstimatedMovieBytes();
    Control<QCheckBox>("animateBox")->click();
    ASSERT_TRUE(WaitForSizes());
    // 4 pictures of 2 movie frames each give 8 frames; the PNG row gains no count.
    EXPECT_EQ(Dimensions(0), "40 × 30, 8 frames");
    EXPECT_EQ(Dimensions(1), "2 × 2");
    EXPECT_GT(m_window.EstimatedMovieBytes(), still) << "every picture counts";
    // The size shown is the size written.
    const std::vector<std::uint8_t> movie = Convert("animated.swf");
    // Byte for byte: the estimate must be the written size exactly.
    EXPECT_EQ(m_window.EstimatedMovieBytes(), movie.size());
    std::vector<int> codes;
    for (const test::Tag& tag : test::SplitTags(movie, 8 + 45)) {
        codes.push_back(tag.Code);
    }
    // Four pictures (bitmap, shape), the sprite, its placement; the PNG; ShowFrame, End.
    EXPECT_EQ(codes, (std::vector<int>{35, 2, 35, 2, 35, 2, 35, 2, 39, 26, 35, 2, 39, 26, 1, 0}));

    Control<QCheckBox>("animateBox")->click();
    ASSERT_TRUE(WaitForSizes());
    EXPECT_EQ(Dimensions(0), "40 × 30");
    // Switching back restores the first estimate exactly, so nothing from the animated setting
    // lingers.
    EXPECT_EQ(m_window.EstimatedMovieBytes(), still);
}

TEST_F(AnimationTest, PreviewPlaysTheMoviesFramesFromAStop) {
    Control<QComboBox>("encodingBox")->setCurrentText("Lossless");  // exact colours to look at
    Control<QCheckBox>("animateBox")->click();
    List()->selectRow(0);
    ASSERT_TRUE(WaitForPreviewOf(m_gif, 8)) << Title() << ", " << m_window.Preview().FrameCount() << " frames";
    auto* play = Control<QToolButton>("previewPlayButton");
    auto* slider = Control<QSlider>("previewFrameSlider");
    EXPECT_TRUE(play->isVisibleTo(&m_window));
    EXPECT_FALSE(m_window.Preview().Playing()) << "stopped when opened";
    EXPECT_EQ(m_window.Preview().CurrentFrame(), 0);
    EXPECT_EQ(Control<QLabel>("previewFrameLabel")->text(), "1 / 8");
    // (20, 15) is the centre of the 40×30 image, and Lossless keeps the colour exact enough to
    // compare with qRgb(255, 0, 0).
    const QRgb red = m_window.Preview().ShownImage().pixel(20, 15);
    EXPECT_EQ(red, qRgb(255, 0, 0));

    // Frames 3 and 4 (from 1) show the second picture, green.
    slider->setValue(2);
    // Movie frame k shows picture k / 2, so slider value 2 shows the second picture. The label
    // counts from one, hence "3 / 8".
    EXPECT_EQ(m_window.Preview().ShownImage().pixel(20, 15), qRgb(0, 160, 0));
    EXPECT_EQ(Control<QLabel>("previewFrameLabel")->text(), "3 / 8");
    slider->setValue(4);
    // Value 4 is frame 5, the third picture, blue.
    EXPECT_EQ(m_window.Preview().ShownImage().pixel(20, 15), qRgb(0, 0, 255));

    play->click();
    EXPECT_TRUE(m_window.Preview().Playing());
    EXPECT_EQ(play->text(), "Pause");
    // It plays on past the last frame, back to the first: a sprite loops.
    ASSERT_TRUE(WaitUntil([&] { return m_window.Preview().CurrentFrame() == 0; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return m_window.Preview().CurrentFrame() == 2; }, 10000));
    play->click();
    EXPECT_FALSE(m_window.Preview().Playing());
    const int paused = m_window.Preview().CurrentFrame();
    // Each picture lasts 10 hundredths over 2 movie frames, so one frame is 50 ms. 300 ms would
    // span six frames if playback were still running.
    QTest::qWait(300);
    EXPECT_EQ(m_window.Preview().CurrentFrame(), paused) << "a pause holds the frame";

    // Another image, and back: stopped on the first frame again.
    List()->selectRow(1);
    ASSERT_TRUE(WaitForPreviewOf(m_png, 1));
    // The PNG has one frame, so the play button is hidden.
    EXPECT_FALSE(play->isVisibleTo(&m_window)) << "a still image has no player";
    List()->selectRow(0);
    ASSERT_TRUE(WaitForPreviewOf(m_gif, 8));
    EXPECT_FALSE(m_window.Preview().Playing());
    // Returning to the GIF starts it stopped at frame 0 rather than on the frame where it was
    // paused.
    EXPECT_EQ(m_window.Preview().CurrentFrame(), 0);
}

}  // namespace
}  // namespace veldrin::testing_qt
