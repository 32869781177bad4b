/*
 * Renders the selected image as the movie will store it and shows it in a pane with view toggles,
 * a byte count and, for animations, a frame player. Show, or a Difference request, calls Start,
 * which runs MakePreview on a one-thread pool with a copy of the request, a generation number and
 * a stop token. The result comes back to the pane's thread through a queued call to OnResult.
 * OnResult drops any result whose generation is no longer current, then stores the PreviewImages,
 * resets the player and writes the title. UpdateView then picks which prepared image the
 * PreviewCanvas paints, and the canvas either fits it to the pane or shows it at 1:1, panning its
 * QScrollArea on drag.
 */
#include "ui/qt/preview_pane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/escape.h"
#include "base/stop.h"
#include "conversion/image_preview.h"
#include "ui/model/size_text.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/image_survey.h"

namespace veldrin {
namespace {

// How much a difference is magnified: JPEG's small errors become visible.
constexpr int kDifferenceGain = 8;
// Cell size handed to Checkerboard for the background behind transparent pixels.
constexpr int kCheckerCell = 8;

QImage ToQImage(const RgbaImage& pImage, QImage::Format pFormat) {
    // A view over the RgbaImage's bytes with a stride of four bytes per pixel; QImage does not own
    // a buffer it is given this way.
    const QImage view(pImage.Pixels.data(), static_cast<int>(pImage.Width), static_cast<int>(pImage.Height),
                      static_cast<qsizetype>(pImage.Width) * 4, pFormat);
    // The copy is what lets the result outlive pImage, which is a temporary in every caller here.
    return view.copy();  // owns its pixels
}

QImage Difference(const RgbaImage& pSource, const RgbaImage& pMovie) {
    // Both images are read with the movie's width, so pSource must have the same size as pMovie.
    QImage difference(static_cast<int>(pMovie.Width), static_cast<int>(pMovie.Height), QImage::Format_RGB32);
    for (int y = 0; y < difference.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(difference.scanLine(y));
        for (int x = 0; x < difference.width(); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * pMovie.Width + static_cast<std::size_t>(x)) * 4;
            int channel[3];
            for (std::size_t c = 0; c < 3; ++c) {
                // Only red, green and blue are compared; alpha is left out. A difference of 10
                // shows as 80, and one of 40 (320) is capped at 255.
                const int d = std::abs(int{pSource.Pixels[at + c]} - int{pMovie.Pixels[at + c]});
                channel[c] = std::min(255, d * kDifferenceGain);
            }
            line[x] = qRgb(channel[0], channel[1], channel[2]);
        }
    }
    return difference;
}

// The picture over the checkerboard and over white, as a player composites it.
void Composite(const QImage& pMovie, QImage& pOverChecker, QImage& pOverWhite) {
    // The same premultiplied picture is composited twice, once for each background, so the White
    // toggle only has to swap images.
    pOverChecker = CompositeOver(pMovie, Checkerboard(pMovie.width(), pMovie.height(), kCheckerCell));
    QImage white(pMovie.width(), pMovie.height(), QImage::Format_RGB32);
    white.fill(Qt::white);
    pOverWhite = CompositeOver(pMovie, white);
}

// Every picture in its three forms, and the picture of each movie frame.
PreviewImages AnimatedPreview(const AnimatedSymbol& pSymbol, const std::stop_token& pStop) {
    PreviewImages images;
    // Each picture is converted and composited once, however many frames show it.
    for (std::size_t k = 0; k < pSymbol.Pictures.size(); ++k) {
        // Checked once per picture, so a newer request ends this loop between two pictures.
        ThrowIfStopRequested(pStop);
        images.PictureMovies.push_back(ToQImage(pSymbol.Pictures[k], QImage::Format_RGBA8888_Premultiplied));
        Composite(images.PictureMovies.back(), images.PicturesOverChecker.emplace_back(),
                  images.PicturesOverWhite.emplace_back());
        // PictureFrames[k] frames show picture k, appended in order. For example, counts {2, 1}
        // give FramePictures {0, 0, 1}, which maps each movie frame to its picture.
        images.FramePictures.insert(images.FramePictures.end(), pSymbol.PictureFrames[k], k);
    }
    // The pane starts on frame 0, which is the first picture; front() needs at least one picture.
    images.Movie = images.PictureMovies.front();
    images.OverChecker = images.PicturesOverChecker.front();
    images.OverWhite = images.PicturesOverWhite.front();
    images.SymbolBytes = pSymbol.Facts.SymbolBytes;
    images.BitmapBytes = pSymbol.Facts.BitmapBytes;
    return images;
}

}  // namespace

