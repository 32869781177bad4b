/*
 * Tests ResourceList: adding with duplicates refused by exact path text, lookup by path after
 * every reordering, removal, per-column sorting, moves, renames, own encodings, snapshots and row
 * marks, plus the locale-name helpers and ProgressPercent. Sorting is checked through
 * TextCollation under environments set with ScopedLocaleEnvironment. The fixture pins the locale
 * and keeps its files in a TempDir; googletest builds a fresh fixture for each test and table row.
 */
#include "ui/model/resource_list.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <set>
#include <string>
#include <vector>

#include "locale_environment.h"
#include "row_name.h"
#include "temp_dir.h"
#include "ui/model/comparers.h"
#include "ui/model/locale_environment.h"

namespace veldrin {
namespace {

using test::RowName;
using test::ScopedLocaleEnvironment;
using test::TempDir;

// Sorting and the size texts follow the environment's locale; pin it so they
// are the same on every machine.
class ResourceListTest : public testing::Test {
protected:
    // One column's text for every row, top to bottom, as RowText gives it.
    std::vector<std::string> Column(std::size_t pColumn) const {
        std::vector<std::string> texts;
        for (std::size_t row = 0; row < m_list.Size(); ++row) {
            texts.push_back(m_list.RowText(row, pColumn));
        }
        return texts;
    }

    // Column 0 holds the instance name, the file name without its extension.
    std::vector<std::string> Names() const { return Column(0); }

    // Two case pairs, an accented name and "z": enough to show the order of cases within a letter
    // and that accents sort beside their base letter.
    void AddNamesToSort() {
        for (const char* name : {"B.png", "b.png", "a.png", "A.png", "\xC3\xA9t\xC3\xA9.png", "z.png"}) {
            m_list.AddItem(m_dir.File(name, 1));
        }
    }

