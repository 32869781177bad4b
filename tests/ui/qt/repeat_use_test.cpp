// The window as a regular user meets it on the second day: what it
// remembers, how it sorts and selects, its row menu, the status bar telling
// the truth, Show in Folder, Add Folder, the manual and About.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <set>

#include "png_writer.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/help_window.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/preview_pane.h"
#include "ui/qt/resource_table_model.h"
#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

// A square of pSide pixels in one colour, half transparent at its left.
std::vector<std::uint8_t> Square(std::uint32_t pSide, std::uint8_t pShade) {
    // Pixels are appended row by row, four bytes each: red is pShade, green x*3 and blue y*5, both
    // cut to 8 bits, so for side 100 the value x = 90 gives 270, stored as 14. Alpha is 128 for x
    // below pSide/2; with side 9 that is columns 0 to 3 only, four of nine.
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < pSide; ++y) {
        for (std::uint32_t x = 0; x < pSide; ++x) {
            rgba.insert(rgba.end(), {pShade, static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 5),
                                     static_cast<std::uint8_t>(x < pSide / 2 ? 128 : 255)});
        }
    }
    // The result holds pSide*pSide*4 bytes, e.g. 256 for side 8, ready for test::MakePng with the
    // same width and height.
    return rgba;
}

// Builds on WindowTest with a separate output folder, a spy on the window's ConversionEnded signal
// and helpers that wait for the window's background work, select rows and read the selection back.
class RepeatUseTest : public WindowTest {
protected:
    // The output folder must exist before any ConvertTo call writes a movie into it.
    void SetUp() override { std::filesystem::create_directories(m_out.Path()); }

