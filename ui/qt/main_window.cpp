#include "ui/qt/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "base/escape.h"
#include "conversion/bitmap_cache.h"
#include "ui/model/dropped_files.h"
#include "ui/model/size_text.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/conversion_worker.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/image_checker.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/image_table.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/preview_pane.h"
#include "ui/qt/resource_table_model.h"

namespace veldrin {
namespace {

constexpr std::array<int, kColumnCount> kColumnWidths = {120, 380, 70};
constexpr int kDimensionsWidth = 76;
constexpr int kEncodingWidth = 84;
constexpr int kInMovieWidth = 72;
// The header, the prologue, and the closing ShowFrame and End of every movie.
constexpr std::uint64_t kMovieFrameBytes = 8 + 45 + 2 + 2;
// How often the status bar's movie size, and the rows' marks while files are
// checked, follow what comes in.
constexpr int kSizeSumMs = 100;
constexpr int kFileNameColumn = static_cast<int>(ListColumn::FileName);
constexpr int kInstanceNameColumn = static_cast<int>(ListColumn::InstanceName);
// How long a word about dropped or refused items stays in the status bar.
constexpr int kNoticeMs = 15000;

// Paths cross into the core as the bytes the file system uses.
std::filesystem::path ToPath(const QString& pFileName) {
    return std::filesystem::path(QFile::encodeName(pFileName).toStdString());
}

QString FromPath(const std::filesystem::path& pPath) { return QFile::decodeName(pPath.native().c_str()); }

template <typename T>
T* Named(T* pObject, const char* pName) {
    pObject->setObjectName(QString::fromLatin1(pName));
    return pObject;
}

QStringList DefaultOpenFileDialog(QWidget* pParent) {
    const auto dialog = MakeOpenFileDialog(pParent);
    return RunFileDialog(*dialog);
}

QString DefaultSaveFileDialog(QWidget* pParent, const QString& pProposed) {
    const auto dialog = MakeSaveFileDialog(pParent, pProposed);
    return RunFileDialog(*dialog).value(0);
}

// Takes pWorker out of pWorkers: the owner, or null when it is not there.
std::unique_ptr<ConversionWorker> Take(std::vector<std::unique_ptr<ConversionWorker>>& pWorkers,
                                       ConversionWorker* pWorker) {
    const auto it = std::find_if(pWorkers.begin(), pWorkers.end(), [&](const std::unique_ptr<ConversionWorker>& pEach) {
        return pEach.get() == pWorker;
    });
    if (it == pWorkers.end()) {
        return nullptr;
    }
    std::unique_ptr<ConversionWorker> worker = std::move(*it);
    pWorkers.erase(it);
    return worker;
}

void OpenInFileManager(const QString& pFolder) { QDesktopServices::openUrl(QUrl::fromLocalFile(pFolder)); }

QString Images(std::size_t pCount) {
    return QString::number(static_cast<qulonglong>(pCount)) + (pCount == 1 ? " image" : " images");
}

}  // namespace

MainWindow::MainWindow(QWidget* pParent)
    : QWidget(pParent),
      m_openFileDialog(DefaultOpenFileDialog),
      m_saveFileDialog(DefaultSaveFileDialog),
      m_folderOpener(OpenInFileManager) {
    InitializeComponent();
    InitImageTable();
}

// The process ends here, once every stopped worker has reached its stopping
// point (the window is long hidden by then). The list is a member, gone
// before the widget's children are: the model lets go of it first, and no
// check can report to it any more.
MainWindow::~MainWindow() {
    StopConversions();
    m_listStoppedWorkers.clear();  // each worker waits for its thread
    m_model->Detach();
    delete m_checker;
}

void MainWindow::InitializeComponent() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Veldrin"));
    setAcceptDrops(true);
    const LayoutScale scale(font());

