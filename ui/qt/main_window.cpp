#include "ui/qt/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>

#include "base/escape.h"
#include "conversion/class_names.h"
#include "ui/model/dropped_files.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/column_orders.h"
#include "ui/qt/conversion_runner.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/file_facts.h"
#include "ui/qt/folder_opener.h"
#include "ui/qt/help_window.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/image_table.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/list_files.h"
#include "ui/qt/list_history.h"
#include "ui/qt/named.h"
#include "ui/qt/options_panel.h"
#include "ui/qt/preview_pane.h"
#include "ui/qt/resource_table_model.h"
#include "ui/qt/row_menu.h"
#include "ui/qt/status_area.h"
#include "ui/qt/window_settings.h"

namespace veldrin {
namespace {

// How often the status bar's movie size follows the survey's updates.
constexpr int kSizeSumMs = 100;
constexpr int kInstanceNameColumn = static_cast<int>(ListColumn::InstanceName);

// Paths cross into the core as the bytes the file system uses.
std::filesystem::path ToPath(const QString& pFileName) {
    return std::filesystem::path(QFile::encodeName(pFileName).toStdString());
}

QString FromPath(const std::filesystem::path& pPath) { return QFile::decodeName(pPath.native().c_str()); }

QStringList DefaultOpenFileDialog(QWidget* pParent) {
    const auto dialog = MakeOpenFileDialog(pParent);
    if (const QString folder = LastFolder("add"); !folder.isEmpty()) {
        dialog->setDirectory(folder);
    }
    return RunFileDialog(*dialog);
}

QString ChooseFolder(QWidget* pParent, const QString& pStart) {
    return QFileDialog::getExistingDirectory(pParent, QStringLiteral("Add Folder"), pStart,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

// Convert as tall as designed while the window has room; in a window at its
// smallest (a laptop at 200 %) no taller than a button needs to be.
class ConvertButton : public QPushButton {
public:
    ConvertButton(const QString& pText, int pTall, QWidget* pParent) : QPushButton(pText, pParent), m_iTall(pTall) {}
    QSize sizeHint() const override { return QPushButton::sizeHint().expandedTo(QSize(0, m_iTall)); }
    QSize minimumSizeHint() const override { return QPushButton::sizeHint(); }

private:
    int m_iTall;
};

// Decoding for thumbnails and sizes leaves image-sized blocks free in each
// worker thread's heap, kept there for the next image (the program keeps
// freed buffers for reuse); once every image is sized they go back to the
// system, so that a long list costs its thumbnails and bitmaps, not the peak.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

MainWindow::MainWindow(QWidget* pParent)
    : QWidget(pParent),
      m_openFileDialog(DefaultOpenFileDialog),
      m_saveFileDialog([this](QWidget* pOwner, const QString& pProposed) {
          const auto dialog = MakeSaveFileDialog(pOwner, pProposed, m_strOutputProblem);
          return RunFileDialog(*dialog).value(0);
      }),
      m_folderOpener(ShowInFileManager),
      m_folderDialog(ChooseFolder) {
    // Every column of the table sorts, so each has its switch; set before the
    // undo history takes its first look at the list.
    m_listResourceItems.ResetColumnSwitches(kTableColumnCount);
    InitializeComponent();
    InitializeImageTable();
    RestoreSettings();
}

// Whatever the settings hold that this window cannot take leaves it as built.
void MainWindow::RestoreSettings() {
    const QSettings settings;
    optionsPanel->Restore(settings);
    previewPane->RestoreState(settings);
    restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
    m_iPreviewHeight = std::max(0, settings.value(QStringLiteral("window/previewHeight"), 0).toInt());
    ShowPreviewHeight();
    previewAction->setChecked(settings.value(QStringLiteral("window/previewShown"), true).toBool());
    m_strLastMovie = LastMovie();
}

void MainWindow::SaveSettings() const {
    QSettings settings;
    optionsPanel->Save(settings);
    previewPane->SaveState(settings);
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    const int height = previewAction->isChecked() ? previewPane->height() : m_iPreviewHeight;
    settings.setValue(QStringLiteral("window/previewHeight"), height);
    settings.setValue(QStringLiteral("window/previewShown"), previewAction->isChecked());
}

// The list takes what the preview leaves (its stretch), before the window is
// shown too.
void MainWindow::ShowPreviewHeight() {
    if (m_iPreviewHeight > 0) {
        const int total = std::max(listSplitter->height(), m_iPreviewHeight + imageTable->minimumHeight());
        listSplitter->setSizes({total - m_iPreviewHeight, m_iPreviewHeight});
    }
}

// The process ends once every stopped worker has reached its stopping point
// (the runner waits for them as it goes; the window is long hidden by then).
// The list is a member, gone before the widget's children are: the model
// lets go of it and of the facts first.
MainWindow::~MainWindow() {
    m_runner->StopAll();
    m_model->Detach();
}

void MainWindow::InitializeComponent() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Veldrin"));
    setAcceptDrops(true);
    const LayoutScale scale(font());

    InitializeActions();
    InitializeMenu();
    m_cache = std::make_shared<BitmapCache>();
    m_facts = new FileFacts(m_cache, this);
    imageTable = Named(new ImageTable(this), "imageTable");
    m_model = new ResourceTableModel(m_listResourceItems, *m_facts, this);
    imageTable->setModel(m_model);
    InitializeEncodingMenu();
    previewPane = Named(new PreviewPane(m_cache, this), "previewPane");
    m_sizeTimer = new QTimer(this);
    m_sizeTimer->setSingleShot(true);
    m_sizeTimer->setInterval(kSizeSumMs);
    QWidget* column = InitializeColumn();
    m_facts->SetOptions(CurrentOptions());
    statusArea = new StatusArea(stopAction, this);
    InitializeConversions();
    InitializeListFiles();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(scale.X(5), scale.Y(5), scale.X(5), scale.Y(5));
    body->setSpacing(scale.X(5));
    // The preview below the list; the list takes every pixel the window grows by.
    listSplitter = Named(new QSplitter(Qt::Vertical, this), "listSplitter");
    listSplitter->addWidget(imageTable);
    listSplitter->addWidget(previewPane);
    listSplitter->setStretchFactor(0, 1);
    listSplitter->setStretchFactor(1, 0);
    listSplitter->setCollapsible(0, false);
    listSplitter->setSizes({scale.Y(240), scale.Y(170)});
    auto* left = new QVBoxLayout;
    left->setSpacing(scale.Y(2));
    left->addWidget(listSplitter, 1);
    left->addWidget(optionsPanel->ClassesRow());
    body->addLayout(left, 1);
    body->addWidget(column);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setMenuBar(menuBar);
    outer->addLayout(body, 1);
    outer->addWidget(statusArea);
    InitializeTabOrder();
    InitializeSize();
    InitializeConnections();
}

void MainWindow::InitializeConnections() {
    connect(addButton, &QPushButton::clicked, this, &MainWindow::onAdd);
    connect(removeButton, &QPushButton::clicked, this, &MainWindow::onRemove);
    connect(convertButton, &QPushButton::clicked, this, &MainWindow::onConvert);
    connect(imageTable->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::onHeaderClicked);
    connect(statusArea, &StatusArea::ShowInFolderClicked, this, &MainWindow::onShowInFolder);
    connect(m_model, &ResourceTableModel::RenameRefused, this,
            [this] { statusArea->ShowNotice(QStringLiteral("An instance name cannot be empty: the name was kept")); });
    connect(m_model, &ResourceTableModel::Renamed, this, [this](std::size_t pRow) {
        m_history->Record(QStringLiteral("Rename"));
        m_facts->Changed(m_listResourceItems, {pRow});  // the name is part of the symbol's bytes
        ListChanged();
        if (imageTable->horizontalHeader()->sortIndicatorSection() == kInstanceNameColumn) {
            ClearSortIndicator();
        }
    });
    connect(m_model, &ResourceTableModel::MoveRequested, this,
            [this](const std::set<std::size_t>& pRows, std::size_t pBefore) {
                MoveRows(m_listResourceItems.MoveTo(pRows, pBefore));
            });
    // The selected image first: the survey waits while its preview is made.
    connect(previewPane, &PreviewPane::Working, &m_facts->Survey(), &ImageSurvey::SetHeld);
    connect(optionsPanel, &OptionsPanel::OptionsChanged, this, &MainWindow::OnOptionsChanged);
    connect(imageTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdatePreview(); });
    connect(imageTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdatePreview(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        UpdatePreview();
        m_sizeTimer->start();
        ListChanged();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MainWindow::ListChanged);
    connect(&m_facts->Survey(), &ImageSurvey::Updated, this, [this] {
        if (!m_sizeTimer->isActive()) {
            m_sizeTimer->start();
        }
    });
    connect(&m_facts->Survey(), &ImageSurvey::SizesDone, this, &MainWindow::UpdateMovieSize);
    connect(&m_facts->Survey(), &ImageSurvey::SizesDone, this, [] { ReturnFreedMemory(); });
    connect(m_sizeTimer, &QTimer::timeout, this, &MainWindow::UpdateMovieSize);
    connect(previewAction, &QAction::toggled, this, [this](bool pShown) {
        // Only a pane on screen has a height to keep: not one a restore hides.
        if (!pShown && previewPane->isVisible()) {
            m_iPreviewHeight = previewPane->height();  // as it was shown, for when it comes back
        }
        previewPane->setVisible(pShown);
        if (pShown) {
            ShowPreviewHeight();
        }
        UpdatePreview();
    });
}

// The runner's workers report to the status area; an end shows the movie
// written, or marks and selects the entry that failed.
void MainWindow::InitializeConversions() {
    m_runner = new ConversionRunner(m_cache, this);
    connect(m_runner, &ConversionRunner::StatusChanged, statusArea, &StatusArea::SetStatus);
    connect(m_runner, &ConversionRunner::ProgressChanged, statusArea, &StatusArea::SetProgress);
    connect(m_runner, &ConversionRunner::Completed, this,
            [this](const std::filesystem::path& pMovie, const MovieSummary& pSummary) {
                m_strLastMovie = QFileInfo(FromPath(pMovie)).absoluteFilePath();
                RememberLastMovie(m_strLastMovie);
                statusArea->ShowResult(pSummary.Images.size(), pSummary.FileBytes, m_strLastMovie, pSummary.Compressed);
            });
    connect(m_runner, &ConversionRunner::Failed, this, &MainWindow::OnConversionFailed);
    connect(m_runner, &ConversionRunner::RunningChanged, this, &MainWindow::UpdateConversionActions);
    connect(m_runner, &ConversionRunner::Ended, this, &MainWindow::ConversionEnded);
}

// A row's own encoding changes its Encoding cell; the window's changes every
// other row's, and the sizes and the preview follow any option.
void MainWindow::OnOptionsChanged(const WindowOptions& pOptions) {
    QSettings settings;
    optionsPanel->Save(settings);  // at once: a crash later keeps them too
    m_model->SetDefaultEncoding(pOptions.Encoding.Mode);
    ShowClasses(pOptions);
    UpdatePreview();
    m_facts->SetOptions(pOptions.Encoding);
    m_sizeTimer->start();
}

// The Class column while classes are asked for, in the package typed as
// long as it is one.
void MainWindow::ShowClasses(const WindowOptions& pOptions) {
    const bool validPackage = optionsPanel->PackageProblemText().isEmpty();
    m_model->SetClasses(pOptions.Classes, validPackage ? pOptions.Package : std::string());
    imageTable->setColumnHidden(kClassColumn, !pOptions.Classes);
}

EncodingOptions MainWindow::CurrentOptions() const { return optionsPanel->Options().Encoding; }

// The current row, when it is selected; otherwise the first selected one.
void MainWindow::UpdatePreview() {
    int row = -1;
    const QModelIndex current = imageTable->currentIndex();
    if (current.isValid() && imageTable->selectionModel()->isRowSelected(current.row())) {
        row = current.row();
    } else if (const QModelIndexList rows = imageTable->selectionModel()->selectedRows(); !rows.isEmpty()) {
        row = rows.first().row();
    }
    if (row < 0 || static_cast<std::size_t>(row) >= m_listResourceItems.Size() || !previewAction->isChecked()) {
        previewPane->Show({}, {}, CurrentOptions());
        return;
    }
    const ResourceItem& item = m_listResourceItems.Items()[static_cast<std::size_t>(row)];
    const ImageClasses* classes = m_model->ClassesOf(static_cast<std::size_t>(row));
    previewPane->SetClasses(classes != nullptr ? QString::fromStdString(classes->Sprite + ", " + classes->Bitmap)
                                               : QString());
    previewPane->Show(item.FileName(), item.InstanceName(), WithOwnEncoding(CurrentOptions(), item.EncodingOverride()));
}

void MainWindow::UpdateMovieSize() {
    const WindowOptions options = optionsPanel->Options();
    SymbolSum sum = m_facts->SumSymbols(m_listResourceItems);
    sum.Bytes += ClassTagBytes(m_model->Classes());  // the classes' code follows the images
    statusArea->ShowMovieSize(sum, options.Compress, options.Encoding.JpegQuality);
}
void MainWindow::InitializeActions() {
    const auto make = [this](const char* pText, const char* pName, const QList<QKeySequence>& pKeys) {
        auto* action = Named(new QAction(QString::fromUtf8(pText), this), pName);
        action->setShortcuts(pKeys);
        return action;
    };
    addImagesAction = make("&Add Images…", "addImagesAction", {QKeySequence(Qt::CTRL | Qt::Key_O)});
    addFolderAction = make("Add &Folder…", "addFolderAction", {});
    convertAction = make("&Convert…", "convertAction",
                         {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Return),
                          QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    stopAction = make("&Stop", "stopAction", {});
    stopAction->setEnabled(false);
    exitAction = make("Exit(&X)", "exitAction", {});
    renameAction = make("Re&name", "renameAction", {QKeySequence(Qt::Key_F2)});
    removeAction = make("&Remove", "removeAction", {QKeySequence(Qt::Key_Delete)});
    moveUpAction = make("Move &Up", "moveUpAction", {QKeySequence(Qt::ALT | Qt::Key_Up)});
    moveDownAction = make("Move &Down", "moveDownAction", {QKeySequence(Qt::ALT | Qt::Key_Down)});
    aboutAction = make("About Veldrin", "aboutAction", {});
    helpAction = make("Veldrin &Help", "helpAction", {QKeySequence(Qt::Key_F1)});
    previewAction = make("&Preview", "previewAction", {QKeySequence(Qt::Key_F9)});
    previewAction->setCheckable(true);
    previewAction->setChecked(true);
    // The list's own keys act only while it has the focus: Delete in the
    // name editor, or on the slider, must not remove rows.
    for (QAction* action : {renameAction, removeAction, moveUpAction, moveDownAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(addImagesAction, &QAction::triggered, this, &MainWindow::onAdd);
    connect(addFolderAction, &QAction::triggered, this, &MainWindow::onAddFolder);
    connect(convertAction, &QAction::triggered, this, &MainWindow::onConvert);
    connect(stopAction, &QAction::triggered, this, &MainWindow::onStop);
    connect(exitAction, &QAction::triggered, this, &MainWindow::onExit);
    connect(renameAction, &QAction::triggered, this, &MainWindow::onRename);
    connect(removeAction, &QAction::triggered, this, &MainWindow::onRemove);
    connect(moveUpAction, &QAction::triggered, this, &MainWindow::onMoveUp);
    connect(moveDownAction, &QAction::triggered, this, &MainWindow::onMoveDown);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::onAbout);
    connect(helpAction, &QAction::triggered, this, &MainWindow::onHelp);
}

void MainWindow::InitializeMenu() {
    menuBar = Named(new QMenuBar(this), "menuBar");
    menuBar->setNativeMenuBar(false);  // part of the window, on every desktop
    fileMenu = Named(menuBar->addMenu(QStringLiteral("File(&F)")), "fileMenu");
    fileMenu->addActions({addImagesAction, addFolderAction, convertAction, stopAction});
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);
    editMenu = Named(menuBar->addMenu(QStringLiteral("Edit(&E)")), "editMenu");
    editMenu->addActions({renameAction, removeAction});
    editMenu->addSeparator();
    editMenu->addActions({moveUpAction, moveDownAction});
    viewMenu = Named(menuBar->addMenu(QStringLiteral("View(&V)")), "viewMenu");
    viewMenu->addAction(previewAction);
    helpMenu = Named(menuBar->addMenu(QStringLiteral("Help(&H)")), "helpMenu");
    helpMenu->addActions({helpAction, aboutAction});
}

// The column beside the list: Add and Remove on top, the options, Convert at
// the bottom, all as wide as the designed buttons.
QWidget* MainWindow::InitializeColumn() {
    const LayoutScale scale(font());
    auto* column = Named(new QWidget(this), "options");
    addButton = Named(new QPushButton(QStringLiteral("&Add"), column), "addButton");
    removeButton = Named(new QPushButton(QStringLiteral("&Remove"), column), "removeButton");
    optionsPanel = new OptionsPanel(column);
    convertButton = Named(new ConvertButton(QStringLiteral("&Convert"), scale.Y(46), column), "convertButton");

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scale.Y(2));
    layout->addWidget(addButton);
    layout->addWidget(removeButton);
    layout->addSpacing(scale.Y(1));
    layout->addWidget(optionsPanel);
    layout->addStretch(1);  // keeps the slider's ticks clear of Convert
    layout->addSpacing(scale.Y(1));
    layout->addWidget(convertButton);
    column->setFixedWidth(scale.X(100));
    return column;
}

// A row's context menu: what can be done to the rows, and their own
// encoding or the window's. The Menu key and Shift+F10 open it on the
// current row, so that a keyboard without a Menu key reaches it too.
void MainWindow::InitializeEncodingMenu() {
    showImageAction = Named(new QAction(QStringLiteral("Show in &Folder"), this), "showImageInFolderAction");
    connect(showImageAction, &QAction::triggered, this, &MainWindow::onShowImageInFolder);
    encodingMenu = new RowMenu(
        {renameAction, removeAction, nullptr, moveUpAction, moveDownAction, nullptr, showImageAction}, this);
    connect(encodingMenu, &RowMenu::EncodingChosen, this, &MainWindow::SetSelectedRowsEncoding);
    imageTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imageTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pAt) { PopupRowMenu(imageTable->viewport()->mapToGlobal(pAt)); });
    auto* menuKey = Named(new QAction(QStringLiteral("Open the row's menu"), this), "rowMenuAction");
    menuKey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    menuKey->setShortcutContext(Qt::WidgetShortcut);
    imageTable->addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] {
        const QModelIndex current = imageTable->currentIndex();
        if (!current.isValid()) {
            return;
        }
        if (!imageTable->selectionModel()->isRowSelected(current.row())) {
            SelectRows({static_cast<std::size_t>(current.row())});
        }
        imageTable->scrollTo(current);
        const QRect row = imageTable->visualRect(current);
        PopupRowMenu(imageTable->viewport()->mapToGlobal(row.bottomLeft()));
    });
}

