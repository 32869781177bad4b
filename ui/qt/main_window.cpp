#include "ui/qt/main_window.h"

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

#include "ui/qt/about_dialog.h"
#include "ui/qt/conversion_worker.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/resource_table_model.h"

namespace veldrin {
namespace {

constexpr std::array<int, kColumnCount> kColumnWidths = {120, 380, 70};

constexpr Qt::WindowFlags kFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                   Qt::MSWindowsFixedSizeDialogHint;

// Paths cross into the core as the bytes the file system uses.
std::filesystem::path ToPath(const QString& pFileName) {
    return std::filesystem::path(QFile::encodeName(pFileName).toStdString());
}

template <typename T>
T* Named(T* pObject, const char* pName) {
    pObject->setObjectName(QString::fromLatin1(pName));
    return pObject;
}

QStringList DefaultOpenFileDialog(QWidget* pParent) {
    const auto dialog = MakeOpenFileDialog(pParent);
    return RunFileDialog(*dialog);
}

QString DefaultSaveFileDialog(QWidget* pParent) {
    const auto dialog = MakeSaveFileDialog(pParent);
    return RunFileDialog(*dialog).value(0);
}

}  // namespace

MainWindow::MainWindow(QWidget* pParent)
    : QWidget(pParent, kFlags), m_openFileDialog(DefaultOpenFileDialog), m_saveFileDialog(DefaultSaveFileDialog) {
    InitializeComponent();
    InitImageTable();
}

MainWindow::~MainWindow() { StopConversions(); }

void MainWindow::InitializeComponent() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Veldrin"));
    setAcceptDrops(true);
    const LayoutScale scale(font());
    setFixedSize(scale.Size(714, 268));

    InitializeMenu();
    imageTable = Named(new QTableView(this), "imageTable");
    imageTable->setGeometry(scale.Rect(5, 30, 600, 210));
    m_model = new ResourceTableModel(m_listResourceItems, this);
    imageTable->setModel(m_model);
    InitializeOptions();
    InitializeStatusBar();
    InitializeTabOrder();

    connect(addButton, &QPushButton::clicked, this, &MainWindow::onAdd);
    connect(removeButton, &QPushButton::clicked, this, &MainWindow::onRemove);
    connect(convertButton, &QPushButton::clicked, this, &MainWindow::onConvert);
    connect(imageTable->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::onHeaderClicked);
}

void MainWindow::InitializeOptions() {
    const LayoutScale scale(font());
    addButton = Named(new QPushButton(QStringLiteral("Add"), this), "addButton");
    addButton->setGeometry(scale.Rect(610, 30, 100, 23));
    removeButton = Named(new QPushButton(QStringLiteral("Remove"), this), "removeButton");
    removeButton->setGeometry(scale.Rect(610, 55, 100, 23));
    compressBox = Named(new QCheckBox(QStringLiteral("compress"), this), "compressBox");
    compressBox->setGeometry(QRect(QPoint(scale.X(615), scale.Y(85)), compressBox->sizeHint()));
    qualityLabel = Named(new QLabel(QStringLiteral("JPEG Quality"), this), "qualityLabel");
    qualityLabel->setGeometry(QRect(QPoint(scale.X(615), scale.Y(110)), qualityLabel->sizeHint()));
    qualitySlider = Named(new QSlider(Qt::Horizontal, this), "qualitySlider");
    qualitySlider->setGeometry(scale.Rect(610, 125, 100, 45));
    qualitySlider->setRange(0, 10);
    qualitySlider->setSingleStep(1);
    qualitySlider->setPageStep(5);
    qualitySlider->setTickInterval(1);
    qualitySlider->setTickPosition(QSlider::TicksBelow);
    qualitySlider->setValue(8);
    convertButton = Named(new QPushButton(QStringLiteral("Convert"), this), "convertButton");
    convertButton->setGeometry(scale.Rect(610, 170, 100, 70));
}

void MainWindow::InitializeMenu() {
    const LayoutScale scale(font());
    menuBar = Named(new QMenuBar(this), "menuBar");
    menuBar->setNativeMenuBar(false);  // it is part of the window's fixed layout
    menuBar->setGeometry(scale.Rect(0, 0, 714, 24));
    fileMenu = Named(menuBar->addMenu(QStringLiteral("File(&F)")), "fileMenu");
    exitAction = Named(fileMenu->addAction(QStringLiteral("Exit(&X)")), "exitAction");
    helpMenu = Named(menuBar->addMenu(QStringLiteral("Help(&H)")), "helpMenu");
    aboutAction = Named(helpMenu->addAction(QStringLiteral("About Veldrin")), "aboutAction");
    connect(exitAction, &QAction::triggered, this, &MainWindow::onExit);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::onAbout);
}

void MainWindow::InitializeStatusBar() {
    const LayoutScale scale(font());
    statusBar = Named(new QStatusBar(this), "statusBar");
    statusBar->setGeometry(scale.Rect(0, 245, 714, 23));
    statusBar->setSizeGripEnabled(false);
    statusLabel = Named(new QLabel(statusBar), "statusLabel");
    statusLabel->setFixedSize(scale.Size(570, 18));
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusSeparator = Named(new QFrame(statusBar), "statusSeparator");
    statusSeparator->setFrameShape(QFrame::VLine);
    statusSeparator->setFrameShadow(QFrame::Sunken);
    statusSeparator->setFixedSize(scale.Size(6, 23));
    progressBar = Named(new QProgressBar(statusBar), "progressBar");
    progressBar->setFixedSize(scale.Size(120, 17));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    statusBar->addWidget(statusLabel);
    statusBar->addWidget(statusSeparator);
    statusBar->addWidget(progressBar);
}