    // Parent folders are created first, so names such as "pictures/a.png" or "set/b.png" work; the
    // returned path is what AddFiles takes.
    std::filesystem::path WriteSquare(const std::string& pName, std::uint32_t pSide, std::uint8_t pShade = 90) {
        const auto path = m_dir.Path() / pName;
        std::filesystem::create_directories(path.parent_path());
        test::WriteFile(path, test::MakePng(pSide, pSide, Square(pSide, pShade)));
        return path;
    }
    // True once no image check runs and the survey has neither sizes nor thumbnails pending;
    // sorting by dimensions or by bytes in the movie reads those results, so the tests wait for
    // this before sorting.
    bool WaitForSizes() {
        return WaitUntil([&] {
            return !m_window.CheckingImages() && m_window.Survey().SizesPending() == 0 &&
                   m_window.Survey().ThumbnailsPending() == 0;
        });
    }
    // The spy keeps every emission since the fixture was built, so a second conversion in one test
    // must wait for a count of 2, not 1.
    bool WaitForEnded(int pCount = 1) {
        return WaitUntil([&] { return m_ended.count() >= pCount; });
    }
    // Column 0 of each selected row, e.g. "n103" for n103.png; a set, so the order in which rows
    // were selected does not matter to the comparison.
    std::set<std::string> SelectedNames() {
        std::set<std::string> names;
        for (const QModelIndex& index : List()->selectionModel()->selectedRows(0)) {
            names.insert(index.data().toString().toStdString());
        }
        return names;
    }
    // siblingAtColumn(0) gives the name even when the current cell lies in another column.
    std::string CurrentName() { return List()->currentIndex().siblingAtColumn(0).data().toString().toStdString(); }
    // Focus goes to the list first so later key clicks such as Delete or Shift+F10 reach it;
    // ClearAndSelect with Rows replaces any earlier selection by the whole row and makes it
    // current.
    void SelectRow(int pRow) {
        List()->setFocus();
        List()->selectionModel()->setCurrentIndex(List()->model()->index(pRow, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Looks the action up by object name through Control, like the widgets.
    QAction* Action(const char* pName) { return Control<QAction>(pName); }

    // Movies are written here, apart from the input images in m_dir.
    TempDir m_out;
    // Connected once the fixture is built, so it only counts conversions of m_window, never of a
    // second window a test creates.
    QSignalSpy m_ended{&m_window, &MainWindow::ConversionEnded};
};

// ---- Remembered ----------------------------------------------------------

TEST_F(RepeatUseTest, OptionsWindowAndPreviewSurviveARestart) {
    // Every remembered control is moved off its default; the second window below must find the
    // same state after m_window is closed.
    Control<QCheckBox>("compressBox")->setChecked(true);
    Control<QCheckBox>("keepJpegBox")->setChecked(true);
    Control<QSlider>("qualitySlider")->setValue(3);
    Control<QComboBox>("encodingBox")->setCurrentText("PNG");
    Control<QToolButton>("previewWhiteButton")->setChecked(true);
    m_window.resize(900, 640);
    auto* splitter = Control<QSplitter>("listSplitter");
    // The splitter may adjust the requested sizes to fit, so the sizes it actually took are read
    // back and used for the comparison.
    splitter->setSizes({200, 300});
    const QList<int> sizes = splitter->sizes();
    // The preview is hidden after the sizes were read; the restarted window must remember both
    // that it was hidden and the height it had.
    Action("previewAction")->setChecked(false);
    m_window.close();

    // A new window in the same process reads the same QSettings store, the temporary folder set up
    // in main.
    MainWindow again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.findChild<QCheckBox*>("compressBox")->isChecked());
    EXPECT_TRUE(again.findChild<QCheckBox*>("keepJpegBox")->isChecked());
    EXPECT_EQ(again.findChild<QSlider*>("qualitySlider")->value(), 3);
    EXPECT_EQ(again.findChild<QComboBox*>("encodingBox")->currentText(), "PNG");
    EXPECT_TRUE(again.findChild<QToolButton*>("previewWhiteButton")->isChecked());
    EXPECT_FALSE(again.findChild<QAction*>("previewAction")->isChecked());
    EXPECT_EQ(again.size(), QSize(900, 640));
    again.findChild<QAction*>("previewAction")->setChecked(true);
    // value(1) is the preview's part of the splitter and gives 0 if the splitter has no second
    // pane.
    EXPECT_EQ(again.findChild<QSplitter*>("listSplitter")->sizes().value(1), sizes.value(1))
        << "the preview's height, as left; the list takes the rest";
}

// The defaults this test expects are quality 8 and JPEG, unchecked boxes; the second window proves
// the restored values were written, not only shown.
TEST_F(RepeatUseTest, RestoreDefaultsPutsEveryOptionBackAndIsRemembered) {
    Control<QCheckBox>("compressBox")->setChecked(true);
    Control<QCheckBox>("keepJpegBox")->setChecked(true);
    Control<QSlider>("qualitySlider")->setValue(2);
    Control<QComboBox>("encodingBox")->setCurrentText("Auto");
    Control<QToolButton>("restoreDefaultsButton")->click();
    EXPECT_FALSE(Control<QCheckBox>("compressBox")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("keepJpegBox")->isChecked());
    EXPECT_EQ(Control<QSlider>("qualitySlider")->value(), 8);
    EXPECT_EQ(Control<QComboBox>("encodingBox")->currentText(), "JPEG");
    // Built but not shown: constructing the window is enough for it to read its settings.
    MainWindow again;
    EXPECT_EQ(again.findChild<QSlider*>("qualitySlider")->value(), 8);
    EXPECT_EQ(again.findChild<QComboBox*>("encodingBox")->currentText(), "JPEG");
}

// A settings file edited by hand, or an encoding a later version dropped.
TEST_F(RepeatUseTest, AValueAControlCannotTakeLeavesItsDefault) {
    // A default QSettings uses the organization, application name and INI path set in main, the
    // same store the window reads.
    QSettings settings;
    // Each value is one its control cannot hold; the window must keep its default for each instead
    // of failing.
    settings.setValue("options/quality", 42);
    settings.setValue("options/encoding", "WebP");
    settings.setValue("options/compress", "perhaps");
    settings.setValue("window/geometry", QByteArray("not a geometry"));
    // Written out before the window below reads the file.
    settings.sync();
    MainWindow again;
    EXPECT_EQ(again.findChild<QSlider*>("qualitySlider")->value(), 8);
    EXPECT_EQ(again.findChild<QComboBox*>("encodingBox")->currentText(), "JPEG");
    EXPECT_FALSE(again.findChild<QCheckBox*>("compressBox")->isChecked());
}

// After one conversion, the save dialog proposes the last movie's path and the Add dialog starts
// in the images' folder.
TEST_F(RepeatUseTest, TheLastMovieAndTheImagesFolderAreOfferedAfterARestart) {
    AddFiles({WriteSquare("pictures/a.png", 8)});
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitForEnded());
    m_window.close();

    MainWindow again;
    QString proposed;
    // The stub records the proposed name and returns an empty string.
    again.SetSaveFileDialog([&](QWidget*, const QString& pProposed) {
        proposed = pProposed;
        return QString();
    });
    again.findChild<QPushButton*>("convertButton")->click();
    EXPECT_EQ(proposed.toStdString(), (m_out.Path() / "movie.swf").string());
    // The real Add dialog opens where the images came from.
    QString folder;
    // trigger() blocks while the modal dialog runs, so a zero-delay timer reads its folder from
    // inside that loop and rejects it, letting trigger() return; without a dialog the folder stays
    // empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    again.findChild<QAction*>("addImagesAction")->trigger();
    // The folder of the added image, not the output folder where the movie went.
    EXPECT_EQ(folder.toStdString(), (m_dir.Path() / "pictures").string());
}

// With Keep JPEG files on, the JPEG bytes must reappear unchanged inside the movie.
TEST_F(RepeatUseTest, KeepJpegFilesPutsTheFileIntoTheMovieAsItIs) {
    const auto jpeg = m_dir.CopyOf(test::Corpus("jpeg/hopper.jpg"), "hopper.jpg");
    AddFiles({jpeg});
    Control<QCheckBox>("keepJpegBox")->setChecked(true);
    ConvertTo(m_out.Path() / "kept.swf");
    ASSERT_TRUE(WaitForEnded());
    const auto file = ReadAll(jpeg);
    const auto movie = ReadAll(m_out.Path() / "kept.swf");
    // The entropy-coded data up to the end marker, byte for byte.
    const std::vector<unsigned char> tail(file.end() - 256, file.end());
    EXPECT_NE(std::search(movie.begin(), movie.end(), tail.begin(), tail.end()), movie.end());
}

// ---- Sorting and selection -----------------------------------------------

struct SortCase {
    // Used as the test's name suffix and in failure messages.
    const char* Name;
    // The header section to click.
    int Column;
    // The second click must give the same texts reversed.
    Texts FirstClick;  // of the column's texts: descending
};

// Makes gtest print the case's name instead of its raw bytes.
void PrintTo(const SortCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class SortTest : public RepeatUseTest, public testing::WithParamInterface<SortCase> {};

// Sides 9, 100 and 48: as text "9 × 9" would sort above "48 × 48".
TEST_P(SortTest, EachColumnSortsDescendingThenAscending) {
    // Rows start in add order: mid, big, small. Row 0 (mid) becomes PNG and row 1 (big) Lossless;
    // small keeps the default, JPEG. Descending by encoding name then gives "PNG (own)", "Lossless
    // (own)", "JPEG".
    const SortCase& c = GetParam();
    AddFiles({WriteSquare("mid.png", 48, 10), WriteSquare("big.png", 100, 20), WriteSquare("small.png", 9, 30)});
    ASSERT_TRUE(WaitForSizes());
    SelectRow(0);
    Action("encodingPNGAction")->trigger();
    SelectRow(1);
    Action("encodingLosslessAction")->trigger();
    // Waits again so the sizes for the changed encodings have settled before the sort.
    ASSERT_TRUE(WaitForSizes());
    // Emitting the header's signal directly acts as a click without a mouse; the first click sorts
    // descending.
    List()->horizontalHeader()->sectionClicked(c.Column);
    EXPECT_EQ(ColumnTexts(c.Column), c.FirstClick);
    EXPECT_EQ(List()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    List()->horizontalHeader()->sectionClicked(c.Column);
    Texts ascending = c.FirstClick;
    // Reversing the expected texts is right here because no two of the three rows tie in any
    // column.
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(ColumnTexts(c.Column), ascending);
}

// The lambda names each test after the case's Name, so names must stay letters, digits and
// underscores as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Columns, SortTest,
    testing::Values(SortCase{"PixelCount", kDimensionsColumn, {"100 × 100", "48 × 48", "9 × 9"}},
                    SortCase{"InstanceName", 0, {"small", "mid", "big"}},
                    SortCase{"EncodingByName", kEncodingColumn, {"PNG (own)", "Lossless (own)", "JPEG"}}),
    [](const testing::TestParamInfo<SortCase>& pInfo) { return std::string(pInfo.param.Name); });

// Reads the survey's byte count for each row in the window's item order after the sort; is_sorted
// over the reversed range checks that the count never grows from top to bottom.
TEST_F(RepeatUseTest, InMovieSortsByBytesNotByText) {
    AddFiles({WriteSquare("mid.png", 48, 10), WriteSquare("big.png", 100, 20), WriteSquare("small.png", 9, 30)});
    ASSERT_TRUE(WaitForSizes());
    List()->horizontalHeader()->sectionClicked(kInMovieColumn);
    std::vector<std::size_t> bytes;
    for (const ResourceItem& item : m_window.Items().Items()) {
        bytes.push_back(m_window.Survey().Find(item.FileName())->SymbolBytes);
    }
    EXPECT_TRUE(std::is_sorted(bytes.rbegin(), bytes.rend())) << "the largest first";
    EXPECT_EQ(Names(), (Texts{"big", "mid", "small"}));
}

// Sixty rows n100 to n159; rows 3 and 5 are n103 and n105.
TEST_F(RepeatUseTest, ASortKeepsTheSelectedImagesSelectedAndInView) {
    std::vector<std::filesystem::path> files;
    files.reserve(60);
    for (int i = 0; i < 60; ++i) {
        files.push_back(
            m_dir.Text("n" + std::to_string(100 + i) + ".png", std::string(static_cast<std::size_t>(i), 'x')));
    }
    AddFiles(files);
    SelectRow(3);
    List()->selectionModel()->select(List()->model()->index(5, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Descending, row r holds n(159-r), so n105 moves to row 54 and n103 to row 56, far below the
    // first screen.
    List()->horizontalHeader()->sectionClicked(0);  // names descending: the two go to the end
    EXPECT_EQ(SelectedNames(), (std::set<std::string>{"n103", "n105"}));
    EXPECT_EQ(CurrentName(), "n103");
    // visualRect is in viewport coordinates, so meeting the viewport's rect means the current row
    // is at least partly visible.
    const QRect current = List()->visualRect(List()->currentIndex());
    EXPECT_TRUE(List()->viewport()->rect().intersects(current)) << "scrolled into view";
}

// a b c d: deleting b selects c, deleting c selects d, and deleting d, now the last row, leaves
// only a, which is then selected.
TEST_F(RepeatUseTest, DeleteSelectsTheNextRowSoThatDeleteGoesOn) {
    AddFiles({m_dir.Text("a.png", "x"), m_dir.Text("b.png", "x"), m_dir.Text("c.png", "x"), m_dir.Text("d.png", "x")});
    SelectRow(1);
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(Names(), (Texts{"a", "c", "d"}));
    EXPECT_EQ(SelectedNames(), std::set<std::string>{"c"});
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(SelectedNames(), std::set<std::string>{"d"});
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(Names(), Texts{"a"});
    EXPECT_EQ(SelectedNames(), std::set<std::string>{"a"}) << "the last row gone: the one before it";
}

// ---- The row menu --------------------------------------------------------

TEST_F(RepeatUseTest, ShiftF10AndTheMenuKeyOpenTheRowMenuWithItsEncodingChecked) {
    // Row b gets its own PNG encoding; row a keeps the default, so each key is tried on row a
    // first.
    AddFiles({m_dir.Text("a.png", "x"), m_dir.Text("b.png", "x")});
    SelectRow(1);
    Action("encodingPNGAction")->trigger();
    auto* menu = Control<QMenu>("encodingMenu");
    for (const QKeyCombination key : {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), QKeyCombination(Qt::Key_Menu)}) {
        SelectRow(0);
        QTest::keyClick(List(), key.key(), key.keyboardModifiers());
        // The menu may appear only after further events, hence the wait; the combined key value
        // names which key failed.
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 5000)) << key.toCombined();
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                // Mnemonic ampersands are removed so the texts compare as shown.
                texts << action->text().remove('&');
            }
        }
        EXPECT_EQ(texts, (QStringList{"Rename", "Remove", "Move Up", "Move Down", "Show in Folder", "Use default",
                                      "JPEG", "Lossless", "PNG", "Auto"}));
        EXPECT_TRUE(Action("encodingDefaultAction")->isChecked()) << "row a has no encoding of its own";
        // Closed so the next key opens it afresh.
        menu->close();
    }
    // Opened on row b, the menu must check b's own PNG and not the default.
    SelectRow(1);
    QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 5000));
    EXPECT_TRUE(Action("encodingPNGAction")->isChecked());
    EXPECT_FALSE(Action("encodingDefaultAction")->isChecked());
    menu->close();
}