    // Declared before the folder and the list, so it is set before the list is built and outlives
    // them both.
    const ScopedLocaleEnvironment m_locale{{"LC_ALL", "en_US.UTF-8"}};
    TempDir m_dir;
    ResourceList m_list;
};

TEST_F(ResourceListTest, SamePathTwiceLeavesOneEntry) {
    const auto path = m_dir.File("logo.png", 10);
    // AddItem reports whether it added: true the first time, false for the same path again.
    EXPECT_TRUE(m_list.AddItem(path));
    EXPECT_FALSE(m_list.AddItem(path));
    EXPECT_EQ(m_list.Size(), 1u);
}

// Each entry is found by its file name, and refused when added again,
// whatever sorting, moving and removing did to the order.
TEST_F(ResourceListTest, FoundAndRefusedByNameAfterEveryReordering) {
    AddNamesToSort();
    // Find must return the very element in Items(), so each check proves the path lookup followed
    // the reorder; adding each name again must be refused.
    const auto expectEachFound = [this](const char* pAfter) {
        for (std::size_t row = 0; row < m_list.Size(); ++row) {
            const std::filesystem::path& name = m_list.Items()[row].FileName();
            EXPECT_EQ(m_list.Find(name), &m_list.Items()[row]) << pAfter << ", row " << row;
            EXPECT_FALSE(m_list.AddItem(name)) << pAfter << ", row " << row;
        }
    };
    expectEachFound("adding");
    m_list.SortByColumn(0);
    expectEachFound("sorting");
    m_list.MoveUp({3, 4});
    expectEachFound("moving up");
    m_list.MoveDown({0});
    expectEachFound("moving down");
    // Before position 5, one past the end, moves rows 0 and 1 to the end.
    m_list.MoveTo({0, 1}, 5);
    expectEachFound("moving");
    const std::filesystem::path removed = m_list.Items()[2].FileName();
    m_list.RemoveSelected({2});
    expectEachFound("removing");
    // The removed path is gone from the lookup too, so adding it again succeeds.
    EXPECT_EQ(m_list.Find(removed), nullptr);
    EXPECT_TRUE(m_list.AddItem(removed)) << "a removed file may come back";
    expectEachFound("adding it again");
}

TEST_F(ResourceListTest, PathsDifferingInCaseAreTwoEntries) {
    EXPECT_TRUE(m_list.AddItem(m_dir.File("logo.png", 10)));
    EXPECT_TRUE(m_list.AddItem(m_dir.File("Logo.PNG", 10)));
    // Paths are compared as case-sensitive text, and the rows keep the order they were added in.
    EXPECT_EQ(Names(), (std::vector<std::string>{"logo", "Logo"}));
}

TEST_F(ResourceListTest, EqualInstanceNamesAreAllowed) {
    EXPECT_TRUE(m_list.AddItem(m_dir.File("a/logo.png", 10)));
    EXPECT_TRUE(m_list.AddItem(m_dir.File("b/logo.png", 20)));
    // The instance name need not be unique; only the path has to be.
    EXPECT_EQ(Names(), (std::vector<std::string>{"logo", "logo"}));
}

TEST_F(ResourceListTest, DuplicateTestIsOnTheTextNotTheFile) {
    // Two spellings of one file are two entries: paths are kept as given.
    const auto path = m_dir.File("pic.png", 10);
    EXPECT_TRUE(m_list.AddItem(path));
    // The "." spelling names the same file but is different text, so it is accepted.
    EXPECT_TRUE(m_list.AddItem(m_dir.Path() / "." / "pic.png"));
    EXPECT_EQ(m_list.Size(), 2u);
}

TEST_F(ResourceListTest, MissingFileAddsNothing) {
    m_list.AddItem(m_dir.File("a.png", 1));
    // The failed add leaves the list as it was, with its one entry.
    EXPECT_THROW(m_list.AddItem(m_dir.Path() / "gone.png"), std::filesystem::filesystem_error);
    EXPECT_EQ(m_list.Size(), 1u);
}

TEST_F(ResourceListTest, RemovingRowsZeroAndTwoOfFiveKeepsTheOthersInOrder) {
    for (const char* name : {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png"}) {
        m_list.AddItem(m_dir.File(name, 1));
    }
    // Positions refer to the list before removal: removing 0 and 2 from p0..p4 leaves p1, p3, p4,
    // and an empty set removes nothing.
    m_list.RemoveSelected({0, 2});
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p3", "p4"}));
    m_list.RemoveSelected({});
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p3", "p4"}));
    m_list.RemoveSelected({0, 1, 2});
    EXPECT_EQ(m_list.Size(), 0u);
}

TEST_F(ResourceListTest, EachColumnAlternatesFromDescendingWithItsOwnSwitch) {
    m_list.AddItem(m_dir.File("b.png", 3000));
    m_list.AddItem(m_dir.File("c.png", 1000));
    m_list.AddItem(m_dir.File("a.png", 2000));
    m_list.SortByColumn(2);  // Size: largest first
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a", "c"}));
    // Sizes of 3000, 2000 and 1000 bytes put b, a, c first; each further click on the same column
    // flips the direction.
    m_list.SortByColumn(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"c", "a", "b"}));
    m_list.SortByColumn(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a", "c"}));
    // File Name's first click is descending whatever the Size switch says.
    m_list.SortByColumn(1);
    // Column 1 is the full path, and these paths differ only in the file name, so descending gives
    // c, b, a.
    EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));
    m_list.SortByColumn(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));
    m_list.SortByColumn(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    // A switch is true after a descending sort: column 0, clicked twice, ends false; column 1,
    // clicked once, and column 2, clicked three times, end true.
    EXPECT_EQ(m_list.ColumnSwitches(), (std::vector<bool>{false, true, true}));
    m_list.ResetColumnSwitches();
    // With every switch false again, each column's next click sorts descending, as on a fresh
    // list.
    EXPECT_EQ(m_list.ColumnSwitches(), (std::vector<bool>{false, false, false}));
}

TEST_F(ResourceListTest, NamesSortLinguisticallyAndCaseSensitively) {
    AddNamesToSort();
    m_list.SortByColumn(0);  // descending
    m_list.SortByColumn(0);  // ascending
    // Lower case next to its upper case (lower first at tertiary strength),
    // accented letters beside their base letter, not after 'z'.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "A", "b", "B", "\xC3\xA9t\xC3\xA9", "z"}));
}