    InitializeActions();
    InitializeMenu();
    imageTable = Named(new ImageTable(this), "imageTable");
    m_model = new ResourceTableModel(m_listResourceItems, this);
    imageTable->setModel(m_model);
    m_cache = std::make_shared<BitmapCache>();
    m_survey = new ImageSurvey(m_cache, this);
    m_survey->SetOptions(EncodingOptions{80});
    m_model->SetSurvey(m_survey);
    previewPane = Named(new PreviewPane(m_cache, this), "previewPane");
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(kSizeSumMs);
    connect(m_checkTimer, &QTimer::timeout, m_model, &ResourceTableModel::Refresh);
    m_sizeTimer = new QTimer(this);
    m_sizeTimer->setSingleShot(true);
    m_sizeTimer->setInterval(kSizeSumMs);
    m_checker = new ImageChecker(
        [this](const std::filesystem::path& pFile, const std::string& pProblem) { OnImageChecked(pFile, pProblem); },
        this);
    QWidget* options = InitializeOptions();
    InitializeStatusBar();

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
    body->addWidget(listSplitter, 1);
    body->addWidget(options);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setMenuBar(menuBar);
    outer->addLayout(body, 1);
    outer->addWidget(statusBar);
    InitializeTabOrder();
    InitializeSize();
    InitializeConnections();
}

void MainWindow::InitializeConnections() {
    connect(addButton, &QPushButton::clicked, this, &MainWindow::onAdd);
    connect(removeButton, &QPushButton::clicked, this, &MainWindow::onRemove);
    connect(convertButton, &QPushButton::clicked, this, &MainWindow::onConvert);
    connect(imageTable->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::onHeaderClicked);
    connect(m_model, &ResourceTableModel::RenameRefused, this,
            [this] { ShowNotice(QStringLiteral("An instance name cannot be empty: the name was kept")); });
    connect(m_model, &ResourceTableModel::Renamed, this, [this] {
        if (imageTable->horizontalHeader()->sortIndicatorSection() == kInstanceNameColumn) {
            ClearSortIndicator();
        }
    });
    connect(m_model, &ResourceTableModel::MoveRequested, this,
            [this](const std::set<std::size_t>& pRows, std::size_t pBefore) {
                MoveRows(m_listResourceItems.MoveTo(pRows, pBefore));
            });
    // The selected image first: the survey waits while its preview is made.
    connect(previewPane, &PreviewPane::Working, m_survey, &ImageSurvey::SetHeld);
    connect(qualitySlider, &QSlider::valueChanged, this, [this] {
        UpdatePreview();
        m_survey->SetOptions(CurrentOptions());
        m_sizeTimer->start();
    });
    connect(imageTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdatePreview(); });
    connect(imageTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdatePreview(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        UpdatePreview();
        m_sizeTimer->start();
    });
    connect(m_survey, &ImageSurvey::Updated, this, [this] {
        if (!m_sizeTimer->isActive()) {
            m_sizeTimer->start();
        }
    });
    connect(m_survey, &ImageSurvey::SizesDone, this, &MainWindow::UpdateMovieSize);
    connect(m_sizeTimer, &QTimer::timeout, this, &MainWindow::UpdateMovieSize);
    connect(compressBox, &QCheckBox::toggled, this, &MainWindow::UpdateMovieSize);
    connect(previewAction, &QAction::toggled, this, [this](bool pShown) {
        previewPane->setVisible(pShown);
        UpdatePreview();
    });
}

EncodingOptions MainWindow::CurrentOptions() const {
    EncodingOptions options;
    options.JpegQuality = qualitySlider->value() * 10;
    if (encodingBox != nullptr) {
        options.Mode = kEncodings[static_cast<std::size_t>(std::clamp(encodingBox->currentIndex(), 0, 3))];
    }
    return options;
}

// The row's own encoding, when it has one, over the window's.
EncodingOptions MainWindow::OptionsFor(const ResourceItem& pItem) const {
    EncodingOptions options = CurrentOptions();
    options.Mode = pItem.EncodingOverride().value_or(options.Mode);
    return options;
}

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
    previewPane->Show(item.FileName(), item.InstanceName(), OptionsFor(item));
}

