/*
 * Drives the main window through its controls, as a user would, and checks what the list, the
 * status bar, menus, dialogs and options show afterwards. Most tests build on the WindowTest
 * fixture, which answers the window's modal questions and file dialogs through injected callbacks;
 * files come in through Add, through drops or through row drags, and the results are read back
 * from the table model's column texts. Parameterized suites cover drops of mixed files and folders
 * and drags of rows within the list, while a few plain tests build the file dialogs and the about
 * box on their own. Work the window finishes later, such as image checks, queued commits and
 * sliced adds, is waited for on the event loop.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <memory>

#include <zlib.h>

#include "conversion/versions.h"
#include "locale_environment.h"
#include "ui/model/comparers.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/file_facts.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/options_panel.h"
#include "ui/qt/resource_table_model.h"
#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

using Texts = std::vector<std::string>;

// Adds a pinned locale and helpers that click header sections and rows at their on-screen centres,
// so the clicks go through the views as a mouse's would.
class MainWindowTest : public WindowTest {
protected:
    // Sorting and the size texts follow the environment's locale; pin it for every machine.
    const test::ScopedLocaleEnvironment m_locale{{"LC_ALL", "en_US.UTF-8"}};

    // Clicks the middle of the header section of a logical column. sectionViewportPosition takes
    // the logical index, so the click still lands on the intended column after the user has moved
    // sections, as HeaderClicksSortByTheColumnsDefinedIndex does.
    void ClickHeader(int pLogicalColumn) {
        QHeaderView* header = List()->horizontalHeader();
        const int x = header->sectionViewportPosition(pLogicalColumn) + header->sectionSize(pLogicalColumn) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    }

    // Clicks the centre of row pRow's File Name cell (column 1, not the editable column 0); with
    // Qt::ControlModifier the click extends the selection instead of replacing it.
    void ClickRow(int pRow, Qt::KeyboardModifiers pModifiers) {
        const QRect cell = List()->visualRect(List()->model()->index(pRow, 1));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, pModifiers, cell.center());
    }
};

// One drop scenario: the files to create, the items dropped (paths relative to the test folder, or
// a URL when the text contains "://"), the instance names expected in the list and the status bar
// notice expected.
struct DropCase {
    const char* Name;
    std::vector<const char*> Files;  // made in the test folder; a name ending in '/' is a folder
    std::vector<const char*> Dropped;
    Texts Names;  // the list afterwards
    const char* Notice;
};

// Makes gtest print a failing case by its Name rather than as raw bytes of the struct.
void PrintTo(const DropCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class DropTest : public WindowTest, public testing::WithParamInterface<DropCase> {};

// Drops as a file manager makes them: files, folders, things that are not
// images, all mixed; what was left out is said.
TEST_P(DropTest, AddsImagesInAnyLetterCaseAndFoldersInPathOrder) {
    // Each file gets the one-byte content "x": the expected notices still count them as images
    // added, so the drop sorts them by name and extension alone.
    const DropCase& c = GetParam();
    for (const std::string file : c.Files) {
        if (file.back() == '/') {
            std::filesystem::create_directories(m_dir.Path() / file);
        } else {
            m_dir.Text(file, "x");
        }
    }
    QList<QUrl> urls;
    for (const std::string dropped : c.Dropped) {
        urls << (dropped.find("://") != std::string::npos ? QUrl(QString::fromStdString(dropped))
                                                          : Url(m_dir.Path() / dropped));
    }
    // Names and notice are checked right after the events are sent, so the drop has to add its
    // rows before it returns.
    Drop(urls);
    EXPECT_EQ(Names(), c.Names);
    EXPECT_EQ(Notice(), c.Notice);
}

// The name lambda turns each Name into the test's name, so every Name must be unique and a valid
// identifier. In FolderAddsItsImagesRecursivelyInPathOrder the walk compares path components:
// "set/a" sorts before "set/a b", then "b.png", "empty", "z.Jpeg", giving c, d, b, z; the readme
// is the one skipped item and the empty folder counts as nothing. In TheSameFileTwice, "a.png" and
// "set/a.png" are each added once and their repeats count as already in the list, while the two
// equal instance names are both kept.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    testing::Values(
        DropCase{"SixSpellings",
                 {"one.jpg", "two.JPG", "three.gif", "four.PNG", "five.GIF", "six.png"},
                 {"one.jpg", "two.JPG", "three.gif", "four.PNG", "five.GIF", "six.png"},
                 {"one", "two", "three", "four", "five", "six"},
                 "6 images added"},
        DropCase{"AnyLetterCaseAndJpeg",
                 {"photo.jpeg", "logo.Png", "shot.JpEg", "anim.gIF"},
                 {"photo.jpeg", "logo.Png", "shot.JpEg", "anim.gIF"},
                 {"photo", "logo", "shot", "anim"},
                 "4 images added"},
        DropCase{"NotImagesAreSaid",
                 {"movie.swf", "notes.txt", "a.png"},
                 {"movie.swf", "a.png", "notes.txt"},
                 {"a"},
                 "1 image added; 2 items skipped: not PNG, JPEG or GIF"},
        DropCase{"MissingAndRemoteAreSaid",
                 {"a.png"},
                 {"missing.png", "a.png", "https://host.invalid/remote.png"},
                 {"a"},
                 "1 image added; 2 items skipped: not found"},
        DropCase{"FolderAddsItsImagesRecursivelyInPathOrder",
                 {"set/b.png", "set/a/c.JPG", "set/a/readme.txt", "set/a b/d.gif", "set/z.Jpeg", "set/empty/"},
                 {"set"},
                 {"c", "d", "b", "z"},
                 "4 images added; 1 item skipped: not PNG, JPEG or GIF"},
        DropCase{"FolderNamedLikeAnImage", {"folder.png/inside.png"}, {"folder.png"}, {"inside"}, "1 image added"},
        DropCase{"FilesAndFoldersInTheirDroppedOrder",
                 {"first.png", "set/x.gif", "set/y.gif", "last.jpg"},
                 {"first.png", "set", "last.jpg"},
                 {"first", "x", "y", "last"},
                 "4 images added"},
        DropCase{"TheSameFileTwice",
                 {"a.png", "set/a.png"},
                 {"a.png", "a.png", "set", "set/a.png"},
                 {"a", "a"},
                 "2 images added; 2 items already in the list"}),
    [](const testing::TestParamInfo<DropCase>& pInfo) { return std::string(pInfo.param.Name); });

// The settings were cleared by the fixture, so this is the first-run state. The slider runs in
// steps 0 to 10 and its shown value is the step times ten: step 8 reads "80".
TEST_F(MainWindowTest, StartsWithTheDesignedControls) {
    EXPECT_EQ(m_window.windowTitle(), "Veldrin");
    EXPECT_TRUE(m_window.acceptDrops());
    // The shown texts are the designed ones; '&' marks the access key.
    EXPECT_EQ(Control<QPushButton>("addButton")->text(), "&Add");
    EXPECT_EQ(Control<QPushButton>("removeButton")->text(), "&Remove");
    EXPECT_EQ(Control<QPushButton>("convertButton")->text(), "&Convert");
    EXPECT_EQ(Control<QCheckBox>("compressBox")->text(), "compress");
    EXPECT_FALSE(Control<QCheckBox>("compressBox")->isChecked());
    EXPECT_EQ(Control<QLabel>("qualityLabel")->text(), "JPEG Quality");
    auto* slider = Control<QSlider>("qualitySlider");
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 8);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(Control<QLabel>("qualityValue")->text(), "80");
    EXPECT_EQ(Status()->text(), "");
    EXPECT_EQ(Progress()->value(), 0);
    EXPECT_EQ(Progress()->maximum(), 100);
    EXPECT_FALSE(Control<QWidget>("resultLabel")->isVisible());
    EXPECT_FALSE(Control<QWidget>("showFolderButton")->isVisible());
    EXPECT_FALSE(Control<QAction>("stopAction")->isEnabled());
}

// Traces the slider steps through the label: 0 gives "0", 5 gives "50", 10 gives "100".
TEST_F(MainWindowTest, QualityValueFollowsTheSliderAndOptionsSayWhatTheyDo) {
    auto* slider = Control<QSlider>("qualitySlider");
    for (const auto& [step, shown] : std::vector<std::pair<int, const char*>>{{0, "0"}, {5, "50"}, {10, "100"}}) {
        slider->setValue(step);
        EXPECT_EQ(Control<QLabel>("qualityValue")->text(), shown) << step;
    }
    const QString compress = Control<QCheckBox>("compressBox")->toolTip();
    EXPECT_TRUE(compress.contains("whole movie") && compress.contains("zlib")) << compress.toStdString();
    EXPECT_TRUE(slider->toolTip().contains("JPEG quality")) << slider->toolTip().toStdString();
}

// Each change of an option is told once, with every option as it stands:
// the quality as the slider's step times ten, the encoding chosen, compress.
TEST_F(MainWindowTest, TheOptionsPanelTellsEachChangeOnceWithEveryOption) {
    // Records every OptionsChanged emission; three setter calls must give exactly three entries,
    // so a repeated or a missed emission fails the comparison below.
    std::vector<WindowOptions> told;
    QObject::connect(Control<OptionsPanel>("optionsPanel"), &OptionsPanel::OptionsChanged,
                     [&](const WindowOptions& pOptions) { told.push_back(pOptions); });
    Control<QSlider>("qualitySlider")->setValue(3);
    // Index 1 of the encoding box is Lossless, as the expected second entry shows.
    Control<QComboBox>("encodingBox")->setCurrentIndex(1);
    Control<QCheckBox>("compressBox")->setChecked(true);
    const auto options = [](int pQuality, Encoding pMode, bool pCompress) {
        WindowOptions each;
        each.Encoding.JpegQuality = pQuality;
        each.Encoding.Mode = pMode;
        each.Compress = pCompress;
        return each;
    };
    EXPECT_EQ(told,
              (std::vector<WindowOptions>{options(30, Encoding::Jpeg, false), options(30, Encoding::Lossless, false),
                                          options(30, Encoding::Lossless, true)}));
    // The panel's current Options() must agree with the last emission it sent.
    EXPECT_EQ(Control<OptionsPanel>("optionsPanel")->Options(), told.back());
}

// The list takes all the room the window grows by (with the preview hidden;
// shown, list and preview share it); the options keep theirs.
TEST_F(MainWindowTest, ResizingGrowsTheListOnly) {
    // The preview starts shown, so this first trigger hides it; processEvents lets the layout
    // apply each resize before anything is measured.
    Control<QAction>("previewAction")->trigger();
    m_window.resize(m_window.minimumSizeHint());
    QApplication::processEvents();
    const QSize list = List()->size();
    const QRect convert = Control<QPushButton>("convertButton")->geometry();
    m_window.resize(m_window.size() + QSize(300, 200));
    QApplication::processEvents();
    // Grown by 300 x 200, the list must grow by exactly that much, leaving nothing to the options.
    EXPECT_EQ(List()->size(), list + QSize(300, 200));
    Control<QAction>("previewAction")->trigger();
    QApplication::processEvents();
    // With the preview back, the splitter holding list and preview takes the growth instead of the
    // list alone.
    const QSize shared = Control<QWidget>("listSplitter")->size();
    m_window.resize(m_window.size() + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(Control<QWidget>("listSplitter")->size(), shared + QSize(300, 200));
    EXPECT_EQ(Control<QPushButton>("convertButton")->width(), convert.width());
    EXPECT_EQ(Control<QPushButton>("convertButton")->height(), convert.height());
    // A minimum width below the maximum keeps the window resizable.
    EXPECT_LT(m_window.minimumSize().width(), m_window.maximumSize().width());
}

// At 200 % a 1280 x 720 screen is 640 x 360 in the window's units, of which a
// title bar and a panel take some; at its smallest nothing overlaps.
TEST_F(MainWindowTest, SmallestSizeFitsAHalfScaledScreenWithoutOverlaps) {
    // 620 x 300 leaves 20 and 60 units of the 640 x 360 for the frame, title bar and panel.
    const QSize least = m_window.minimumSizeHint();
    EXPECT_LE(least.width(), 620);
    EXPECT_LE(least.height(), 300);
    m_window.resize(least);
    QApplication::processEvents();
    const auto* slider = Control<QSlider>("qualitySlider");
    const auto* convert = Control<QPushButton>("convertButton");
    const QWidget* options = convert->parentWidget();
    // The slider's bottom-left corner is mapped into the options widget, the coordinates Convert's
    // geometry is given in, so the two tops can be compared.
    EXPECT_LT(slider->mapTo(options, slider->rect().bottomLeft()).y(), convert->geometry().top())
        << "the ticks clear Convert";
    EXPECT_LE(options->geometry().bottom(), Control<QStatusBar>("statusBar")->geometry().top());
    EXPECT_LE(List()->geometry().right(), options->geometry().left());
    EXPECT_GE(List()->height(), 100);
}

TEST_F(MainWindowTest, MenusCarryTheirAccessKeysAndShortcuts) {
    // Menu titles carry their access key in parentheses after the text.
    EXPECT_EQ(Control<QMenu>("fileMenu")->title(), "File(&F)");
    EXPECT_EQ(Control<QAction>("exitAction")->text(), "Exit(&X)");
    EXPECT_EQ(Control<QMenu>("editMenu")->title(), "Edit(&E)");
    EXPECT_EQ(Control<QMenu>("helpMenu")->title(), "Help(&H)");
    EXPECT_EQ(Control<QAction>("aboutAction")->text(), "About Veldrin");
    EXPECT_EQ(Control<QMenu>("viewMenu")->title(), "View(&V)");
    // Four menus: File, Edit, View and Help.
    EXPECT_EQ(Control<QMenuBar>("menuBar")->actions().size(), 4);
    // Each row gives an action's object name, its text and its whole shortcut list; the lists are
    // compared whole, so order and count matter, e.g. Convert has three shortcuts.
    const struct {
        const char* Action;
        const char* Text;
        QList<QKeySequence> Keys;
    } rows[] = {
        {"addImagesAction", "&Add Images…", {QKeySequence("Ctrl+O")}},
        {"convertAction",
         "&Convert…",
         {QKeySequence("Ctrl+S"), QKeySequence("Ctrl+Return"), QKeySequence("Ctrl+Enter")}},
        {"stopAction", "&Stop", {}},
        {"renameAction", "Re&name", {QKeySequence("F2")}},
        {"removeAction", "&Remove", {QKeySequence("Del")}},
        {"moveUpAction", "Move &Up", {QKeySequence("Alt+Up")}},
        {"moveDownAction", "Move &Down", {QKeySequence("Alt+Down")}},
        {"openListAction", "Open &List…", {}},
        {"saveListAction", "&Save List", {QKeySequence("Ctrl+Shift+S")}},
        {"saveListAsAction", "Save List &As…", {}},
        {"undoAction", "&Undo", {QKeySequence("Ctrl+Z")}},
        {"redoAction", "&Redo", {QKeySequence("Ctrl+Shift+Z")}},
        {"removeMarkedAction", "Remove &Marked Images", {}},
    };
    for (const auto& row : rows) {
        const auto* action = Control<QAction>(row.Action);
        EXPECT_EQ(action->text(), QString::fromUtf8(row.Text)) << row.Action;
        EXPECT_EQ(action->shortcuts(), row.Keys) << row.Action;
    }
    // A separator's text is empty, so each "" in the expected menu lists marks a separator's
    // place.
    const auto texts = [](const QMenu* pMenu) {
        QStringList list;
        for (const QAction* action : pMenu->actions()) {
            list << action->text();
        }
        return list;
    };
    EXPECT_EQ(texts(Control<QMenu>("fileMenu")),
              (QStringList{"Open &List…", "&Save List", "Save List &As…", "Recent Lis&ts", "", "&Add Images…",
                           "Add &Folder…", "&Convert…", "&Stop", "", "Exit(&X)"}));
    EXPECT_EQ(texts(Control<QMenu>("editMenu")), (QStringList{"&Undo", "&Redo", "", "Re&name", "&Remove",
                                                              "Remove &Marked Images", "", "Move &Up", "Move &Down"}));
}

// Follows the focus chain for 13 steps from the list, skipping widgets that take no focus or have
// no object name, such as a view's inner parts, so only the designed controls are recorded.
TEST_F(MainWindowTest, TabOrderFollowsTheDesign) {
    Texts order;
    QWidget* widget = List();
    for (int i = 0; i < 13; ++i) {
        order.push_back(widget->objectName().toStdString());
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()) {
            widget = widget->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, (Texts{"imageTable", "addButton", "removeButton", "compressBox", "keepJpegBox", "animateBox",
                            "qualitySlider", "encodingBox", "restoreDefaultsButton", "classesBox", "packageEdit",
                            "smoothBox", "convertButton"}));
}

TEST_F(MainWindowTest, ListIsADetailsViewTheUserCanReorderButNotSort) {
    QTableView* list = List();
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_TRUE(list->horizontalHeader()->sectionsMovable());
    EXPECT_FALSE(list->tabKeyNavigation()) << "Tab leaves the list";
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    // LayoutScale turns design units into pixels for the window's font, so the widths hold at any
    // font size.
    const LayoutScale scale(m_window.font());
    EXPECT_EQ(list->columnWidth(0), scale.X(120));
    // The test screen is 800 pixels wide, too narrow for every column at its
    // width; on a wider window File Name takes whatever is left over.
    m_window.resize(m_window.width() + 300, m_window.height());
    QCoreApplication::processEvents();
    EXPECT_GT(list->columnWidth(1), scale.X(100));
    // The header's total length equals the viewport's width: the columns exactly fill the view.
    EXPECT_EQ(list->horizontalHeader()->length(), list->viewport()->width()) << "File Name takes the room left";
    EXPECT_EQ(list->columnWidth(2), scale.X(70));
    const QAbstractItemModel* model = list->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Instance Name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "File Name");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Size");
    EXPECT_TRUE(model->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
}

// Checks ResourceTableModel alone over its own ResourceList, without the window; the tester in
// Fatal mode aborts on any breach of the model's contract during the changes below.
TEST_F(MainWindowTest, AdapterPassesTheModelTester) {
    ResourceList items;
    FileFacts facts(std::make_shared<BitmapCache>());
    ResourceTableModel model(items, facts);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // 1536 bytes are 1.5 x 1024, shown as "1.50KB" in the Size column.
    items.AddItem(m_dir.Text("a.png", std::string(1536, 'x')));
    items.AddItem(m_dir.Text("b.gif", "x"));
    // The model reflects changes to the items only after Rebuild.
    model.Rebuild();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 2).data().toString(), "1.50KB");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // Only column 0 is editable: a new file name is refused, a new instance name is taken, an
    // empty one is refused.
    EXPECT_FALSE(model.setData(model.index(0, 1), "x"));
    EXPECT_TRUE(model.setData(model.index(1, 0), "renamed"));
    EXPECT_FALSE(model.setData(model.index(1, 0), ""));
    EXPECT_EQ(model.index(0, 1).data(Qt::ToolTipRole).toString(), QString::fromStdString(items.RowText(0, 1)));
    // RemoveSelected takes row indices; removing row 0 leaves the renamed "b.gif" as the only row.
    items.RemoveSelected({0});
    model.Rebuild();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "renamed");
    EXPECT_EQ(items.Items()[0].InstanceName(), u"renamed");
}

// Entry is accepted even for text without URLs; what the drop carries is only sorted out when it
// lands.
TEST_F(MainWindowTest, DragEnterAcceptsAnything) {
    QMimeData text;
    text.setText("not files");
    QDragEnterEvent enter(QPoint(10, 60), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m_window, &enter);
    EXPECT_TRUE(enter.isAccepted());
}

// A drop with no files changes neither the rows nor the notice; a later drop of skipped files
// replaces the notice.
TEST_F(MainWindowTest, DropOfSkippedFilesStillRebuildsTheRows) {
    Drop({Url(m_dir.Text("logo.png", "x"))});
    QMimeData text;
    text.setText("no files here");
    DropMime(text);
    EXPECT_EQ(Names(), Texts{"logo"});  // not a file drop: nothing happens
    EXPECT_EQ(Notice(), "1 image added") << "the first drop's word, untouched";
    Drop({Url(m_dir.Text("movie.swf", "x"))});
    EXPECT_EQ(Names(), Texts{"logo"});
    EXPECT_EQ(Notice(), "1 item skipped: not PNG, JPEG or GIF");
}

// The first answer names files that do not exist yet, so it adds nothing; the second, after they
// are written, adds both without looking at the extension.
TEST_F(MainWindowTest, AddTakesWhatTheDialogReturnsWhateverItsExtension) {
    AddThroughDialog({m_dir.Q("a.png"), m_dir.Q("typed.gif")});
    EXPECT_EQ(Names(), Texts{}) << "files that do not exist are left out";
    m_dir.Text("a.png", "x");
    m_dir.Text("typed.gif", "x");
    AddThroughDialog({m_dir.Q("a.png"), m_dir.Q("typed.gif")});
    EXPECT_EQ(Names(), (Texts{"a", "typed"}));
    // The File Name column shows each full path.
    EXPECT_EQ(ColumnTexts(1), (Texts{m_dir.Q("a.png").toStdString(), m_dir.Q("typed.gif").toStdString()}));
    // An empty answer is how a cancelled dialog reaches the window.
    AddThroughDialog({});  // cancelled
    EXPECT_EQ(Names(), (Texts{"a", "typed"}));
}

// EditName only waits for the editor to close; the rows may follow later, hence the wait before
// checking both the items and their snapshot.
TEST_F(MainWindowTest, InPlaceEditRenamesTheEntry) {
    m_dir.Text("logo.png", "x");
    AddThroughDialog({m_dir.Q("logo.png")});
    EditName(0, "banner");
    EXPECT_TRUE(WaitUntil([&] { return Names() == Texts{"banner"}; }, 5000));
    EXPECT_EQ(m_window.Items().Items()[0].InstanceName(), u"banner");
    EXPECT_EQ(m_window.Items().Snapshot()[0].InstanceName, u"banner");
    m_dir.Text("other.png", "x");
    AddThroughDialog({m_dir.Q("other.png")});
    EXPECT_EQ(Names(), (Texts{"banner", "other"})) << "a rebuild shows the new name";
    // A first click on Instance Name sorts descending, which puts "other" before "banner".
    ClickHeader(0);
    EXPECT_EQ(Names(), (Texts{"other", "banner"})) << "and sorting goes by it";
}

// The file's check reports while its new name is being typed: the mark
// comes, and the typing stays.
TEST_F(MainWindowTest, AMarkArrivingWhileANameIsTypedKeepsTheTyping) {
    // Content that is not an image makes the file's check put a mark on its row, shown through
    // Qt::DecorationRole.
    m_dir.Text("notes.png", "not an image");
    AddThroughDialog({m_dir.Q("notes.png")});
    // The checks run from the event loop, so they are still pending right after adding.
    ASSERT_TRUE(m_window.CheckingImages()) << "no event has run since adding";
    QTableView* list = List();
    list->edit(list->model()->index(0, 0));
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Replaces the editor's text without committing it, so the edit is still open when the check's
    // result arrives.
    editor->selectAll();
    editor->insert("typed");
    ASSERT_TRUE(WaitUntil([&] { return !m_window.CheckingImages(); }));
    EXPECT_FALSE(list->model()->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(editor->text(), "typed");
}

// One drag of rows within the list and the order of the four rows expected afterwards, as their
// digits.
struct RowDragCase {
    const char* Name;
    std::vector<int> Dragged;
    int Target;  // the row dropped on; -1 for the empty space below the rows
    bool Lower;  // on the lower edge of the target row rather than the upper
    const char* Order;
};

void PrintTo(const RowDragCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class RowDragTest : public WindowTest, public testing::WithParamInterface<RowDragCase> {};

// Rows dragged within the list land between rows: the new depth order.
TEST_P(RowDragTest, DraggedRowsMoveWhereTheyAreDropped) {
    // Rows are p0 to p3, so the order string is made of the digits of the instance names.
    const RowDragCase& c = GetParam();
    QStringList files;
    for (const char* name : {"p0.png", "p1.png", "p2.png", "p3.png"}) {
        m_dir.Text(name, "x");
        files << m_dir.Q(name);
    }
    AddThroughDialog(files);
    QTableView* list = List();
    QModelIndexList dragged;
    for (const int row : c.Dragged) {
        // Both columns of each dragged row are packed, as a drag of a row selection would carry.
        dragged << list->model()->index(row, 0) << list->model()->index(row, 1);
    }
    // A model's mimeData hands back a new object owned by the caller; the unique_ptr frees it at
    // the end of the test.
    const std::unique_ptr<QMimeData> mime(list->model()->mimeData(dragged));
    QPoint at;
    if (c.Target < 0) {
        // Five pixels above the viewport's bottom edge, below the four rows.
        at = QPoint(20, list->viewport()->height() - 5);
    } else {
        const QRect cell = list->visualRect(list->model()->index(c.Target, 1));
        // One pixel inside a row's top or bottom edge picks a drop above or below that row rather
        // than onto it.
        at = QPoint(cell.center().x(), c.Lower ? cell.bottom() - 1 : cell.top() + 1);
    }
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    // The view decides acceptance on the move event, so enter, move and drop are sent in the order
    // a real drag makes them.
    QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    std::string order;
    for (const std::string& name : Names()) {
        order += name.substr(1);
    }
    EXPECT_EQ(order, c.Order);
    EXPECT_EQ(static_cast<std::size_t>(list->selectionModel()->selectedRows().size()), c.Dragged.size())
        << "the moved rows stay selected";
}

// DownOntoARow: p0 dropped on the upper edge of row 2 lands before p2, giving 1023; BelowARow on
// the lower edge of row 1 lands after p1, also 1023. TwoToTheEnd moves p0 and p2 below the rows in
// their relative order: 1302.
INSTANTIATE_TEST_SUITE_P(Drags, RowDragTest,
                         testing::Values(RowDragCase{"DownOntoARow", {0}, 2, false, "1023"},
                                         RowDragCase{"UpToTheTop", {3}, 0, false, "3012"},
                                         RowDragCase{"BelowARow", {0}, 1, true, "1023"},
                                         RowDragCase{"TwoToTheEnd", {0, 2}, -1, false, "1302"}),
                         [](const testing::TestParamInfo<RowDragCase>& pInfo) {
                             return std::string(pInfo.param.Name);
                         });

// Files from a file manager dropped on the list itself reach the window.
TEST_F(MainWindowTest, FilesDroppedOnTheListAreAdded) {
    // Two files dropped on the list's viewport rather than on the window, with both copy and move
    // offered.
    QMimeData mime;
    mime.setUrls({Url(m_dir.Text("a.png", "x")), Url(m_dir.Text("b.JPEG", "x"))});
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &drop);
    EXPECT_EQ(Names(), (Texts{"a", "b"}));
    // The drop's action is set to copy though move was offered.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "never a move: the source keeps its files";
}

TEST_F(MainWindowTest, AnEmptyNameIsRefusedAndSaidSo) {
    m_dir.Text("logo.png", "x");
    AddThroughDialog({m_dir.Q("logo.png")});
    // The queued refusal needs the short wait below before it shows.
    EditName(0, "");
    QTest::qWait(50);
    EXPECT_EQ(Names(), Texts{"logo"});
    EXPECT_EQ(m_window.Items().Items()[0].InstanceName(), u"logo");
    EXPECT_EQ(Notice(), "An instance name cannot be empty: the name was kept");
}

// Sizes are b 3000, a 2000 and c 1000 bytes.
TEST_F(MainWindowTest, HeaderClicksSortByTheColumnsDefinedIndex) {
    m_dir.Text("b.png", std::string(3000, 'x'));
    m_dir.Text("c.png", std::string(1000, 'x'));
    m_dir.Text("a.png", std::string(2000, 'x'));
    AddThroughDialog({m_dir.Q("b.png"), m_dir.Q("c.png"), m_dir.Q("a.png")});
    // moveSection changes only where Size is shown; ClickHeader still clicks logical column 2, so
    // the sort stays by size.
    List()->horizontalHeader()->moveSection(2, 0);  // the user drags "Size" to the front
    ClickHeader(2);
    EXPECT_EQ(Names(), (Texts{"b", "a", "c"})) << "largest first";
    ClickHeader(2);
    EXPECT_EQ(Names(), (Texts{"c", "a", "b"}));
    ClickHeader(1);
    // File Name compares full paths in the one folder, so descending gives c, b, a.
    EXPECT_EQ(Names(), (Texts{"c", "b", "a"})) << "File Name starts descending";
}

// The arrow says how the list is sorted, and goes once the order is the user's.
TEST_F(MainWindowTest, HeaderShowsTheSortArrow) {
    QHeaderView* header = List()->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    // -1 means no section carries the arrow yet.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    m_dir.Text("b.png", std::string(3000, 'x'));
    m_dir.Text("a.png", std::string(2000, 'x'));
    AddThroughDialog({m_dir.Q("b.png"), m_dir.Q("a.png")});
    const struct {
        int Click;
        Qt::SortOrder Order;
    } clicks[] = {{2, Qt::DescendingOrder},
                  {2, Qt::AscendingOrder},
                  {0, Qt::DescendingOrder},
                  {0, Qt::AscendingOrder},
                  {2, Qt::DescendingOrder}};
    // A click on a new column starts descending; a second click on the same one turns the order
    // ascending.
    for (const auto& click : clicks) {
        ClickHeader(click.Click);
        EXPECT_EQ(header->sortIndicatorSection(), click.Click);
        EXPECT_EQ(header->sortIndicatorOrder(), click.Order) << click.Click;
    }
    m_dir.Text("c.png", "x");
    AddThroughDialog({m_dir.Q("c.png")});
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "an added file goes at the end";
}

TEST_F(MainWindowTest, RemoveDropsTheSelectedRows) {
    QStringList files;
    for (const char* name : {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png"}) {
        m_dir.Text(name, "x");
        files << m_dir.Q(name);
    }
    AddThroughDialog(files);
    List()->clearSelection();  // the added rows come selected
    Control<QPushButton>("removeButton")->click();
    EXPECT_EQ(Names(), (Texts{"p0", "p1", "p2", "p3", "p4"})) << "nothing selected";
    // A plain click selects only p0, the Ctrl-click adds p2; removing both leaves p1, p3, p4.
    ClickRow(0, Qt::NoModifier);
    ClickRow(2, Qt::ControlModifier);
    Control<QPushButton>("removeButton")->click();
    EXPECT_EQ(Names(), (Texts{"p1", "p3", "p4"}));
}

// Two triggers in a row must leave one dialog, parented to the window.
TEST_F(MainWindowTest, AboutOpensOnceAndComesForwardWhenAskedAgain) {
    QAction* about = Control<QAction>("aboutAction");
    about->trigger();
    about->trigger();
    QList<AboutDialog*> windows = m_window.findChildren<AboutDialog*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(windows[0]->parentWidget(), &m_window);
    windows[0]->close();
    QTest::qWait(20);  // deleted on close
    EXPECT_TRUE(m_window.findChildren<AboutDialog*>().isEmpty());
    // After the dialog closes, the window stays enabled.
    EXPECT_TRUE(m_window.isEnabled());
    about->trigger();
    windows = m_window.findChildren<AboutDialog*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
}

TEST_F(MainWindowTest, AboutNamesTheLinkedLibrariesWithTheVersionsInUse) {
    // Built directly with the window as parent, without the action.
    const AboutDialog about(&m_window);
    EXPECT_EQ(about.windowTitle(), "About Veldrin");
    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "not resizable";
    EXPECT_FALSE(about.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    const auto* label = about.findChild<QLabel*>("textLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(about.rect().contains(label->geometry()));
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the whole text shows";
    const QStringList lines = label->text().split('\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "Veldrin v0.9.0");
    EXPECT_TRUE(lines[1].startsWith("Copyright"));
    EXPECT_TRUE(lines[2].startsWith("URL: ") && lines[2].endsWith("/ "));
    EXPECT_EQ(lines[3], "");
    QStringList libraries{QStringLiteral("Qt ") + qVersion()};
    QString zlib;
    // The expected lines are Qt, each library from LibraryVersions except zlib, ICU's collation
    // version, then zlib held back to come last; comparing with lines.mid(4, 7) requires that list
    // to have seven entries.
    for (const LibraryVersion& library : LibraryVersions()) {
        const QString line = QString::fromStdString(library.Name + " " + library.Version) +
                             (library.BuiltAgainst ? " (built against)" : "");
        if (library.Name == "zlib") {
            zlib = line;
        } else {
            libraries << line;
        }
    }
    libraries << QString::fromStdString("ICU " + CollationLibraryVersion()) << zlib;
    EXPECT_EQ(lines.mid(4, 7), libraries);
    // zlib's line must equal the version the running library reports, with no "(built against)"
    // suffix.
    EXPECT_EQ(lines[10], QStringLiteral("zlib ") + zlibVersion()) << "what runs, from the library itself";
    EXPECT_TRUE(lines[11].contains("Jean-loup Gailly and Mark Adler"));
    EXPECT_TRUE(lines[12].startsWith("URL: "));
    EXPECT_FALSE(label->text().contains("dll"));
}

// Reads the items of the dialog's file type combo, found by its object name; when no such combo
// exists the list comes back empty.
QStringList FilterTexts(const QFileDialog& pDialog) {
    QStringList texts;
    const auto* types = pDialog.findChild<QComboBox*>("fileTypeCombo");
    for (int i = 0; types != nullptr && i < types->count(); ++i) {
        texts << types->itemText(i);
    }
    return texts;
}

TEST(FileDialogTest, AddDialogListsEveryPackedFormatFirstAndTakesSeveralFiles) {
    const auto dialog = MakeOpenFileDialog(nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Open File");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(FilterTexts(*dialog), (QStringList{"Images (*.png *.jpg *.jpeg *.gif)", "Image file(*.png)"}));
}

// What each filter lists in a folder of mixed files and letter cases.
TEST(FileDialogTest, FiltersListTheirFilesInAnyLetterCase) {
    TempDir dir;
    for (const char* name : {"a.PNG", "b.jpeg", "c.Gif", "d.jpg", "e.JPEG", "f.png", "g.txt", "h.swf"}) {
        dir.Text(name, "x");
    }
    const auto dialog = MakeOpenFileDialog(nullptr);
    dialog->setDirectory(QString::fromStdString(dir.Path().string()));
    const auto* view = dialog->findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    // Reads the names under the view's root index and sorts them, since the view need not list
    // them in name order.
    const auto listed = [&] {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        names.sort();
        return names;
    };
    const struct {
        int Filter;
        QStringList Names;
    } rows[] = {
        {0, {"a.PNG", "b.jpeg", "c.Gif", "d.jpg", "e.JPEG", "f.png"}},
        {1, {"a.PNG", "f.png"}},
    };
    for (const auto& row : rows) {
        // The folder's listing fills in later, so each filter's result is waited for.
        dialog->selectNameFilter(dialog->nameFilters().value(row.Filter));
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == row.Names; }, 5000))
            << row.Filter << ": " << listed().join(' ').toStdString();
    }
}

// A name typed beside a selected one: the dialog alone keeps only the
// selected file; every name is added.
TEST(FileDialogTest, EveryChosenFileIsTaken) {
    // Each row types quoted or bare names into the name field; ChosenFiles must return every named
    // file that exists, in the order typed, as full paths, and leave out missing.jpg.
    TempDir dir;
    dir.Text("a.png", "x");
    dir.Text("photo.jpg", "x");
    dir.Text("two words.gif", "x");
    const struct {
        const char* Typed;
        QStringList Files;
    } rows[] = {
        {"\"a.png\" photo.jpg", {"a.png", "photo.jpg"}},
        {R"("a.png" "two words.gif")", {"a.png", "two words.gif"}},
        {"photo.jpg", {"photo.jpg"}},
        {"\"a.png\" missing.jpg", {"a.png"}},
    };
    for (const auto& row : rows) {
        const auto dialog = MakeOpenFileDialog(nullptr);
        dialog->setDirectory(QString::fromStdString(dir.Path().string()));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromUtf8(row.Typed));
        QStringList expected;
        for (const QString& file : row.Files) {
            expected << dir.Q(file.toStdString());
        }
        EXPECT_EQ(ChosenFiles(*dialog), expected) << row.Typed;
    }
}

TEST(FileDialogTest, SaveDialogAppendsSwfConfirmsOverwritingAndOpensOnTheProposal) {
    // A bare proposed name opens in the name field as given.
    const auto dialog = MakeSaveFileDialog(nullptr, "library.swf");
    EXPECT_EQ(dialog->windowTitle(), "Save File");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "swf");
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(FilterTexts(*dialog), (QStringList{"SWF movie (*.swf)", "SWC library (*.swc)"}));
    EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "library.swf");
    TempDir dir;
    // A full path as proposal opens the dialog in that path's folder with only the file name in
    // the field.
    const auto again = MakeSaveFileDialog(nullptr, dir.Q("movie.swf"));
    EXPECT_EQ(again->directory().absolutePath(), QString::fromStdString(dir.Path().string()));
    EXPECT_EQ(again->findChild<QLineEdit*>("fileNameEdit")->text(), "movie.swf");
}

// Choosing the library in the list of kinds makes a bare name a ".swc", and
// back; a proposal that is a library opens with the library chosen.
TEST(FileDialogTest, SaveDialogGivesABareNameTheExtensionOfTheKindChosen) {
    const auto dialog = MakeSaveFileDialog(nullptr, "library.swf");
    auto* kinds = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(kinds, nullptr);
    // Down moves the combo to the second filter, the SWC library.
    QTest::keyClick(kinds, Qt::Key_Down);
    EXPECT_EQ(dialog->selectedNameFilter(), "SWC library (*.swc)");
    EXPECT_EQ(dialog->defaultSuffix(), "swc");
    QTest::keyClick(kinds, Qt::Key_Up);
    EXPECT_EQ(dialog->defaultSuffix(), "swf");

    // The proposal's ".SWC" in upper case still selects the library filter, and the name field
    // keeps its letter case.
    const auto library = MakeSaveFileDialog(nullptr, "art.SWC");
    EXPECT_EQ(library->selectedNameFilter(), "SWC library (*.swc)");
    EXPECT_EQ(library->defaultSuffix(), "swc");
    EXPECT_EQ(library->findChild<QLineEdit*>("fileNameEdit")->text(), "art.SWC");
}

// A long selection comes in slices while the window keeps answering: every
// file arrives once, in the order chosen, and its header check marks it.
TEST_F(WindowTest, AThousandFilesChosenAtOnceAllArriveInOrder) {
    QStringList files;
    std::vector<std::string> expected;
    // Names run from many_1199 down to many_0, the reverse of name order, so any sorting of the
    // added rows would show as a failure.
    for (int i = 0; i < 1200; ++i) {
        const std::string name = "many_" + std::to_string(1199 - i);
        const auto path = m_dir.Path() / (name + ".png");
        std::filesystem::copy_file(CorpusImage("basn6a08.png"), path);
        files << QString::fromStdString(path.string());
        expected.push_back(name);
    }
    // many_600 sits at index 599, since 1199 - 599 = 600.
    std::filesystem::remove(m_dir.Path() / "many_600.png");  // gone before it is added: left out
    expected.erase(expected.begin() + 599);
    AddThroughDialog(files);
    // Right after the click only the first 500 files are listed.
    EXPECT_EQ(List()->model()->rowCount(), 500) << "the first slice is shown at once";
    // 1199 rows: the 1200 chosen minus the one removed.
    ASSERT_TRUE(WaitUntil([&] { return List()->model()->rowCount() == 1199 && !m_window.CheckingImages(); }));
    QTest::qWait(50);
    EXPECT_EQ(Names(), expected);
    // The same 1200 paths again must add no row.
    AddThroughDialog(files);
    QTest::qWait(200);
    EXPECT_EQ(List()->model()->rowCount(), 1199) << "none listed twice";
}

}  // namespace
}  // namespace veldrin::testing_qt