TEST_F(ResourceListTest, CollationFollowsTheLocale) {
    const TextCollation english("en_US");
    const TextCollation swedish("sv_SE");
    // A negative result means the first text sorts first: a before B ignores case at the primary
    // level, and b before B is the lower-first order at tertiary strength.
    EXPECT_LT(english.CompareUtf16(u"a", u"B"), 0);
    EXPECT_LT(english.CompareUtf16(u"b", u"B"), 0);
    EXPECT_EQ(english.CompareUtf16(u"logo", u"logo"), 0);
    // In English ä sorts with a, so before z.
    EXPECT_LT(english.CompareUtf16(u"\u00E4", u"z"), 0);
    EXPECT_GT(swedish.CompareUtf16(u"\u00E4", u"z"), 0);  // ä is a letter after z in Swedish
    // CompareUtf8 takes UTF-8 paths and orders them by the same rules.
    EXPECT_LT(english.CompareUtf8("/p/a.png", "/p/B.png"), 0);
}

// The C and POSIX locales have no language, yet the list still sorts as
// people read: not every capital before every small letter, nor accented
// letters after 'z'. ICU's own default in a process started so is
// en_US_POSIX, which orders by character codes; the list does not follow it.
TEST_F(ResourceListTest, NamesSortLinguisticallyUnderTheCLocaleToo) {
    // ICU's process default is saved and forced to en_US_POSIX, so the sort passes only if the
    // list does not take its collation from ICU's default.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // C.UTF-8 carries a codeset but still no language; all three must give the linguistic order.
    for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
        const ScopedLocaleEnvironment environment{{"LANG", locale}};
        AddNamesToSort();
        m_list.SortByColumn(0);
        m_list.SortByColumn(0);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "A", "b", "B", "\xC3\xA9t\xC3\xA9", "z"})) << locale;
        EXPECT_LT(TextCollation(locale).CompareUtf8("/p/a.png", "/p/B.png"), 0) << locale;
        // Emptying the list lets the next locale add the same six files again rather than have
        // them refused as duplicates.
        m_list.RemoveSelected({0, 1, 2, 3, 4, 5});
    }
    // Puts ICU's default back for the tests that run after this one in the same process.
    icu::Locale::setDefault(previous, status);
}

// Collation is LC_COLLATE's business, whatever the messages' language.
TEST_F(ResourceListTest, CollationFollowsLcCollate) {
    // The cases: messages in one language and collation in another, both ways round; LANG alone;
    // LC_ALL over LC_COLLATE; and an empty LC_ALL with an @euro modifier on LC_COLLATE.
    const struct {
        std::vector<ScopedLocaleEnvironment::Setting> Settings;
        bool SwedishOrder;  // \u00E4 after z
    } cases[] = {
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}}, true},
        {{{"LANG", "sv_SE.UTF-8"}, {"LC_MESSAGES", "sv_SE.UTF-8"}, {"LC_COLLATE", "en_US.UTF-8"}}, false},
        {{{"LANG", "sv_SE.UTF-8"}}, true},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}}, false},
        {{{"LC_ALL", ""}, {"LC_COLLATE", "sv_SE.UTF-8@euro"}}, true},
    };
    for (const auto& c : cases) {
        const ScopedLocaleEnvironment environment(c.Settings);
        // TextCollation with no name reads the environment; the last setting's value identifies
        // the case on failure.
        EXPECT_EQ(TextCollation().CompareUtf16(u"\u00E4", u"z") > 0, c.SwedishOrder) << c.Settings.back().second;
    }
}

