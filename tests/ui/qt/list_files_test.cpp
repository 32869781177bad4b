// The list as a file (Open List, Save List, Recent Lists, the title's mark,
// the question on closing), undo and redo, and converting a list with rows
// that cannot be converted, driven as a user drives them.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <optional>
#include <tuple>

#include "ui/qt/list_files.h"
#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

// Recent lists go to a settings folder of the test's own, set before the
// window reads them.
class TempSettings {
protected:
    TempSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.Q(""));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.Q(""));
    }
    TempDir m_settings;
};

// One row as the list holds it, and the column switches.
using Row = std::tuple<std::string, std::u16string, std::optional<Encoding>>;
struct ListState {
    std::vector<Row> Rows;
    std::vector<bool> Switches;
    bool operator==(const ListState&) const = default;
};

void PrintTo(const ListState& pState, std::ostream* pOut) {
    for (const Row& row : pState.Rows) {
        *pOut << std::get<0>(row) << (std::get<2>(row) ? " (own encoding)" : "") << "; ";
    }
    *pOut << "switches";
    for (const bool on : pState.Switches) {
        *pOut << (on ? " on" : " off");
    }
}

class ListFilesTest : public TempSettings, public WindowTest {
protected:
    void SetUp() override { std::filesystem::create_directories(m_out.Path()); }

    // Copies of corpus images under m_dir, added through the Add dialog.
    void AddImages(const std::vector<std::pair<std::string, std::string>>& pImages) {
        QStringList files;
        for (const auto& [name, corpus] : pImages) {
            m_dir.CopyOf(test::Corpus(corpus), name);
            files << m_dir.Q(name);
        }
        AddThroughDialog(files);
    }

    ListState State() const {
        ListState state;
        for (const ResourceItem& item : m_window.Items().Items()) {
            state.Rows.emplace_back(item.FileName().string(), item.InstanceName(), item.EncodingOverride());
        }
        state.Switches = m_window.Items().ColumnSwitches();
        return state;
    }

