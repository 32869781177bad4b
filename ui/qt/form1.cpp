/*
 * Builds the main window by hand, with a fixed size and font-scaled geometry. It keeps the
 * resource list that the table model shows and owns the workers that run conversions. Adding,
 * removing, sorting and drops each change m_listResourceItems first; ResetListView then rebuilds
 * the model from it. Convert gives a new ConversionWorker the options and the list's Snapshot(),
 * and the worker reports back to the status label, the progress bar and OnConversionEnded, which
 * erases finished workers. StopConversions stops and waits for the remaining workers on close, on
 * exit and on destruction.
 */
#include "ui/qt/form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <set>

#include "ui/qt/about_dlg.h"
#include "ui/qt/conversion_worker.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/parent_owned.h"
#include "ui/qt/resource_table_model.h"

namespace veldrin {
namespace {

// Starting column widths in unscaled units, one per column; InitListView scales each one by the
// font before applying it.
constexpr std::array<int, kColumnCount> kColumnWidths = {120, 380, 70};

// CustomizeWindowHint drops the default decorations, so the window shows only a title, a system
// menu and a close button, with no minimise or maximise buttons.
constexpr Qt::WindowFlags kFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                   Qt::MSWindowsFixedSizeDialogHint;

// Paths cross into the core as the bytes the file system uses.
std::filesystem::path ToPath(const QString& pFileName) {
    return std::filesystem::path(QFile::encodeName(pFileName).toStdString());
}

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// stored in one expression, and findChild can reach it by that name.
template <typename T>
T* Named(T* pObject, const char* pName) {
    pObject->setObjectName(QString::fromLatin1(pName));
    return pObject;
}

// Builds and runs the open dialog; the dialog object lives only for the length of this call.
QStringList DefaultOpenFileDialog(QWidget* pParent) {
    const auto dialog = MakeOpenFileDialog(pParent);
    return RunFileDialog(*dialog);
}

QString DefaultSaveFileDialog(QWidget* pParent) {
    const auto dialog = MakeSaveFileDialog(pParent);
    // value(0) yields an empty QString when nothing was chosen, which button3_Click treats as a
    // cancel.
    return RunFileDialog(*dialog).value(0);
}

}  // namespace

// The dialog defaults are set before any setter can replace them; InitListView needs the model
// that InitializeComponent creates, so it runs second.
Form1::Form1(QWidget* pParent)
    : QWidget(pParent, kFlags), m_openFileDialog(DefaultOpenFileDialog), m_saveFileDialog(DefaultSaveFileDialog) {
    InitializeComponent();
    InitListView();
}

Form1::~Form1() {
    // Workers call back into this window, so they are stopped and waited for before its members
    // are destroyed.
    StopConversions();
}

// The order matters: the table must exist before the model is set and before InitializeTabOrder
// uses it, and the buttons must exist before their clicked signals are connected below.
void Form1::InitializeComponent() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Veldrin"));
    setAcceptDrops(true);
    const LayoutScale scale(font());
    // The window never resizes, so every child below is placed with a fixed rectangle scaled from
    // the same font.
    setFixedSize(scale.Size(714, 268));

    InitializeMenu();
    listView1 = Named(ParentOwned<QTableView>(this), "listView1");
    listView1->setGeometry(scale.Rect(5, 30, 600, 210));
    // The model is built on m_listResourceItems and is brought up to date only through Rebuild
    // after each change.
    m_model = ParentOwned<ResourceTableModel>(m_listResourceItems, this);
    listView1->setModel(m_model);
    InitializeOptions();
    InitializeStatusStrip();
    InitializeTabOrder();

    connect(button1, &QPushButton::clicked, this, &Form1::button1_Click);
    connect(button2, &QPushButton::clicked, this, &Form1::button2_Click);
    connect(button3, &QPushButton::clicked, this, &Form1::button3_Click);
    connect(listView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &Form1::listView1_ColumnClick);
}

