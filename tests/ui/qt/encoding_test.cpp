// The Encoding choice beside the quality and a row's own encoding from its
// context menu, driven as a user does, down to the bitmap tags in the movie.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include "swf_tags.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/resource_table_model.h"
#include "window_fixture.h"
#include "zlib_test_util.h"

namespace veldrin::testing_qt {
namespace {

using Texts = std::vector<std::string>;

// Every test starts from three corpus images added through the Add dialog. Each test reads the
// result back from the list's columns or from the bitmap tags of a movie written into m_out.
class EncodingTest : public WindowTest {
protected:
    // The output folder must exist before any conversion writes into it. The three rows keep the
    // order of the file list passed to the dialog.
    void SetUp() override {
        std::filesystem::create_directories(m_out.Path());
        QStringList files;
        for (const char* name : {"basn6a08.png", "basn2c08.png", "f02n2c08.png"}) {
            files << m_dir.Q(std::string(name));
            m_dir.CopyOf(CorpusImage(name), name);
        }
        AddThroughDialog(files);
    }

    int EncodingColumn() { return kEncodingColumn; }

    // Right-click on the selected rows, then a choice from the menu that opens.
    void ChooseForSelected(const char* pAction) {
        // The menu opens at the centre of the first selected row's cell, so a row must be selected
        // first, as SelectRow does. The event goes to the viewport, which is where the view
        // receives mouse input.
        const QRect cell = List()->visualRect(List()->selectionModel()->selectedRows().first());
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                List()->viewport()->mapToGlobal(cell.center()));
        // sendEvent delivers the event synchronously, so the menu can be checked for visibility at
        // once.
        QApplication::sendEvent(List()->viewport(), &event);
        auto* menu = Control<QMenu>("encodingMenu");
        ASSERT_TRUE(menu->isVisible());
        Control<QAction>(pAction)->trigger();
        // The action is triggered in code rather than clicked, so the menu is hidden by hand to
        // leave it closed for the next call.
        menu->hide();
    }

