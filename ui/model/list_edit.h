#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/model/resource_list.h"

namespace veldrin {

// What one edit did to the list (entries added or removed, the order,
// instance names, own encodings, the column switches), found by comparing
// the list before and after it, and enough to undo and redo it exactly.
// Entries are told apart by FileName, which the list holds once each. Only
// what changed is kept: the new order as positions, and the entries that
// are out of the list at the time.
class ListEdit {
public:
    // Empty() when pBefore and pAfter are the same list.
    ListEdit(const std::vector<ResourceItem>& pBefore, std::vector<bool> pSwitchesBefore, const ResourceList& pAfter);

    bool Empty() const { return m_bEmpty; }

    // What an undo or redo did, for the facts kept by file.
    struct Applied {
        std::vector<std::filesystem::path> Gone;  // left the list
        std::set<std::size_t> Came;               // rows back in the list
        std::set<std::size_t> Edited;             // rows with another name or own encoding
    };
    // pList must stand as after the edit (Undo) or before it (Redo).
    Applied Undo(ResourceList& pList);
    Applied Redo(ResourceList& pList);

private:
    struct Change {
        std::size_t Row;  // in the list after the edit
        std::u16string NameBefore, NameAfter;
        std::optional<Encoding> EncodingBefore, EncodingAfter;
    };

    void FindRemovedAndKept(const std::vector<ResourceItem>& pBefore, const ResourceList& pAfter);

    // Entries out of the list: those the edit removed (Parked while it is
    // done) or added (while it is undone), with their positions.
    std::vector<std::size_t> m_removedAt;  // in the list before, ascending
    std::vector<std::size_t> m_addedAt;    // in the list after, ascending
    std::vector<ResourceItem> m_parked;
    // Kept entries: the one at i after the edit stood at m_order[i] among
    // those kept, before it; empty when their order stayed.
    std::vector<std::uint32_t> m_order;
    std::vector<Change> m_changes;
    std::vector<bool> m_switchesBefore, m_switchesAfter;
    bool m_bEmpty = true;
};

}  // namespace veldrin
