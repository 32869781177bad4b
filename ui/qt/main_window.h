#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/model/resource_list.h"

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSlider;
class QStatusBar;
class QTableView;
class QAction;

namespace veldrin {

class ConversionWorker;
class ResourceTableModel;

// The main window: the image list, Add/Remove, the conversion options and
// the status bar a running conversion reports to. Every member runs on the
// window thread.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The two file dialogs, replaceable so that tests need no user.
    using OpenFileDialog = std::function<QStringList(QWidget* pParent)>;
    using SaveFileDialog = std::function<QString(QWidget* pParent)>;

    explicit MainWindow(QWidget* pParent = nullptr);
    ~MainWindow() override;

    void SetOpenFileDialog(OpenFileDialog pDialog) { m_openFileDialog = std::move(pDialog); }
    void SetSaveFileDialog(SaveFileDialog pDialog) { m_saveFileDialog = std::move(pDialog); }

    void InitImageTable();
    void AddItem(const QString& pFileName);
    void RebuildRows();
    // What a worker reports, applied here on the window thread.
    void UpdateProgress(std::int32_t pCount, std::int32_t pTotal);
    void UpdateStatusLabel(const QString& pStr);
    // A worker's body has returned; the worker is destroyed here.
    void OnConversionEnded(ConversionWorker* pWorker);

    const ResourceList& Items() const { return m_listResourceItems; }
    // Conversions started and neither ended nor stopped.
    std::size_t RunningConversions() const { return m_listWorkers.size(); }
    // Stopped conversions whose worker has not reached its stopping point yet.
    std::size_t StoppingConversions() const { return m_listStoppedWorkers.size(); }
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
    void onHeaderClicked(int pColumn);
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
    void InitializeMenu();
    void InitializeOptions();
    void InitializeStatusBar();
    void InitializeTabOrder();

    ResourceList m_listResourceItems;
    std::vector<std::unique_ptr<ConversionWorker>> m_listWorkers;
    std::vector<std::unique_ptr<ConversionWorker>> m_listStoppedWorkers;
    ConversionWorker* m_latestWorker = nullptr;  // the most recently started worker
    OpenFileDialog m_openFileDialog;
    SaveFileDialog m_saveFileDialog;
    ResourceTableModel* m_model = nullptr;

    QMenuBar* menuBar = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* exitAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* aboutAction = nullptr;
    QTableView* imageTable = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QCheckBox* compressBox = nullptr;
    QLabel* qualityLabel = nullptr;
    QSlider* qualitySlider = nullptr;
    QPushButton* convertButton = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* statusLabel = nullptr;
    QFrame* statusSeparator = nullptr;
    QProgressBar* progressBar = nullptr;
};

}  // namespace veldrin
