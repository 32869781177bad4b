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
class ImageSurvey;
class OptionsPanel;
class PreviewPane;
class ResourceTableModel;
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
    using FolderOpener = std::function<void(const QString& pFolder)>;

    explicit MainWindow(QWidget* pParent = nullptr);
    ~MainWindow() override;

    void SetOpenFileDialog(OpenFileDialog pDialog) { m_openFileDialog = std::move(pDialog); }
    void SetSaveFileDialog(SaveFileDialog pDialog) { m_saveFileDialog = std::move(pDialog); }
    void SetFolderOpener(FolderOpener pOpener) { m_folderOpener = std::move(pOpener); }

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
    // The movie's size as the status bar shows it, once every image is sized:
    // the header, the prologue, every symbol and the closing tags.
    std::uint64_t EstimatedMovieBytes() const;

signals:
    void ConversionEnded();  // a conversion has finished, whatever its outcome; not told after a stop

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

    bool AddPath(const std::filesystem::path& pPath);
    void AddInSlices(QStringList pFiles, qsizetype pFrom);
    void Appended(std::size_t pFrom);
    std::set<std::size_t> SelectedRows() const;
    void SelectRows(const std::set<std::size_t>& pRows);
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

    ResourceList m_listResourceItems;
    OpenFileDialog m_openFileDialog;
    SaveFileDialog m_saveFileDialog;
    FolderOpener m_folderOpener;
    QString m_strLastMovie;  // the last movie written in this run
    std::shared_ptr<BitmapCache> m_cache;
    FileFacts* m_facts = nullptr;
    ResourceTableModel* m_model = nullptr;
    ConversionRunner* m_runner = nullptr;
    QTimer* m_sizeTimer = nullptr;  // gathers the survey's updates into one sum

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
    QMenu* encodingMenu = nullptr;  // a row's context menu: "Use default" and the four encodings
    QSplitter* listSplitter = nullptr;
    PreviewPane* previewPane = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    OptionsPanel* optionsPanel = nullptr;
    QPushButton* convertButton = nullptr;
    StatusArea* statusArea = nullptr;
    QPointer<AboutDialog> aboutDialog;
};

}  // namespace veldrin