void MainWindow::PopupRowMenu(const QPoint& pGlobal) {
    const std::set<std::size_t> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    const std::optional<Encoding> first = m_listResourceItems.Items()[*rows.begin()].EncodingOverride();
    const bool mixed = std::any_of(rows.begin(), rows.end(), [&](std::size_t pRow) {
        return m_listResourceItems.Items()[pRow].EncodingOverride() != first;
    });
    encodingMenu->CheckEncoding(first, mixed);
    encodingMenu->popup(pGlobal);
}

void MainWindow::SetSelectedRowsEncoding(std::optional<Encoding> pEncoding) {
    const std::set<std::size_t> rows = SelectedRows();
    m_listResourceItems.SetEncodingOverride(rows, pEncoding);
    m_history->Record(QStringLiteral("Encoding"));
    m_facts->Changed(m_listResourceItems, rows);  // a row's own encoding changes its size
    m_model->EncodingsChanged();
    UpdatePreview();
    ListChanged();
}

// The menu, the status texts and the quality label take no focus; the
// others follow the window's tab order.
void MainWindow::InitializeTabOrder() {
    QList<QWidget*> chain = {imageTable, addButton, removeButton};
    chain += optionsPanel->TabChain();
    chain += convertButton;
    chain += statusArea->TabChain();
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
    imageTable->setFocus();
}

