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
class Form1 : public QWidget {
    Q_OBJECT

public:
    // The two file dialogs, replaceable so that tests need no user.
    using OpenFileDialog = std::function<QStringList(QWidget* pParent)>;
    using SaveFileDialog = std::function<QString(QWidget* pParent)>;

    explicit Form1(QWidget* pParent = nullptr);
    ~Form1() override;

    void SetOpenFileDialog(OpenFileDialog pDialog) { m_openFileDialog = std::move(pDialog); }
    void SetSaveFileDialog(SaveFileDialog pDialog) { m_saveFileDialog = std::move(pDialog); }

    void InitListView();
    void AddItem(const QString& pFileName);
    void ResetListView();
    void UpdateProgress(std::int32_t pCount, std::int32_t pTotal);
    void UpdateStatusLabel(const QString& pStr);

    const ResourceList& Items() const { return m_listResourceItems; }
    std::size_t RunningConversions() const { return m_listWorkers.size(); }
    // Stops every worker at its next image boundary and waits for it; none
    // writes a file or reports afterwards.
    void StopConversions();

signals:
    void ConversionEnded();  // a worker has finished, whatever its outcome

public slots:
    void button1_Click();
    void button2_Click();
    void button3_Click();
    void listView1_ColumnClick(int pColumn);
    void exitToolStripMenuItem_Click();
    void aboutToolStripMenuItem_Click();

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
    void InitializeStatusStrip();
    void InitializeTabOrder();
    void OnConversionEnded(ConversionWorker* pWorker);

    ResourceList m_listResourceItems;
    std::vector<std::unique_ptr<ConversionWorker>> m_listWorkers;
    ConversionWorker* m_threadConvert = nullptr;  // the most recently started worker
    OpenFileDialog m_openFileDialog;
    SaveFileDialog m_saveFileDialog;
    ResourceTableModel* m_model = nullptr;

    QMenuBar* menuStrip1 = nullptr;
    QMenu* FileToolStripMenuItem = nullptr;
    QAction* exitToolStripMenuItem = nullptr;
    QMenu* helpToolStripMenuItem = nullptr;
    QAction* aboutToolStripMenuItem = nullptr;
    QTableView* listView1 = nullptr;
    QPushButton* button1 = nullptr;
    QPushButton* button2 = nullptr;
    QCheckBox* checkBox1 = nullptr;
    QLabel* label1 = nullptr;
    QSlider* trackBar1 = nullptr;
    QPushButton* button3 = nullptr;
    QStatusBar* statusStrip1 = nullptr;
    QLabel* toolStripStatusLabel1 = nullptr;
    QFrame* toolStripSeparator1 = nullptr;
    QProgressBar* toolStripProgressBar1 = nullptr;
};

}  // namespace veldrin