// The menu, the status bar and the quality label take no focus; the others follow
// the window's tab order.
void MainWindow::InitializeTabOrder() {
    setTabOrder(imageTable, addButton);
    setTabOrder(addButton, removeButton);
    setTabOrder(removeButton, compressBox);
    setTabOrder(compressBox, qualitySlider);
    setTabOrder(qualitySlider, convertButton);
    imageTable->setFocus();
}

void MainWindow::InitImageTable() {
    const LayoutScale scale(font());
    imageTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    imageTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    imageTable->setShowGrid(true);
    imageTable->setSortingEnabled(false);
    imageTable->setWordWrap(false);
    // In-place editing as in a list view: a click on a selected row, or F2.
    imageTable->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    imageTable->verticalHeader()->hide();
    imageTable->verticalHeader()->setDefaultSectionSize(imageTable->fontMetrics().height() + 4);
    QHeaderView* header = imageTable->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        imageTable->setColumnWidth(static_cast<int>(column), scale.X(kColumnWidths[column]));
    }
    m_listResourceItems.ResetColumnSwitches(kColumnCount);
    m_model->Rebuild();
}

void MainWindow::AddItem(const QString& pFileName) {
    try {
        m_listResourceItems.AddItem(ToPath(pFileName));
    } catch (const std::filesystem::filesystem_error& e) {
        // The file went away between choosing and adding it: it is left out.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void MainWindow::RebuildRows() { m_model->Rebuild(); }

void MainWindow::UpdateProgress(std::int32_t pCount, std::int32_t pTotal) {
    progressBar->setValue(ProgressPercent(pCount, pTotal));
}

void MainWindow::UpdateStatusLabel(const QString& pStr) { statusLabel->setText(pStr); }

void MainWindow::onAdd() {
    const QStringList files = m_openFileDialog(this);
    if (files.isEmpty()) {
        return;
    }
    for (const QString& file : files) {
        AddItem(file);
    }
    RebuildRows();
}

void MainWindow::onRemove() {
    std::set<std::size_t> selected;
    for (const QModelIndex& index : imageTable->selectionModel()->selectedRows()) {
        selected.insert(static_cast<std::size_t>(index.row()));
    }
    m_listResourceItems.RemoveSelected(selected);
    RebuildRows();
}

void MainWindow::onConvert() {
    const QString path = m_saveFileDialog(this);
    if (path.isEmpty()) {
        return;
    }
    ConversionRequest request;
    request.OutputPath = ToPath(path);
    request.CompFlag = compressBox->isChecked();
    request.JpegQuality = qualitySlider->value() * 10;
    auto worker = std::make_unique<ConversionWorker>(*this, std::move(request), m_listResourceItems.Snapshot());
    m_latestWorker = worker.get();
    m_listWorkers.push_back(std::move(worker));
    m_latestWorker->Start();
}

void MainWindow::onHeaderClicked(int pColumn) {
    m_listResourceItems.SortByColumn(static_cast<std::size_t>(pColumn));
    RebuildRows();
}

// Workers stop at their next image boundary rather than being cut off, so no
// temporary file is left behind; the exit status stays 0.
void MainWindow::onExit() {
    StopConversions();
    QCoreApplication::exit(0);
}

void MainWindow::onAbout() {
    auto* about = new AboutDialog(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

void MainWindow::OnDragEnter(QDragEnterEvent* pEvent) { pEvent->acceptProposedAction(); }

void MainWindow::OnDragDrop(QDropEvent* pEvent) {
    const QMimeData* mime = pEvent->mimeData();
    if (mime == nullptr || !mime->hasUrls()) {
        return;
    }
    const QList<QUrl> urls = mime->urls();
    for (const QUrl& url : urls) {
        const std::filesystem::path path = ToPath(url.toLocalFile());
        std::error_code error;
        if (url.isLocalFile() && std::filesystem::is_regular_file(path, error) &&
            IsDropImageExtension(ExtensionOf(path.native()))) {
            AddItem(url.toLocalFile());
        }
    }
    if (!urls.isEmpty()) {
        RebuildRows();
    }
    // Taken as a copy whatever was proposed: a source must never delete the
    // files it believes were moved here.
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* pEvent) { OnDragEnter(pEvent); }

void MainWindow::dragMoveEvent(QDragMoveEvent* pEvent) { pEvent->acceptProposedAction(); }

void MainWindow::dropEvent(QDropEvent* pEvent) { OnDragDrop(pEvent); }

void MainWindow::closeEvent(QCloseEvent* pEvent) {
    StopConversions();
    QWidget::closeEvent(pEvent);
}

void MainWindow::StopConversions() {
    for (const auto& worker : m_listWorkers) {
        worker->RequestStop();
    }
    for (const auto& worker : m_listWorkers) {
        worker->Wait();
    }
    m_listWorkers.clear();
    m_latestWorker = nullptr;
}

void MainWindow::OnConversionEnded(ConversionWorker* pWorker) {
    for (auto it = m_listWorkers.begin(); it != m_listWorkers.end(); ++it) {
        if (it->get() == pWorker) {
            if (m_latestWorker == pWorker) {
                m_latestWorker = nullptr;
            }
            m_listWorkers.erase(it);  // joins a thread that has already returned
            break;
        }
    }
    emit ConversionEnded();
}

}  // namespace veldrin