// The designed size, unless the screen is smaller (a laptop at 200 %): then
// as much of the screen as leaves room for the desktop's own bars.
void MainWindow::InitializeSize() {
    const LayoutScale scale(font());
    imageTable->setMinimumSize(scale.Size(300, 120));
    QSize size = scale.Size(760, 440).expandedTo(minimumSizeHint());
    if (const QScreen* screen = this->screen()) {
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        size = size.boundedTo(room).expandedTo(minimumSizeHint());
    }
    resize(size);
}

void MainWindow::InitializeImageTable() {
    const LayoutScale scale(font());
    imageTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    imageTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    imageTable->setShowGrid(true);
    imageTable->setSortingEnabled(false);
    imageTable->setWordWrap(false);
    imageTable->setTextElideMode(Qt::ElideMiddle);  // a path keeps its start and its file name
    imageTable->setTabKeyNavigation(false);         // Tab moves on to the buttons
    // In-place editing as in a list view: a click on a selected row, or F2.
    imageTable->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Rows dragged within the list change the movie's depth order.
    imageTable->setDragEnabled(true);
    imageTable->setAcceptDrops(true);
    imageTable->setDragDropMode(QAbstractItemView::DragDrop);
    imageTable->setDefaultDropAction(Qt::MoveAction);
    imageTable->setDragDropOverwriteMode(false);
    imageTable->setDropIndicatorShown(true);
    imageTable->verticalHeader()->hide();
    // Rows tall enough for a thumbnail.
    imageTable->verticalHeader()->setDefaultSectionSize(
        std::max(imageTable->fontMetrics().height(), ImageSurvey::kThumbnailSide) + 4);
    imageTable->setIconSize(QSize(ImageSurvey::kThumbnailSide, ImageSurvey::kThumbnailSide));
    QHeaderView* header = imageTable->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    for (int column = 0; column < kTableColumnCount; ++column) {
        const TableColumn& shown = TableColumnAt(column);
        imageTable->setColumnWidth(column, shown.Resize == QHeaderView::Fixed ? shown.Width : scale.X(shown.Width));
        header->setSectionResizeMode(column, shown.Resize);
    }
    header->moveSection(header->visualIndex(kThumbnailColumn), 0);  // the picture first, as a file manager shows it
    imageTable->setColumnHidden(kClassColumn, true);                // until classes are asked for
    for (QAction* action : {renameAction, removeAction, moveUpAction, moveDownAction}) {
        imageTable->addAction(action);
    }
    m_model->Rebuild();
}

