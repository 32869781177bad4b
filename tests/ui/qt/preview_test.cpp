/*
 * Checks that the preview pane, the background image survey and the bitmap cache agree with what
 * Convert writes. PreviewTest writes synthetic soft-edged PNG icons and adds them to the window.
 * Before any check it waits until the survey has no pending sizes or thumbnails, or until the
 * preview shows the wanted file at the wanted quality. Movies converted through the window, each
 * awaited on a new ConversionEnded signal, are compared byte for byte with a cold Convert of the
 * same item snapshot. Other tests cover stale results, rows filling in, duplicate names,
 * undecodable files and the View menu.
 */
#include <QAction>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSplitter>
#include <QThread>

#include <cmath>
#include <map>

#include "conversion/bitmap_cache.h"
#include "conversion/image_check.h"
#include "packer/bitmap_readback.h"
#include "packer/image_ids.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "ui/model/size_text.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/preview_pane.h"
#include "ui/qt/resource_table_model.h"
#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

// Reporter that discards status and progress, so Convert can run directly, outside the window.
class Quiet : public ConversionReporter {
public:
    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t) override {}
};

// A round icon whose edge fades out over several pixels, in colours that
// change across it: JPEG and premultiplication both have work to do.
std::vector<std::uint8_t> SoftIcon(std::uint32_t pSide, std::uint8_t pSeed) {
    // Pixels are row-major RGBA, pSide*pSide*4 bytes. Alpha is 255 up to three quarters of the
    // radius and falls to 0 at the rim: for pSide 48 the centre is 23.5, and pixel (3,24) lies
    // 0.873 of the radius out, so alpha = round(0.51*255) = 130. Green wraps modulo 256 through
    // the byte cast, and pSeed shifts it so the icons differ.
    std::vector<std::uint8_t> rgba;
    const double centre = (pSide - 1) / 2.0;
    for (std::uint32_t y = 0; y < pSide; ++y) {
        for (std::uint32_t x = 0; x < pSide; ++x) {
            const double distance = std::hypot(x - centre, y - centre) / centre;
            const double alpha = std::clamp((1.0 - distance) * 4.0, 0.0, 1.0);
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(x * 255 / pSide), static_cast<std::uint8_t>(y * 7 + pSeed),
                         static_cast<std::uint8_t>(200 - y * 100 / pSide),
                         static_cast<std::uint8_t>(std::lround(alpha * 255))});
        }
    }
    return rgba;
}

class PreviewTest : public WindowTest {
protected:
    void SetUp() override { std::filesystem::create_directories(m_out.Path()); }

    std::filesystem::path WriteIcon(const std::string& pName, std::uint32_t pSide, std::uint8_t pSeed) {
        const auto path = m_dir.Path() / pName;
        test::WriteFile(path, test::MakePng(pSide, pSide, SoftIcon(pSide, pSeed)));
        return path;
    }
    // Slider step, not quality: in these tests step 5 previews at quality 50, step 3 converts like
    // 30 and step 9 like 90.
    void SetQuality(int pStep) { Control<QSlider>("qualitySlider")->setValue(pStep); }
    bool WaitForSizes() {
        return WaitUntil(
            [&] { return m_window.Survey().SizesPending() == 0 && m_window.Survey().ThumbnailsPending() == 0; });
    }
    // Matching both file and quality keeps an earlier preview, still on screen, from ending the
    // wait.
    bool WaitForPreview(const std::filesystem::path& pFile, int pQuality) {
        return WaitUntil([&] {
            return !m_window.Preview().Busy() && m_window.Preview().ShownQuality() == pQuality &&
                   m_window.Preview().ShownFile() == QString::fromStdString(pFile.native());
        });
    }
    std::vector<std::uint8_t> ConvertThroughWindow(const std::string& pName) {
        const auto output = m_out.Path() / pName;
        // Taking the count before starting lets a second conversion in the same test wait for its
        // own ConversionEnded, not an earlier one.
        const int before = static_cast<int>(m_ended.count());
        ConvertTo(output);
        EXPECT_TRUE(WaitUntil([&] { return m_ended.count() > before; }));
        EXPECT_EQ(Status()->text(), "complete!!");
        return test::ReadFile(output);
    }
    // The same list converted afresh, with no cache.
    std::vector<std::uint8_t> ConvertCold(const std::string& pName, bool pCompress, int pQuality) {
        // Uses the window's current item snapshot, so the only difference from the window's
        // conversion is the missing cache.
        ConversionRequest request{m_out.Path() / pName, pCompress, {.JpegQuality = pQuality}, 2};
        Quiet quiet;
        EXPECT_EQ(Convert(request, m_window.Items().Snapshot(), quiet), ConversionResult::Completed);
        return test::ReadFile(m_out.Path() / pName);
    }

