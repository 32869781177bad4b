// "ActionScript classes" with its package, "Smooth when scaled", the Class
// column and the SWC library, driven as a user does.
#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>

#include <zlib.h>

#include "swf_tags.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/resource_table_model.h"
#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

using test::Le;

// The first file of a zip, inflated: a library's catalog.
std::string FirstZipFile(const std::vector<unsigned char>& pZip) {
    // The values read at offsets 18 and 22 of the first local header are the entry's stored and
    // inflated lengths. out is sized to the inflated one so a single inflate call can finish.
    const std::size_t stored = Le(pZip, 18, 4);
    // The data starts after the 30-byte fixed header, the name (its length at offset 26) and the
    // extra field (its length at offset 28). For a first entry named "catalog.xml" that is 30 + 11
    // + the extra length.
    const std::size_t at = 30 + Le(pZip, 26, 2) + Le(pZip, 28, 2);
    std::string out(Le(pZip, 22, 4), '\0');
    z_stream zs{};
    // A window of -15 asks zlib for raw deflate with no zlib header or checksum, which is how zip
    // entries are stored.
    inflateInit2(&zs, -15);
    zs.next_in = const_cast<Bytef*>(pZip.data() + at);
    zs.avail_in = static_cast<uInt>(stored);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    // Anything short of the stream's end, such as an entry that is not deflated or a wrong length,
    // yields an empty string. The catalog searches then fail.
    return status == Z_STREAM_END ? out : std::string();
}

// Fixture with three rows made from one corpus image under three names. The rows differ only in
// the class name derived from each file name.
class ClassesTest : public WindowTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_out.Path());
        QStringList files;
        // "btn_play" and "btn-play" make one class name: the later is renamed.
        for (const char* name : {"btn_play.png", "btn-play.png", "logo.png"}) {
            m_dir.CopyOf(CorpusImage("basn6a08.png"), name);
            files << m_dir.Q(name);
        }
        // "btn_play.png", "btn-play.png" and "logo.png" become rows 0, 1 and 2 in this order,
        // which the class-column checks rely on.
        AddThroughDialog(files);
    }

    QCheckBox* Classes() { return Control<QCheckBox>("classesBox"); }
    QLineEdit* Package() { return Control<QLineEdit>("packageEdit"); }
    QLabel* PackageError() { return Control<QLabel>("packageError"); }

    // Clears first, then types key by key, so the package is checked after each character as a
    // user would see it.
    void TypePackage(const char* pText) {
        Package()->clear();
        QTest::keyClicks(Package(), QString::fromLatin1(pText));
    }

    QString ClassCell(int pRow, int pRole = Qt::DisplayRole) {
        return List()->model()->index(pRow, kClassColumn).data(pRole).toString();
    }
    // A row counts as marked when its Class cell carries a decoration.
    bool ClassMarked(int pRow) { return !List()->model()->index(pRow, kClassColumn).data(Qt::DecorationRole).isNull(); }

    bool Convert(const std::string& pName) {
        // Counts ended conversions before starting. A second Convert in the same test then waits
        // for its own ConversionEnded rather than the first one's.
        const qsizetype before = m_ended.count();
        ConvertTo(m_out.Path() / pName);
        return WaitUntil([&] { return m_ended.count() > before; });
    }

    TempDir m_out;
    // A member, so it records every ConversionEnded for the whole life of the test.
    QSignalSpy m_ended{&m_window, &MainWindow::ConversionEnded};
};

TEST_F(ClassesTest, OptionsStartOffAndThePackageIsCheckedAsItIsTyped) {
    EXPECT_EQ(Classes()->text(), "ActionScript classes");
    EXPECT_FALSE(Classes()->isChecked());
    EXPECT_EQ(Control<QLabel>("packageLabel")->text(), "Package");
    EXPECT_EQ(Control<QCheckBox>("smoothBox")->text(), "Smooth when scaled");
    EXPECT_FALSE(Control<QCheckBox>("smoothBox")->isChecked());
    EXPECT_TRUE(Package()->text().isEmpty());
    EXPECT_FALSE(PackageError()->isVisible());

    // A segment with an upper-case letter makes the package invalid, and the error names that
    // segment.
    TypePackage("com.Example");
    EXPECT_TRUE(PackageError()->isVisible());
    EXPECT_TRUE(PackageError()->text().contains("Example")) << PackageError()->text().toStdString();
    QTest::keyClick(Package(), Qt::Key_Backspace);  // "com.Exampl": still wrong
    EXPECT_TRUE(PackageError()->isVisible());
    // A fully lower-case dotted name clears the error while typing, with no button pressed.
    TypePackage("com.example.art");
    EXPECT_FALSE(PackageError()->isVisible());
}