// The opener receives the image's path; when it reports success the path box stays hidden.
TEST_F(RepeatUseTest, ShowInFolderOfAnImageWithNothingToOpenItLeavesThePathToCopy) {
    const auto file = m_dir.Text("shots/a.png", "x");
    AddFiles({file});
    SelectRow(0);
    QString shown;
    m_window.SetFolderOpener([&](const QString& pFile) {
        shown = pFile;
        return true;
    });
    Action("showImageInFolderAction")->trigger();
    EXPECT_EQ(shown.toStdString(), file.string());
    EXPECT_FALSE(Control<QWidget>("unopenedPath")->isVisible());

    // An opener that fails makes the window show the image's folder, "shots", read-only, with a
    // button that copies it.
    m_window.SetFolderOpener([](const QString&) { return false; });
    Action("showImageInFolderAction")->trigger();
    auto* path = Control<QLineEdit>("unopenedPath");
    ASSERT_TRUE(path->isVisible());
    EXPECT_EQ(path->text().toStdString(), (m_dir.Path() / "shots").string());
    EXPECT_TRUE(path->isReadOnly());
    Control<QToolButton>("copyPathButton")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path->text());
}

// ---- Status that is true -------------------------------------------------

TEST_F(RepeatUseTest, AnOutputThatIsOneOfTheImagesIsAnOutputErrorAndMarksNoRow) {
    // An output path equal to an input image is reported as an output error in the status bar, not
    // as a problem of that image's row.
    const auto image = m_dir.CopyOf(CorpusImage("basn6a08.png"), "logo.png");
    AddFiles({image});
    ASSERT_TRUE(WaitForSizes());
    ConvertTo(image);
    ASSERT_TRUE(WaitForEnded());
    EXPECT_TRUE(Status()->text().startsWith("error: ")) << Status()->text().toStdString();
    EXPECT_TRUE(Status()->text().contains("it is the input image"));
    EXPECT_TRUE(List()->model()->index(0, 0).data(Qt::DecorationRole).isNull()) << "the image is fine";
    EXPECT_TRUE(List()->model()->index(0, 0).data(Qt::ToolTipRole).isNull());
    // The window keeps the problem, and a save dialog made with it shows the same text in its
    // outputProblemLabel.
    const QString problem = m_window.OutputProblem();
    EXPECT_TRUE(problem.contains("cannot write: it is the input image"));
    // The save dialog opens with it the next time.
    const auto dialog = MakeSaveFileDialog(&m_window, QString::fromStdString(image.string()), problem);
    const auto* note = dialog->findChild<QLabel*>("outputProblemLabel");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), problem);
    // A later successful conversion clears the problem; the spy already holds the first
    // conversion, hence the count of 2.
    ConvertTo(m_out.Path() / "fine.swf");
    ASSERT_TRUE(WaitForEnded(2));
    EXPECT_TRUE(m_window.OutputProblem().isEmpty());
}