void Form1::InitializeOptions() {
    const LayoutScale scale(font());
    button1 = Named(ParentOwned<QPushButton>(QStringLiteral("Add"), this), "button1");
    button1->setGeometry(scale.Rect(610, 30, 100, 23));
    button2 = Named(ParentOwned<QPushButton>(QStringLiteral("Remove"), this), "button2");
    button2->setGeometry(scale.Rect(610, 55, 100, 23));
    checkBox1 = Named(ParentOwned<QCheckBox>(QStringLiteral("compress"), this), "checkBox1");
    checkBox1->setGeometry(QRect(QPoint(scale.X(615), scale.Y(85)), checkBox1->sizeHint()));
    label1 = Named(ParentOwned<QLabel>(QStringLiteral("JPEG Quality"), this), "label1");
    label1->setGeometry(QRect(QPoint(scale.X(615), scale.Y(110)), label1->sizeHint()));
    trackBar1 = Named(ParentOwned<QSlider>(Qt::Horizontal, this), "trackBar1");
    trackBar1->setGeometry(scale.Rect(610, 125, 100, 45));
    // Quality steps run from 0 to 10; button3_Click multiplies the value by 10, so the default of
    // 8 asks for JPEG quality 80.
    trackBar1->setRange(0, 10);
    trackBar1->setSingleStep(1);
    trackBar1->setPageStep(5);
    trackBar1->setTickInterval(1);
    trackBar1->setTickPosition(QSlider::TicksBelow);
    trackBar1->setValue(8);
    button3 = Named(ParentOwned<QPushButton>(QStringLiteral("Convert"), this), "button3");
    button3->setGeometry(scale.Rect(610, 170, 100, 70));
}

void Form1::InitializeMenu() {
    const LayoutScale scale(font());
    menuStrip1 = Named(ParentOwned<QMenuBar>(this), "menuStrip1");
    menuStrip1->setNativeMenuBar(false);  // it is part of the window's fixed layout
    menuStrip1->setGeometry(scale.Rect(0, 0, 714, 24));
    FileToolStripMenuItem = Named(menuStrip1->addMenu(QStringLiteral("File(&F)")), "FileToolStripMenuItem");
    exitToolStripMenuItem = Named(FileToolStripMenuItem->addAction(QStringLiteral("Exit(&X)")), "exitToolStripMenuItem");
    helpToolStripMenuItem = Named(menuStrip1->addMenu(QStringLiteral("Help(&H)")), "helpToolStripMenuItem");
    aboutToolStripMenuItem =
        Named(helpToolStripMenuItem->addAction(QStringLiteral("About Veldrin")), "aboutToolStripMenuItem");
    connect(exitToolStripMenuItem, &QAction::triggered, this, &Form1::exitToolStripMenuItem_Click);
    connect(aboutToolStripMenuItem, &QAction::triggered, this, &Form1::aboutToolStripMenuItem_Click);
}

void Form1::InitializeStatusStrip() {
    const LayoutScale scale(font());
    statusStrip1 = Named(ParentOwned<QStatusBar>(this), "statusStrip1");
    statusStrip1->setGeometry(scale.Rect(0, 245, 714, 23));
    statusStrip1->setSizeGripEnabled(false);
    toolStripStatusLabel1 = Named(ParentOwned<QLabel>(statusStrip1), "toolStripStatusLabel1");
    toolStripStatusLabel1->setFixedSize(scale.Size(570, 18));
    toolStripStatusLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    toolStripSeparator1 = Named(ParentOwned<QFrame>(statusStrip1), "toolStripSeparator1");
    toolStripSeparator1->setFrameShape(QFrame::VLine);
    toolStripSeparator1->setFrameShadow(QFrame::Sunken);
    toolStripSeparator1->setFixedSize(scale.Size(6, 23));
    toolStripProgressBar1 = Named(ParentOwned<QProgressBar>(statusStrip1), "toolStripProgressBar1");
    toolStripProgressBar1->setFixedSize(scale.Size(120, 17));
    // The bar shows percentages; UpdateProgress turns a count and a total into 0 to 100.
    toolStripProgressBar1->setRange(0, 100);
    toolStripProgressBar1->setValue(0);
    toolStripProgressBar1->setTextVisible(false);
    statusStrip1->addWidget(toolStripStatusLabel1);
    statusStrip1->addWidget(toolStripSeparator1);
    statusStrip1->addWidget(toolStripProgressBar1);
}