TEST_F(ClassesTest, ClassColumnShowsEachRowsClassAndMarksARenamedOne) {
    // The column is hidden until the option is on, and hidden again when it goes off.
    EXPECT_TRUE(List()->isColumnHidden(kClassColumn)) << "no classes asked for";
    Classes()->click();
    EXPECT_FALSE(List()->isColumnHidden(kClassColumn));
    EXPECT_EQ(List()->model()->headerData(kClassColumn, Qt::Horizontal).toString(), "Class");
    EXPECT_EQ(ClassCell(0), "BtnPlay");
    // Both file names reduce to BtnPlay, so the later row takes the suffix 2.
    EXPECT_EQ(ClassCell(1), "BtnPlay2");
    EXPECT_EQ(ClassCell(2), "Logo");
    EXPECT_FALSE(ClassMarked(0));
    EXPECT_TRUE(ClassMarked(1)) << "marked as the name column marks a repeated name";
    EXPECT_FALSE(ClassMarked(2));
    EXPECT_TRUE(ClassCell(1, Qt::ToolTipRole).contains("BtnPlay")) << ClassCell(1, Qt::ToolTipRole).toStdString();

    TypePackage("com.example.art");
    // A valid package prefixes every class name.
    EXPECT_EQ(ClassCell(0), "com.example.art.BtnPlay");
    TypePackage("com.Bad");  // not a package: the column keeps to the top level
    EXPECT_EQ(ClassCell(0), "BtnPlay");

    EditName(0, "intro");  // the first row lets go of the class: the second gets it back
    // The class follows the edited name, not the file name: "intro" becomes Intro.
    EXPECT_EQ(ClassCell(0), "Intro");
    EXPECT_EQ(ClassCell(1), "BtnPlay");
    EXPECT_FALSE(ClassMarked(1));

    Classes()->click();
    EXPECT_TRUE(List()->isColumnHidden(kClassColumn));
}

TEST_F(ClassesTest, PreviewFactsLineShowsTheSelectedImagesClasses) {
    Classes()->click();
    List()->selectRow(1);
    auto* facts = Control<QLabel>("previewTitle");
    // The "×" of the dimensions shows the facts line has finished loading for the selected row.
    ASSERT_TRUE(WaitUntil([&] { return facts->text().contains("×"); }));
    // Row 1 lists its class and its BitmapData class, both under the suffixed name.
    EXPECT_TRUE(facts->text().endsWith("classes BtnPlay2, BtnPlay2BitmapData")) << facts->text().toStdString();
    Classes()->click();
    List()->selectRow(2);
    // Waiting on the file name confirms the line now describes row 2 before checking that the
    // classes are gone.
    ASSERT_TRUE(WaitUntil([&] { return facts->text().startsWith("logo.png ·"); }));
    EXPECT_FALSE(facts->text().contains("classes")) << facts->text().toStdString();
}

// A library holds the classes whatever the box says, in the package typed.
TEST_F(ClassesTest, ConvertingToALibraryWritesTheZipWithTheClasses) {
    TypePackage("com.example.art");
    // The classes box is never clicked in this test.
    ASSERT_TRUE(Convert("art.swc"));
    EXPECT_EQ(Status()->text(), "complete!!");
    const std::vector<unsigned char> swc = ReadAll(m_out.Path() / "art.swc");
    ASSERT_GT(swc.size(), 41u);
    // A zip starts with the signature of a local file header.
    EXPECT_EQ(std::string(swc.begin(), swc.begin() + 4), std::string("PK\3\4", 4));
    // Bytes 30 to 40 hold the first entry's name, so this checks that catalog.xml is stored first.
    EXPECT_EQ(std::string(swc.begin() + 30, swc.begin() + 41), "catalog.xml") << "the catalog first";
    const std::string bytes(swc.begin(), swc.end());
    // library.swf is only looked for somewhere in the raw bytes, not located as an entry.
    EXPECT_NE(bytes.find("library.swf"), std::string::npos);
    const std::string catalog = FirstZipFile(swc);
    for (const char* script :
         {"com/example/art/BtnPlay", "com/example/art/BtnPlayBitmapData", "com/example/art/BtnPlay2",
          "com/example/art/BtnPlay2BitmapData", "com/example/art/LogoBitmapData"}) {
        // Each class is looked up as a script element in the inflated catalog, with the package's
        // dots written as slashes.
        EXPECT_NE(catalog.find("<script name=\"" + std::string(script) + "\""), std::string::npos) << script;
    }
}