// broken.png is a text file, so the conversion fails on that row.
TEST_F(RepeatUseTest, AnErrorLeavesWithTheRowItWasAbout) {
    AddFiles({m_dir.CopyOf(CorpusImage("basn6a08.png"), "good.png"),
              m_dir.CopyOf(test::Fixture("not_an_image.txt"), "broken.png")});
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitForEnded());
    ASSERT_TRUE(Status()->text().startsWith("error: "));
    SelectRow(0);
    // Removing good.png, row 0, keeps the error; the second removal takes broken.png, the row it
    // was about, and clears the status.
    Control<QPushButton>("removeButton")->click();
    EXPECT_TRUE(Status()->text().startsWith("error: ")) << "another row's removal leaves it";
    SelectRow(0);
    Control<QPushButton>("removeButton")->click();
    EXPECT_EQ(Status()->text(), "");
}

// Adding an image after a conversion hides the result label.
TEST_F(RepeatUseTest, AResultLeavesWhenTheListChanges) {
    AddFiles({WriteSquare("a.png", 8)});
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitForEnded());
    auto* result = Control<QWidget>("resultLabel");
    ASSERT_TRUE(result->isVisible());
    AddFiles({WriteSquare("b.png", 8)});
    EXPECT_FALSE(result->isVisible());
}