// POSIX names as the environment carries them, and which one counts.
TEST(LocaleEnvironment, NamesAsIcuKnowsThemAndTheirPrecedence) {
    // Codeset and @modifier are stripped; C, C.UTF-8, POSIX and the empty name all map to the
    // empty name.
    const char* const names[][2] = {
        {"de_DE.UTF-8", "de_DE"},
        {"sv_SE.utf8@euro", "sv_SE"},
        {"de_DE@euro", "de_DE"},
        {"en_US", "en_US"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
    };
    for (const auto& name : names) {
        EXPECT_EQ(IcuLocaleName(name[0]), name[1]) << name[0];
    }
    {
        // A category's own variable beats LANG, and a category without one falls back to LANG.
        const ScopedLocaleEnvironment environment{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "sv_SE.UTF-8"}};
        EXPECT_EQ(EnvironmentLocale("LC_NUMERIC"), "sv_SE.UTF-8");
        EXPECT_EQ(EnvironmentLocale("LC_COLLATE"), "de_DE.UTF-8");
    }
    {
        // LC_ALL beats the category's own variable.
        const ScopedLocaleEnvironment environment{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_NUMERIC", "sv_SE.UTF-8"}};
        EXPECT_EQ(EnvironmentLocale("LC_NUMERIC"), "fr_FR.UTF-8");
    }
    // With these empty values no locale is named, so the answer falls back to "C".
    const ScopedLocaleEnvironment nothing{{"LC_ALL", ""}, {"LANG", ""}};
    EXPECT_EQ(EnvironmentLocale("LC_COLLATE"), "C");
}

TEST_F(ResourceListTest, RowTextsShowNamePathAndSize) {
    const auto path = m_dir.File("one.two.png", 1536);
    m_list.AddItem(path);
    // 1536 bytes show as 1536 / 1024 = 1.50KB with two decimals; the name keeps its inner dot, and
    // the path column shows the path as it was given.
    EXPECT_EQ(m_list.RowText(0, 0), "one.two");
    EXPECT_EQ(m_list.RowText(0, 1), path.native());
    EXPECT_EQ(m_list.RowText(0, 2), "1.50KB");
}

TEST_F(ResourceListTest, SnapshotCarriesPathAndInstanceNameInListOrder) {
    const auto first = m_dir.File("x.png", 1);
    const auto second = m_dir.File("y.gif", 1);
    m_list.AddItem(first);
    m_list.AddItem(second);
    const auto entries = m_list.Snapshot();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FileName, first);
    EXPECT_EQ(entries[0].InstanceName, u"x");
    EXPECT_EQ(entries[1].FileName, second);
    EXPECT_EQ(entries[1].InstanceName, u"y");
}

// An entry with its own encoding carries it; the others carry none, so the
// conversion's own applies (WithOwnEncoding gives the rest of the options).
TEST_F(ResourceListTest, SnapshotCarriesTheEntriesOwnEncodings) {
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        m_list.AddItem(m_dir.File(name, 1));
    }
    m_list.SetEncodingOverride({0, 2, 7}, Encoding::Png);  // a row past the end is ignored
    // Auto is still an encoding of the entry's own, distinct from having none.
    m_list.SetEncodingOverride({2}, Encoding::Auto);
    const auto entries = m_list.Snapshot();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].OwnEncoding, Encoding::Png);
    EXPECT_EQ(entries[1].OwnEncoding, std::nullopt);
    EXPECT_EQ(entries[2].OwnEncoding, Encoding::Auto);

    // nullopt takes the own encoding away; row 1 never had one.
    m_list.SetEncodingOverride({0, 2}, std::nullopt);
    for (const auto& entry : m_list.Snapshot()) {
        EXPECT_EQ(entry.OwnEncoding, std::nullopt);
    }
}

TEST_F(ResourceListTest, RenameChangesTheNameTheConversionUsesAndRefusesAnEmptyOne) {
    m_list.AddItem(m_dir.File("logo.png", 1));
    EXPECT_TRUE(m_list.Rename(0, u"banner"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"banner"}));
    EXPECT_EQ(m_list.Snapshot()[0].InstanceName, u"banner");
    // An empty name and a row past the end are refused with false, and the earlier name stays.
    EXPECT_FALSE(m_list.Rename(0, u""));
    EXPECT_FALSE(m_list.Rename(1, u"past the end"));
    EXPECT_EQ(m_list.Snapshot()[0].InstanceName, u"banner");
    EXPECT_TRUE(m_list.Rename(0, u" "));  // odd but reachable: lib[" "]
}

