#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "ui/qt/about_dialog.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/resource_table_model.h"
#include "window_fixture.h"

#include <unicode/locid.h>

namespace veldrin::testing_qt {
namespace {

using Texts = std::vector<std::string>;

class MainWindowTest : public WindowTest {
protected:
    void SetUp() override {
        // Sorting follows ICU's default locale; pin it for every machine.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

    void ClickHeader(int pLogicalColumn) {
        QHeaderView* header = List()->horizontalHeader();
        const int x = header->sectionViewportPosition(pLogicalColumn) + header->sectionSize(pLogicalColumn) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    }

    void ClickRow(int pRow, Qt::KeyboardModifiers pModifiers) {
        const QRect cell = List()->visualRect(List()->model()->index(pRow, 1));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, pModifiers, cell.center());
    }
};

TEST_F(MainWindowTest, StartsWithTheDesignedControlsScaledToTheFont) {
    const LayoutScale scale(m_window.font());
    EXPECT_EQ(m_window.windowTitle(), "Veldrin");
    EXPECT_EQ(m_window.size(), scale.Size(714, 268));
    EXPECT_EQ(m_window.minimumSize(), m_window.maximumSize());
    EXPECT_FALSE(m_window.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(m_window.acceptDrops());
    EXPECT_EQ(Control<QPushButton>("addButton")->text(), "Add");
    EXPECT_EQ(Control<QPushButton>("removeButton")->text(), "Remove");
    EXPECT_EQ(Control<QPushButton>("convertButton")->text(), "Convert");
    EXPECT_EQ(Control<QPushButton>("convertButton")->geometry(), scale.Rect(610, 170, 100, 70));
    EXPECT_EQ(List()->geometry(), scale.Rect(5, 30, 600, 210));
    EXPECT_EQ(Control<QCheckBox>("compressBox")->text(), "compress");
    EXPECT_FALSE(Control<QCheckBox>("compressBox")->isChecked());
    EXPECT_EQ(Control<QLabel>("qualityLabel")->text(), "JPEG Quality");
    auto* slider = Control<QSlider>("qualitySlider");
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 8);
    EXPECT_EQ(Status()->text(), "");
    EXPECT_EQ(Status()->width(), scale.X(570));
    EXPECT_EQ(Progress()->value(), 0);
    EXPECT_EQ(Progress()->maximum(), 100);
    EXPECT_EQ(Control<QStatusBar>("statusBar")->geometry(), scale.Rect(0, 245, 714, 23));
}

TEST_F(MainWindowTest, MenusCarryTheirAccessKeys) {
    EXPECT_EQ(Control<QMenu>("fileMenu")->title(), "File(&F)");
    EXPECT_EQ(Control<QAction>("exitAction")->text(), "Exit(&X)");
    EXPECT_EQ(Control<QMenu>("helpMenu")->title(), "Help(&H)");
    EXPECT_EQ(Control<QAction>("aboutAction")->text(), "About Veldrin");
    EXPECT_EQ(Control<QMenuBar>("menuBar")->actions().size(), 2);
}

TEST_F(MainWindowTest, TabOrderFollowsTheDesign) {
    Texts order;
    QWidget* widget = List();
    for (int i = 0; i < 6; ++i) {
        order.push_back(widget->objectName().toStdString());
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()) {
            widget = widget->nextInFocusChain();
        }
    }
    EXPECT_EQ(order,
              (Texts{"imageTable", "addButton", "removeButton", "compressBox", "qualitySlider", "convertButton"}));
}

TEST_F(MainWindowTest, ListIsADetailsViewTheUserCanReorderButNotSort) {
    QTableView* list = List();
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_TRUE(list->horizontalHeader()->sectionsMovable());
    const LayoutScale scale(m_window.font());
    EXPECT_EQ(list->columnWidth(0), scale.X(120));
    EXPECT_EQ(list->columnWidth(1), scale.X(380));
    EXPECT_EQ(list->columnWidth(2), scale.X(70));
    const QAbstractItemModel* model = list->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Instance Name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "File Name");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Size");
    EXPECT_TRUE(model->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
}

TEST_F(MainWindowTest, AdapterPassesTheModelTester) {
    ResourceList items;
    ResourceTableModel model(items);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    items.AddItem(m_dir.Text("a.png", std::string(1536, 'x')));
    items.AddItem(m_dir.Text("b.gif", "x"));
    model.Rebuild();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 2).data().toString(), "1.50KB");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), "x"));
    EXPECT_TRUE(model.setData(model.index(1, 0), "renamed"));
    items.RemoveSelected({0});
    model.Rebuild();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "b");
}