// With compression on, the size estimate shows before conversion and is hidden once the real size
// of the result is shown.
TEST_F(RepeatUseTest, ACompressedMovieShowsOnlyItsRealSize) {
    AddFiles({WriteSquare("a.png", 40)});
    Control<QCheckBox>("compressBox")->setChecked(true);
    ASSERT_TRUE(WaitForSizes());
    auto* estimate = Control<QLabel>("movieSizeLabel");
    EXPECT_TRUE(estimate->isVisible());
    ConvertTo(m_out.Path() / "movie.swf");
    ASSERT_TRUE(WaitForEnded());
    EXPECT_TRUE(Control<QWidget>("resultLabel")->isVisible());
    EXPECT_FALSE(estimate->isVisible()) << "the estimate beside the real size says two things";
}

// ---- Adding --------------------------------------------------------------

TEST_F(RepeatUseTest, AddFolderSelectsTheNewRowsAndSaysHowManyCameAndWhatNot) {
    // The folder holds b.png, a.gif and readme.txt; only the text file is skipped. The stub
    // records the folder the dialog would start in and picks "set".
    AddFiles({m_dir.Text("first.png", "x")});
    m_dir.Text("set/b.png", "x");
    m_dir.Text("set/a.gif", "x");
    m_dir.Text("set/readme.txt", "x");
    QString start = "unasked";
    m_window.SetFolderDialog([&](QWidget*, const QString& pStart) {
        start = pStart;
        return m_dir.Q("set");
    });
    Action("addFolderAction")->trigger();
    EXPECT_EQ(start, "") << "nothing remembered yet";
    // New rows come after the existing one, a before b; both become selected and the first is
    // current.
    EXPECT_EQ(Names(), (Texts{"first", "a", "b"}));
    EXPECT_EQ(SelectedNames(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(CurrentName(), "a");
    EXPECT_EQ(Notice(), "2 images added; 1 item skipped: not PNG, JPEG or GIF");
    // The second add starts in the folder used last, and both images are counted as already in the
    // list.
    Action("addFolderAction")->trigger();
    EXPECT_EQ(start.toStdString(), (m_dir.Path() / "set").string());
    EXPECT_EQ(Notice(), "1 item skipped: not PNG, JPEG or GIF; 2 items already in the list");
}

// ---- Names ---------------------------------------------------------------

TEST_F(RepeatUseTest, ANameThatIsNoIdentifierGetsAQuietMark) {
    // A name with a space gets a mark and a tooltip telling how to reach it; a plain name gets
    // neither.
    AddFiles({m_dir.Text("two words.png", "x"), m_dir.Text("plain.png", "x")});
    const QAbstractItemModel* model = List()->model();
    EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(model->index(0, 0).data(Qt::ToolTipRole).toString(),
              "\"two words\" is no plain ActionScript identifier: reach it as lib[\"two words\"]");
    EXPECT_TRUE(model->index(1, 0).data(Qt::DecorationRole).isNull());
}

// ---- Preview -------------------------------------------------------------

TEST_F(RepeatUseTest, ThePreviewSaysLoadingOverThePreviousPictureUntilTheNextIsReady) {
    // The first picture must be fully shown before the second is selected; its title holds the
    // name, size and default quality.
    const auto first = WriteSquare("first.png", 30);
    AddFiles({first, m_dir.CopyOf(test::Corpus("jpeg/hopper.jpg"), "second.jpg")});
    SelectRow(0);
    ASSERT_TRUE(WaitUntil([&] { return !m_window.Preview().Busy() && !m_window.Preview().ShownImage().isNull(); }));
    auto* loading = Control<QLabel>("previewLoading");
    EXPECT_FALSE(loading->isVisible());
    const QString title = m_window.Preview().Title();
    EXPECT_TRUE(title.startsWith("first.png · 30 × 30 · quality 80")) << title.toStdString();
    SelectRow(1);
    // Only checked while the second picture is still loading, since it may already be done here;
    // then the loading note and the old title must both show.
    if (m_window.Preview().Busy()) {
        EXPECT_TRUE(loading->isVisible());
        EXPECT_EQ(loading->text(), "loading …");
        EXPECT_EQ(m_window.Preview().Title(), title) << "the title stays with the picture it names";
    }
    ASSERT_TRUE(WaitUntil([&] { return !m_window.Preview().Busy(); }));
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(m_window.Preview().Title().startsWith("second.jpg"));
}

// A lossless row's title names no quality.
TEST_F(RepeatUseTest, QualityShowsOnlyWhereItCountsAndAutoSaysWhatItChose) {
    AddFiles({WriteSquare("flat.png", 16)});
    SelectRow(0);
    Action("encodingLosslessAction")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !m_window.Preview().Busy() && !m_window.Preview().ShownImage().isNull(); }));
    EXPECT_EQ(m_window.Preview().Title(), "flat.png · 16 × 16 · lossless");
    Action("encodingAutoAction")->trigger();
    ASSERT_TRUE(WaitForSizes());
    ASSERT_TRUE(WaitUntil([&] { return !m_window.Preview().Busy(); }));
    const QString row = List()->model()->index(0, kEncodingColumn).data().toString();
    // Auto's row text names the encoding it chose, e.g. "Auto: JPEG (own)"; chopping " (own)"
    // leaves "Auto: JPEG", which the title must end with or follow with ", quality".
    ASSERT_TRUE(row == "Auto: lossless (own)" || row == "Auto: JPEG (own)") << row.toStdString();
    const QString chosen = row.chopped(QStringLiteral(" (own)").size());
    EXPECT_TRUE(m_window.Preview().Title().endsWith(chosen) ||
                m_window.Preview().Title().contains(chosen + ", quality"))
        << m_window.Preview().Title().toStdString();
}

