#pragma once

#include <QList>
#include <QStatusBar>
#include <QString>

#include <cstddef>
#include <cstdint>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace veldrin {

class ElidedLabel;

// The images' symbols summed as far as they are sized.
struct SymbolSum {
    std::size_t Files = 0;    // listed
    std::size_t Unsized = 0;  // not sized yet at the current options
    std::uint64_t Bytes = 0;  // of those sized
};

// The window's status bar: the conversion's status, the movie's estimated
// size, the last movie written (count, size, path, "Show in folder"), the
// progress and the stop button. A notice (skipped files) covers the status
// for a while, and the result while it does; never the progress.
class StatusArea : public QStatusBar {
    Q_OBJECT

public:
    // pStop: the action the stop button shows.
    explicit StatusArea(QAction* pStop, QWidget* pParent = nullptr);

    void SetStatus(const QString& pText);
    void SetProgress(std::int32_t pCount, std::int32_t pTotal);
    void ClearProgress();
    void SetStopShown(bool pShown);
    // The last movie written: its image count, its size and its path. A
    // compressed movie's real size replaces the estimate while it shows.
    void ShowResult(std::size_t pImages, std::uint64_t pBytes, const QString& pMovie, bool pCompressed = false);
    void HideResult();
    void ShowNotice(const QString& pText);
    // No file manager could show pPath: says so, with the path to select or
    // copy, until HideUnopened() or the next result.
    void ShowUnopened(const QString& pPath);
    void HideUnopened();
    // pSum with the movie's own bytes around it, at pQuality; compression is
    // only estimated, being known once the movie is made.
    void ShowMovieSize(const SymbolSum& pSum, bool pCompress, int pQuality);
    // The movie's size as shown, once every image is sized; 0 before.
    std::uint64_t EstimatedMovieBytes() const { return m_iEstimatedBytes; }
    // The controls that take the focus, in their tab order.
    QList<QWidget*> TabChain() const;

signals:
    void ShowInFolderClicked();

private:
    void UpdateResultShown();

    bool m_bResultShown = false;
    bool m_bResultCompressed = false;
    std::uint64_t m_iEstimatedBytes = 0;

    ElidedLabel* statusLabel = nullptr;
    QLabel* movieSizeLabel = nullptr;
    ElidedLabel* resultLabel = nullptr;
    QToolButton* showFolderButton = nullptr;
    QLabel* unopenedLabel = nullptr;
    QLineEdit* unopenedPath = nullptr;
    QToolButton* copyPathButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QToolButton* stopButton = nullptr;
};

}  // namespace veldrin