// The menu, the status strip and the label take no focus; the others follow
// the window's tab order.
void Form1::InitializeTabOrder() {
    setTabOrder(listView1, button1);
    setTabOrder(button1, button2);
    setTabOrder(button2, checkBox1);
    setTabOrder(checkBox1, trackBar1);
    setTabOrder(trackBar1, button3);
    listView1->setFocus();
}

void Form1::InitListView() {
    const LayoutScale scale(font());
    listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView1->setShowGrid(true);
    // Qt's own sorting is off; header clicks sort the list itself through listView1_ColumnClick.
    listView1->setSortingEnabled(false);
    listView1->setWordWrap(false);
    // In-place editing as in a list view: a click on a selected row, or F2.
    listView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    listView1->verticalHeader()->hide();
    // Each row is four pixels taller than a line of text, compact like a list view.
    listView1->verticalHeader()->setDefaultSectionSize(listView1->fontMetrics().height() + 4);
    QHeaderView* header = listView1->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        listView1->setColumnWidth(static_cast<int>(column), scale.X(kColumnWidths[column]));
    }
    m_listResourceItems.ResetColumnSwitches(kColumnCount);
    m_model->Rebuild();
}

void Form1::AddItem(const QString& pFileName) {
    try {
        m_listResourceItems.AddItem(ToPath(pFileName));
    } catch (const std::filesystem::filesystem_error& e) {
        // The file went away between choosing and adding it: it is left out.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void Form1::ResetListView() {
    m_model->Rebuild();
}

// ProgressPercent maps pCount of pTotal onto the bar's 0 to 100 range.
void Form1::UpdateProgress(std::int32_t pCount, std::int32_t pTotal) {
    toolStripProgressBar1->setValue(ProgressPercent(pCount, pTotal));
}

void Form1::UpdateStatusLabel(const QString& pStr) {
    toolStripStatusLabel1->setText(pStr);
}

void Form1::button1_Click() {
    const QStringList files = m_openFileDialog(this);
    // A cancelled dialog changes nothing and skips the rebuild.
    if (files.isEmpty()) {
        return;
    }
    // All files are added before a single rebuild, so the table is refreshed once however many
    // files were chosen.
    for (const QString& file : files) {
        AddItem(file);
    }
    ResetListView();
}

void Form1::button2_Click() {
    // Selected rows are gathered as a sorted, duplicate-free set; the view is not sorted on its
    // own, so its rows are the list's indices.
    std::set<std::size_t> selected;
    for (const QModelIndex& index : listView1->selectionModel()->selectedRows()) {
        selected.insert(static_cast<std::size_t>(index.row()));
    }
    m_listResourceItems.RemoveSelected(selected);
    ResetListView();
}

void Form1::button3_Click() {
    const QString path = m_saveFileDialog(this);
    if (path.isEmpty()) {
        return;
    }
    // The options are read when the button is clicked; changing them later does not affect this
    // request, which is moved into the worker.
    ConversionRequest request;
    request.OutputPath = ToPath(path);
    request.CompFlag = checkBox1->isChecked();
    request.JpegQuality = trackBar1->value() * 10;
    // These three callbacks let the worker report status text, progress and its end; each one
    // calls back into this window.
    ConversionReports reports{[this](const QString& pStr) { UpdateStatusLabel(pStr); },
                              [this](std::int32_t pCount, std::int32_t pTotal) { UpdateProgress(pCount, pTotal); },
                              [this](ConversionWorker* pWorker) { OnConversionEnded(pWorker); }};
    auto worker = std::make_unique<ConversionWorker>(this, std::move(reports), std::move(request),
                                                     m_listResourceItems.Snapshot());
    // Only the newest worker is remembered in m_threadConvert; earlier ones stay in m_listWorkers,
    // and nothing here stops several conversions from running at once.
    m_threadConvert = worker.get();
    m_listWorkers.push_back(std::move(worker));
    // The worker is started only after it is stored, so OnConversionEnded can find it in
    // m_listWorkers.
    m_threadConvert->Start();
}

void Form1::listView1_ColumnClick(int pColumn) {
    // Sorting reorders the list itself, and the table is then rebuilt from it.
    m_listResourceItems.SortByColumn(static_cast<std::size_t>(pColumn));
    ResetListView();
}

// Workers stop at their next image boundary rather than being cut off, so no
// temporary file is left behind; the exit status stays 0.
void Form1::exitToolStripMenuItem_Click() {
    StopConversions();
    QCoreApplication::exit(0);
}

void Form1::aboutToolStripMenuItem_Click() {
    // The dialog is owned by this window but deleted when it closes, so repeated About clicks do
    // not pile up hidden dialogs.
    AboutDlg* about = ParentOwned<AboutDlg>(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

void Form1::OnDragEnter(QDragEnterEvent* pEvent) {
    // Every drag is accepted here; unsuitable files are filtered out only when they are dropped.
    pEvent->acceptProposedAction();
}

void Form1::OnDragDrop(QDropEvent* pEvent) {
    const QMimeData* mime = pEvent->mimeData();
    if (mime == nullptr || !mime->hasUrls()) {
        return;
    }
    // Only local regular files with an image extension are added; the error_code overload keeps a
    // path that cannot be inspected from throwing, and such a path is simply skipped.
    const QList<QUrl> urls = mime->urls();
    for (const QUrl& url : urls) {
        const std::filesystem::path path = ToPath(url.toLocalFile());
        std::error_code error;
        if (url.isLocalFile() && std::filesystem::is_regular_file(path, error) &&
            IsDropImageExtension(ExtensionOf(path.native()))) {
            AddItem(url.toLocalFile());
        }
    }
    // The table is rebuilt once after the loop, even when no URL passed the filter.
    if (!urls.isEmpty()) {
        ResetListView();
    }
    // Taken as a copy whatever was proposed: a source must never delete the
    // files it believes were moved here.
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
}

void Form1::dragEnterEvent(QDragEnterEvent* pEvent) {
    OnDragEnter(pEvent);
}

void Form1::dragMoveEvent(QDragMoveEvent* pEvent) {
    pEvent->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* pEvent) {
    OnDragDrop(pEvent);
}

void Form1::closeEvent(QCloseEvent* pEvent) {
    StopConversions();
    QWidget::closeEvent(pEvent);
}

// Every worker is asked to stop before any is waited on, so they all wind down together rather
// than one after another.
void Form1::StopConversions() {
    for (const auto& worker : m_listWorkers) {
        worker->RequestStop();
    }
    for (const auto& worker : m_listWorkers) {
        worker->Wait();
    }
    // Clearing destroys the workers only after each one has been waited for.
    m_listWorkers.clear();
    m_threadConvert = nullptr;
}

void Form1::OnConversionEnded(ConversionWorker* pWorker) {
    // The finished worker is found by its address; ConversionEnded is emitted even when no match
    // is found.
    for (auto it = m_listWorkers.begin(); it != m_listWorkers.end(); ++it) {
        if (it->get() == pWorker) {
            // m_threadConvert is cleared only when it points at this worker, so it does not keep
            // pointing at the erased one.
            if (m_threadConvert == pWorker) {
                m_threadConvert = nullptr;
            }
            m_listWorkers.erase(it);  // joins a thread that has already returned
            break;
        }
    }
    emit ConversionEnded();
}

}  // namespace veldrin
