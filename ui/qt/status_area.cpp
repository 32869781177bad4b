/*
 * Lays out a status bar of labels, a progress bar and buttons, and shows or hides parts of it as
 * the conversion reports. Two flags, m_bResultShown and m_bResultCompressed, together with
 * QStatusBar's temporary message, decide in UpdateResultShown whether the result with its button
 * and the movie size estimate are visible. Each method that changes those flags ends by calling
 * it, and messageChanged calls it when a notice appears or times out. ShowMovieSize keeps
 * m_iEstimatedBytes only once every image is sized, and each new result hides the unopened-path
 * row.
 */
#include "ui/qt/status_area.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include "conversion/conversion.h"  // kMovieFixedBytes
#include "ui/model/resource_list.h"
#include "ui/model/size_text.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/named.h"

namespace veldrin {
namespace {

// How long a word about dropped or refused items stays.
constexpr int kNoticeMs = 15000;

// Count with a singular or plural noun: 1 gives "1 image", 3 gives "3 images", 0 gives "0 images".
QString Images(std::size_t pCount) {
    return QString::number(static_cast<qulonglong>(pCount)) + (pCount == 1 ? " image" : " images");
}

}  // namespace

StatusArea::StatusArea(QAction* pStop, QWidget* pParent) : QStatusBar(pParent) {
    setObjectName(QStringLiteral("statusBar"));
    const LayoutScale scale(font());
    setSizeGripEnabled(true);
    statusLabel = Named(new ElidedLabel(this), "statusLabel");
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLabel->setContentsMargins(scale.X(3), 0, 0, 0);
    statusLabel->SetMinimumChars(12);  // "complete!!" stays whole
    movieSizeLabel = Named(new QLabel(this), "movieSizeLabel");
    resultLabel = Named(new ElidedLabel(this), "resultLabel");
    resultLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showFolderButton = Named(new QToolButton(this), "showFolderButton");
    showFolderButton->setText(QStringLiteral("Show in folder"));
    unopenedLabel = Named(new QLabel(QStringLiteral("No file manager could open:"), this), "unopenedLabel");
    unopenedPath = Named(new QLineEdit(this), "unopenedPath");
    unopenedPath->setReadOnly(true);  // selectable, as a path to paste elsewhere
    unopenedPath->setMinimumWidth(scale.X(160));
    copyPathButton = Named(new QToolButton(this), "copyPathButton");
    copyPathButton->setText(QStringLiteral("Copy"));
    copyPathButton->setToolTip(QStringLiteral("Copy the path to the clipboard"));
    progressBar = Named(new QProgressBar(this), "progressBar");
    progressBar->setFixedSize(scale.Size(120, 17));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    stopButton = Named(new QToolButton(this), "stopButton");
    stopButton->setDefaultAction(pStop);
    stopButton->setAutoRaise(true);
    // The conversion's status takes what room the others leave.
    addWidget(statusLabel, 1);
    // Permanent widgets sit on the right and are not covered by showMessage, so the progress and
    // stop button stay visible during a notice; the result label is permanent too, which is why
    // UpdateResultShown hides it by hand.
    addPermanentWidget(movieSizeLabel);
    addPermanentWidget(resultLabel);
    addPermanentWidget(showFolderButton);
    addWidget(unopenedLabel);
    addWidget(unopenedPath, 1);
    addWidget(copyPathButton);
    addPermanentWidget(progressBar);
    addPermanentWidget(stopButton);
    // The result, the unopened row and the stop button start hidden; with no result shown,
    // HideResult leaves the movie size label visible.
    HideResult();
    HideUnopened();
    stopButton->hide();
    // Copies the whole path, not only the part the field has room to show.
    connect(copyPathButton, &QToolButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(unopenedPath->text()); });
    connect(showFolderButton, &QToolButton::clicked, this, &StatusArea::ShowInFolderClicked);
    // A notice needs the room the result takes; the result comes back after.
    connect(this, &QStatusBar::messageChanged, this, &StatusArea::UpdateResultShown);
}

void StatusArea::SetStatus(const QString& pText) {
    statusLabel->setText(pText);
    statusLabel->setToolTip(pText);  // the whole text, however little of it fits
}