TEST_F(MainWindowTest, DragEnterAcceptsAnything) {
    QMimeData text;
    text.setText("not files");
    QDragEnterEvent enter(QPoint(10, 60), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m_window, &enter);
    EXPECT_TRUE(enter.isAccepted());
}

TEST_F(MainWindowTest, DropAddsExistingFilesWithTheSixExtensionsInOrder) {
    std::filesystem::create_directories(m_dir.Path() / "folder.png");
    const QList<QUrl> urls = {Url(m_dir.Path() / "folder.png"),        Url(m_dir.Text("photo.JPEG", "x")),
                              Url(m_dir.Text("photo.Png", "x")),       Url(m_dir.Text("movie.swf", "x")),
                              Url(m_dir.Path() / "missing.png"),       Url(m_dir.Text("one.jpg", "x")),
                              Url(m_dir.Text("two.JPG", "x")),         Url(m_dir.Text("three.gif", "x")),
                              QUrl("https://host.invalid/remote.png"), Url(m_dir.Text("four.PNG", "x"))};
    Drop(urls);
    EXPECT_EQ(Names(), (Texts{"one", "two", "three", "four"}));
    Drop({Url(m_dir.Path() / "one.jpg"), Url(m_dir.Text("five.GIF", "x"))});  // a duplicate adds nothing
    EXPECT_EQ(Names(), (Texts{"one", "two", "three", "four", "five"}));
}

TEST_F(MainWindowTest, DropOfSkippedFilesStillRebuildsTheRows) {
    Drop({Url(m_dir.Text("logo.png", "x"))});
    List()->model()->setData(List()->model()->index(0, 0), "edited");
    ASSERT_EQ(Names(), Texts{"edited"});
    QMimeData text;
    text.setText("no files here");
    DropMime(text);
    EXPECT_EQ(Names(), Texts{"edited"});  // not a file drop: nothing happens
    Drop({Url(m_dir.Text("photo.jpeg", "x"))});
    EXPECT_EQ(Names(), Texts{"logo"});
}

TEST_F(MainWindowTest, AddTakesWhatTheDialogReturnsWhateverItsExtension) {
    AddThroughDialog({m_dir.Q("a.png"), m_dir.Q("typed.gif")});
    EXPECT_EQ(Names(), Texts{}) << "files that do not exist are left out";
    m_dir.Text("a.png", "x");
    m_dir.Text("typed.gif", "x");
    AddThroughDialog({m_dir.Q("a.png"), m_dir.Q("typed.gif")});
    EXPECT_EQ(Names(), (Texts{"a", "typed"}));
    EXPECT_EQ(ColumnTexts(1), (Texts{m_dir.Q("a.png").toStdString(), m_dir.Q("typed.gif").toStdString()}));
    AddThroughDialog({});  // cancelled
    EXPECT_EQ(Names(), (Texts{"a", "typed"}));
}

TEST_F(MainWindowTest, InPlaceEditChangesOnlyTheShownTextUntilTheNextRebuild) {
    m_dir.Text("logo.png", "x");
    AddThroughDialog({m_dir.Q("logo.png")});
    QTableView* list = List();
    list->edit(list->model()->index(0, 0));
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "banner");
    QTest::keyClick(editor, Qt::Key_Return);  // the delegate commits through a queued call
    EXPECT_TRUE(WaitUntil([&] { return Names() == Texts{"banner"}; }, 5000));
    EXPECT_EQ(m_window.Items().Items()[0].InstanceName(), u"logo");
    EXPECT_EQ(m_window.Items().Snapshot()[0].InstanceName, u"logo");
    m_dir.Text("other.png", "x");
    AddThroughDialog({m_dir.Q("other.png")});
    EXPECT_EQ(Names(), (Texts{"logo", "other"}));
}