using Positions = std::set<std::size_t>;

// One move: the selection, where it goes, the order p0..p4 should end in, and the positions the
// moved entries end at.
struct MoveCase {
    const char* Name;
    char Direction;  // 'u' up, 'd' down, 't' to pBefore
    Positions Selected;
    std::size_t Before;
    const char* Order;  // the five entries p0..p4 afterwards, by digit
    Positions Moved;
};

void PrintTo(const MoveCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

// Inherits the fixture, so each row gets the pinned locale and a fresh folder and list.
class MoveTest : public ResourceListTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesTheSelectedEntriesKeepingTheirOrder) {
    for (const char* name : {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png"}) {
        m_list.AddItem(m_dir.File(name, 1));
    }
    const MoveCase& c = GetParam();
    // The direction picks the call; Before is read only for 't'.
    const Positions moved = c.Direction == 'u'   ? m_list.MoveUp(c.Selected)
                            : c.Direction == 'd' ? m_list.MoveDown(c.Selected)
                                                 : m_list.MoveTo(c.Selected, c.Before);
    std::string order;
    for (const std::string& name : Names()) {
        // Drops the leading 'p', so the order reads as digits, such as "02134".
        order += name.substr(1);
    }
    EXPECT_EQ(order, c.Order);
    // Each move returns the new positions of the moved entries: UpSpread moves 1 and 3 up to 0 and
    // 2, giving "10324".
    EXPECT_EQ(moved, c.Moved);
}

// In these rows an entry at the edge keeps its whole selection still: with 0 selected, 2 does not
// rise either. Before counts positions in the list before the move: BeforeALaterOne puts 0 and 1
// ahead of p3, giving "20134", and SpreadGathered puts 0 and 4 ahead of p2, giving "10423".
INSTANTIATE_TEST_SUITE_P(Moves, MoveTest,
                         testing::Values(MoveCase{"UpOne", 'u', {2}, 0, "02134", {1}},
                                         MoveCase{"UpBlock", 'u', {2, 3}, 0, "02314", {1, 2}},
                                         MoveCase{"UpSpread", 'u', {1, 3}, 0, "10324", {0, 2}},
                                         MoveCase{"UpAtTheTopStays", 'u', {0, 2}, 0, "01234", {0, 2}},
                                         MoveCase{"UpNothing", 'u', {}, 0, "01234", {}},
                                         MoveCase{"DownOne", 'd', {0}, 0, "10234", {1}},
                                         MoveCase{"DownBlock", 'd', {1, 2}, 0, "03124", {2, 3}},
                                         MoveCase{"DownAtTheBottomStays", 'd', {2, 4}, 0, "01234", {2, 4}},
                                         MoveCase{"ToTheFront", 't', {3, 4}, 0, "34012", {0, 1}},
                                         MoveCase{"ToTheEnd", 't', {0, 2}, 5, "13402", {3, 4}},
                                         MoveCase{"BeforeALaterOne", 't', {0, 1}, 3, "20134", {1, 2}},
                                         MoveCase{"OntoItself", 't', {1, 2}, 2, "01234", {1, 2}},
                                         MoveCase{"SpreadGathered", 't', {0, 4}, 2, "10423", {1, 2}}),
                         RowName());

TEST_F(ResourceListTest, MarksRowsThatRepeatAnEarlierNameAndRowsThatCannotBeConverted) {
    m_list.AddItem(m_dir.File("a/logo.png", 1));
    m_list.AddItem(m_dir.File("b/logo.jpg", 1));
    m_list.AddItem(m_dir.File("c/logo.gif", 1));
    m_list.AddItem(m_dir.File("other.png", 1));
    // RowMarks gives one mark per row: rows 1 and 2 repeat the instance name of row 0, so both
    // name its path, while row 3's name is unique.
    std::vector<RowMark> marks = RowMarks(m_list);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0].Kind, MarkKind::None);
    EXPECT_EQ(marks[0].Text, "");
    EXPECT_EQ(marks[1].Kind, MarkKind::SameName);
    EXPECT_EQ(marks[1].Text, (m_dir / "a/logo.png").string() +
                                 " has the instance name \"logo\" too: only the first is reachable by that name")
        << "the other file, named by its path: rows carry no numbers";
    EXPECT_EQ(marks[2].Text, marks[1].Text) << "both point at the first, the one reachable";
    EXPECT_EQ(marks[3].Kind, MarkKind::None);

    // Row 2 gets a problem on top of its name clash, and row 3 gets the same text as both a
    // failure and a problem.
    m_list.Find(m_dir / "c/logo.gif")->SetProblem("c/logo.gif: not a PNG, JPEG or GIF image");
    m_list.Find(m_dir / "other.png")->SetFailure("other.png: truncated PNG data");
    m_list.Find(m_dir / "other.png")->SetProblem("other.png: truncated PNG data");
    marks = RowMarks(m_list);
    EXPECT_EQ(marks[2].Kind, MarkKind::Problem) << "a problem outranks the name";
    // The problem text comes first, then a newline, then the name text.
    EXPECT_EQ(marks[2].Text, "c/logo.gif: not a PNG, JPEG or GIF image\n" + marks[1].Text);
    EXPECT_EQ(marks[3].Text, "other.png: truncated PNG data") << "said once";

    // Clearing failures and setting an empty problem leaves row 3 unmarked; renaming row 1 ends
    // its clash, while row 2 keeps its problem.
    m_list.ClearFailures();
    m_list.Find(m_dir / "other.png")->SetProblem("");
    m_list.Rename(1, u"logo2");
    marks = RowMarks(m_list);
    EXPECT_EQ(marks[1].Kind, MarkKind::None);
    EXPECT_EQ(marks[3].Kind, MarkKind::None);
    EXPECT_EQ(marks[2].Kind, MarkKind::Problem);
}