    TempDir m_out;
    // Records every ConversionEnded; it is created with the fixture, so none is missed.
    QSignalSpy m_ended{&m_window, &MainWindow::ConversionEnded};
};

// The preview is read from the very bytes Convert writes, and composited the
// way a player composites premultiplied colour over what lies beneath.
TEST_F(PreviewTest, PreviewPixelsAreTheWrittenMoviesBitmap) {
    // A 48-pixel icon, so the tag is decoded at a known size; step 5 gives quality 50, which is
    // awaited before the images are taken.
    const auto icon = WriteIcon("soft.png", 48, 30);
    AddFiles({icon, test::Corpus("jpeg/hopper.jpg")});
    SetQuality(5);
    List()->selectRow(0);
    ASSERT_TRUE(WaitForPreview(icon, 50));
    const QImage movieImage = m_window.Preview().MovieImage();
    const QImage shown = m_window.Preview().ShownImage();

    const auto movie = ConvertThroughWindow("movie.swf");
    const std::vector<test::Tag> tags = test::SplitTags(movie, 8 + 45);
    ASSERT_EQ(tags.at(0).Code, 35);  // DefineBitsJPEG3 of the first image
    // The first two bytes of the tag body, the character id in the SWF format, are skipped before
    // decoding.
    const EncodedBitmap written{TagCode::DefineBitsJPEG3, Bytes(tags[0].Body.begin() + 2, tags[0].Body.end()), 48, 48};
    const RgbaImage fromMovie = DecodeEncodedBitmap(written, "movie.swf");
    ASSERT_EQ(movieImage.size(), QSize(48, 48));
    ASSERT_EQ(movieImage.format(), QImage::Format_RGBA8888_Premultiplied);
    // Row by row, 48*4 bytes each: the preview's premultiplied image must equal the movie's
    // decoded bitmap exactly.
    for (int y = 0; y < 48; ++y) {
        ASSERT_EQ(0, std::memcmp(movieImage.constScanLine(y), fromMovie.Pixels.data() + y * 48 * 4, 48 * 4))
            << "row " << y;
    }
    const QImage board = Checkerboard(48, 48, 8);
    ASSERT_EQ(shown.size(), QSize(48, 48));
    // Premultiplied compositing: out = colour + round(under*(255-alpha)/255). At (0,0) alpha is 0
    // and out is the board; at (24,24) alpha is 255 and out is the colour; at (3,24) alpha 130
    // keeps 125 of 255, so a board value of 255 adds (255*125+127)/255 = 125.
    for (const QPoint at : {QPoint(0, 0), QPoint(3, 24), QPoint(9, 9), QPoint(24, 24), QPoint(40, 12)}) {
        const std::size_t p = (static_cast<std::size_t>(at.y()) * 48 + static_cast<std::size_t>(at.x())) * 4;
        const int keep = 255 - fromMovie.Pixels[p + 3];
        const QRgb under = board.pixel(at);
        const QRgb out = shown.pixel(at);
        EXPECT_EQ(qRed(out), fromMovie.Pixels[p] + (qRed(under) * keep + 127) / 255) << at.x() << "," << at.y();
        EXPECT_EQ(qGreen(out), fromMovie.Pixels[p + 1] + (qGreen(under) * keep + 127) / 255);
        EXPECT_EQ(qBlue(out), fromMovie.Pixels[p + 2] + (qBlue(under) * keep + 127) / 255);
    }
}

TEST_F(PreviewTest, CachedAndColdConversionsWriteTheSameBytes) {
    std::vector<std::filesystem::path> files;
    // Six icons of sides 20 to 55 with different seeds, plus a JPEG and a PNG from the corpus;
    // once the survey is idle, the cache holds exactly one entry per file.
    for (std::uint8_t i = 0; i < 6; ++i) {
        files.push_back(
            WriteIcon("icon" + std::to_string(i) + ".png", 20u + 7u * i, static_cast<std::uint8_t>(i * 40)));
    }
    files.push_back(test::Corpus("jpeg/hopper.jpg"));
    files.push_back(CorpusImage("basn6a08.png"));
    AddFiles(files);
    ASSERT_TRUE(WaitForSizes());
    EXPECT_EQ(m_window.Cache().Count(), files.size()) << "every image encoded once, in the background";
    const auto warm = ConvertThroughWindow("warm.swf");
    EXPECT_EQ(warm, ConvertCold("cold.swf", false, 80));
    EXPECT_EQ(m_window.EstimatedMovieBytes(), warm.size()) << "the status bar's size is the written one";

    // After compression and quality change, the warm result must match a cold one at 30 with
    // compression on, so no bitmap cached at the old quality reaches the movie.
    Control<QCheckBox>("compressBox")->setChecked(true);
    SetQuality(3);
    ASSERT_TRUE(WaitForSizes());
    EXPECT_EQ(ConvertThroughWindow("warm.swf"), ConvertCold("cold.swf", true, 30));
    EXPECT_NE(Control<QLabel>("movieSizeLabel")->text().indexOf("estimate"), -1)
        << Control<QLabel>("movieSizeLabel")->text().toStdString();
}