TEST_F(MainWindowTest, HeaderClicksSortByTheColumnsDefinedIndex) {
    m_dir.Text("b.png", std::string(3000, 'x'));
    m_dir.Text("c.png", std::string(1000, 'x'));
    m_dir.Text("a.png", std::string(2000, 'x'));
    AddThroughDialog({m_dir.Q("b.png"), m_dir.Q("c.png"), m_dir.Q("a.png")});
    List()->horizontalHeader()->moveSection(2, 0);  // the user drags "Size" to the front
    ClickHeader(2);
    EXPECT_EQ(Names(), (Texts{"b", "a", "c"})) << "largest first";
    ClickHeader(2);
    EXPECT_EQ(Names(), (Texts{"c", "a", "b"}));
    ClickHeader(1);
    EXPECT_EQ(Names(), (Texts{"c", "b", "a"})) << "File Name starts descending";
}

TEST_F(MainWindowTest, RemoveDropsTheSelectedRows) {
    QStringList files;
    for (const char* name : {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png"}) {
        m_dir.Text(name, "x");
        files << m_dir.Q(name);
    }
    AddThroughDialog(files);
    Control<QPushButton>("removeButton")->click();
    EXPECT_EQ(Names(), (Texts{"p0", "p1", "p2", "p3", "p4"})) << "nothing selected";
    ClickRow(0, Qt::NoModifier);
    ClickRow(2, Qt::ControlModifier);
    Control<QPushButton>("removeButton")->click();
    EXPECT_EQ(Names(), (Texts{"p1", "p3", "p4"}));
}

TEST_F(MainWindowTest, EveryAboutChoiceOpensAnotherOwnedWindow) {
    QAction* about = Control<QAction>("aboutAction");
    about->trigger();
    about->trigger();
    const QList<AboutDialog*> windows = m_window.findChildren<AboutDialog*>();
    ASSERT_EQ(windows.size(), 2);
    for (AboutDialog* window : windows) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isModal());
        EXPECT_EQ(window->parentWidget(), &m_window);
    }
    windows[0]->close();
    QApplication::processEvents();
    EXPECT_TRUE(m_window.isEnabled());
}

TEST_F(MainWindowTest, AboutShowsSevenLinesInAFixedWindow) {
    const AboutDialog about(&m_window);
    EXPECT_EQ(about.windowTitle(), "About Veldrin");
    const LayoutScale scale(about.font());
    EXPECT_EQ(about.size(), scale.Size(354, 108));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    const auto* label = about.findChild<QLabel*>("textLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), scale.Rect(5, 10, 340, 90));
    const QStringList lines = label->text().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Veldrin v0.9.0");
    EXPECT_TRUE(lines[1].startsWith("Copyright"));
    EXPECT_TRUE(lines[2].startsWith("URL: ") && lines[2].endsWith("/ "));
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "zlib (zlib1.dll)");
    EXPECT_TRUE(lines[5].contains("Jean-loup Gailly and Mark Adler"));
    EXPECT_TRUE(lines[6].startsWith("URL: "));
}

TEST(FileDialogTest, AddDialogListsPngImagesAndTakesSeveralFiles) {
    const auto dialog = MakeOpenFileDialog(nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Open File");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), "Image file(*.png)");
}

TEST(FileDialogTest, SaveDialogAppendsSwfAndConfirmsOverwriting) {
    const auto dialog = MakeSaveFileDialog(nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Save File");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "swf");
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), "SWF file(*.swf)");
}

}  // namespace
}  // namespace veldrin::testing_qt
