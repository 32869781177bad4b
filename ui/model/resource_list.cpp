/*
 * Keeps the window's ordered image list and one sort switch per column. From them it derives the
 * cell texts, the snapshot a conversion reads, and each row's warning marks. Entries live in one
 * vector. A map from FileName to position is rebuilt lazily by KnowPositions and is marked stale
 * by ForgetPositions after any edit that can shift positions. That keeps AddItem and Find fast,
 * while moves and sorts need not update the map. It also names encodings and rounds the progress
 * percentage.
 */
#include "ui/model/resource_list.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/utf.h"
#include "conversion/instance_name.h"
#include "ui/model/comparers.h"
#include "ui/model/size_text.h"

namespace veldrin {
namespace {

// std::sort is not stable, so entries that compare equal can come out in any order.
template <typename Comparer>
void SortAscending(std::vector<ResourceItem>& pItems, const Comparer& pComparer) {
    std::sort(pItems.begin(), pItems.end(),
              [&pComparer](const ResourceItem& pX, const ResourceItem& pY) { return pComparer.Compare(pX, pY) < 0; });
}

// The name as an ActionScript string literal, as the command line's verbose
// notes write it.
std::string ScriptLiteral(std::u16string_view pName) {
    std::string literal;
    for (const char c : Utf8FromUtf16(pName)) {
        // Only '"' and '\\' get a backslash; every other UTF-8 byte passes unchanged, so a"b
        // becomes "a\"b".
        literal += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    return "\"" + literal + "\"";
}

}  // namespace

// Rebuilds the map only when an edit marked it stale; the const overload of Find can still call it
// because both fields are mutable.
void ResourceList::KnowPositions() const {
    if (m_bPositionsKnown) {
        return;
    }
    m_positions.clear();
    for (std::size_t i = 0; i < m_listResourceItems.size(); ++i) {
        m_positions.emplace(m_listResourceItems[i].FileName().native(), i);
    }
    m_bPositionsKnown = true;
}

bool ResourceList::AddItem(const std::filesystem::path& pFileName) {
    // An append never shifts existing positions, so the map stays valid after this call without
    // being marked stale.
    KnowPositions();
    if (m_positions.contains(pFileName.native())) {
        return false;
    }
    // The ResourceItem constructor reads the file size and can throw; in that case neither the
    // vector nor the map has changed.
    m_listResourceItems.emplace_back(pFileName);
    try {
        m_positions.emplace(pFileName.native(), m_listResourceItems.size() - 1);
    } catch (...) {
        // If the map insert fails, the entry is taken back off, so the vector and the map still
        // hold the same entries.
        m_listResourceItems.pop_back();
        throw;
    }
    return true;
}

void ResourceList::RemoveSelected(const std::set<std::size_t>& pPositions) {
    std::vector<ResourceItem> kept;
    kept.reserve(m_listResourceItems.size());
    // Positions at or past the end match no entry and are simply ignored.
    for (std::size_t i = 0; i < m_listResourceItems.size(); ++i) {
        if (!pPositions.contains(i)) {
            kept.push_back(std::move(m_listResourceItems[i]));
        }
    }
    m_listResourceItems = std::move(kept);
    // Later entries have shifted down, so the map must be rebuilt before its next use.
    ForgetPositions();
}

void ResourceList::SortByColumn(std::size_t pColumn) {
    if (pColumn >= m_listColumnSwitch.size()) {
        return;
    }
    ForgetPositions();
    // An index past the three named columns matches no case: the order stays, and only the flip
    // and the reversal below apply.
    switch (static_cast<ListColumn>(pColumn)) {
    case ListColumn::InstanceName:
        SortAscending(m_listResourceItems, ComparerInstanceName());
        break;
    case ListColumn::FileName:
        SortAscending(m_listResourceItems, ComparerFileName());
        break;
    case ListColumn::Size:
        SortAscending(m_listResourceItems, ComparerFileSize());
        break;
    }
    // The switch starts off, so the first click turns it on and reverses the ascending sort into
    // descending order; the second click leaves it ascending.
    m_listColumnSwitch[pColumn] = !m_listColumnSwitch[pColumn];
    if (m_listColumnSwitch[pColumn]) {
        std::reverse(m_listResourceItems.begin(), m_listResourceItems.end());
    }
}

void ResourceList::SortByColumn(std::size_t pColumn, const ItemCompare& pCompare) {
    if (pColumn >= m_listColumnSwitch.size()) {
        return;
    }
    ForgetPositions();
    // stable_sort keeps entries that compare equal in their previous order during the ascending
    // pass.
    std::stable_sort(m_listResourceItems.begin(), m_listResourceItems.end(),
                     [&pCompare](const ResourceItem& pX, const ResourceItem& pY) { return pCompare(pX, pY) < 0; });
    m_listColumnSwitch[pColumn] = !m_listColumnSwitch[pColumn];
    if (m_listColumnSwitch[pColumn]) {
        std::reverse(m_listResourceItems.begin(), m_listResourceItems.end());
    }
}

// The FileName is unchanged, so the position map stays valid here.
bool ResourceList::Rename(std::size_t pRow, std::u16string pInstanceName) {
    if (pInstanceName.empty() || pRow >= m_listResourceItems.size()) {
        return false;
    }
    m_listResourceItems[pRow].SetInstanceName(std::move(pInstanceName));
    return true;
}

std::set<std::size_t> ResourceList::MoveUp(const std::set<std::size_t>& pPositions) {
    // The whole move is refused, and the input is returned, when any position is at the top or
    // past the end.
    if (pPositions.empty() || *pPositions.begin() == 0 || *pPositions.rbegin() >= Size()) {
        return pPositions;
    }
    ForgetPositions();
    std::set<std::size_t> moved;
    for (const std::size_t position : pPositions) {  // ascending: each swaps with an unmoved one
        // Example: with positions {2, 3}, swapping 1 with 2 and then 2 with 3 lifts both entries
        // and puts the old row 1 at row 3; the result is {1, 2}.
        std::swap(m_listResourceItems[position - 1], m_listResourceItems[position]);
        moved.insert(position - 1);
    }
    return moved;
}

std::set<std::size_t> ResourceList::MoveDown(const std::set<std::size_t>& pPositions) {
    // The last position must have a row below it; otherwise nothing moves.
    if (pPositions.empty() || *pPositions.rbegin() + 1 >= Size()) {
        return pPositions;
    }
    ForgetPositions();
    std::set<std::size_t> moved;
    // NOLINTNEXTLINE(modernize-loop-convert): clang 14 cannot build a reverse view of libstdc++ 12's containers
    for (auto it = pPositions.rbegin(); it != pPositions.rend(); ++it) {
        // Walking from the highest position down means each swap meets an entry that has not yet
        // moved.
        std::swap(m_listResourceItems[*it], m_listResourceItems[*it + 1]);
        moved.insert(*it + 1);
    }
    return moved;
}

std::set<std::size_t> ResourceList::MoveTo(const std::set<std::size_t>& pPositions, std::size_t pBefore) {
    ForgetPositions();
    std::vector<ResourceItem> taken;
    std::vector<ResourceItem> rest;
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < m_listResourceItems.size(); ++i) {
        // insertAt counts the unmoved entries before pBefore. If pBefore is itself being moved,
        // the group lands where that entry stood among the rest.
        if (i == pBefore) {
            insertAt = rest.size();
        }
        (pPositions.contains(i) ? taken : rest).push_back(std::move(m_listResourceItems[i]));
    }
    // Example: A B C D E, positions {0, 2} and pBefore 4 give rest B D E with insertAt 2, so the
    // list becomes B D A C E and {2, 3} is returned.
    if (pBefore >= m_listResourceItems.size()) {
        insertAt = rest.size();
    }
    std::set<std::size_t> moved;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        moved.insert(insertAt + i);
    }
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(taken.begin()),
                std::make_move_iterator(taken.end()));
    m_listResourceItems = std::move(rest);
    return moved;
}