TEST_F(PreviewTest, AFileRewrittenAfterItsThumbnailIsEncodedAgainAtConvert) {
    const auto icon = WriteIcon("changing.png", 40, 10);
    AddFiles({icon, CorpusImage("basn6a08.png")});
    ASSERT_TRUE(WaitForSizes());
    // The survey's size for the old contents, kept to show the file was measured before the
    // rewrite.
    const std::size_t before = m_window.Survey().Find(icon)->SymbolBytes;
    // Other pixels, the same size, a later time: an editor saving over it.
    test::WriteFile(icon, test::MakePng(40, 40, SoftIcon(40, 220)));
    // The time is moved two seconds on, so the change shows in the modification time even on a
    // file system with coarse timestamps.
    std::filesystem::last_write_time(icon, std::filesystem::last_write_time(icon) + std::chrono::seconds(2));
    const auto movie = ConvertThroughWindow("after.swf");
    EXPECT_EQ(movie, ConvertCold("cold.swf", false, 80));
    EXPECT_GT(before, 0u);
    // const_cast because Cache() is read-only here; the key is built from the file as it now is,
    // at the default quality 80.
    EXPECT_NE(const_cast<BitmapCache&>(m_window.Cache()).Find(CurrentBitmapKey(icon, EncodingOptions{80})), nullptr)
        << "the new contents are kept for the next conversion";
}

// An older quality's preview, finished and waiting to be shown when the
// quality moved on, is dropped; the sizes are all the new quality's.
TEST_F(PreviewTest, StaleQualityResultsNeverShow) {
    const auto photo = test::Corpus("jpeg/hopper.jpg");
    AddFiles({photo, WriteIcon("soft.png", 64, 90)});
    List()->selectRow(0);
    ASSERT_TRUE(WaitForPreview(photo, 80));
    ASSERT_TRUE(WaitForSizes());
    QSignalSpy shown(&m_window.Preview(), &PreviewPane::Shown);
    // Quality 30 is asked for, then the window thread sleeps without handling events, so the
    // finished job's result sits in the queue when 90 is asked for.
    SetQuality(3);
    QThread::msleep(400);  // the quality-30 job finishes meanwhile; its result waits in the queue
    SetQuality(9);
    ASSERT_TRUE(WaitForPreview(photo, 90));
    ASSERT_TRUE(WaitForSizes());
    QTest::qWait(200);
    // The Shown spy's second argument is the quality; every signal since the spy began must carry
    // 90.
    for (const QList<QVariant>& each : shown) {
        EXPECT_EQ(each.at(1).toInt(), 90) << "an older quality's preview was shown";
    }
    EXPECT_EQ(m_window.Preview().ShownQuality(), 90);
    const QAbstractItemModel* model = List()->model();
    // Each row's in-movie size must equal one computed directly at quality 90, so no size from the
    // dropped quality survived.
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto& item = m_window.Items().Items()[static_cast<std::size_t>(row)];
        const EncodedBitmap bitmap = EncodeBitmap(item.FileName(), EncodingOptions{90});
        const std::size_t bytes =
            AssembleImageSymbol(bitmap, item.InstanceName(), ImageIdsAt(1, 1, 0)).Facts.SymbolBytes;
        EXPECT_EQ(model->index(row, kInMovieColumn).data().toString().toStdString(), ByteSizeText(bytes)) << row;
    }
}