// Appends the file unless the list holds it; returns whether it did.
bool MainWindow::AddPath(const std::filesystem::path& pPath) {
    try {
        if (!m_listResourceItems.AddItem(pPath)) {
            return false;
        }
    } catch (const std::filesystem::filesystem_error& e) {
        // The file went away between choosing and adding it: it is left out.
        std::fprintf(stderr, "%s\n", EscapeControlCharacters(e.what()).c_str());
        return false;
    }
    ClearSortIndicator();
    return true;
}

// The rows from pFrom on are new: their headers are checked in the
// background, and the survey makes their thumbnails and sizes.
void MainWindow::Appended(std::size_t pFrom) {
    m_facts->Appended(m_listResourceItems, pFrom);
    m_model->RowsAppended();
}

bool MainWindow::CheckingImages() const { return m_facts->CheckingHeaders(); }

std::size_t MainWindow::RunningConversions() const { return m_runner->Running(); }

std::size_t MainWindow::StoppingConversions() const { return m_runner->Stopping(); }

const ImageSurvey& MainWindow::Survey() const { return m_facts->Survey(); }

std::uint64_t MainWindow::EstimatedMovieBytes() const { return statusArea->EstimatedMovieBytes(); }

std::set<std::size_t> MainWindow::SelectedRows() const {
    std::set<std::size_t> selected;
    for (const QModelIndex& index : imageTable->selectionModel()->selectedRows()) {
        selected.insert(static_cast<std::size_t>(index.row()));
    }
    return selected;
}