// Every symbol's bytes at the current quality, and the movie's frame around
// them; compression is estimated only: it is known once the movie is made.
void MainWindow::UpdateMovieSize() {
    if (m_listResourceItems.Size() == 0) {
        m_iEstimatedBytes = 0;
        movieSizeLabel->clear();
        movieSizeLabel->setToolTip({});
        return;
    }
    std::uint64_t bytes = kMovieFrameBytes;
    std::size_t unsized = 0;
    for (const ResourceItem& item : m_listResourceItems.Items()) {
        const ImageFacts* facts = m_survey->Find(item.FileName());
        if (facts == nullptr || !facts->Sized) {
            ++unsized;
        } else {
            bytes += facts->SymbolBytes;
        }
    }
    m_iEstimatedBytes = unsized == 0 ? bytes : 0;
    const QString size = QString::fromStdString(ByteSizeText(bytes));
    QString text;
    if (unsized > 0) {
        text = QStringLiteral("Movie: %1 so far, %2 to size").arg(size).arg(static_cast<qulonglong>(unsized));
    } else if (compressBox->isChecked()) {
        text = QStringLiteral("Movie: about %1 (estimate: compressed a little smaller)").arg(size);
    } else {
        text = QStringLiteral("Movie: %1").arg(size);
    }
    movieSizeLabel->setText(text);
    movieSizeLabel->setToolTip(QStringLiteral("The movie at JPEG quality %1: every image's bytes, as the \"In movie\" "
                                              "column shows them, and the movie's own %2 bytes")
                                   .arg(CurrentOptions().JpegQuality)
                                   .arg(kMovieFrameBytes));
}

void MainWindow::InitializeActions() {
    const auto make = [this](const char* pText, const char* pName, QList<QKeySequence> pKeys) {
        auto* action = Named(new QAction(QString::fromUtf8(pText), this), pName);
        action->setShortcuts(pKeys);
        return action;
    };
    addImagesAction = make("&Add Images…", "addImagesAction", {QKeySequence(Qt::CTRL | Qt::Key_O)});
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
    previewAction = make("&Preview", "previewAction", {QKeySequence(Qt::Key_F9)});
    previewAction->setCheckable(true);
    previewAction->setChecked(true);
    // The list's own keys act only while it has the focus: Delete in the
    // name editor, or on the slider, must not remove rows.
    for (QAction* action : {renameAction, removeAction, moveUpAction, moveDownAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(addImagesAction, &QAction::triggered, this, &MainWindow::onAdd);
    connect(convertAction, &QAction::triggered, this, &MainWindow::onConvert);
    connect(stopAction, &QAction::triggered, this, &MainWindow::onStop);
    connect(exitAction, &QAction::triggered, this, &MainWindow::onExit);
    connect(renameAction, &QAction::triggered, this, &MainWindow::onRename);
    connect(removeAction, &QAction::triggered, this, &MainWindow::onRemove);
    connect(moveUpAction, &QAction::triggered, this, &MainWindow::onMoveUp);
    connect(moveDownAction, &QAction::triggered, this, &MainWindow::onMoveDown);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::onAbout);
}

void MainWindow::InitializeMenu() {
    menuBar = Named(new QMenuBar(this), "menuBar");
    menuBar->setNativeMenuBar(false);  // part of the window, on every desktop
    fileMenu = Named(menuBar->addMenu(QStringLiteral("File(&F)")), "fileMenu");
    fileMenu->addActions({addImagesAction, convertAction, stopAction});
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);
    editMenu = Named(menuBar->addMenu(QStringLiteral("Edit(&E)")), "editMenu");
    editMenu->addActions({renameAction, removeAction});
    editMenu->addSeparator();
    editMenu->addActions({moveUpAction, moveDownAction});
    viewMenu = Named(menuBar->addMenu(QStringLiteral("View(&V)")), "viewMenu");
    viewMenu->addAction(previewAction);
    helpMenu = Named(menuBar->addMenu(QStringLiteral("Help(&H)")), "helpMenu");
    helpMenu->addAction(aboutAction);
}