QImage CompositeOver(const QImage& pPremultiplied, const QImage& pBackground) {
    // Converted so that bytes 0 to 3 of each pixel are premultiplied red, green, blue and alpha,
    // whatever format the caller passes.
    const QImage source = pPremultiplied.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage out(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const uchar* in = source.constScanLine(y);
        // Read as 32-bit pixels, so pBackground must be at least as large as the picture and in a
        // 32-bit format.
        const auto* under = reinterpret_cast<const QRgb*>(pBackground.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const uchar* p = in + 4 * x;
            // The share of the background that shows through, which is 0 for an opaque pixel and
            // 255 for a clear one.
            const int keep = 255 - p[3];
            const auto over = [keep](int pColour, int pBackgroundColour) {
                // Source-over with premultiplied colour, rounded. Premultiplied red 100 at alpha
                // 128 over white gives 100 + (255 × 127 + 127) / 255 = 227, and green 0 gives 127.
                return std::min(255, pColour + (pBackgroundColour * keep + 127) / 255);
            };
            line[x] = qRgb(over(p[0], qRed(under[x])), over(p[1], qGreen(under[x])), over(p[2], qBlue(under[x])));
        }
    }
    return out;
}

PreviewImages MakePreview(BitmapCache& pCache, const std::filesystem::path& pFile, const std::u16string& pName,
                          const EncodingOptions& pOptions, bool pDifference, std::stop_token pStop) {
    // An animation has no one picture to tell the file's from: no difference.
    if (const std::optional<AnimatedSymbol> animated = AnimatedSymbolOf(pFile, pName, pOptions, true, pStop)) {
        // An animation returns here, so it never has a Difference or a Lossless flag.
        return AnimatedPreview(*animated, pStop);
    }
    // The bitmap comes from the shared cache, keyed on the file and options, so a second preview
    // or a conversion can reuse the encoding.
    const auto bitmap = pCache.Get(pFile, pOptions, pStop);
    // The pixels as decoded back from the encoded bitmap, so the preview shows the encoder's
    // losses.
    const RgbaImage movie = MoviePixels(*bitmap, pFile.string());
    PreviewImages images;
    images.Movie = ToQImage(movie, QImage::Format_RGBA8888_Premultiplied);
    Composite(images.Movie, images.OverChecker, images.OverWhite);
    const SymbolFacts facts = SymbolFactsOf(*bitmap, pName);
    images.SymbolBytes = facts.SymbolBytes;
    images.BitmapBytes = facts.BitmapBytes;
    // Any tag other than DefineBitsJPEG3 counts as lossless, which StorageText uses to say how the
    // image was stored.
    images.Lossless = facts.BitmapTag != TagCode::DefineBitsJPEG3;
    // The source file is decoded a second time only for the difference, which is why the toggle
    // starts a new job when none was made.
    if (pDifference) {
        // The source premultiplied the way the encoder premultiplies it.
        const RgbaImage source = PremultipliedImageFile(pFile, pStop);
        images.Difference = Difference(source, movie);
    }
    return images;
}

PreviewCanvas::PreviewCanvas(QWidget* pParent) : QWidget(pParent) { setCursor(Qt::OpenHandCursor); }

void PreviewCanvas::SetImage(QImage pImage) {
    // The cached scaled copy belongs to the old image and is dropped, so the next paint scales
    // anew.
    m_image = std::move(pImage);
    m_scaled = QImage();
    updateGeometry();
    // At 1:1 the scroll area does not resize the canvas, so the canvas sets its own size from the
    // image.
    if (!m_bFit) {
        resize(ActualSize());
    }
    update();
}

void PreviewCanvas::SetFit(bool pFit) {
    // Called with the opposite of the 1:1 toggle; the scroll area's widgetResizable is changed
    // alongside it by the pane.
    m_bFit = pFit;
    m_scaled = QImage();
    if (!m_bFit) {
        resize(ActualSize());
    }
    updateGeometry();
    update();
}

// Divides by the screen's pixel ratio: a 200 × 100 image at ratio 2 takes 100 × 50 logical pixels,
// one image pixel per device pixel.
QSize PreviewCanvas::ActualSize() const { return (QSizeF(m_image.size()) / devicePixelRatioF()).toSize(); }