void StatusArea::SetProgress(std::int32_t pCount, std::int32_t pTotal) {
    progressBar->setValue(ProgressPercent(pCount, pTotal));
}

void StatusArea::ClearProgress() { progressBar->setValue(0); }

void StatusArea::SetStopShown(bool pShown) { stopButton->setVisible(pShown); }

void StatusArea::ShowResult(std::size_t pImages, std::uint64_t pBytes, const QString& pMovie, bool pCompressed) {
    QString text =
        Images(pImages) + QStringLiteral(" · ") + QString::fromStdString(ByteSizeText(pBytes)) + QStringLiteral(" · ");
    // The prefix length is taken before the path is appended, so it covers exactly the count, the
    // size and their separators.
    resultLabel->SetKeptPrefix(text.size());  // the path is what gets cut
    text += pMovie;
    resultLabel->setText(text);
    resultLabel->setToolTip(text);
    // A new result replaces any earlier report that no file manager could open a folder.
    HideUnopened();
    m_bResultShown = true;
    m_bResultCompressed = pCompressed;
    UpdateResultShown();
}

void StatusArea::ShowUnopened(const QString& pPath) {
    unopenedPath->setText(pPath);
    // Puts the path's start in view when it is longer than the field.
    unopenedPath->setCursorPosition(0);
    for (QWidget* widget : {static_cast<QWidget*>(unopenedLabel), static_cast<QWidget*>(unopenedPath),
                            static_cast<QWidget*>(copyPathButton)}) {
        widget->show();
    }
}

void StatusArea::HideUnopened() {
    unopenedLabel->hide();
    unopenedPath->hide();
    copyPathButton->hide();
}

void StatusArea::HideResult() {
    m_bResultShown = false;
    UpdateResultShown();
}

void StatusArea::UpdateResultShown() {
    // currentMessage() is non-empty while a notice shows, so the result hides; when the notice
    // ends, messageChanged brings it back if a result is still set.
    const bool visible = m_bResultShown && currentMessage().isEmpty();
    resultLabel->setVisible(visible);
    showFolderButton->setVisible(visible);
    // The estimate is hidden only while a compressed result shows, since that result's real size
    // replaces it; an uncompressed result or none keeps it.
    movieSizeLabel->setVisible(!(m_bResultShown && m_bResultCompressed));
}

QList<QWidget*> StatusArea::TabChain() const { return {showFolderButton, stopButton}; }

void StatusArea::ShowNotice(const QString& pText) { showMessage(pText, kNoticeMs); }

void StatusArea::ShowMovieSize(const SymbolSum& pSum, bool pCompress, int pQuality) {
    // With no files listed, the estimate is cleared and the label and tooltip left empty.
    if (pSum.Files == 0) {
        m_iEstimatedBytes = 0;
        movieSizeLabel->clear();
        movieSizeLabel->setToolTip({});
        return;
    }
    const std::uint64_t bytes = kMovieFixedBytes + pSum.Bytes;
    // Example: three images sized at 1000 bytes each plus one unsized gives bytes =
    // kMovieFixedBytes + 3000, shown as "so far", while m_iEstimatedBytes stays 0 until that last
    // image is sized.
    m_iEstimatedBytes = pSum.Unsized == 0 ? bytes : 0;
    const QString size = QString::fromStdString(ByteSizeText(bytes));
    QString text;
    if (pSum.Unsized > 0) {
        text = QStringLiteral("Movie: %1 so far, %2 to size").arg(size).arg(static_cast<qulonglong>(pSum.Unsized));
    } else if (pCompress) {
        text = QStringLiteral("Movie: about %1 (estimate: compressed a little smaller)").arg(size);
    } else {
        text = QStringLiteral("Movie: %1").arg(size);
    }
    movieSizeLabel->setText(text);
    movieSizeLabel->setToolTip(QStringLiteral("The movie at JPEG quality %1: every image's bytes, as the \"In movie\" "
                                              "column shows them, and the movie's own %2 bytes")
                                   .arg(pQuality)
                                   .arg(kMovieFixedBytes));
}

}  // namespace veldrin
