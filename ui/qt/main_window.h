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
#include "ui/model/dropped_files.h"
#include "ui/model/resource_list.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;

namespace veldrin {

class AboutDialog;
class ConversionRunner;
class FileFacts;
class HelpWindow;
class ImageSurvey;
class ListFiles;
class ListHistory;
class OptionsPanel;
class PreviewPane;
class ResourceTableModel;
class RowMenu;
class StatusArea;
struct WindowOptions;

// The main window: the image list with its preview, Add/Remove, the options
// panel, Convert, the menus and the status area. It lays them out and wires
// them to each other, to the list and its table model, to the file facts and
// to the conversion runner; each of those does its own job. Every member runs
// on the window thread.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The file dialogs and the file manager, replaceable so that tests need no user.
    using OpenFileDialog = std::function<QStringList(QWidget* pParent)>;
    // pProposed: the path the dialog opens on (its folder, its name filled in).
    using SaveFileDialog = std::function<QString(QWidget* pParent, const QString& pProposed)>;
    // Shows a file in the file manager; returns whether anything could.
    using FolderOpener = std::function<bool(const QString& pFile)>;
    // Add Folder's dialog: the folder chosen, empty when cancelled; opens on pStart.
    using FolderDialog = std::function<QString(QWidget* pParent, const QString& pStart)>;

    explicit MainWindow(QWidget* pParent = nullptr);
    ~MainWindow() override;

    void SetOpenFileDialog(OpenFileDialog pDialog) { m_openFileDialog = std::move(pDialog); }
    void SetSaveFileDialog(SaveFileDialog pDialog) { m_saveFileDialog = std::move(pDialog); }
    void SetFolderOpener(FolderOpener pOpener) { m_folderOpener = std::move(pOpener); }
    void SetFolderDialog(FolderDialog pDialog) { m_folderDialog = std::move(pDialog); }

    const ResourceList& Items() const { return m_listResourceItems; }
    // Conversions started and neither ended nor stopped.
    std::size_t RunningConversions() const;
    // Stopped conversions whose worker has not reached its stopping point yet.
    std::size_t StoppingConversions() const;
    // Whether header checks of added files are still under way.
    bool CheckingImages() const;
    // Thumbnails, sizes and the preview, made in the background.
    const ImageSurvey& Survey() const;
    const PreviewPane& Preview() const { return *previewPane; }
    // The encoded bitmaps the preview, the sizes and Convert share.
    const BitmapCache& Cache() const { return *m_cache; }
    // The list as a file, with its dialogs and questions (replaceable in tests).
    ListFiles& Lists() { return *m_lists; }
    // Why the last output was refused; empty once a conversion ran since.
    QString OutputProblem() const { return m_strOutputProblem; }
    // The movie's size as the status bar shows it, once every image is sized:
    // the header, the prologue, every symbol and the closing tags.
    std::uint64_t EstimatedMovieBytes() const;

signals:
    void ConversionEnded();  // a conversion has finished, whatever its outcome; not told after a stop

public slots:
    void onAdd();
    void onAddFolder();
    void onRemove();
    void onConvert();
    void onStop();
    void onRename();
    void onMoveUp();
    void onMoveDown();
    void onHeaderClicked(int pColumn);
    void onShowInFolder();
    void onShowImageInFolder();
    void onExit();
    void onAbout();
    void onRemoveMarked();
    void onHelp();

protected:
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void InitializeComponent();
    void InitializeActions();
    void InitializeMenu();
    QWidget* InitializeColumn();
    void InitializeEncodingMenu();
    void InitializeImageTable();
    void InitializeTabOrder();
    void InitializeSize();
    void InitializeConnections();
    void InitializeConversions();
    void RestoreSettings();
    void SaveSettings() const;
    void ShowPreviewHeight();

    bool AddPath(const std::filesystem::path& pPath);
    // What one Add, drop or Add Folder did so far.
    struct AddingTally {
        std::size_t FirstRow;  // where its rows begin
        std::size_t AlreadyListed;
        DroppedFiles Skipped;  // its Images unused
    };
    void AddInSlices(QStringList pFiles, qsizetype pFrom, AddingTally pTally);
    void CountAdded(const std::filesystem::path& pFile, AddingTally& pTally);
    void AddCollected(const DroppedFiles& pCollected);
    void FinishAdding(const AddingTally& pTally);
    void Appended(std::size_t pFrom);
    std::set<std::size_t> SelectedRows() const;
    void SelectRows(const std::set<std::size_t>& pRows);
    std::vector<std::filesystem::path> SelectedFiles() const;
    void SelectFiles(const std::vector<std::filesystem::path>& pFiles);
    void MoveRows(const std::set<std::size_t>& pMoved);
    void ClearSortIndicator();
    void OnOptionsChanged(const WindowOptions& pOptions);
    void ShowClasses(const WindowOptions& pOptions);
    void OnConversionFailed(const std::filesystem::path& pFile, const std::string& pMessage);
    void UpdateConversionActions(bool pRunning);
    EncodingOptions CurrentOptions() const;
    void UpdatePreview();
    void UpdateMovieSize();
    void SetSelectedRowsEncoding(std::optional<Encoding> pEncoding);
    void InitializeListFiles();
    void ReplaceList(std::vector<ResourceItem> pItems);
    std::set<std::size_t> MarkedRows() const;
    void RemoveRows(const std::set<std::size_t>& pRows, const QString& pStep);
    void ShowFileInFolder(const QString& pFile);
    void PopupRowMenu(const QPoint& pGlobal);
    void ListChanged();

    ResourceList m_listResourceItems;
    OpenFileDialog m_openFileDialog;
    SaveFileDialog m_saveFileDialog;
    FolderOpener m_folderOpener;
    FolderDialog m_folderDialog;
    QString m_strLastMovie;              // the last movie written
    int m_iPreviewHeight = 0;            // as the user left it with the splitter; 0 until known
    QString m_strOutputProblem;          // why the last output was refused, for the save dialog's next opening
    std::filesystem::path m_failedFile;  // the entry the status's error is about
    std::shared_ptr<BitmapCache> m_cache;
    FileFacts* m_facts = nullptr;
    ResourceTableModel* m_model = nullptr;
    ConversionRunner* m_runner = nullptr;
    QTimer* m_sizeTimer = nullptr;  // gathers the survey's updates into one sum
    ListHistory* m_history = nullptr;
    ListFiles* m_lists = nullptr;
    bool m_bExiting = false;  // Exit asks nothing

    QMenuBar* menuBar = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* addImagesAction = nullptr;
    QAction* addFolderAction = nullptr;
    QAction* convertAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* exitAction = nullptr;
    QMenu* editMenu = nullptr;
    QAction* renameAction = nullptr;
    QAction* removeAction = nullptr;
    QAction* moveUpAction = nullptr;
    QAction* moveDownAction = nullptr;
    QAction* removeMarkedAction = nullptr;
    QMenu* viewMenu = nullptr;
    QAction* previewAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* aboutAction = nullptr;
    QAction* helpAction = nullptr;
    QTableView* imageTable = nullptr;
    RowMenu* encodingMenu = nullptr;  // a row's context menu: the row actions and the encodings
    QAction* showImageAction = nullptr;
    QSplitter* listSplitter = nullptr;
    PreviewPane* previewPane = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    OptionsPanel* optionsPanel = nullptr;
    QPushButton* convertButton = nullptr;
    StatusArea* statusArea = nullptr;
    QPointer<AboutDialog> aboutDialog;
    QPointer<HelpWindow> helpWindow;
};

}  // namespace veldrin