    void SelectRow(int pRow) {
        List()->setFocus();
        List()->selectionModel()->setCurrentIndex(List()->model()->index(pRow, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Right-click on the selected row, then an encoding from the menu.
    void ChooseEncoding(const char* pAction) {
        const QRect cell = List()->visualRect(List()->selectionModel()->selectedRows().first());
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                List()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(List()->viewport(), &event);
        Control<QAction>(pAction)->trigger();
        Control<QMenu>("encodingMenu")->hide();
    }

    void Key(Qt::Key pKey, Qt::KeyboardModifiers pModifiers = Qt::NoModifier) {
        QTest::keyClick(List(), pKey, pModifiers);
    }
    void ClickHeader(int pColumn) {
        QHeaderView* header = List()->horizontalHeader();
        const int x = header->sectionViewportPosition(pColumn) + header->sectionSize(pColumn) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
    void Redo() { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    void SaveListAs(const std::filesystem::path& pList) {
        const QString path = QString::fromStdString(pList.string());
        m_window.Lists().SetSaveListDialog([path](QWidget*, const QString&) { return path; });
        Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }
    bool OpenList(const std::filesystem::path& pList) {
        const QString path = QString::fromStdString(pList.string());
        m_window.Lists().SetOpenListDialog([path](QWidget*, const QString&) { return path; });
        Control<QAction>("openListAction")->trigger();
        return m_window.Lists().Current() == QFileInfo(path).absoluteFilePath();
    }

    // Answers the unsaved-changes question with pAnswer, counting the times it was asked.
    void AnswerUnsaved(ListFiles::Answer pAnswer) {
        m_window.Lists().SetUnsavedQuestion([this, pAnswer](QWidget*, const QString&) {
            ++m_asked;
            return pAnswer;
        });
    }

    void ShowAgain() {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    bool WaitForEnded() {
        return WaitUntil([&] { return m_ended.count() >= 1; });
    }

    TempDir m_out;
    TempDir m_elsewhere;  // images outside the list's folder
    QSignalSpy m_ended{&m_window, &MainWindow::ConversionEnded};
    int m_asked = 0;
};

std::string Slurp(const std::filesystem::path& pPath) {
    const std::vector<unsigned char> bytes = ReadAll(pPath);
    return std::string(bytes.begin(), bytes.end());
}

// veldrin-pack, run on a list in another working folder than the list's.
int RunPack(const QStringList& pArgs, const std::filesystem::path& pCwd, QString& pErrors) {
    QProcess pack;
    pack.setWorkingDirectory(QString::fromStdString(pCwd.string()));
    pack.start(QStringLiteral(VELDRIN_PACK), pArgs);
    if (!pack.waitForFinished(120000)) {
        return -1;
    }
    pErrors = QString::fromUtf8(pack.readAllStandardError());
    return pack.exitStatus() == QProcess::NormalExit ? pack.exitCode() : -1;
}

// Names, order, own encodings, images inside and outside the list's folder:
// the list saved in the window builds the window's movie, byte for byte.
TEST_F(ListFilesTest, SavedListPacksTheMovieConvertWrites) {
    AddImages({{"art/logo.png", "pngsuite/basn6a08.png"},
               {"art/photo.jpg", "jpeg/hopper.jpg"},
               {"art/sub/anim.gif", "gif/transparent.gif"},
               {"art/icon.png", "pngsuite/basn3p08.png"}});
    m_elsewhere.CopyOf(test::Corpus("pngsuite/basn2c08.png"), "far.png");
    AddThroughDialog({m_elsewhere.Q("far.png")});
    EditName(0, "caf\xC3\xA9 logo");
    SelectRow(1);
    ChooseEncoding("encodingLosslessAction");
    SelectRow(2);
    Key(Qt::Key_Up, Qt::AltModifier);  // the GIF before the photo
    SelectRow(3);
    ChooseEncoding("encodingPNGAction");
    const std::filesystem::path list = m_dir / "art/list.txt";
    SaveListAs(list);
    ASSERT_EQ(m_window.Lists().Current().toStdString(), list.string());
    EXPECT_EQ(m_window.windowTitle(), "list.txt[*] - Veldrin");
    EXPECT_FALSE(m_window.isWindowModified());
    EXPECT_EQ(Slurp(list),
              "@relative-to-list\t\ncaf\xC3\xA9 logo\tlogo.png\nanim\tsub/anim.gif\n@encoding=lossless\t\n"
              "photo\tphoto.jpg\n@encoding=png\t\nicon\ticon.png\nfar\t" +
                  (m_elsewhere / "far.png").string() + "\n");

    ConvertTo(m_out / "window.swf");
    ASSERT_TRUE(WaitForEnded());
    ASSERT_EQ(Status()->text(), "complete!!");
    QString errors;
    ASSERT_EQ(RunPack({"-T", QString::fromStdString(list.string()), "-o",
                       QString::fromStdString((m_out / "pack.swf").string())},
                      m_out.Path(), errors),
              0)
        << errors.toStdString();
    const std::vector<unsigned char> window = ReadAll(m_out / "window.swf");
    EXPECT_GT(window.size(), 1000U);
    EXPECT_TRUE(window == ReadAll(m_out / "pack.swf"));
}

// Every kind of edit undone one by one to the list exactly as it stood before
// it, then redone to the list as it stood after it.
TEST_F(ListFilesTest, UndoAndRedoRestoreTheListExactly) {
    AddImages(
        {{"b.png", "pngsuite/basn6a08.png"}, {"a.png", "pngsuite/basn2c08.png"}, {"c.png", "pngsuite/basn3p08.png"}});
    std::vector<ListState> states = {ListState{{}, State().Switches}, State()};
    const std::vector<std::function<void()>> edits = {
        [&] { EditName(1, "second"); },
        [&] {
            SelectRow(2);
            Key(Qt::Key_Up, Qt::AltModifier);
        },
        [&] { ClickHeader(static_cast<int>(ListColumn::FileName)); },
        [&] {
            SelectRow(0);
            ChooseEncoding("encodingAutoAction");
        },
        [&] {
            SelectRow(1);
            Key(Qt::Key_Delete);
        },
        [&] { Drop({Url(m_dir.CopyOf(test::Corpus("pngsuite/basn0g08.png"), "d.png"))}); },
    };
    for (const auto& edit : edits) {
        edit();
        states.push_back(State());
        ASSERT_NE(states.back(), states[states.size() - 2]) << states.size();
    }
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        Undo();
        EXPECT_EQ(State(), states[i - 1]) << "undo to step " << i - 1;
        EXPECT_EQ(static_cast<std::size_t>(List()->model()->rowCount()), states[i - 1].Rows.size());
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        Redo();
        EXPECT_EQ(State(), states[i]) << "redo to step " << i;
    }
    // The survey takes the files that came back: the last row is sized again.
    EXPECT_EQ(Names().back(), "d");
}

// A list written by hand (byte-order mark, CRLF, names, an own encoding,
// paths from its folder) opens as -T reads it; a change marks the title.
TEST_F(ListFilesTest, OpenedListIsReadAsThePackerReadsIt) {
    m_dir.CopyOf(test::Corpus("pngsuite/basn6a08.png"), "lists/pics/one.png");
    m_dir.CopyOf(test::Corpus("pngsuite/basn2c08.png"), "lists/two.png");
    const auto list = m_dir.Text("lists/mine.txt",
                                 "\xEF\xBB\xBF@relative-to-list\t\r\nfirst\tpics/one.png\r\n"
                                 "@encoding=png\t\r\ntwo.png\r\n");
    ASSERT_TRUE(OpenList(list));
    const ListState opened = State();
    ASSERT_EQ(opened.Rows.size(), 2U);
    EXPECT_EQ(std::get<0>(opened.Rows[0]), (m_dir / "lists/pics/one.png").string());
    EXPECT_EQ(std::get<1>(opened.Rows[0]), u"first");
    EXPECT_EQ(std::get<1>(opened.Rows[1]), u"two");
    EXPECT_EQ(std::get<2>(opened.Rows[1]), Encoding::Png);
    EXPECT_EQ(m_window.windowTitle(), "mine.txt[*] - Veldrin");
    EXPECT_FALSE(m_window.isWindowModified());
    EXPECT_EQ(ListFiles::RecentLists().value(0).toStdString(), list.string());
    EXPECT_EQ(Control<QMenu>("recentListsMenu")->actions().size(), 1);

    EditName(1, "renamed");
    EXPECT_TRUE(m_window.isWindowModified());
    Undo();
    EXPECT_FALSE(m_window.isWindowModified());  // back to the list as saved
    Redo();
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // saved where it was opened
    EXPECT_FALSE(m_window.isWindowModified());
    EXPECT_EQ(Slurp(list), "@relative-to-list\t\nfirst\tpics/one.png\n@encoding=png\t\nrenamed\ttwo.png\n");
}

// The checks of -T: what never ends, an endless line and a named folder are
// refused with the list's message, and the rows stay as they were.
TEST_F(ListFilesTest, ListsThePackerRefusesAreRefused) {
    AnswerUnsaved(ListFiles::Answer::Cancel);
    AddImages({{"a.png", "pngsuite/basn6a08.png"}});
    const ListState before = State();
    std::filesystem::create_directories(m_dir / "folder");
    const struct {
        std::filesystem::path List;
        std::string Message;
    } cases[] = {
        {"/dev/zero", "error: /dev/zero: not a regular file or a pipe: a list is read from a file or a pipe"},
        {m_dir.Text("long.txt", std::string(20000, 'x')),
         "error: " + (m_dir / "long.txt").string() +
             ":1: the line is longer than 8192 bytes, more than any path and name (for a NUL-separated list, add -0)"},
        {m_dir.Text("named.txt", "pics\t" + (m_dir / "folder").string() + "\n"),
         "error: " + (m_dir / "named.txt").string() + ":1: " + (m_dir / "folder").string() +
             " is a folder: only an image can be given a name"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(OpenList(c.List)) << c.List;
        EXPECT_EQ(Notice(), c.Message);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(m_window.windowTitle(), "Veldrin");
    }
    EXPECT_EQ(m_asked, 0);
}

// With no list file the window closes as it always has; with one that has
// changes, closing asks, and Cancel keeps the window open. Exit asks nothing.
TEST_F(ListFilesTest, ClosingAsksOnlyAboutAnOpenListWithChanges) {
    AnswerUnsaved(ListFiles::Answer::Cancel);
    AddImages({{"a.png", "pngsuite/basn6a08.png"}, {"b.png", "pngsuite/basn2c08.png"}});
    EXPECT_TRUE(m_window.close());
    EXPECT_EQ(m_asked, 0);
    ShowAgain();
    SaveListAs(m_dir / "list.txt");
    EXPECT_TRUE(m_window.close());  // saved: nothing to ask
    EXPECT_EQ(m_asked, 0);
    ShowAgain();
    SelectRow(0);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(m_window.isWindowModified());
    EXPECT_FALSE(m_window.close());
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_window.isVisible());
    AnswerUnsaved(ListFiles::Answer::Save);
    EXPECT_TRUE(m_window.close());
    EXPECT_EQ(m_asked, 2);
    // Exit asks nothing, whatever is not saved.
    ShowAgain();
    SelectRow(0);
    Key(Qt::Key_Delete);
    ASSERT_TRUE(m_window.isWindowModified());
    QTimer::singleShot(0, Control<QAction>("exitAction"), &QAction::trigger);
    {
        const Watchdog watchdog("exit", std::chrono::seconds(60));
        EXPECT_EQ(QApplication::exec(), 0);
    }
    EXPECT_EQ(m_asked, 2);
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(Slurp(m_dir / "list.txt"), "@relative-to-list\t\nb\tb.png\n");
}

// Two of three files cannot be converted: Convert asks once; cancelled,
// nothing is asked or written; left out, the movie holds the good image and
// the list keeps all three. Remove Marked Images takes them out, undoably.
TEST_F(ListFilesTest, ConvertLeavesMarkedRowsOutWhenAsked) {
    m_dir.Text("broken1.png", "this is not an image");
    m_dir.Text("broken2.png", "nor is this");
    AddImages({{"good.png", "pngsuite/basn6a08.png"}});
    AddThroughDialog({m_dir.Q("broken1.png"), m_dir.Q("broken2.png")});
    ASSERT_TRUE(WaitUntil([&] { return !m_window.CheckingImages(); }));
    ASSERT_TRUE(WaitUntil([&] { return !List()->model()->index(2, 0).data(Qt::ToolTipRole).isNull(); }));
    std::vector<std::size_t> asked;
    bool leaveOut = false;
    m_window.Lists().SetLeaveOutQuestion([&](QWidget*, std::size_t pCount) {
        asked.push_back(pCount);
        return leaveOut;
    });
    bool saveAsked = false;
    const QString movie = QString::fromStdString((m_out / "lib.swf").string());
    m_window.SetSaveFileDialog([&](QWidget*, const QString&) {
        saveAsked = true;
        return movie;
    });
    Control<QPushButton>("convertButton")->click();
    EXPECT_EQ(asked, std::vector<std::size_t>{2});
    EXPECT_FALSE(saveAsked);
    leaveOut = true;
    Control<QPushButton>("convertButton")->click();
    EXPECT_EQ(asked, (std::vector<std::size_t>{2, 2}));
    ASSERT_TRUE(WaitForEnded());
    EXPECT_EQ(Status()->text(), "complete!!");
    const std::vector<unsigned char> bytes = ReadAll(m_out / "lib.swf");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("good"), std::string::npos);
    EXPECT_EQ(text.find("broken"), std::string::npos);
    EXPECT_EQ(Names(), (Texts{"good", "broken1", "broken2"}));

    Control<QAction>("removeMarkedAction")->trigger();
    EXPECT_EQ(Names(), Texts{"good"});
    Undo();
    EXPECT_EQ(Names(), (Texts{"good", "broken1", "broken2"}));
}

}  // namespace
}  // namespace veldrin::testing_qt