// The column beside the list: Add and Remove on top, the options, Convert at
// the bottom, all as wide as the designed buttons.
QWidget* MainWindow::InitializeOptions() {
    const LayoutScale scale(font());
    auto* options = Named(new QWidget(this), "options");
    addButton = Named(new QPushButton(QStringLiteral("&Add"), options), "addButton");
    removeButton = Named(new QPushButton(QStringLiteral("&Remove"), options), "removeButton");
    compressBox = Named(new QCheckBox(QStringLiteral("compress"), options), "compressBox");
    compressBox->setToolTip(
        QStringLiteral("Compress the whole movie file with zlib (a CWS file instead of FWS).\n"
                       "The images are the same either way: their colour is JPEG at the chosen\n"
                       "quality and their transparency is zlib-compressed in any case; this packs\n"
                       "the file as a whole, which makes it smaller still."));
    qualityLabel = Named(new QLabel(QStringLiteral("JPEG Quality"), options), "qualityLabel");
    qualityValue = Named(new QLabel(options), "qualityValue");
    qualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qualitySlider = Named(new QSlider(Qt::Horizontal, options), "qualitySlider");
    qualitySlider->setRange(0, 10);
    qualitySlider->setSingleStep(1);
    qualitySlider->setPageStep(5);
    qualitySlider->setTickInterval(1);
    qualitySlider->setTickPosition(QSlider::TicksBelow);
    qualitySlider->setToolTip(
        QStringLiteral("The JPEG quality of the images' colour, 0 (smallest) to 100 (finest).\n"
                       "Transparency is kept exactly at every quality."));
    connect(qualitySlider, &QSlider::valueChanged, qualityValue,
            [this](int pValue) { qualityValue->setText(QString::number(pValue * 10)); });
    qualitySlider->setValue(8);
    qualityValue->setText(QString::number(qualitySlider->value() * 10));
    convertButton = Named(new QPushButton(QStringLiteral("&Convert"), options), "convertButton");
    convertButton->setMinimumHeight(scale.Y(46));

    auto* quality = new QHBoxLayout;
    quality->setContentsMargins(scale.X(5), 0, 0, 0);
    quality->addWidget(qualityLabel);
    quality->addStretch(1);
    quality->addWidget(qualityValue);
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scale.Y(2));
    column->addWidget(addButton);
    column->addWidget(removeButton);
    column->addSpacing(scale.Y(7));
    column->addWidget(compressBox);
    column->addSpacing(scale.Y(5));
    column->addLayout(quality);
    column->addWidget(qualitySlider);
    InitializeEncoding(options, column);
    column->addStretch(1);  // keeps the slider's ticks clear of Convert
    column->addSpacing(scale.Y(8));
    column->addWidget(convertButton);
    compressBox->setContentsMargins(scale.X(5), 0, 0, 0);
    options->setFixedWidth(scale.X(100));
    return options;
}

namespace {}  // namespace