// Rows come at once, their thumbnails and sizes after; removing rows while
// their work is queued leaves nothing behind.
TEST_F(PreviewTest, RowsComeAtOnceAndFillIn) {
    std::vector<std::filesystem::path> files;
    files.reserve(40);
    // Sides 30 to 69, so each row's dimensions tell which file it holds.
    for (int i = 0; i < 40; ++i) {
        files.push_back(WriteIcon("many" + std::to_string(i) + ".png", 30u + static_cast<std::uint32_t>(i), 7));
    }
    AddFiles(files);
    const QAbstractItemModel* model = List()->model();
    // The rows are there right after adding, before any survey work has finished.
    ASSERT_EQ(model->rowCount(), 40);
    ASSERT_TRUE(WaitForSizes());
    for (int row = 0; row < 40; ++row) {
        const int side = 30 + row;
        EXPECT_EQ(model->index(row, kDimensionsColumn).data().toString(), QStringLiteral("%1 × %1").arg(side));
        const QImage thumb = model->index(row, kThumbnailColumn).data(Qt::DecorationRole).value<QImage>();
        EXPECT_EQ(thumb.size(), QSize(ImageSurvey::kThumbnailSide, ImageSurvey::kThumbnailSide)) << row;
        EXPECT_FALSE(model->index(row, kInMovieColumn).data().toString().isEmpty()) << row;
    }
    // Another list, removed at once: the queued work goes with it.
    std::vector<std::filesystem::path> more;
    more.reserve(40);
    for (int i = 0; i < 40; ++i) {
        more.push_back(WriteIcon("more" + std::to_string(i) + ".png", 200, static_cast<std::uint8_t>(i)));
    }
    // Forty 200-pixel icons queue slow work; removing every row at once must empty both queues at
    // once, and the later wait shows that no late result brings a row back.
    AddFiles(more);
    List()->selectAll();
    Control<QPushButton>("removeButton")->click();
    ASSERT_EQ(model->rowCount(), 0);
    EXPECT_EQ(m_window.Survey().ThumbnailsPending(), 0u);
    EXPECT_EQ(m_window.Survey().SizesPending(), 0u);
    QTest::qWait(300);
    EXPECT_EQ(model->rowCount(), 0);
}