// Smoothing reaches the movie: every bitmap fill is the smoothed clipped kind.
// The Class column sorts like the others: by class, the first click descending.
TEST_F(ClassesTest, ClassColumnSortsByClass) {
    Classes()->click();
    QHeaderView* header = List()->horizontalHeader();
    // Aims at the middle of the Class header section, wherever that column sits.
    const int x = header->sectionViewportPosition(kClassColumn) + header->sectionSize(kClassColumn) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    // The first click sorts descending, putting Logo at the top of the three rows.
    EXPECT_EQ(ClassCell(0), "Logo");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    EXPECT_EQ(ClassCell(2), "Logo");
    // A second click reverses the order: Logo falls to the last row and BtnPlay leads.
    EXPECT_EQ(ClassCell(0), "BtnPlay");
}

// The status bar's estimate counts the classes' code as Convert writes it.
TEST_F(ClassesTest, EstimateCountsTheClassesCode) {
    // An estimate counts as ready only once no sizes are pending and it is nonzero.
    const auto sized = [&] { return m_window.Survey().SizesPending() == 0 && m_window.EstimatedMovieBytes() > 0; };
    ASSERT_TRUE(WaitUntil(sized));
    const std::uint64_t plain = m_window.EstimatedMovieBytes();
    Classes()->click();
    TypePackage("com.example.art");
    // Waits for the estimate to change, so the comparison below uses the one with the classes in
    // it.
    ASSERT_TRUE(WaitUntil([&] { return sized() && m_window.EstimatedMovieBytes() != plain; }));
    ASSERT_TRUE(Convert("classes.swf"));
    // With the classes' code included, the estimate must equal the written file's size.
    EXPECT_EQ(m_window.EstimatedMovieBytes(), ReadAll(m_out.Path() / "classes.swf").size());
}

TEST_F(ClassesTest, SmoothWhenScaledSmoothsEveryFillOfTheMovie) {
    Control<QCheckBox>("smoothBox")->click();
    ASSERT_TRUE(Convert("smooth.swf"));
    const std::vector<unsigned char> movie = ReadAll(m_out.Path() / "smooth.swf");
    int shapes = 0;
    for (const test::Tag& tag : test::SplitTags(std::vector<std::uint8_t>(movie.begin(), movie.end()), 8 + 45)) {
        if (tag.Code == 2) {  // DefineShape: id, bounds (9 bytes here), one fill style: its kind
            ++shapes;
            // 2 bytes of id, 9 of bounds and 1 of fill count put the first fill's kind at index 2
            // + 9 + 1 = 12.
            EXPECT_EQ(tag.Body.at(2 + 9 + 1), 0x41);
        }
    }
    // One shape per image: three rows, three shapes, each of them checked.
    EXPECT_EQ(shapes, 3);
}

TEST_F(ClassesTest, APackageThatIsNoneStopsConvertAtTheField) {
    Classes()->click();
    // A segment starting with a digit is not a package either.
    TypePackage("com.2art");
    const std::string problem = PackageError()->text().toStdString();
    ASSERT_FALSE(problem.empty());
    ConvertTo(m_out.Path() / "movie.swf");
    QTest::qWait(100);
    // The status bar repeats the field's own message after "error: ", and focus moves to the field
    // so it can be corrected.
    EXPECT_EQ(Status()->text().toStdString(), "error: " + problem);
    EXPECT_TRUE(Package()->hasFocus());
    EXPECT_TRUE(m_out.Names().empty()) << "nothing written";
}

}  // namespace
}  // namespace veldrin::testing_qt