void MainWindow::InitializeEncoding(QWidget* pOptions, QVBoxLayout* pColumn) {
    const LayoutScale scale(font());
    encodingLabel = Named(new QLabel(QStringLiteral("Encoding"), pOptions), "encodingLabel");
    encodingLabel->setContentsMargins(scale.X(5), 0, 0, 0);
    encodingBox = Named(new QComboBox(pOptions), "encodingBox");
    for (const Encoding encoding : kEncodings) {
        encodingBox->addItem(QString::fromLatin1(EncodingName(encoding)), static_cast<int>(encoding));
    }
    encodingBox->setToolTip(
        QStringLiteral("How the images are stored: JPEG (colour at the quality above, exact transparency),\n"
                       "Lossless or PNG (every pixel exact), or Auto (per image: lossless unless it\n"
                       "costs more than 20 % over JPEG). Right-click rows to choose for them alone."));
    connect(encodingBox, &QComboBox::currentIndexChanged, this, [this](int pIndex) {
        m_model->SetDefaultEncoding(kEncodings[static_cast<std::size_t>(std::clamp(pIndex, 0, 3))]);
        UpdatePreview();
        m_survey->SetOptions(CurrentOptions());
        m_sizeTimer->start();
    });
    pColumn->addSpacing(scale.Y(5));
    pColumn->addWidget(encodingLabel);
    pColumn->addWidget(encodingBox);

    encodingMenu = Named(new QMenu(this), "encodingMenu");
    auto* group = new QActionGroup(encodingMenu);
    QAction* useDefault = encodingMenu->addAction(QStringLiteral("Use default"));
    useDefault->setObjectName(QStringLiteral("encodingDefaultAction"));
    connect(useDefault, &QAction::triggered, this, [this] { SetSelectedRowsEncoding(std::nullopt); });
    group->addAction(useDefault);
    encodingMenu->addSeparator();
    for (const Encoding encoding : kEncodings) {
        QAction* action = encodingMenu->addAction(QString::fromLatin1(EncodingName(encoding)));
        action->setObjectName(QStringLiteral("encoding%1Action").arg(QString::fromLatin1(EncodingName(encoding))));
        connect(action, &QAction::triggered, this, [this, encoding] { SetSelectedRowsEncoding(encoding); });
        group->addAction(action);
    }
    imageTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imageTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& pAt) {
        if (!SelectedRows().empty()) {
            encodingMenu->popup(imageTable->viewport()->mapToGlobal(pAt));
        }
    });
}

void MainWindow::SetSelectedRowsEncoding(std::optional<Encoding> pEncoding) {
    m_listResourceItems.SetEncodingOverride(SelectedRows(), pEncoding);
    m_model->EncodingsChanged();
    UpdatePreview();
}

void MainWindow::InitializeStatusBar() {
    const LayoutScale scale(font());
    statusBar = Named(new QStatusBar(this), "statusBar");
    statusBar->setSizeGripEnabled(true);
    statusLabel = Named(new ElidedLabel(statusBar), "statusLabel");
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLabel->setContentsMargins(scale.X(3), 0, 0, 0);
    statusLabel->SetMinimumChars(12);  // "complete!!" stays whole
    movieSizeLabel = Named(new QLabel(statusBar), "movieSizeLabel");
    resultLabel = Named(new ElidedLabel(statusBar), "resultLabel");
    resultLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showFolderButton = Named(new QToolButton(statusBar), "showFolderButton");
    showFolderButton->setText(QStringLiteral("Show in folder"));
    progressBar = Named(new QProgressBar(statusBar), "progressBar");
    progressBar->setFixedSize(scale.Size(120, 17));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    stopButton = Named(new QToolButton(statusBar), "stopButton");
    stopButton->setDefaultAction(stopAction);
    stopButton->setAutoRaise(true);
    // The conversion's status takes what room the result leaves; a notice
    // (skipped files) covers it for a while, never the result or the progress.
    statusBar->addWidget(statusLabel, 1);
    statusBar->addPermanentWidget(movieSizeLabel);
    statusBar->addPermanentWidget(resultLabel);
    statusBar->addPermanentWidget(showFolderButton);
    statusBar->addPermanentWidget(progressBar);
    statusBar->addPermanentWidget(stopButton);
    ShowResultField(false);
    stopButton->hide();
    connect(showFolderButton, &QToolButton::clicked, this, &MainWindow::onShowInFolder);
    // A notice needs the room the result takes; the result comes back after.
    connect(statusBar, &QStatusBar::messageChanged, this, [this](const QString& pMessage) {
        resultLabel->setVisible(m_bResultShown && pMessage.isEmpty());
        showFolderButton->setVisible(m_bResultShown && pMessage.isEmpty());
    });
}

