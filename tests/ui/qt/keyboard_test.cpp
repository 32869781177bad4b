// The window driven from the keyboard alone: shortcuts, access keys, Tab.
#include <QAction>
#include <QItemSelectionModel>

#include <set>

#include "window_fixture.h"

namespace veldrin::testing_qt {
namespace {

using Rows = std::set<int>;

// Fixture with rows p0, p1 and p2 and both file dialogs replaced by counters, so every key case
// starts from the same list and can tell whether a shortcut asked to open or to save.
class KeyboardTest : public WindowTest {
protected:
    // The keys are sent to the focused widget, so the window is made active and awaited first; the
    // files hold only the text x, since these tests look at names and order, not pixels.
    void SetUp() override {
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        QStringList files;
        for (const char* name : {"p0.png", "p1.png", "p2.png"}) {
            m_dir.Text(name, "x");
            files << m_dir.Q(name);
        }
        AddThroughDialog(files);
        // Installed after the files are added, so both counts start at zero and count only what a
        // case's keys ask for; the empty answers open and write nothing.
        m_window.SetOpenFileDialog([this](QWidget*) {
            ++m_iOpens;
            return QStringList();
        });
        m_window.SetSaveFileDialog([this](QWidget*, const QString&) {
            ++m_iSaves;
            return QString();
        });
    }

    // Selects whole rows and makes the lowest one current without changing the selection, since
    // std::set iterates in ascending order; an empty set leaves nothing selected.
    void Select(const Rows& pRows) {
        QItemSelectionModel* selection = List()->selectionModel();
        selection->clearSelection();
        for (const int row : pRows) {
            selection->select(List()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        if (!pRows.empty()) {
            selection->setCurrentIndex(List()->model()->index(*pRows.begin(), 0), QItemSelectionModel::NoUpdate);
        }
    }
    Rows Selected() {
        Rows rows;
        for (const QModelIndex& index : List()->selectionModel()->selectedRows()) {
            rows.insert(index.row());
        }
        return rows;
    }
    // The entries p0.. by their digits, in list order.
    std::string Order() {
        std::string order;
        for (const std::string& name : Names()) {
            // Drops each name's first letter, so the list p2, p0, p1 reads 201.
            order += name.substr(1);
        }
        return order;
    }

    int m_iOpens = 0;
    int m_iSaves = 0;
};

// One table row: Key with Modifiers pressed Presses times, starting from rows Selected and focus
// on Focus, then the expected order, selection and dialog counts.
struct KeyCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Presses;
    Rows Selected;
    const char* Focus;  // object name of the control that has the focus
    const char* Order;  // afterwards
    Rows SelectedAfter;
    int Opens;
    int Saves;
};

void PrintTo(const KeyCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class KeyTest : public KeyboardTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, DoesWhatTheMenuSays) {
    const KeyCase& c = GetParam();
    Select(c.Selected);
    QWidget* focus = Control<QWidget>(c.Focus);
    focus->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }, 2000));
    for (int i = 0; i < c.Presses; ++i) {
        // Sent to whichever widget holds the focus at that press, so a press that moves the focus
        // sends the next one to the new holder.
        QTest::keyClick(QApplication::focusWidget(), c.Key, c.Modifiers);
    }
    // An access key presses its button the way a click looks: a moment later.
    WaitUntil([&] { return Order() == c.Order && m_iOpens == c.Opens && m_iSaves == c.Saves; }, 2000);
    // The wait's result is not checked; after a timeout these lines show which value differs.
    EXPECT_EQ(Order(), c.Order);
    EXPECT_EQ(Selected(), c.SelectedAfter);
    EXPECT_EQ(m_iOpens, c.Opens);
    EXPECT_EQ(m_iSaves, c.Saves);
}

constexpr auto kNone = Qt::NoModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;