TEST_F(ResourceListTest, FindGoesByTheExactPath) {
    const auto path = m_dir.File("x.png", 1);
    m_list.AddItem(path);
    ASSERT_NE(m_list.Find(path), nullptr);
    EXPECT_EQ(m_list.Find(path)->FileName(), path);
    // Find matches the path text exactly, so the "." spelling of the same file is not found.
    EXPECT_EQ(m_list.Find(m_dir.Path() / "." / "x.png"), nullptr);
}

// A count out of Total and the percentage expected for it.
struct ProgressCase {
    std::int32_t Count;
    std::int32_t Total;
    std::int32_t Percent;
};

void PrintTo(const ProgressCase& pCase, std::ostream* pOut) { *pOut << pCase.Count << " of " << pCase.Total; }

class ProgressTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, RoundsHalfToEven) {
    // Halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38,
    // and 1 of 200 is 0.5 and gives 0; a zero total gives 0.
    EXPECT_EQ(ProgressPercent(GetParam().Count, GetParam().Total), GetParam().Percent)
        << GetParam().Count << " of " << GetParam().Total;
}

INSTANTIATE_TEST_SUITE_P(Counts, ProgressTest,
                         testing::Values(ProgressCase{1, 8, 12}, ProgressCase{2, 8, 25}, ProgressCase{3, 8, 38},
                                         ProgressCase{5, 8, 62}, ProgressCase{7, 8, 88}, ProgressCase{8, 8, 100},
                                         ProgressCase{1, 3, 33}, ProgressCase{2, 3, 67}, ProgressCase{1, 200, 0},
                                         ProgressCase{3, 200, 2}, ProgressCase{0, 8, 0}, ProgressCase{0, 0, 0},
                                         ProgressCase{5, 0, 0}),
                         [](const testing::TestParamInfo<ProgressCase>& pInfo) {
                             // Names rows such as "1Of8" from digits and "Of", which googletest
                             // accepts, and no two rows share Count and Total, so every name is
                             // unique.
                             return std::to_string(pInfo.param.Count) + "Of" + std::to_string(pInfo.param.Total);
                         });

}  // namespace
}  // namespace veldrin
