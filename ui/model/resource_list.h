#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "conversion/conversion.h"
#include "ui/model/resource_item.h"

namespace veldrin {

// The list's columns in their defined order; a click names one by this index
// whatever order the user dragged the headers into.
enum class ListColumn : std::size_t { InstanceName = 0, FileName = 1, Size = 2 };
inline constexpr std::size_t kColumnCount = 3;
inline constexpr std::array<const char*, kColumnCount> kColumnHeaders = {"Instance Name", "File Name", "Size"};

// The window's item list and the rules it applies to it: no two entries with
// equal FileName, removal by position, sorting with one switch per column.
class ResourceList {
public:
    // Appends an entry unless one with exactly this FileName exists. Returns
    // whether it added one; throws std::filesystem::filesystem_error when the
    // file's size cannot be read (nothing is added then).
    bool AddItem(const std::filesystem::path& pFileName);

    // Keeps the entries whose position is not in pPositions, in their order.
    void RemoveSelected(const std::set<std::size_t>& pPositions);

    // Flips the column's switch, sorts ascending by its ordering and reverses
    // the list when the switch is now on: the first click sorts descending.
    void SortByColumn(std::size_t pColumn);
    // The same rule for a column the list does not know itself (what the
    // window learns of each file), ordered by pCompare as a comparer's
    // Compare; entries that order alike keep their order. The column's
    // switch must exist (ResetColumnSwitches).
    using ItemCompare = std::function<std::int32_t(const ResourceItem& pX, const ResourceItem& pY)>;
    void SortByColumn(std::size_t pColumn, const ItemCompare& pCompare);

    // Gives the entry at pRow a new instance name, the one a conversion
    // uses. An empty name is refused: returns false and changes nothing.
    bool Rename(std::size_t pRow, std::u16string pInstanceName);

    // Moves the entries at pPositions one place up (towards the first) or
    // down, each keeping its place among the others moved; nothing moves when
    // one of them is already at that end. Returns their new positions.
    std::set<std::size_t> MoveUp(const std::set<std::size_t>& pPositions);
    std::set<std::size_t> MoveDown(const std::set<std::size_t>& pPositions);
    // Takes the entries at pPositions out, in their order, and puts them back
    // together before the entry that stood at pBefore (at the end when pBefore
    // is Size()). Returns their new positions.
    std::set<std::size_t> MoveTo(const std::set<std::size_t>& pPositions, std::size_t pBefore);

    // The entry whose FileName is exactly pFileName, or none.
    ResourceItem* Find(const std::filesystem::path& pFileName);
    const ResourceItem* Find(const std::filesystem::path& pFileName) const;
    // Forgets why earlier conversions failed.
    void ClearFailures();

    // All switches off, one per column.
    void ResetColumnSwitches(std::size_t pCount = kColumnCount);
    const std::vector<bool>& ColumnSwitches() const { return m_listColumnSwitch; }

    std::string RowText(std::size_t pRow, std::size_t pColumn) const;  // UTF-8

    // (FileName, InstanceName, own encoding) of every entry, in list order,
    // for a conversion, which gives the others its request's encoding.
    std::vector<ConversionEntry> Snapshot() const;

    // Gives the entries at pRows an encoding of their own, or none (the default).
    void SetEncodingOverride(const std::set<std::size_t>& pRows, std::optional<Encoding> pEncoding);

    const std::vector<ResourceItem>& Items() const { return m_listResourceItems; }
    // The entries and the switches as a whole, for undoing and redoing an
    // edit (ListEdit) and for a list read from a file.
    std::vector<ResourceItem> TakeItems();
    void PutItems(std::vector<ResourceItem> pItems, std::vector<bool> pSwitches);
    std::size_t Size() const { return m_listResourceItems.size(); }

private:
    std::vector<ResourceItem> m_listResourceItems;
    void ForgetPositions() { m_bPositionsKnown = false; }
    void KnowPositions() const;

    // Every entry's FileName and position, so that adding thousands at once
    // and finding each as its check comes back stay linear. Rebuilt, when
    // next needed, after the order changed.
    mutable std::unordered_map<std::string, std::size_t> m_positions;
    mutable bool m_bPositionsKnown = true;
    std::vector<bool> m_listColumnSwitch = std::vector<bool>(kColumnCount, false);
};

// The name the window shows for an encoding: "JPEG", "Lossless", "PNG", "Auto".
const char* EncodingName(Encoding pEncoding);

// What a row is marked with, beside its texts: why it cannot be converted
// (its header check, or the last conversion), that an earlier row has the
// same instance name, which in the movie only the first is reachable by, or
// (quietly) that its name is no plain identifier, reachable as lib["…"] only.
enum class MarkKind { None, NotIdentifier, SameName, Problem };
struct RowMark {
    MarkKind Kind = MarkKind::None;
    std::string Text;  // UTF-8, one line per reason
};
std::vector<RowMark> RowMarks(const ResourceList& pList);

// The progress bar's value: pCount × 100 / pTotal to the nearest integer, an
// exact half going to the even neighbour (1 of 8 gives 12, 3 of 8 gives 38);
// 0 when pTotal is 0.
std::int32_t ProgressPercent(std::int32_t pCount, std::int32_t pTotal);

}  // namespace veldrin