void MainWindow::SelectRows(const std::set<std::size_t>& pRows) {
    // One range per run of neighbouring rows: a selection of thousands of
    // single rows costs the view a long pause to take in.
    QItemSelection selection;
    const int last = m_model->columnCount() - 1;
    for (auto it = pRows.begin(); it != pRows.end();) {
        const std::size_t top = *it;
        std::size_t bottom = top;
        while (++it != pRows.end() && *it == bottom + 1) {
            bottom = *it;
        }
        selection.select(m_model->index(static_cast<int>(top), 0), m_model->index(static_cast<int>(bottom), last));
    }
    imageTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!pRows.empty()) {
        const QModelIndex first = m_model->index(static_cast<int>(*pRows.begin()), kInstanceNameColumn);
        imageTable->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        imageTable->scrollTo(first);
    }
}

// Asked once per added image: only a shown indicator costs the header a change.
void MainWindow::ClearSortIndicator() {
    QHeaderView* header = imageTable->horizontalHeader();
    if (header->sortIndicatorSection() != -1) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

void MainWindow::onAdd() {
    QStringList files = m_openFileDialog(this);
    if (!files.isEmpty()) {
        RememberFolder("add", files.first());
        AddInSlices(std::move(files), 0, {m_listResourceItems.Size(), 0, {}});
    }
}

// A folder's images, in path order, and those of the folders inside it.
void MainWindow::onAddFolder() {
    const QString folder = m_folderDialog(this, LastFolder("addFolder"));
    if (folder.isEmpty()) {
        return;
    }
    RememberFolder("addFolder", folder);
    AddCollected(CollectDroppedFiles({ToPath(folder)}));
}

// Thousands of files chosen at once go into the list a slice at a time, the
// rows shown after each, so that the window answers all along.
void MainWindow::AddInSlices(QStringList pFiles, qsizetype pFrom, AddingTally pTally) {
    constexpr qsizetype kSlice = 500;
    const std::size_t appendedFrom = m_listResourceItems.Size();
    const qsizetype end = std::min(pFiles.size(), pFrom + kSlice);
    for (qsizetype i = pFrom; i < end; ++i) {
        CountAdded(ToPath(pFiles[i]), pTally);
    }
    Appended(appendedFrom);
    if (end < pFiles.size()) {
        QMetaObject::invokeMethod(
            this,
            [this, files = std::move(pFiles), end, pTally]() mutable { AddInSlices(std::move(files), end, pTally); },
            Qt::QueuedConnection);
    } else {
        m_history->Record(QStringLiteral("Add"));
        FinishAdding(pTally);
    }
}

// Adds the file and counts it among those already listed, or gone, when it is not added.
void MainWindow::CountAdded(const std::filesystem::path& pFile, AddingTally& pTally) {
    if (AddPath(pFile)) {
        return;
    }
    if (m_listResourceItems.Find(pFile) != nullptr) {
        ++pTally.AlreadyListed;
    } else {
        ++pTally.Skipped.NotFound;
    }
}

// Dropped or from a folder: all at once.
void MainWindow::AddCollected(const DroppedFiles& pCollected) {
    AddingTally tally{m_listResourceItems.Size(), 0, pCollected};
    tally.Skipped.Images.clear();
    for (const std::filesystem::path& file : pCollected.Images) {
        CountAdded(file, tally);
    }
    Appended(tally.FirstRow);
    m_history->Record(QStringLiteral("Add"));
    FinishAdding(tally);
}

// The new rows are selected and the first is scrolled to; the status bar
// says how many came and what was left out.
void MainWindow::FinishAdding(const AddingTally& pTally) {
    const std::size_t added = m_listResourceItems.Size() - pTally.FirstRow;
    if (added > 0) {
        const int first = static_cast<int>(pTally.FirstRow);
        const int last = static_cast<int>(m_listResourceItems.Size() - 1);
        imageTable->selectionModel()->select(
            QItemSelection(m_model->index(first, 0), m_model->index(last, m_model->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
        const QModelIndex firstIndex = m_model->index(first, kInstanceNameColumn);
        imageTable->selectionModel()->setCurrentIndex(firstIndex, QItemSelectionModel::NoUpdate);
        imageTable->scrollTo(firstIndex);
    }
    const std::string text = AddedText(added, SkippedText(pTally.Skipped, pTally.AlreadyListed));
    if (!text.empty()) {
        statusArea->ShowNotice(QString::fromStdString(text));
    }
}

// The rows go from the list, their facts with them, as one step to undo;
// the model's reset tells the status bar the list changed.
void MainWindow::RemoveRows(const std::set<std::size_t>& pRows, const QString& pStep) {
    std::vector<std::filesystem::path> gone;
    gone.reserve(pRows.size());
    for (const std::size_t row : pRows) {
        gone.push_back(m_listResourceItems.Items()[row].FileName());
    }
    m_listResourceItems.RemoveSelected(pRows);
    m_history->Record(pStep);
    m_facts->Removed(gone);
    m_model->Rebuild();
}

void MainWindow::onRemove() {
    const std::set<std::size_t> rows = SelectedRows();
    RemoveRows(rows, QStringLiteral("Remove"));
    // The entry that followed the first removed row takes its place, so
    // that Delete pressed again goes on down the list.
    if (!rows.empty() && m_listResourceItems.Size() > 0) {
        SelectRows({std::min(*rows.begin(), m_listResourceItems.Size() - 1)});
    }
}

void MainWindow::onRename() {
    const QModelIndex current = imageTable->currentIndex();
    if (current.isValid()) {
        imageTable->setCurrentIndex(current.siblingAtColumn(kInstanceNameColumn));
        imageTable->edit(current.siblingAtColumn(kInstanceNameColumn));
    }
}

// The order of the list is the movie's depth order: moved rows stay selected,
// so that Alt+Up pressed again moves them further. The facts are keyed by
// path: a new order tells them nothing.
void MainWindow::MoveRows(const std::set<std::size_t>& pMoved) {
    m_history->Record(QStringLiteral("Move"));
    ClearSortIndicator();
    m_model->Rebuild();
    SelectRows(pMoved);
}

void MainWindow::onMoveUp() { MoveRows(m_listResourceItems.MoveUp(SelectedRows())); }

void MainWindow::onMoveDown() { MoveRows(m_listResourceItems.MoveDown(SelectedRows())); }

// The snapshot and the options are taken now: changing either while the
// conversion runs does not touch it.
void MainWindow::onConvert() {
    const std::set<std::size_t> marked = MarkedRows();
    if (!marked.empty() && !m_lists->AskLeaveOut(marked.size())) {
        return;
    }
    QString proposed = m_strLastMovie;
    if (proposed.isEmpty()) {
        const QString folder = LastFolder("save");
        proposed = folder.isEmpty() ? QStringLiteral("library.swf") : folder + QStringLiteral("/library.swf");
    }
    const QString path = m_saveFileDialog(this, proposed);
    if (path.isEmpty()) {
        return;
    }
    RememberFolder("save", path);
    // A library always has classes, so its package must be one as well.
    if (const QString problem = optionsPanel->PackageProblemText();
        !problem.isEmpty() && (optionsPanel->Options().Classes || IsLibraryPath(ToPath(path)))) {
        statusArea->SetStatus(QStringLiteral("error: ") + problem);
        optionsPanel->FocusPackage();
        return;
    }
    m_facts->ClearFailures();
    m_strOutputProblem.clear();
    m_failedFile.clear();
    statusArea->clearMessage();
    statusArea->HideResult();
    statusArea->HideUnopened();
    if (marked.empty()) {
        m_runner->Start(ToPath(path), optionsPanel->Options(), m_listResourceItems);
        return;
    }
    ResourceList converted = m_listResourceItems;  // the marked rows left out, the list kept
    converted.RemoveSelected(marked);
    m_runner->Start(ToPath(path), optionsPanel->Options(), converted);
}

// Running conversions end at their next stopping point and write nothing.
void MainWindow::onStop() {
    if (m_runner->Running() == 0) {
        return;
    }
    m_runner->StopAll();
    statusArea->SetStatus(QStringLiteral("stopped"));
    statusArea->ClearProgress();
}

void MainWindow::UpdateConversionActions(bool pRunning) {
    stopAction->setEnabled(pRunning);
    statusArea->SetStopShown(pRunning);
}

// The status keeps "error: …" (the whole message in its tooltip); the bar
// empties, so that it does not look like progress. An entry's failure marks
// the entry with the message, selects it and scrolls to it; a refused output
// marks no row (the images are fine) and is told again by the save dialog.
void MainWindow::OnConversionFailed(const std::filesystem::path& pFile, const std::string& pMessage) {
    statusArea->ClearProgress();
    if (pFile.empty()) {
        m_strOutputProblem = QString::fromStdString(pMessage);
        return;
    }
    const ResourceItem* item = m_listResourceItems.Find(pFile);
    if (item == nullptr) {
        statusArea->SetStatus({});  // the entry was removed meanwhile: the error went with it
        return;
    }
    const auto row = static_cast<std::size_t>(item - m_listResourceItems.Items().data());
    m_failedFile = pFile;
    m_facts->SetFailure(pFile, pMessage);
    SelectRows({row});
}

// A result no longer describes the list; an error about an entry goes with it.
void MainWindow::ListChanged() {
    statusArea->HideResult();
    if (!m_failedFile.empty() && m_listResourceItems.Find(m_failedFile) == nullptr) {
        m_failedFile.clear();
        statusArea->SetStatus({});
    }
}

// The selected images stay selected, and the current one in view.
void MainWindow::onHeaderClicked(int pColumn) {
    if (pColumn < 0 || pColumn >= kTableColumnCount) {
        return;
    }
    const auto column = static_cast<std::size_t>(pColumn);
    const std::vector<std::filesystem::path> selected = SelectedFiles();
    if (column < kColumnCount) {
        m_listResourceItems.SortByColumn(column);
    } else {
        const ResourceList::ItemCompare order = TableColumnOrder(pColumn, m_facts->Survey(), CurrentOptions().Mode);
        if (!order) {
            return;  // a column without an order leaves the list as it is
        }
        m_listResourceItems.SortByColumn(column, order);
    }
    m_history->Record(QStringLiteral("Sort"));
    m_model->Rebuild();
    SelectFiles(selected);
    // The switch on means the last click sorted descending.
    const bool descending = m_listResourceItems.ColumnSwitches().at(column);
    imageTable->horizontalHeader()->setSortIndicator(pColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The current row's file first, when it is selected.
std::vector<std::filesystem::path> MainWindow::SelectedFiles() const {
    std::vector<std::filesystem::path> files;
    const QModelIndex current = imageTable->currentIndex();
    std::set<std::size_t> rows = SelectedRows();
    if (current.isValid() && rows.erase(static_cast<std::size_t>(current.row())) > 0) {
        files.push_back(m_listResourceItems.Items()[static_cast<std::size_t>(current.row())].FileName());
    }
    for (const std::size_t row : rows) {
        files.push_back(m_listResourceItems.Items()[row].FileName());
    }
    return files;
}

// Selects the rows of pFiles that are listed; the first of them becomes the
// current row, scrolled into view.
void MainWindow::SelectFiles(const std::vector<std::filesystem::path>& pFiles) {
    std::set<std::size_t> rows;
    std::optional<std::size_t> first;
    for (const std::filesystem::path& file : pFiles) {
        if (const ResourceItem* item = m_listResourceItems.Find(file)) {
            const auto row = static_cast<std::size_t>(item - m_listResourceItems.Items().data());
            rows.insert(row);
            first = first.value_or(row);
        }
    }
    SelectRows(rows);
    if (first) {
        const QModelIndex index = m_model->index(static_cast<int>(*first), kInstanceNameColumn);
        imageTable->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        imageTable->scrollTo(index);
    }
}

void MainWindow::onShowInFolder() {
    if (!m_strLastMovie.isEmpty()) {
        ShowFileInFolder(m_strLastMovie);
    }
}

void MainWindow::onShowImageInFolder() {
    const QModelIndex current = imageTable->currentIndex();
    if (current.isValid() && static_cast<std::size_t>(current.row()) < m_listResourceItems.Size()) {
        const ResourceItem& item = m_listResourceItems.Items()[static_cast<std::size_t>(current.row())];
        ShowFileInFolder(QFileInfo(FromPath(item.FileName())).absoluteFilePath());
    }
}

// Nothing that could show it: the path stays in the status bar to be copied.
void MainWindow::ShowFileInFolder(const QString& pFile) {
    if (m_folderOpener(pFile)) {
        statusArea->HideUnopened();
    } else {
        statusArea->ShowUnopened(QFileInfo(pFile).absolutePath());
    }
}

// The window goes at once; workers stop at their next stopping point rather
// than being cut off, so no temporary file is left behind, and the process
// ends once they have (see the destructor). The exit status stays 0.
void MainWindow::onExit() {
    m_bExiting = true;
    close();
    QCoreApplication::exit(0);
}

// One manual at a time, as About.
void MainWindow::onHelp() {
    if (helpWindow == nullptr) {
        QList<QAction*> actions = findChildren<QAction*>();
        actions.removeIf([](const QAction* pAction) { return pAction->shortcuts().isEmpty(); });
        helpWindow = new HelpWindow(actions, this);
        helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

// One About window at a time: asking again brings the open one forward.
void MainWindow::onAbout() {
    if (aboutDialog == nullptr) {
        aboutDialog = new AboutDialog(this);
        aboutDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    aboutDialog->show();
    aboutDialog->raise();
    aboutDialog->activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* pEvent) { pEvent->acceptProposedAction(); }

void MainWindow::dragMoveEvent(QDragMoveEvent* pEvent) { pEvent->acceptProposedAction(); }

void MainWindow::dropEvent(QDropEvent* pEvent) {
    const QMimeData* mime = pEvent->mimeData();
    if (mime == nullptr || !mime->hasUrls()) {
        return;
    }
    const QList<QUrl> urls = mime->urls();
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : urls) {
        // A remote address becomes an empty path, which names nothing.
        paths.push_back(url.isLocalFile() ? ToPath(url.toLocalFile()) : std::filesystem::path());
    }
    if (!urls.isEmpty()) {
        AddCollected(CollectDroppedFiles(paths));
    }
    // Taken as a copy whatever was proposed: a source must never delete the
    // files it believes were moved here.
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
}

// A list file with changes not saved is asked about first (Exit asks
// nothing). Nothing here waits for a worker, so the window hides at once.
void MainWindow::closeEvent(QCloseEvent* pEvent) {
    if (!m_bExiting && !m_lists->MayClose()) {
        pEvent->ignore();
        return;
    }
    SaveSettings();
    m_runner->StopAll();
    QWidget::closeEvent(pEvent);
}

// The list as a file, and undo and redo: the history hears of every edit
// above (Record) and gives back what an undo or redo changed.
void MainWindow::InitializeListFiles() {
    m_history = new ListHistory(m_listResourceItems, this);
    m_history->SetAppliedHandler([this](const ListEdit::Applied& pApplied) {
        m_facts->Removed(pApplied.Gone);
        m_facts->Returned(m_listResourceItems, pApplied.Came);
        m_facts->Changed(m_listResourceItems, pApplied.Edited);
        ClearSortIndicator();
        m_model->Rebuild();
        std::set<std::size_t> shown = pApplied.Came;
        shown.insert(pApplied.Edited.begin(), pApplied.Edited.end());
        SelectRows(shown);
    });
    m_lists = new ListFiles(
        this, m_listResourceItems, *m_history,
        [this](std::vector<ResourceItem> pItems) { ReplaceList(std::move(pItems)); },
        [this](const QString& pText) { statusArea->ShowNotice(pText); });
    QAction* undo = m_history->Stack().createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = m_history->Stack().createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    removeMarkedAction = new QAction(QStringLiteral("Remove &Marked Images"), this);
    removeMarkedAction->setObjectName(QStringLiteral("removeMarkedAction"));
    connect(removeMarkedAction, &QAction::triggered, this, &MainWindow::onRemoveMarked);
    QAction* firstFile = fileMenu->actions().value(0);
    fileMenu->insertActions(firstFile, {m_lists->OpenAction(), m_lists->SaveAction(), m_lists->SaveAsAction()});
    fileMenu->insertMenu(firstFile, m_lists->RecentMenu());
    fileMenu->insertSeparator(firstFile);
    QAction* firstEdit = editMenu->actions().value(0);
    editMenu->insertActions(firstEdit, {undo, redo});
    editMenu->insertSeparator(firstEdit);
    editMenu->insertAction(editMenu->actions().value(editMenu->actions().indexOf(removeAction) + 1),
                           removeMarkedAction);
    addActions({m_lists->OpenAction(), m_lists->SaveAction(), undo, redo});
}

// What a list file holds, in place of every row: the facts of the old rows
// go, the new ones are checked and surveyed, no column sorted.
void MainWindow::ReplaceList(std::vector<ResourceItem> pItems) {
    std::vector<std::filesystem::path> gone;
    gone.reserve(m_listResourceItems.Size());
    for (const ResourceItem& item : m_listResourceItems.Items()) {
        gone.push_back(item.FileName());
    }
    m_facts->Removed(gone);
    m_listResourceItems.PutItems(std::move(pItems),
                                 std::vector<bool>(m_listResourceItems.ColumnSwitches().size(), false));
    m_facts->Appended(m_listResourceItems, 0);
    ClearSortIndicator();
    m_model->Rebuild();
}

// The rows marked as files that cannot be converted (their header, their
// data or the last conversion).
std::set<std::size_t> MainWindow::MarkedRows() const {
    std::set<std::size_t> rows;
    for (const std::filesystem::path& file : m_facts->FilesWithProblems()) {
        if (const ResourceItem* item = m_listResourceItems.Find(file)) {
            rows.insert(static_cast<std::size_t>(item - m_listResourceItems.Items().data()));
        }
    }
    return rows;
}

void MainWindow::onRemoveMarked() { RemoveRows(MarkedRows(), QStringLiteral("Remove Marked Images")); }

}  // namespace veldrin