ResourceItem* ResourceList::Find(const std::filesystem::path& pFileName) {
    KnowPositions();
    const auto it = m_positions.find(pFileName.native());
    // The pointer points into the vector, so it becomes invalid after any change that reallocates
    // or reorders the entries.
    return it == m_positions.end() ? nullptr : &m_listResourceItems[it->second];
}

const ResourceItem* ResourceList::Find(const std::filesystem::path& pFileName) const {
    KnowPositions();
    const auto it = m_positions.find(pFileName.native());
    return it == m_positions.end() ? nullptr : &m_listResourceItems[it->second];
}

void ResourceList::ClearFailures() {
    for (ResourceItem& item : m_listResourceItems) {
        item.SetFailure({});
    }
}

std::vector<ResourceItem> ResourceList::TakeItems() {
    ForgetPositions();
    // The list is left empty, but the switches are kept.
    return std::exchange(m_listResourceItems, {});
}

void ResourceList::PutItems(std::vector<ResourceItem> pItems, std::vector<bool> pSwitches) {
    ForgetPositions();
    // The size of the switch vector given here decides which columns SortByColumn accepts.
    m_listResourceItems = std::move(pItems);
    m_listColumnSwitch = std::move(pSwitches);
}

void ResourceList::ResetColumnSwitches(std::size_t pCount) { m_listColumnSwitch.assign(pCount, false); }