// The menu, the status texts and the quality label take no focus; the
// others follow the window's tab order.
void MainWindow::InitializeTabOrder() {
    setTabOrder(imageTable, addButton);
    setTabOrder(addButton, removeButton);
    setTabOrder(removeButton, compressBox);
    setTabOrder(compressBox, qualitySlider);
    setTabOrder(qualitySlider, encodingBox);
    setTabOrder(encodingBox, convertButton);
    setTabOrder(convertButton, showFolderButton);
    setTabOrder(showFolderButton, stopButton);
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

void MainWindow::InitImageTable() {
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
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        imageTable->setColumnWidth(static_cast<int>(column), scale.X(kColumnWidths[column]));
    }
    header->setSectionResizeMode(kFileNameColumn, QHeaderView::Stretch);
    imageTable->setColumnWidth(kThumbnailColumn, ImageSurvey::kThumbnailSide + 12);
    imageTable->setColumnWidth(kDimensionsColumn, scale.X(kDimensionsWidth));
    imageTable->setColumnWidth(kInMovieColumn, scale.X(kInMovieWidth));
    imageTable->setColumnWidth(ResourceTableModel::kEncodingColumn, scale.X(kEncodingWidth));
    header->setSectionResizeMode(kThumbnailColumn, QHeaderView::Fixed);
    header->moveSection(header->visualIndex(kThumbnailColumn), 0);  // the picture first, as a file manager shows it
    for (QAction* action : {renameAction, removeAction, moveUpAction, moveDownAction}) {
        imageTable->addAction(action);
    }
    m_listResourceItems.ResetColumnSwitches(kColumnCount);
    m_model->Rebuild();
}

bool MainWindow::AddItem(const QString& pFileName) { return AddPath(ToPath(pFileName)); }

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
    m_checker->Check(pPath);
    ClearSortIndicator();
    return true;
}

void MainWindow::AddFiles(const std::vector<std::filesystem::path>& pFiles, std::size_t& pAlreadyListed) {
    for (const std::filesystem::path& file : pFiles) {
        if (!AddPath(file) && m_listResourceItems.Find(file) != nullptr) {
            ++pAlreadyListed;
        }
    }
}

bool MainWindow::CheckingImages() const { return m_checker->Busy(); }

void MainWindow::OnImageChecked(const std::filesystem::path& pFile, const std::string& pProblem) {
    if (ResourceItem* item = m_listResourceItems.Find(pFile)) {
        item->SetProblem(pProblem);
        RefreshAfterChecks();
    }
}

// Checks of a long list come back in bursts: the rows (each refresh looks at
// every one) are refreshed a few times a second, not once per image, and at
// once after the last.
void MainWindow::RefreshAfterChecks() {
    if (!m_checker->Busy()) {
        m_checkTimer->stop();
        m_model->Refresh();
    } else if (!m_checkTimer->isActive()) {
        m_checkTimer->start();
    }
}

void MainWindow::UpdateProgress(std::int32_t pCount, std::int32_t pTotal) {
    progressBar->setValue(ProgressPercent(pCount, pTotal));
}

void MainWindow::UpdateStatusLabel(const QString& pStr) {
    statusLabel->setText(pStr);
    statusLabel->setToolTip(pStr);  // the whole text, however little of it fits
}

void MainWindow::ShowNotice(const QString& pText) { statusBar->showMessage(pText, kNoticeMs); }

void MainWindow::ShowResultField(bool pShown) {
    m_bResultShown = pShown;
    const bool visible = pShown && statusBar->currentMessage().isEmpty();
    resultLabel->setVisible(visible);
    showFolderButton->setVisible(visible);
}

std::set<std::size_t> MainWindow::SelectedRows() const {
    std::set<std::size_t> selected;
    for (const QModelIndex& index : imageTable->selectionModel()->selectedRows()) {
        selected.insert(static_cast<std::size_t>(index.row()));
    }
    return selected;
}