// In fit mode a small hint lets the resizable scroll area shrink the canvas instead of growing
// scroll bars.
QSize PreviewCanvas::sizeHint() const { return m_bFit || m_image.isNull() ? QSize(64, 64) : ActualSize(); }

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_image.isNull()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Select an image to see it as the movie will hold it"));
        return;
    }
    if (!m_bFit) {
        QImage actual = m_image;  // one image pixel per pixel of the screen, at any scale
        // With the ratio set, the painter draws the image at its logical size, so no scaling
        // happens.
        actual.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(0, 0, actual);
        return;
    }
    // Reduced smoothly; a small image is enlarged by a whole factor, so that
    // every pixel stays a square of equal size.
    QSize target = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    // The fit is larger than the image exactly when the image must be enlarged.
    const bool enlarge = target.width() > m_image.width();
    if (enlarge) {
        // Rounded down to a whole multiple. A 40 × 20 image in a 130 × 100 canvas fits at 130 ×
        // 65, which becomes 3 × 40 × 20 = 120 × 60.
        target = m_image.size() * std::max(1, target.width() / m_image.width());
    }
    // The scaled copy is kept until the target changes, so repaints without a resize cost no
    // scaling; a zero-size canvas keeps the old copy.
    if (m_scaled.size() != target && !target.isEmpty()) {
        m_scaled = target == m_image.size()
                       ? m_image
                       : m_image.scaled(target, Qt::IgnoreAspectRatio,
                                        enlarge ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    // Centred in the canvas; both differences are zero or more, since the target never exceeds the
    // canvas.
    painter.drawImage((width() - m_scaled.width()) / 2, (height() - m_scaled.height()) / 2, m_scaled);
}

// Global coordinates, because the canvas moves under the cursor while panning and local ones would
// shift with it.
void PreviewCanvas::mousePressEvent(QMouseEvent* pEvent) { m_dragFrom = pEvent->globalPosition().toPoint(); }

// Panning: the scroll area around the canvas follows the mouse.
void PreviewCanvas::mouseMoveEvent(QMouseEvent* pEvent) {
    // QScrollArea::setWidget places the canvas inside the scroll area's viewport, so the scroll
    // area is its parent's parent.
    auto* scroll = qobject_cast<QScrollArea*>(parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr);
    if (scroll == nullptr || !(pEvent->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint now = pEvent->globalPosition().toPoint();
    const QPoint moved = now - m_dragFrom;
    m_dragFrom = now;
    // Subtracting makes the picture follow the mouse: dragging 10 pixels right lowers the scroll
    // value by 10, and QScrollBar keeps the value in its range.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->value() - moved.x());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - moved.y());
}

PreviewPane::PreviewPane(std::shared_ptr<BitmapCache> pCache, QWidget* pParent)
    : QWidget(pParent), m_cache(std::move(pCache)) {
    // One thread runs one preview at a time, and Start clears queued jobs, so at most the running
    // job and the newest wait.
    m_pool.setMaxThreadCount(1);
    const auto toggle = [this](const char* pText, const char* pName, const char* pTip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(pName));
        button->setText(QString::fromUtf8(pText));
        button->setToolTip(QString::fromUtf8(pTip));
        button->setCheckable(true);
        return button;
    };
    titleLabel = new ElidedLabel(this);
    titleLabel->setObjectName(QStringLiteral("previewTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    bytesLabel = new QLabel(this);
    bytesLabel->setObjectName(QStringLiteral("previewBytes"));
    whiteButton = toggle("White", "previewWhiteButton", "Show the image over white instead of a checkerboard");
    actualButton = toggle("1:1", "previewActualButton", "One image pixel per screen pixel; drag to pan");
    differenceButton = toggle("Difference", "previewDifferenceButton",
                              "Where the movie's pixels differ from the file's, magnified 8 times");
    // Created without a parent; setWidget below makes the scroll area own it.
    canvas = new PreviewCanvas;
    canvas->setObjectName(QStringLiteral("previewCanvas"));
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("previewScroll"));
    scrollArea->setAlignment(Qt::AlignCenter);
    // Resizable while fitting; the 1:1 toggle turns this off so the canvas keeps the size it sets
    // itself.
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(canvas);
    scrollArea->setMinimumHeight(40);  // the window's smallest size keeps room for the list

    // One line above the picture: what it is, how it is shown, what it costs.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(titleLabel, 1);
    buttons->addWidget(whiteButton);
    buttons->addWidget(actualButton);
    buttons->addWidget(differenceButton);
    buttons->addWidget(bytesLabel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(buttons);
    // "loading …" lies over the middle of the picture, which stays the previous one's until the next is made.
    loadingLabel = new QLabel(QStringLiteral("loading …"), this);
    loadingLabel->setObjectName(QStringLiteral("previewLoading"));
    loadingLabel->setAutoFillBackground(true);
    loadingLabel->setMargin(6);
    loadingLabel->hide();
    auto* picture = new QGridLayout;
    picture->addWidget(scrollArea, 0, 0);
    // Same grid cell as the scroll area, so the label lies over the picture; Start raises it above
    // the scroll area.
    picture->addWidget(loadingLabel, 0, 0, Qt::AlignCenter);
    column->addLayout(picture, 1);
    InitializePlayer();
    column->addWidget(player);

    // Swapping the background needs no new job: both composites are already made.
    connect(whiteButton, &QToolButton::toggled, this, [this] { UpdateView(); });
    connect(actualButton, &QToolButton::toggled, this, [this](bool pActual) {
        scrollArea->setWidgetResizable(!pActual);
        canvas->SetFit(!pActual);
        UpdateView();
    });
    // The difference needs the file decoded once more: made only when asked for.
    connect(differenceButton, &QToolButton::toggled, this, [this](bool pOn) {
        // A new job only when no difference exists yet for a file being shown; switching it off,
        // or on again for the same image, only changes the view.
        if (pOn && m_images.Difference.isNull() && !m_file.empty()) {
            Start();
        } else {
            UpdateView();
        }
    });
}

// Play/pause, the frame slider and "frame n / count", shown for an animation alone.
void PreviewPane::InitializePlayer() {
    player = new QWidget(this);
    player->setObjectName(QStringLiteral("previewPlayer"));
    playButton = new QToolButton(player);
    playButton->setObjectName(QStringLiteral("previewPlayButton"));
    playButton->setText(QStringLiteral("Play"));
    playButton->setCheckable(true);
    playButton->setToolTip(QStringLiteral("Play the movie's frames, %1 a second, or pause them").arg(kMovieFrameRate));
    frameSlider = new QSlider(Qt::Horizontal, player);
    frameSlider->setObjectName(QStringLiteral("previewFrameSlider"));
    frameSlider->setToolTip(QStringLiteral("The movie frame shown"));
    frameLabel = new QLabel(player);
    frameLabel->setObjectName(QStringLiteral("previewFrameLabel"));
    auto* row = new QHBoxLayout(player);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(playButton);
    row->addWidget(frameSlider, 1);
    row->addWidget(frameLabel);
    player->hide();

    m_timer.setTimerType(Qt::PreciseTimer);
    // Integer milliseconds per frame, for example 66 at 15 frames a second.
    m_timer.setInterval(static_cast<int>(1000 / kMovieFrameRate));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The modulo wraps the last frame to 0; max(1, …) keeps it from dividing by zero when
        // nothing is loaded.
        frameSlider->setValue((frameSlider->value() + 1) % std::max(1, FrameCount()));  // a sprite loops
    });
    // Unchecking the button, including by ResetPlayer, stops the timer through this slot.
    connect(playButton, &QToolButton::toggled, this, [this](bool pPlay) {
        playButton->setText(pPlay ? QStringLiteral("Pause") : QStringLiteral("Play"));
        if (pPlay) {
            m_timer.start();
        } else {
            m_timer.stop();
        }
    });
    // Each slider move, by hand or by the timer, swaps the current picture and repaints.
    connect(frameSlider, &QSlider::valueChanged, this, [this](int pFrame) { ShowFrame(pFrame); });
}

int PreviewPane::FrameCount() const {
    // An animation counts its movie frames, a still image 1, and nothing shown 0.
    if (!m_images.FramePictures.empty()) {
        return static_cast<int>(m_images.FramePictures.size());
    }
    return m_images.Movie.isNull() ? 0 : 1;
}

int PreviewPane::CurrentFrame() const { return frameSlider->value(); }

void PreviewPane::ShowFrame(int pFrame) {
    // A still image has no FramePictures and keeps its single picture.
    if (m_images.FramePictures.empty() || pFrame < 0 || pFrame >= FrameCount()) {
        return;
    }
    // Several frames can share a picture, so the three shown images are copied from the picture's
    // slot.
    const std::size_t picture = m_images.FramePictures[static_cast<std::size_t>(pFrame)];
    m_images.Movie = m_images.PictureMovies[picture];
    m_images.OverChecker = m_images.PicturesOverChecker[picture];
    m_images.OverWhite = m_images.PicturesOverWhite[picture];
    frameLabel->setText(QStringLiteral("%1 / %2").arg(pFrame + 1).arg(FrameCount()));
    UpdateView();
}

// Whatever is shown anew starts stopped on its first frame.
void PreviewPane::ResetPlayer() {
    playButton->setChecked(false);
    // Blocked so that setting the range and value does not call ShowFrame; the images already hold
    // frame 0's picture from AnimatedPreview.
    const QSignalBlocker blocker(frameSlider);
    frameSlider->setRange(0, std::max(0, FrameCount() - 1));
    frameSlider->setValue(0);
    frameLabel->setText(QStringLiteral("1 / %1").arg(FrameCount()));
    // The player appears only for animations, so a still image gives the picture that row.
    player->setVisible(FrameCount() > 1);
}

PreviewPane::~PreviewPane() {
    // The running job stops at its next check, queued jobs are dropped, and the wait keeps any job
    // from running past the pane's end.
    m_stop.request_stop();
    m_pool.clear();
    m_pool.waitForDone();
}

void PreviewPane::Show(const std::filesystem::path& pFile, const std::u16string& pName,
                       const EncodingOptions& pOptions) {
    // The same file, name and equivalent options need no new job while one is running or a picture
    // is shown; after an error, with no picture, the same request runs again.
    if (pFile == m_file && pName == m_name && SameBitmaps(pOptions, m_options) &&
        (m_bBusy || !m_images.Movie.isNull())) {
        return;
    }
    m_file = pFile;
    m_name = pName;
    m_options = pOptions;
    if (m_file.empty()) {
        // Raising the generation makes any result still on its way stale, so it cannot bring back
        // the cleared picture.
        ++m_iGeneration;
        m_stop.request_stop();
        m_bBusy = false;
        emit Working(false);
        loadingLabel->hide();
        m_images = PreviewImages();
        ResetPlayer();
        m_strShownFile.clear();
        m_iShownQuality = -1;
        titleLabel->clear();
        UpdateView();
        return;
    }
    Start();
}

void PreviewPane::Start() {
    // Every result from an earlier generation will be dropped by OnResult.
    ++m_iGeneration;
    m_stop.request_stop();  // the older job ends at its next step
    // A fresh source for this job; the old token stays stopped for the job that holds it.
    m_stop = std::stop_source();
    m_pool.clear();
    m_bBusy = true;
    emit Working(true);
    loadingLabel->show();
    loadingLabel->raise();
    // The request is copied into the job, so later changes to the pane's members on its own thread
    // cannot reach it; the cache shared_ptr keeps the cache alive for the job.
    m_pool.start([this, cache = m_cache, file = m_file, name = m_name, options = m_options,
                  difference = differenceButton->isChecked(), generation = m_iGeneration, stop = m_stop.get_token()] {
        PreviewImages images;
        QString error;
        try {
            images = MakePreview(*cache, file, name, options, difference, stop);
        } catch (const Stopped&) {
            // A stopped job posts nothing: the newer request that stopped it has its own job and
            // result.
            return;
        } catch (const std::exception& e) {
            // Control characters in the message are escaped before it reaches the title label.
            error = QString::fromStdString(EscapeControlCharacters(e.what()));
        }
        // Queued, so OnResult runs on the pane's thread, where widgets may be touched.
        QMetaObject::invokeMethod(
            this,
            [this, generation, fileText = QString::fromStdString(file.native()), quality = options.JpegQuality,
             images = std::move(images),
             error]() mutable { OnResult(generation, fileText, quality, std::move(images), error); },
            Qt::QueuedConnection);
    });
}

void PreviewPane::OnResult(std::uint64_t pGeneration, const QString& pFile, int pQuality, PreviewImages pImages,
                           const QString& pError) {
    if (pGeneration != m_iGeneration) {
        return;  // a newer request is under way: this one is stale
    }
    m_bBusy = false;
    emit Working(false);
    loadingLabel->hide();
    m_images = std::move(pImages);
    ResetPlayer();
    m_strShownFile = pFile;
    m_iShownQuality = pQuality;
    // m_options is still what this job was started with: every Show that changes it also raises
    // the generation.
    m_shownOptions = m_options;
    const QString name = QString::fromStdString(m_file.filename().string());
    if (!pError.isEmpty()) {
        // On failure the title holds the file name and the error, and m_images is empty, so the
        // canvas shows its placeholder.
        titleLabel->setText(name + QStringLiteral(": ") + pError);
        titleLabel->setToolTip(pError);
    } else {
        ShowFacts();
        titleLabel->setToolTip(pFile);
    }
    UpdateView();
    // Told with the file and quality actually shown, which a later request may already have
    // changed.
    emit Shown(pFile, pQuality);
}

// The quality only where it counts: a lossless picture has none.
QString PreviewPane::StorageText() const {
    // Reports the options the shown picture was made with, not any newer request's.
    const QString quality = QStringLiteral("quality %1").arg(m_shownOptions.JpegQuality);
    switch (m_shownOptions.Mode) {
    case Encoding::Jpeg:
        // JPEG mode that still ended in a lossless tag says "lossless" with no quality.
        return m_images.Lossless ? QStringLiteral("lossless") : quality;
    case Encoding::Lossless:
        return QStringLiteral("lossless");
    case Encoding::Png:
        return QStringLiteral("PNG");
    case Encoding::Auto:
        // For example "Auto: JPEG, quality 80", or "Auto: lossless" when Auto chose lossless for
        // this image.
        return m_images.Lossless ? QStringLiteral("Auto: lossless") : QStringLiteral("Auto: JPEG, ") + quality;
    }
    return {};
}

QString PreviewPane::Title() const { return titleLabel->text(); }

void PreviewPane::SaveState(QSettings& pSettings) const {
    pSettings.setValue(QStringLiteral("preview/white"), whiteButton->isChecked());
    pSettings.setValue(QStringLiteral("preview/actualSize"), actualButton->isChecked());
    pSettings.setValue(QStringLiteral("preview/difference"), differenceButton->isChecked());
}

void PreviewPane::RestoreState(const QSettings& pSettings) {
    // setChecked emits toggled, so restoring Difference on with an image shown starts a job, and
    // 1:1 switches the canvas mode.
    whiteButton->setChecked(pSettings.value(QStringLiteral("preview/white"), false).toBool());
    actualButton->setChecked(pSettings.value(QStringLiteral("preview/actualSize"), false).toBool());
    differenceButton->setChecked(pSettings.value(QStringLiteral("preview/difference"), false).toBool());
}

void PreviewPane::SetClasses(const QString& pClasses) {
    if (pClasses == m_strClasses) {
        return;
    }
    m_strClasses = pClasses;
    // While a job runs, OnResult calls ShowFacts with the new classes itself.
    if (!m_bBusy && !m_images.Movie.isNull()) {
        ShowFacts();
    }
}

// The image's size, how it is stored and, with classes on, its classes.
void PreviewPane::ShowFacts() {
    // For example "logo.png · 120 × 80 · quality 80"; for an animation the size is that of the
    // picture currently shown.
    QString facts = QStringLiteral("%1 · %2 × %3 · %4")
                        .arg(QString::fromStdString(m_file.filename().string()))
                        .arg(m_images.Movie.width())
                        .arg(m_images.Movie.height())
                        .arg(StorageText());
    if (FrameCount() > 1) {
        facts += QStringLiteral(" · %1 frames").arg(FrameCount());
    }
    if (!m_strClasses.isEmpty()) {
        facts += QStringLiteral(" · classes ") + m_strClasses;
    }
    titleLabel->setText(facts);
}

void PreviewPane::UpdateView() {
    // Without a computed difference, such as for an animation, the composite is shown even with
    // Difference on.
    if (differenceButton->isChecked() && !m_images.Difference.isNull()) {
        m_shown = m_images.Difference;
    } else {
        m_shown = whiteButton->isChecked() ? m_images.OverWhite : m_images.OverChecker;
    }
    canvas->SetImage(m_shown);
    // Nothing shown: the canvas has just been given a null image and paints its placeholder.
    if (m_images.Movie.isNull()) {
        bytesLabel->clear();
        return;
    }
    // SymbolBytes is the image's whole cost in the movie; the tooltip gives the bitmap's own bytes
    // beside it.
    bytesLabel->setText(QStringLiteral("In movie: %1").arg(QString::fromStdString(ByteSizeText(m_images.SymbolBytes))));
    bytesLabel->setToolTip(QStringLiteral("The image's four tags; its bitmap alone: %1")
                               .arg(QString::fromStdString(ByteSizeText(m_images.BitmapBytes))));
}

}  // namespace veldrin
