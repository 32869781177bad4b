#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "conversion/bitmap_cache.h"

class QLabel;
class QScrollArea;
class QSettings;
class QSlider;
class QToolButton;

namespace veldrin {

class ElidedLabel;

// What one preview job made of one image at one quality.
struct PreviewImages {
    QImage Movie;        // the movie's pixels: premultiplied RGBA, as a player reads them
    QImage OverChecker;  // composited the way a player does: C + bg × (1 − a)
    QImage OverWhite;
    QImage Difference;  // |source − movie| per channel, amplified; null unless asked for
    std::size_t SymbolBytes = 0;
    std::size_t BitmapBytes = 0;
    bool Lossless = false;  // stored lossless: what Auto chose, or the encoding asked for
    // An animated image's pictures (the three forms above, each picture's)
    // and which one each movie frame shows; all empty for a still image,
    // whose one picture is the fields above.
    std::vector<QImage> PictureMovies;
    std::vector<QImage> PicturesOverChecker;
    std::vector<QImage> PicturesOverWhite;
    std::vector<std::size_t> FramePictures;
};

// Makes the preview of pFile at pOptions from the cache's bitmap (encoded on
// a miss). Throws as EncodeBitmap and DecodeEncodedBitmap do.
PreviewImages MakePreview(BitmapCache& pCache, const std::filesystem::path& pFile, const std::u16string& pName,
                          const EncodingOptions& pOptions, bool pDifference, std::stop_token pStop = {});
// Premultiplied colour over an opaque background, as players composite it.
QImage CompositeOver(const QImage& pPremultiplied, const QImage& pBackground);

// Shows the picture, fitted into the view or at one image pixel per screen
// pixel; dragged with the mouse to pan.
class PreviewCanvas : public QWidget {
    Q_OBJECT

public:
    explicit PreviewCanvas(QWidget* pParent = nullptr);
    void SetImage(QImage pImage);
    void SetFit(bool pFit);
    bool Fit() const { return m_bFit; }
    QSize sizeHint() const override;

protected:
    // The picture's size at 1:1 in the widget's units.
    QSize ActualSize() const;
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

private:
    QImage m_image;
    QImage m_scaled;  // the fitted picture, made again when the size changes
    bool m_bFit = true;
    QPoint m_dragFrom;
};

// The selected image as the movie will hold it, at the current quality, made
// on a background thread. An animated one plays the movie's frames at the
// movie's rate, with a play/pause button and a frame slider under it, and
// is stopped on its first frame whenever it is shown afresh. A newer request stops the older job; a result that
// is not the latest request's is dropped, so an older quality never shows.
class PreviewPane : public QWidget {
    Q_OBJECT

public:
    PreviewPane(std::shared_ptr<BitmapCache> pCache, QWidget* pParent = nullptr);
    ~PreviewPane() override;  // stops the job and waits for it

    // The image to show (an empty path: none) and how it is encoded.
    void Show(const std::filesystem::path& pFile, const std::u16string& pName, const EncodingOptions& pOptions);
    // The image's classes for the facts line ("Logo, LogoBitmapData"); empty: none.
    void SetClasses(const QString& pClasses);

    // How the picture is shown (over white, 1:1, the difference), kept between runs.
    void SaveState(QSettings& pSettings) const;
    void RestoreState(const QSettings& pSettings);

    // What is shown now, for the window's tests.
    const QImage& MovieImage() const { return m_images.Movie; }
    const QImage& ShownImage() const { return m_shown; }
    QString ShownFile() const { return m_strShownFile; }
    // The picture's title: the file, its size, how it is stored.
    QString Title() const;
    int ShownQuality() const { return m_iShownQuality; }
    bool Busy() const { return m_bBusy; }
    // The movie frames of what is shown (1 for a still image), the one shown (from 0), and whether it plays.
    int FrameCount() const;
    int CurrentFrame() const;
    bool Playing() const { return m_timer.isActive(); }

signals:
    void Shown(const QString& pFile, int pQuality);
    // A job starts (true) or the pane has what it asked for (false).
    void Working(bool pWorking);

private:
    void Start();
    void OnResult(std::uint64_t pGeneration, const QString& pFile, int pQuality, PreviewImages pImages,
                  const QString& pError);
    void UpdateView();
    QString StorageText() const;
    void ShowFacts();
    void InitializePlayer();
    void ShowFrame(int pFrame);
    void ResetPlayer();

    std::shared_ptr<BitmapCache> m_cache;
    QThreadPool m_pool;
    std::stop_source m_stop;
    std::uint64_t m_iGeneration = 0;
    std::filesystem::path m_file;
    std::u16string m_name;
    EncodingOptions m_options;
    bool m_bBusy = false;

    PreviewImages m_images;
    QImage m_shown;
    QString m_strShownFile;
    int m_iShownQuality = -1;
    EncodingOptions m_shownOptions;
    QString m_strClasses;

    ElidedLabel* titleLabel = nullptr;
    QLabel* bytesLabel = nullptr;
    QLabel* loadingLabel = nullptr;  // over the previous picture while the next one is made
    QToolButton* whiteButton = nullptr;
    QToolButton* actualButton = nullptr;
    QToolButton* differenceButton = nullptr;
    QScrollArea* scrollArea = nullptr;
    PreviewCanvas* canvas = nullptr;
    QWidget* player = nullptr;
    QToolButton* playButton = nullptr;
    QSlider* frameSlider = nullptr;
    QLabel* frameLabel = nullptr;
    QTimer m_timer;
};

}  // namespace veldrin