// Rows added to a list that already has some are inserted after them: their
// files are surveyed like the first ones, only the newcomer with a name taken
// is marked, and after a sort every row still shows its own file's facts.
TEST_F(PreviewTest, RowsAddedLaterFillInAndKeepTheirFactsThroughASort) {
    std::filesystem::create_directories(m_dir.Path() / "a");
    std::filesystem::create_directories(m_dir.Path() / "b");
    // Sides are keyed by path, so the facts can be checked against each row's own file in any
    // order.
    const std::map<std::filesystem::path, int> sides = {{WriteIcon("a/logo.png", 20, 1), 20},
                                                        {WriteIcon("a/icon.png", 24, 2), 24},
                                                        {WriteIcon("b/logo.png", 28, 3), 28},
                                                        {WriteIcon("b/zz.png", 36, 4), 36}};
    AddFiles({m_dir.Path() / "a/logo.png", m_dir.Path() / "a/icon.png"});
    ASSERT_TRUE(WaitForSizes());
    // a/icon.png is added a second time; the four rows expected show it gave no new row.
    AddFiles({m_dir.Path() / "b/logo.png", m_dir.Path() / "a/icon.png", m_dir.Path() / "b/zz.png"});
    const QAbstractItemModel* model = List()->model();
    ASSERT_EQ(model->rowCount(), 4);
    ASSERT_TRUE(WaitUntil([&] { return !m_window.CheckingImages(); }));
    ASSERT_TRUE(WaitForSizes());
    const auto expectFacts = [&](const char* pWhen) {
        for (int row = 0; row < model->rowCount(); ++row) {
            const int side = sides.at(m_window.Items().Items()[static_cast<std::size_t>(row)].FileName());
            EXPECT_EQ(model->index(row, kDimensionsColumn).data().toString(), QStringLiteral("%1 × %1").arg(side))
                << pWhen << ", row " << row;
            EXPECT_FALSE(model->index(row, kThumbnailColumn).data(Qt::DecorationRole).isNull()) << pWhen << row;
            EXPECT_FALSE(model->index(row, kInMovieColumn).data().toString().isEmpty()) << pWhen << row;
        }
    };
    expectFacts("added");
    // Column 0's decoration marks a problem: only b/logo.png, whose name logo row 0 already has,
    // gets one.
    EXPECT_TRUE(model->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(model->index(2, 0).data(Qt::DecorationRole).isNull()) << "b/logo.png takes a name already taken";
    EXPECT_EQ(model->index(2, 0).data(Qt::ToolTipRole).toString(),
              QString::fromStdString((m_dir.Path() / "a/logo.png").string()) +
                  " has the instance name \"logo\" too: only the first is reachable by that name");
    EXPECT_TRUE(model->index(3, 0).data(Qt::DecorationRole).isNull());
    // Emits the header's sectionClicked signal directly; the test expects b/zz.png first
    // afterwards.
    List()->horizontalHeader()->sectionClicked(1);  // file names descending: b/zz.png first
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(m_window.Items().Items()[0].FileName().filename(), "zz.png");
    expectFacts("sorted");
}

// A file whose header passes its check but whose data is broken (this one
// went through a text-mode transfer) is marked once the survey tried it,
// with the decoder's reason, as a file that failed its check is.
TEST_F(PreviewTest, AFileThatDoesNotDecodeIsMarkedWithWhy) {
    const std::filesystem::path broken = CorpusImage("xs7n0g01.png");
    ASSERT_TRUE(ImageProblem(broken).empty()) << "the header check lets it through";
    AddFiles({CorpusImage("basn6a08.png"), broken});
    ASSERT_TRUE(WaitUntil([&] { return !m_window.CheckingImages(); }));
    ASSERT_TRUE(WaitForSizes());
    const QAbstractItemModel* model = List()->model();
    // The good file has no mark; the broken one carries the decoder's message as its tooltip.
    EXPECT_TRUE(model->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(model->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(model->index(1, 0).data(Qt::ToolTipRole).toString().toStdString(),
              broken.string() + ": cannot decode PNG: PNG file corrupted by ASCII conversion");
    SetQuality(5);  // the rows' marks made afresh keep it
    List()->horizontalHeader()->sectionClicked(1);
    // Found by file name, since the sort may have moved the broken file.
    const int row = m_window.Items().Items()[0].FileName() == broken ? 0 : 1;
    EXPECT_FALSE(model->index(row, 0).data(Qt::DecorationRole).isNull());
}

// A size job that finished for options, a name or an encoding since changed
// is never counted, even when its result is handled before the newer one:
// the window thread sleeps while the older job ends, so its result waits
// ahead in the queue.
TEST_F(PreviewTest, TheSurveyCountsOnlyTheNewestSizeOfAFile) {
    const auto file = WriteIcon("survey.png", 64, 30);
    const auto bytesAt = [&](const EncodingOptions& pOptions) {
        return AssembleImageSymbol(EncodeBitmap(file, pOptions), u"survey", ImageIdsAt(1, 1, 0)).Facts.SymbolBytes;
    };
    // A survey of its own, on a fresh cache, so the window's work cannot interfere.
    ImageSurvey survey(std::make_shared<BitmapCache>());
    // Returns text rather than a bool, so a failure says whether the survey was still busy or
    // counted other bytes.
    const auto sizedAt = [&](const EncodingOptions& pOptions) {
        if (!WaitUntil([&] { return survey.SizesPending() == 0 && survey.ThumbnailsPending() == 0; })) {
            return std::string("still sizing");
        }
        const ImageFacts* facts = survey.Find(file);
        return facts != nullptr && facts->SymbolBytes == bytesAt(pOptions) ? std::string("as asked")
                                                                           : std::string("other bytes");
    };
    survey.UpdateFiles({{file, u"survey", std::nullopt}});
    // No options are set yet, so the survey's default sizes as quality 80.
    ASSERT_EQ(sizedAt(EncodingOptions{80}), "as asked");

    // The sleep lets the quality-30 job finish while this thread handles no events, so its result
    // is still queued when 90 is asked for.
    survey.SetOptions(EncodingOptions{30});
    QThread::msleep(500);
    survey.SetOptions(EncodingOptions{90});
    EXPECT_EQ(sizedAt(EncodingOptions{90}), "as asked") << "a quality's size counted after another was asked for";

    // The same pattern for an own encoding: the Lossless size must not be counted once the file
    // goes back to none.
    survey.UpdateFiles({{file, u"survey", Encoding::Lossless}});
    QThread::msleep(500);
    survey.UpdateFiles({{file, u"survey", std::nullopt}});
    EXPECT_EQ(sizedAt(EncodingOptions{90}), "as asked") << "an own encoding's size counted after it was dropped";
}

TEST_F(PreviewTest, TheViewMenuHidesAndShowsThePreview) {
    auto* action = Control<QAction>("previewAction");
    auto* pane = Control<QWidget>("previewPane");
    // The preview starts shown with its action checked, and each trigger flips the pane's
    // visibility.
    EXPECT_TRUE(action->isChecked());
    EXPECT_TRUE(pane->isVisible());
    action->trigger();
    EXPECT_FALSE(pane->isVisible());
    action->trigger();
    EXPECT_TRUE(pane->isVisible());
}

}  // namespace
}  // namespace veldrin::testing_qt
