#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/bitmap_cache.h"
#include "ui/model/resource_list.h"

class QCheckBox;
class QComboBox;
class QVBoxLayout;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QStatusBar;
class QTableView;
class QToolButton;
class QAction;

namespace veldrin {

class AboutDialog;
class ConversionWorker;
class ElidedLabel;
class BitmapCache;
class ImageChecker;
class ImageSurvey;
class PreviewPane;
class ResourceTableModel;

// The main window: the image list, Add/Remove, the conversion options and
// the status bar a running conversion reports to. Every member runs on the
// window thread.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The file dialogs and the file manager, replaceable so that tests need no user.
    using OpenFileDialog = std::function<QStringList(QWidget* pParent)>;
    // pProposed: the path the dialog opens on (its folder, its name filled in).
    using SaveFileDialog = std::function<QString(QWidget* pParent, const QString& pProposed)>;
    using FolderOpener = std::function<void(const QString& pFolder)>;

    explicit MainWindow(QWidget* pParent = nullptr);
    ~MainWindow() override;

    void SetOpenFileDialog(OpenFileDialog pDialog) { m_openFileDialog = std::move(pDialog); }
    void SetSaveFileDialog(SaveFileDialog pDialog) { m_saveFileDialog = std::move(pDialog); }
    void SetFolderOpener(FolderOpener pOpener) { m_folderOpener = std::move(pOpener); }

    void InitImageTable();
    // Appends the file unless the list holds it; returns whether it did. Its
    // header is checked in the background.
    bool AddItem(const QString& pFileName);
    // What a worker reports, applied here on the window thread.
    void UpdateProgress(std::int32_t pCount, std::int32_t pTotal);
    void UpdateStatusLabel(const QString& pStr);
    // A worker's body has returned: its result or failure is shown (not
    // after a stop), and the worker is destroyed here.
    void OnConversionEnded(ConversionWorker* pWorker);

    const ResourceList& Items() const { return m_listResourceItems; }
    // Conversions started and neither ended nor stopped.
    std::size_t RunningConversions() const { return m_listWorkers.size(); }
    // Stopped conversions whose worker has not reached its stopping point yet.
    std::size_t StoppingConversions() const { return m_listStoppedWorkers.size(); }
    // Whether header checks of added files are still under way.
    bool CheckingImages() const;
    // Thumbnails, sizes and the preview, made in the background.
    const ImageSurvey& Survey() const { return *m_survey; }
    const PreviewPane& Preview() const { return *previewPane; }
    // The encoded bitmaps the preview, the sizes and Convert share.
    const BitmapCache& Cache() const { return *m_cache; }
    // The movie's size as the status bar shows it, once every image is sized:
    // the header, the prologue, every symbol and the closing tags.
    std::uint64_t EstimatedMovieBytes() const { return m_iEstimatedBytes; }
    // Asks every running worker to stop and returns at once: each ends at its
    // next stopping point (a row of the image in hand), writing no file and
    // reporting nothing. The window waits for them only when it is destroyed.
    void StopConversions();

signals:
    void ConversionEnded();  // a worker has finished, whatever its outcome; not told after a stop

public slots:
    void onAdd();
    void onRemove();
    void onConvert();
    void onStop();
    void onRename();
    void onMoveUp();
    void onMoveDown();
    void onHeaderClicked(int pColumn);
    void onShowInFolder();
    void onExit();
    void onAbout();

protected:
    void OnDragEnter(QDragEnterEvent* pEvent);
    void OnDragDrop(QDropEvent* pEvent);
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void InitializeComponent();
    void InitializeActions();
    void InitializeMenu();
    QWidget* InitializeOptions();
    void InitializeStatusBar();
    void InitializeTabOrder();
    void InitializeSize();
    void InitializeConnections();

    bool AddPath(const std::filesystem::path& pPath);
    std::set<std::size_t> SelectedRows() const;
    void SelectRows(const std::set<std::size_t>& pRows);
    void MoveRows(const std::set<std::size_t>& pMoved);
    void AddFiles(const std::vector<std::filesystem::path>& pFiles, std::size_t& pAlreadyListed);
    void AddInSlices(QStringList pFiles, qsizetype pFrom);
    void OnImageChecked(const std::filesystem::path& pFile, const std::string& pProblem);
    void RefreshAfterChecks();
    void ShowResult(const ConversionWorker& pWorker);
    void ShowFailure(const ConversionWorker& pWorker);
    void ShowNotice(const QString& pText);
    // The last movie's count, size and path, out of the way of a notice.
    void ShowResultField(bool pShown);
    void ClearSortIndicator();
    void UpdateConversionActions();
    EncodingOptions CurrentOptions() const;
    EncodingOptions OptionsFor(const ResourceItem& pItem) const;
    void UpdatePreview();
    void UpdateMovieSize();
    // The encoding choice beside the quality, and the rows' own encodings.
    void InitializeEncoding(QWidget* pOptions, QVBoxLayout* pColumn);
    void SetSelectedRowsEncoding(std::optional<Encoding> pEncoding);

    ResourceList m_listResourceItems;
    std::vector<std::unique_ptr<ConversionWorker>> m_listWorkers;
    std::vector<std::unique_ptr<ConversionWorker>> m_listStoppedWorkers;
    ConversionWorker* m_latestWorker = nullptr;  // the most recently started worker
    OpenFileDialog m_openFileDialog;
    SaveFileDialog m_saveFileDialog;
    FolderOpener m_folderOpener;
    QString m_strLastMovie;  // the last movie written in this run
    bool m_bResultShown = false;
    ResourceTableModel* m_model = nullptr;
    ImageChecker* m_checker = nullptr;
    std::shared_ptr<BitmapCache> m_cache;
    ImageSurvey* m_survey = nullptr;
    QTimer* m_checkTimer = nullptr;  // gathers header verdicts into one refresh
    QTimer* m_sizeTimer = nullptr;   // gathers the survey's updates into one sum
    std::uint64_t m_iEstimatedBytes = 0;
    QPointer<AboutDialog> m_about;

    QMenuBar* menuBar = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* addImagesAction = nullptr;
    QAction* convertAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* exitAction = nullptr;
    QMenu* editMenu = nullptr;
    QAction* renameAction = nullptr;
    QAction* removeAction = nullptr;
    QAction* moveUpAction = nullptr;
    QAction* moveDownAction = nullptr;
    QMenu* viewMenu = nullptr;
    QAction* previewAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* aboutAction = nullptr;
    QTableView* imageTable = nullptr;
    QSplitter* listSplitter = nullptr;
    PreviewPane* previewPane = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QCheckBox* compressBox = nullptr;
    QLabel* qualityLabel = nullptr;
    QLabel* qualityValue = nullptr;
    QSlider* qualitySlider = nullptr;
    QLabel* encodingLabel = nullptr;
    QComboBox* encodingBox = nullptr;
    QMenu* encodingMenu = nullptr;  // a row's context menu: "Use default" and the four encodings
    QPushButton* convertButton = nullptr;
    QStatusBar* statusBar = nullptr;
    ElidedLabel* statusLabel = nullptr;
    ElidedLabel* resultLabel = nullptr;
    QLabel* movieSizeLabel = nullptr;
    QToolButton* showFolderButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QToolButton* stopButton = nullptr;
};

}  // namespace veldrin