// With ratio 2.0 a side of 32 gives 64 by 64 pixels, 32 by 32 device-independent. The 100 by 50
// picture scales to 64 by 32, rows 16 to 47 in the middle, so pixel (32, 32) is red. Without the
// ratio argument the thumbnail is 32 by 32 pixels.
TEST(ThumbnailTest, IsDrawnAtTheScreensPixelRatio) {
    QImage red(100, 50, QImage::Format_RGBA8888);
    red.fill(Qt::red);
    const QImage sharp = MakeThumbnail(red, 32, 2.0);
    EXPECT_EQ(sharp.size(), QSize(64, 64));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(32, 32));
    EXPECT_EQ(sharp.pixelColor(32, 32), QColor(Qt::red)) << "the picture fills the middle";
    EXPECT_EQ(MakeThumbnail(red, 32).size(), QSize(32, 32));
}

// ---- Help ----------------------------------------------------------------

TEST_F(RepeatUseTest, F1OpensTheManualWithTheKeyboardShortcuts) {
    // The window is made active so the F1 key reaches its shortcut.
    m_window.activateWindow();
    QTest::keyClick(&m_window, Qt::Key_F1);
    auto* help = m_window.findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Veldrin Help");
    const QString text = help->findChild<QTextBrowser*>("manualText")->toPlainText();
    EXPECT_TRUE(text.contains("Collect images in the window"));
    // The manual shows the user's part and its keyboard shortcuts, including F2 and Shift+F10.
    EXPECT_FALSE(text.contains("Quick start")) << "the user's part only";
    EXPECT_TRUE(text.contains("Keyboard shortcuts"));
    EXPECT_TRUE(text.contains("F2")) << "Rename's key";
    EXPECT_TRUE(text.contains("Shift+F10"));
    help->findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(help->isVisible());
}

// Each library's name must be followed by a line break in the licence text, so a mention inside a
// sentence does not count.
TEST_F(RepeatUseTest, AboutNamesEveryLibrarysLicenceAndHasACloseButton) {
    Action("aboutAction")->trigger();
    auto* about = m_window.findChild<AboutDialog*>();
    ASSERT_NE(about, nullptr);
    // The about text must contain no "example".
    EXPECT_FALSE(about->findChild<QLabel*>("textLabel")->text().contains("example"));
    const QString licences = about->findChild<QPlainTextEdit*>("licencesText")->toPlainText();
    for (const char* library : {"Qt", "libpng", "libjpeg-turbo", "giflib", "zlib", "ICU", "Little CMS"}) {
        EXPECT_TRUE(licences.contains(QString::fromLatin1(library) + "\n")) << library;
    }
    about->findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(about->isVisible());
}

}  // namespace
}  // namespace veldrin::testing_qt