// Worked case: AltDownMovesABlock moves selected rows 0 and 1 down past p2, giving order 201 with
// the block still selected as rows 1 and 2; the last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    testing::Values(
        // The row after the removed ones is selected, for Delete to go on.
        KeyCase{"DeleteRemovesTheSelectedRows", Qt::Key_Delete, kNone, 1, {0, 2}, "imageTable", "1", {0}, 0, 0},
        KeyCase{"DeleteOnTheSliderRemovesNothing", Qt::Key_Delete, kNone, 1, {0}, "qualitySlider", "012", {0}, 0, 0},
        KeyCase{"AltDownMovesDown", Qt::Key_Down, kAlt, 1, {0}, "imageTable", "102", {1}, 0, 0},
        KeyCase{"AltUpMovesUp", Qt::Key_Up, kAlt, 1, {2}, "imageTable", "021", {1}, 0, 0},
        KeyCase{"AltUpTwiceMovesToTheTop", Qt::Key_Up, kAlt, 2, {2}, "imageTable", "201", {0}, 0, 0},
        KeyCase{"AltUpAtTheTopMovesNothing", Qt::Key_Up, kAlt, 1, {0, 1}, "imageTable", "012", {0, 1}, 0, 0},
        KeyCase{"AltDownMovesABlock", Qt::Key_Down, kAlt, 1, {0, 1}, "imageTable", "201", {1, 2}, 0, 0},
        KeyCase{"CtrlOAddsImages", Qt::Key_O, kCtrl, 1, {}, "qualitySlider", "012", {}, 1, 0},
        KeyCase{"CtrlSConverts", Qt::Key_S, kCtrl, 1, {}, "imageTable", "012", {}, 0, 1},
        KeyCase{"CtrlReturnConverts", Qt::Key_Return, kCtrl, 1, {}, "compressBox", "012", {}, 0, 1},
        KeyCase{"CtrlEnterConverts", Qt::Key_Enter, kCtrl, 1, {}, "imageTable", "012", {}, 0, 1},
        KeyCase{"AltAPressesAdd", Qt::Key_A, kAlt, 1, {}, "imageTable", "012", {}, 1, 0},
        KeyCase{"AltRPressesRemove", Qt::Key_R, kAlt, 1, {1}, "qualitySlider", "02", {1}, 0, 0},
        KeyCase{"AltCPressesConvert", Qt::Key_C, kAlt, 1, {}, "imageTable", "012", {}, 0, 1}),
    [](const testing::TestParamInfo<KeyCase>& pInfo) { return std::string(pInfo.param.Name); });

// Tab leaves the list for addButton instead of moving through rows; eleven more reach
// convertButton, and Shift+Tab and Ctrl+Tab leave the list while row 1 stays selected.
TEST_F(KeyboardTest, TabLeavesTheListAndReachesConvert) {
    List()->setFocus();
    Select({1});
    QTest::keyClick(List(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("addButton"));
    // Remove, compress, keep JPEG, animating GIFs, the quality, the encoding, Restore defaults, classes, the package,
    // smoothing, Convert
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("convertButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(m_iSaves, 1);
    Control<QWidget>("addButton")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), List());
    EXPECT_EQ(Selected(), Rows{1}) << "Tab moved the focus, not the selection";
    QTest::keyClick(List(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("addButton")) << "Ctrl+Tab leaves too";
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), List());
    EXPECT_EQ(Selected(), Rows{1});
}

// Home then Delete takes the p of p1 inside the editor, and typing hero gives hero1; the three
// names afterwards show Delete removed no row.
TEST_F(KeyboardTest, F2RenamesTheCurrentRowAndDeleteThereEditsTheName) {
    Select({1});
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_F2);
    auto* editor = List()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 2000));
    EXPECT_EQ(editor->text(), "p1");
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, "hero");
    EXPECT_EQ(editor->text(), "hero1");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits the edit; the names are polled for up to five seconds, then the items'
    // snapshot is checked too.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Names() == Texts{"p0", "hero1", "p2"};
        },
        5000))
        << "Delete took a letter, not the row: " << ::testing::PrintToString(Names());
    EXPECT_EQ(m_window.Items().Snapshot()[1].InstanceName, u"hero1");
}

// The menu's Rename acts on the current row, here row 2, and opens the same in-place editor
// holding its name.
TEST_F(KeyboardTest, EditMenuRenameOpensTheEditor) {
    Select({2});
    List()->setFocus();
    Control<QAction>("renameAction")->trigger();
    auto* editor = List()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "p2");
}

}  // namespace
}  // namespace veldrin::testing_qt