std::string ResourceList::RowText(std::size_t pRow, std::size_t pColumn) const {
    // at() throws std::out_of_range for a row past the end; a column with no case gives an empty
    // string.
    const ResourceItem& item = m_listResourceItems.at(pRow);
    switch (static_cast<ListColumn>(pColumn)) {
    case ListColumn::InstanceName:
        return Utf8FromUtf16(item.InstanceName());
    case ListColumn::FileName:
        return item.FileName().native();
    case ListColumn::Size:
        return SizeText(item.FileSize());
    }
    return {};
}

std::vector<ConversionEntry> ResourceList::Snapshot() const {
    std::vector<ConversionEntry> entries;
    entries.reserve(m_listResourceItems.size());
    for (const ResourceItem& item : m_listResourceItems) {
        // The snapshot copies the values, so workers never touch the items themselves.
        entries.push_back(ConversionEntry{item.FileName(), item.InstanceName(), item.EncodingOverride()});
    }
    return entries;
}

void ResourceList::SetEncodingOverride(const std::set<std::size_t>& pRows, std::optional<Encoding> pEncoding) {
    for (const std::size_t row : pRows) {
        // Rows past the end are skipped; positions are not affected, so the map stays valid.
        if (row < m_listResourceItems.size()) {
            m_listResourceItems[row].SetEncodingOverride(pEncoding);
        }
    }
}

const char* EncodingName(Encoding pEncoding) {
    switch (pEncoding) {
    case Encoding::Jpeg:
        return "JPEG";
    case Encoding::Lossless:
        return "Lossless";
    case Encoding::Png:
        return "PNG";
    case Encoding::Auto:
        return "Auto";
    }
    // Reached only for a value outside the four named enumerators.
    return "";
}

namespace {

void AddLine(std::string& pText, const std::string& pLine) {
    if (!pLine.empty()) {
        // Empty reasons add nothing, and a newline goes only between two lines.
        pText += (pText.empty() ? "" : "\n") + pLine;
    }
}

}  // namespace

std::vector<RowMark> RowMarks(const ResourceList& pList) {
    std::vector<std::u16string_view> names;
    names.reserve(pList.Size());
    for (const ResourceItem& item : pList.Items()) {
        names.push_back(item.InstanceName());
    }
    const std::vector<std::size_t> first = FirstWithSameName(names);
    std::vector<RowMark> marks(pList.Size());
    for (std::size_t row = 0; row < marks.size(); ++row) {
        const ResourceItem& item = pList.Items()[row];
        RowMark& mark = marks[row];
        AddLine(mark.Text, item.Failure());
        // The check's problem is added only when it is not the same text as the failure, so one
        // reason is not shown twice.
        if (item.Problem() != item.Failure()) {
            AddLine(mark.Text, item.Problem());
        }
        if (!mark.Text.empty()) {
            // Problem outranks the other kinds, because they are set only while the kind is still
            // None.
            mark.Kind = MarkKind::Problem;
        }
        if (first[row] != kUnique) {
            // Rows carry no numbers: the other file is named by its path.
            AddLine(mark.Text, pList.Items()[first[row]].FileName().string() + " has the instance name \"" +
                                   Utf8FromUtf16(names[row]) + "\" too: only the first is reachable by that name");
            if (mark.Kind == MarkKind::None) {
                mark.Kind = MarkKind::SameName;
            }
        } else if (!names[row].empty() && !IsPlainIdentifier(names[row])) {
            AddLine(mark.Text, "\"" + Utf8FromUtf16(names[row]) +
                                   "\" is no plain ActionScript identifier: reach it as lib[" +
                                   ScriptLiteral(names[row]) + "]");
            if (mark.Kind == MarkKind::None) {
                mark.Kind = MarkKind::NotIdentifier;
            }
        }
    }
    return marks;
}

std::int32_t ProgressPercent(std::int32_t pCount, std::int32_t pTotal) {
    if (pTotal <= 0) {
        return 0;
    }
    // Multiplying in 64 bits keeps pCount × 100 from overflowing when pCount is near the 32-bit
    // limit.
    const std::int64_t scaled = static_cast<std::int64_t>(pCount) * 100;
    std::int64_t quotient = scaled / pTotal;
    const std::int64_t twiceRest = 2 * (scaled % pTotal);
    // This rounds to the nearest value with ties going to the even neighbour: 2 of 3 gives 66
    // remainder 2, and twice that is 4, which is more than 3, so the result is 67.
    if (twiceRest > pTotal || (twiceRest == pTotal && quotient % 2 != 0)) {
        ++quotient;
    }
    return static_cast<std::int32_t>(quotient);
}

}  // namespace veldrin