void MainWindow::SelectRows(const std::set<std::size_t>& pRows) {
    QItemSelection selection;
    for (const std::size_t row : pRows) {
        const int r = static_cast<int>(row);
        selection.select(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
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
        AddInSlices(std::move(files), 0);
    }
}

// Thousands of files chosen at once go into the list a slice at a time, the
// rows shown after each, so that the window answers all along.
void MainWindow::AddInSlices(QStringList pFiles, qsizetype pFrom) {
    constexpr qsizetype kSlice = 500;
    const qsizetype end = std::min(pFiles.size(), pFrom + kSlice);
    for (qsizetype i = pFrom; i < end; ++i) {
        AddItem(pFiles[i]);
    }
    m_model->RowsAppended();
    if (end < pFiles.size()) {
        QMetaObject::invokeMethod(
            this, [this, files = std::move(pFiles), end]() mutable { AddInSlices(std::move(files), end); },
            Qt::QueuedConnection);
    }
}

void MainWindow::onRemove() {
    const std::set<std::size_t> rows = SelectedRows();
    std::vector<std::filesystem::path> gone;
    for (const std::size_t row : rows) {
        gone.push_back(m_listResourceItems.Items()[row].FileName());
    }
    m_listResourceItems.RemoveSelected(rows);
    m_model->RowsRemoved(gone);
}

void MainWindow::onRename() {
    const QModelIndex current = imageTable->currentIndex();
    if (current.isValid()) {
        imageTable->setCurrentIndex(current.siblingAtColumn(kInstanceNameColumn));
        imageTable->edit(current.siblingAtColumn(kInstanceNameColumn));
    }
}

// The order of the list is the movie's depth order: moved rows stay selected,
// so that Alt+Up pressed again moves them further.
void MainWindow::MoveRows(const std::set<std::size_t>& pMoved) {
    ClearSortIndicator();
    m_model->RowsReordered();
    SelectRows(pMoved);
}

void MainWindow::onMoveUp() { MoveRows(m_listResourceItems.MoveUp(SelectedRows())); }

void MainWindow::onMoveDown() { MoveRows(m_listResourceItems.MoveDown(SelectedRows())); }

void MainWindow::onConvert() {
    const QString proposed = m_strLastMovie.isEmpty() ? QStringLiteral("library.swf") : m_strLastMovie;
    const QString path = m_saveFileDialog(this, proposed);
    if (path.isEmpty()) {
        return;
    }
    ConversionRequest request;
    request.OutputPath = ToPath(path);
    request.CompFlag = compressBox->isChecked();
    request.Options = CurrentOptions();
    request.Cache = m_cache.get();  // what the preview and the sizes encoded is not encoded again
    m_listResourceItems.ClearFailures();
    m_model->Refresh();
    statusBar->clearMessage();
    ShowResultField(false);
    auto worker = std::make_unique<ConversionWorker>(*this, request, m_listResourceItems.Snapshot());
    m_latestWorker = worker.get();
    m_listWorkers.push_back(std::move(worker));
    m_latestWorker->Start();
    UpdateConversionActions();
}

// Running conversions end at their next stopping point and write nothing.
void MainWindow::onStop() {
    if (m_listWorkers.empty()) {
        return;
    }
    StopConversions();
    UpdateStatusLabel(QStringLiteral("stopped"));
    progressBar->setValue(0);
    UpdateConversionActions();
}

void MainWindow::UpdateConversionActions() {
    const bool running = !m_listWorkers.empty();
    stopAction->setEnabled(running);
    stopButton->setVisible(running);
}

void MainWindow::onHeaderClicked(int pColumn) {
    if (pColumn >= static_cast<int>(kColumnCount)) {
        return;  // the survey's columns do not sort the list
    }
    m_listResourceItems.SortByColumn(static_cast<std::size_t>(pColumn));
    m_model->RowsReordered();
    // The switch on means the last click sorted descending.
    const bool descending = m_listResourceItems.ColumnSwitches().at(static_cast<std::size_t>(pColumn));
    imageTable->horizontalHeader()->setSortIndicator(pColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void MainWindow::onShowInFolder() {
    if (!m_strLastMovie.isEmpty()) {
        m_folderOpener(QFileInfo(m_strLastMovie).absolutePath());
    }
}

// The window goes at once; workers stop at their next stopping point rather
// than being cut off, so no temporary file is left behind, and the process
// ends once they have (see the destructor). The exit status stays 0.
void MainWindow::onExit() {
    close();
    QCoreApplication::exit(0);
}

// One About window at a time: asking again brings the open one forward.
void MainWindow::onAbout() {
    if (m_about == nullptr) {
        m_about = new AboutDialog(this);
        m_about->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::OnDragEnter(QDragEnterEvent* pEvent) { pEvent->acceptProposedAction(); }

void MainWindow::OnDragDrop(QDropEvent* pEvent) {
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
    const DroppedFiles dropped = CollectDroppedFiles(paths);
    std::size_t alreadyListed = 0;
    AddFiles(dropped.Images, alreadyListed);
    if (!urls.isEmpty()) {
        m_model->RowsAppended();
    }
    const std::string skipped = SkippedText(dropped, alreadyListed);
    if (!skipped.empty()) {
        ShowNotice(QString::fromStdString(skipped));
    }
    // Taken as a copy whatever was proposed: a source must never delete the
    // files it believes were moved here.
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* pEvent) { OnDragEnter(pEvent); }

void MainWindow::dragMoveEvent(QDragMoveEvent* pEvent) { pEvent->acceptProposedAction(); }

void MainWindow::dropEvent(QDropEvent* pEvent) { OnDragDrop(pEvent); }

// Nothing here waits for a worker, so the window hides at once.
void MainWindow::closeEvent(QCloseEvent* pEvent) {
    StopConversions();
    QWidget::closeEvent(pEvent);
}

void MainWindow::StopConversions() {
    for (auto& worker : m_listWorkers) {
        worker->RequestStop();
        m_listStoppedWorkers.push_back(std::move(worker));
    }
    m_listWorkers.clear();
    m_latestWorker = nullptr;
}

void MainWindow::ShowResult(const ConversionWorker& pWorker) {
    m_strLastMovie = QFileInfo(FromPath(pWorker.Request().OutputPath)).absoluteFilePath();
    QString text = Images(pWorker.Summary().Images.size()) + QStringLiteral(" · ") +
                   QString::fromStdString(ByteSizeText(pWorker.Summary().FileBytes)) + QStringLiteral(" · ");
    resultLabel->SetKeptPrefix(text.size());  // the path is what gets cut
    text += m_strLastMovie;
    resultLabel->setText(text);
    resultLabel->setToolTip(text);
    ShowResultField(true);
}

// The status keeps "error: …" (the whole message in its tooltip); the bar
// empties, so that it does not look like progress; the entry that failed is
// marked with the message, selected and scrolled to.
void MainWindow::ShowFailure(const ConversionWorker& pWorker) {
    progressBar->setValue(0);
    if (pWorker.FailedEntry() >= pWorker.Entries().size()) {
        return;
    }
    const std::filesystem::path& failed = pWorker.Entries()[pWorker.FailedEntry()].FileName;
    ResourceItem* item = m_listResourceItems.Find(failed);
    if (item == nullptr) {
        return;  // removed from the list meanwhile
    }
    item->SetFailure(pWorker.FailureMessage());
    m_model->Refresh();
    const auto row = static_cast<std::size_t>(item - m_listResourceItems.Items().data());
    SelectRows({row});
}

void MainWindow::OnConversionEnded(ConversionWorker* pWorker) {
    if (m_latestWorker == pWorker) {
        m_latestWorker = nullptr;
    }
    if (Take(m_listStoppedWorkers, pWorker)) {
        return;  // a stopped worker ends unannounced
    }
    const std::unique_ptr<ConversionWorker> worker = Take(m_listWorkers, pWorker);
    if (!worker) {
        return;
    }
    if (worker->Result() == ConversionWorker::Outcome::Completed) {
        ShowResult(*worker);
    } else if (worker->Result() == ConversionWorker::Outcome::Failed) {
        ShowFailure(*worker);
    }
    UpdateConversionActions();
    emit ConversionEnded();
}

}  // namespace veldrin