    void SelectRow(int pRow) {
        // Clearing first leaves pRow as the only selection. The Rows flag selects the whole row,
        // so selectedRows() returns exactly that row.
        List()->clearSelection();
        List()->selectionModel()->select(List()->model()->index(pRow, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The bitmap tag code of each image in a movie, in order.
    std::vector<std::uint16_t> BitmapTags(const std::filesystem::path& pMovie) {
        const std::vector<unsigned char> movie = ReadAll(pMovie);
        std::vector<std::uint16_t> codes;
        for (const test::Tag& tag : test::SplitTags(std::vector<std::uint8_t>(movie.begin(), movie.end()), 8 + 45)) {
            // The tests below show which code each choice writes: JPEG gives 35, Lossless gives 36
            // and PNG gives 21. Every other tag is skipped, so the vector holds one code per
            // image, in list order.
            if (tag.Code == 21 || tag.Code == 35 || tag.Code == 36) {
                codes.push_back(tag.Code);
            }
        }
        return codes;
    }

    std::vector<std::uint16_t> Convert(const std::string& pName) {
        ConvertTo(m_out.Path() / pName);
        // The spy counts every ConversionEnded signal of the test, so the wait compares against
        // the conversions already finished. This way each call waits for its own conversion to
        // end. The counter goes up even if the wait times out, and the tags are still read.
        EXPECT_TRUE(WaitUntil([&] { return m_ended.count() > m_iConversions; }));
        ++m_iConversions;
        return BitmapTags(m_out.Path() / pName);
    }

    TempDir m_out;
    QSignalSpy m_ended{&m_window, &MainWindow::ConversionEnded};
    int m_iConversions = 0;
};

// The box starts at its first item. For example, with three rows the Encoding column reads JPEG
// three times and the movie holds tags 35, 35, 35.
TEST_F(EncodingTest, TheChoiceSitsBesideTheQualityAndStartsAtJpeg) {
    auto* box = Control<QComboBox>("encodingBox");
    EXPECT_EQ(Control<QLabel>("encodingLabel")->text(), "Encoding");
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(0), "JPEG");
    EXPECT_EQ(box->itemText(1), "Lossless");
    EXPECT_EQ(box->itemText(2), "PNG");
    EXPECT_EQ(box->itemText(3), "Auto");
    EXPECT_EQ(box->currentText(), "JPEG");
    EXPECT_EQ(List()->model()->headerData(EncodingColumn(), Qt::Horizontal).toString(), "Encoding");
    EXPECT_EQ(ColumnTexts(EncodingColumn()), (Texts{"JPEG", "JPEG", "JPEG"}));
    EXPECT_EQ(Convert("default.swf"), (std::vector<std::uint16_t>{35, 35, 35}));
}

TEST_F(EncodingTest, TheWindowsChoiceReachesEveryRowAndTheMovie) {
    Control<QComboBox>("encodingBox")->setCurrentText("Lossless");
    EXPECT_EQ(ColumnTexts(EncodingColumn()), (Texts{"Lossless", "Lossless", "Lossless"}));
    EXPECT_EQ(Convert("lossless.swf"), (std::vector<std::uint16_t>{36, 36, 36}));
    Control<QComboBox>("encodingBox")->setCurrentText("PNG");
    EXPECT_EQ(Convert("png.swf"), (std::vector<std::uint16_t>{21, 21, 21}));
}

// A row's own choice is shown with " (own)" and stays when the box changes. The Default action
// drops it, and the row then follows the box again.
TEST_F(EncodingTest, ARowsOwnEncodingOutlivesTheWindowsChoiceUntilReset) {
    SelectRow(1);
    ChooseForSelected("encodingPNGAction");
    EXPECT_EQ(ColumnTexts(EncodingColumn()), (Texts{"JPEG", "PNG (own)", "JPEG"}));
    Control<QComboBox>("encodingBox")->setCurrentText("Lossless");
    EXPECT_EQ(ColumnTexts(EncodingColumn()), (Texts{"Lossless", "PNG (own)", "Lossless"}));
    EXPECT_EQ(Convert("mixed.swf"), (std::vector<std::uint16_t>{36, 21, 36}));

    ChooseForSelected("encodingDefaultAction");
    EXPECT_EQ(ColumnTexts(EncodingColumn()), (Texts{"Lossless", "Lossless", "Lossless"}));
    EXPECT_EQ(Convert("reset.swf"), (std::vector<std::uint16_t>{36, 36, 36}));
}

// A row's own encoding is what its "In movie" cell and the status bar's
// movie size count: the size shown is the size written.
TEST_F(EncodingTest, ARowsOwnEncodingIsWhatItsSizeCounts) {
    // The estimate must be positive as well as nothing pending, so the check does not pass before
    // the first sizes are counted.
    const auto sized = [&] { return m_window.Survey().SizesPending() == 0 && m_window.EstimatedMovieBytes() > 0; };
    ASSERT_TRUE(WaitUntil(sized));
    const QString jpegSize = List()->model()->index(1, kInMovieColumn).data().toString();
    SelectRow(1);
    ChooseForSelected("encodingLosslessAction");
    ASSERT_TRUE(WaitUntil(sized));
    EXPECT_NE(List()->model()->index(1, kInMovieColumn).data().toString(), jpegSize);
    Convert("own.swf");
    // The estimate is compared byte for byte with the file, not approximately.
    EXPECT_EQ(m_window.EstimatedMovieBytes(), std::filesystem::file_size(m_out.Path() / "own.swf"));
    ChooseForSelected("encodingDefaultAction");
    ASSERT_TRUE(WaitUntil(sized));
    EXPECT_EQ(List()->model()->index(1, kInMovieColumn).data().toString(), jpegSize);
}

// The quality has nothing to change in a lossless row: its size stays as it is.
TEST_F(EncodingTest, QualityLeavesALosslessRowSized) {
    const auto sized = [&] { return m_window.Survey().SizesPending() == 0 && m_window.EstimatedMovieBytes() > 0; };
    ASSERT_TRUE(WaitUntil(sized));
    SelectRow(1);
    ChooseForSelected("encodingLosslessAction");
    ASSERT_TRUE(WaitUntil(sized));
    const QString lossless = List()->model()->index(1, kInMovieColumn).data().toString();
    const QString jpeg = List()->model()->index(0, kInMovieColumn).data().toString();
    Control<QSlider>("qualitySlider")->setValue(3);
    // This is checked right after the slider moves, before any sizing finishes. Only the two JPEG
    // rows are queued again; the lossless row is not.
    EXPECT_EQ(m_window.Survey().SizesPending(), 2U) << "the two JPEG rows alone are sized again";
    EXPECT_EQ(List()->model()->index(1, kInMovieColumn).data().toString(), lossless);
    ASSERT_TRUE(WaitUntil(sized));
    EXPECT_NE(List()->model()->index(0, kInMovieColumn).data().toString(), jpeg);
    Convert("low.swf");
    EXPECT_EQ(m_window.EstimatedMovieBytes(), std::filesystem::file_size(m_out.Path() / "low.swf"));
}

// The own encoding belongs to the image: it moves with its row when sorted.
TEST_F(EncodingTest, AnOwnEncodingFollowsItsImageWhenTheListIsSorted) {
    SelectRow(0);
    ChooseForSelected("encodingAutoAction");
    // Descending by file name gives f02n2c08, basn6a08, basn2c08. The loop matches rows by name,
    // not position, so it does not depend on that order.
    List()->horizontalHeader()->sectionClicked(1);  // file names descending: basn6a08 moves to the middle
    const Texts names = ColumnTexts(1);
    const Texts encodings = ColumnTexts(EncodingColumn());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].find("basn6a08") != std::string::npos) {
            // "Auto: lossless (own)" once sized: what Auto chose shows too.
            EXPECT_TRUE(encodings[i].starts_with("Auto") && encodings[i].ends_with(" (own)")) << encodings[i];
        } else {
            EXPECT_EQ(encodings[i], "JPEG") << names[i];
        }
    }
}

}  // namespace
}  // namespace veldrin::testing_qt
