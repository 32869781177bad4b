// Edits of the list undone and redone: each row of the table is one edit,
// and the list must come back exactly, entries, order, names, own encodings
// and column switches, however often it goes back and forth.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "row_name.h"
#include "temp_dir.h"
#include "ui/model/list_edit.h"

namespace veldrin {
namespace {

using test::TempDir;

using Entry = std::tuple<std::string, std::u16string, std::optional<Encoding>, std::int32_t>;
// The visible state of a list: for each entry its file name without folder, instance name, own
// encoding and Index, plus the column switches. Comparing two Pictures tells whether undo and redo
// brought the list back.
struct Picture {
    std::vector<Entry> Entries;
    std::vector<bool> Switches;
    bool operator==(const Picture&) const = default;
};

Picture PictureOf(const ResourceList& pList) {
    Picture picture;
    for (const ResourceItem& item : pList.Items()) {
        picture.Entries.emplace_back(item.FileName().filename().string(), item.InstanceName(), item.EncodingOverride(),
                                     item.Index());
    }
    picture.Switches = pList.ColumnSwitches();
    return picture;
}

// One table row: a named edit applied to the fixture's list, given the fixture's folder for making
// new files.
struct EditCase {
    const char* Name;
    std::function<void(ResourceList&, const TempDir&)> Edit;
};

void PrintTo(const EditCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class UndoRedo : public ::testing::TestWithParam<EditCase> {
protected:
    // Five files are added out of alphabetical order, so a name sort changes the order, and row 2
    // gets its own encoding, so taking it away is a visible edit.
    void SetUp() override {
        for (const char* name : {"c.png", "a.png", "e.png", "b.png", "d.png"}) {
            m_list.AddItem(m_dir.File(name, 10));
        }
        m_list.SetEncodingOverride({2}, Encoding::Png);
    }
    TempDir m_dir;
    ResourceList m_list;
};

TEST_P(UndoRedo, RestoresTheListExactly) {
    // The items and switches from before the edit are copied here, because ListEdit is built from
    // that earlier state together with the list as it now stands.
    const std::vector<ResourceItem> before = m_list.Items();
    const std::vector<bool> switchesBefore = m_list.ColumnSwitches();
    const Picture start = PictureOf(m_list);
    GetParam().Edit(m_list, m_dir);
    const Picture done = PictureOf(m_list);
    // An edit that changed nothing would let the round trip pass without testing anything, so each
    // row must change the Picture.
    ASSERT_NE(done, start);
    ListEdit edit(before, switchesBefore, m_list);
    ASSERT_FALSE(edit.Empty());
    // Two rounds show the edit can be undone and redone again, each time reaching the same two
    // Pictures.
    for (int round = 0; round < 2; ++round) {
        const ListEdit::Applied undone = edit.Undo(m_list);
        EXPECT_EQ(PictureOf(m_list), start);
        // Every row that Undo reports as brought back must lie inside the restored list.
        for (const std::size_t row : undone.Came) {
            EXPECT_LT(row, m_list.Size());
        }
        edit.Redo(m_list);
        EXPECT_EQ(PictureOf(m_list), done);
    }
    if (!m_list.Items().empty()) {  // the positions were known afresh
        // Find must return the address of the stored front item, which holds only if the path
        // lookup matches the items that Redo put back.
        EXPECT_TRUE(m_list.Find(m_list.Items().front().FileName()) == &m_list.Items().front());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UndoRedo,
    ::testing::Values(EditCase{"AddAtTheEnd",
                               [](ResourceList& pList, const TempDir& pDir) {
                                   pList.AddItem(pDir.File("f.png", 1));
                                   pList.AddItem(pDir.File("g.png", 2));
                               }},
                      EditCase{"RemoveFirstMiddleAndLast",
                               [](ResourceList& pList, const TempDir&) {
                                   pList.RemoveSelected({0, 2, 4});
                               }},
                      EditCase{"RemoveAll",
                               [](ResourceList& pList, const TempDir&) {
                                   pList.RemoveSelected({0, 1, 2, 3, 4});
                               }},
                      EditCase{"Rename", [](ResourceList& pList, const TempDir&) { pList.Rename(3, u"caf\u00E9"); }},
                      EditCase{"MoveUp",
                               [](ResourceList& pList, const TempDir&) {
                                   pList.MoveUp({2, 4});
                               }},
                      EditCase{"DragToTheStart",
                               [](ResourceList& pList, const TempDir&) {
                                   pList.MoveTo({3, 4}, 0);
                               }},
                      EditCase{"SortDescendingThenAscending",
                               [](ResourceList& pList, const TempDir&) {
                                   // The first click sorts descending and the second ascending,
                                   // leaving a to e in order, which differs from the starting c,
                                   // a, e, b, d.
                                   pList.SortByColumn(static_cast<std::size_t>(ListColumn::FileName));
                                   pList.SortByColumn(static_cast<std::size_t>(ListColumn::FileName));
                               }},
                      EditCase{"SortFlipsOnlyTheSwitch",
                               [](ResourceList& pList, const TempDir&) {
                                   // With every file 10 bytes the order stays put, so only the
                                   // column switch in the Picture shows the edit.
                                   pList.SortByColumn(static_cast<std::size_t>(ListColumn::Size));  // all sizes equal
                               }},
                      EditCase{"OwnEncodingGivenAndTaken",
                               [](ResourceList& pList, const TempDir&) {
                                   // Gives rows 0 and 1 an own encoding and takes away the one row
                                   // 2 got in SetUp.
                                   pList.SetEncodingOverride({0, 1}, Encoding::Lossless);
                                   pList.SetEncodingOverride({2}, std::nullopt);
                               }},
                      EditCase{"RemoveMoveRenameAndAddAtOnce",
                               [](ResourceList& pList, const TempDir& pDir) {
                                   // Several kinds of edit made one after another are taken back
                                   // together by one ListEdit.
                                   pList.RemoveSelected({1});
                                   pList.MoveTo({3}, 0);
                                   pList.Rename(2, u"renamed");
                                   pList.AddItem(pDir.File("h.png", 3));
                                   pList.MoveTo({4}, 1);
                               }}),
    test::RowName());

TEST(ListEdit, NoChangeIsEmpty) {
    const TempDir dir;
    ResourceList list;
    list.AddItem(dir.File("a.png", 1));
    // A ListEdit made from the list's own current items and switches records no change.
    EXPECT_TRUE(ListEdit(list.Items(), list.ColumnSwitches(), list).Empty());
}

}  // namespace
}  // namespace veldrin
