/*
 * Records the difference between a list before and after an edit so that the edit can be undone
 * and redone. Items are matched by file name: the constructor notes the removed rows and parks
 * copies of those items, the added rows, how the kept items were reordered, and name or encoding
 * changes at rows of the after list. Undo and Redo each take the items out of the list, rebuild
 * the other state with TakeOut, reordering and PutIn, and swap which items are parked. They must
 * therefore alternate, starting with Undo on a list that matches the after state.
 */
#include "ui/model/list_edit.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace veldrin {
namespace {

using Positions = std::unordered_map<std::string_view, std::size_t>;

// Keys are views into pItems' file names, valid only while pItems is unchanged; a repeated name
// keeps its first index.
Positions PositionsOf(const std::vector<ResourceItem>& pItems) {
    Positions positions;
    positions.reserve(pItems.size());
    for (std::size_t i = 0; i < pItems.size(); ++i) {
        positions.emplace(pItems[i].FileName().native(), i);
    }
    return positions;
}

// Splits pItems into the entries at pAt (ascending) and the others, both in order.
std::vector<ResourceItem> TakeOut(std::vector<ResourceItem>& pItems, const std::vector<std::size_t>& pAt,
                                  std::vector<ResourceItem>& pTaken) {
    std::vector<ResourceItem> rest;
    rest.reserve(pItems.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < pItems.size(); ++i) {
        if (next < pAt.size() && pAt[next] == i) {
            pTaken.push_back(std::move(pItems[i]));
            ++next;
        } else {
            rest.push_back(std::move(pItems[i]));
        }
    }
    return rest;
}

// Puts pInserted back at pAt (positions in the result, ascending) among pRest.
std::vector<ResourceItem> PutIn(std::vector<ResourceItem>& pRest, const std::vector<std::size_t>& pAt,
                                std::vector<ResourceItem>& pInserted) {
    std::vector<ResourceItem> result;
    result.reserve(pRest.size() + pInserted.size());
    std::size_t inserted = 0;
    std::size_t rest = 0;
    while (rest < pRest.size() || inserted < pInserted.size()) {
        // Once pRest is used up, the remaining inserted items follow in order.
        if (inserted < pInserted.size() && (pAt[inserted] == result.size() || rest == pRest.size())) {
            result.push_back(std::move(pInserted[inserted++]));
        } else {
            result.push_back(std::move(pRest[rest++]));
        }
    }
    return result;
}

std::set<std::size_t> RowsOf(const std::vector<ResourceItem>& pItems, const std::unordered_set<std::string>& pFiles) {
    std::set<std::size_t> rows;
    for (std::size_t i = 0; i < pItems.size() && !pFiles.empty(); ++i) {
        if (pFiles.contains(pItems[i].FileName().native())) {
            rows.insert(i);
        }
    }
    return rows;
}

}  // namespace

ListEdit::ListEdit(const std::vector<ResourceItem>& pBefore, std::vector<bool> pSwitchesBefore,
                   const ResourceList& pAfter)
    : m_switchesBefore(std::move(pSwitchesBefore)), m_switchesAfter(pAfter.ColumnSwitches()) {
    FindRemovedAndKept(pBefore, pAfter);
    // m_bEmpty is set only when the edit changes nothing, column switches included.
    m_bEmpty = m_removedAt.empty() && m_addedAt.empty() && m_order.empty() && m_changes.empty() &&
               m_switchesBefore == m_switchesAfter;
}

void ListEdit::FindRemovedAndKept(const std::vector<ResourceItem>& pBefore, const ResourceList& pAfter) {
    const std::vector<ResourceItem>& after = pAfter.Items();
    const Positions afterAt = PositionsOf(after);
    Positions keptRank;
    for (std::size_t i = 0; i < pBefore.size(); ++i) {
        if (afterAt.contains(pBefore[i].FileName().native())) {
            // keptRank numbers the kept items in before order: with before [A,B,C,D] and after
            // [C,E,A], A gets 0 and C gets 1, while B at 1 and D at 3 are removed.
            keptRank.emplace(pBefore[i].FileName().native(), keptRank.size());
        } else {
            m_removedAt.push_back(i);
            m_parked.push_back(pBefore[i]);
        }
    }
    const Positions beforeAt = PositionsOf(pBefore);
    bool reordered = false;
    for (std::size_t j = 0; j < after.size(); ++j) {
        const std::string_view key = after[j].FileName().native();
        const auto rank = keptRank.find(key);
        if (rank == keptRank.end()) {
            m_addedAt.push_back(j);
            continue;
        }
        // m_order[k] is the before rank of the k-th kept item in after order; the example gives
        // [1,0], and E at 1 is added.
        reordered |= rank->second != m_order.size();
        m_order.push_back(static_cast<std::uint32_t>(rank->second));
        const ResourceItem& old = pBefore[beforeAt.at(key)];
        if (old.InstanceName() != after[j].InstanceName() || old.EncodingOverride() != after[j].EncodingOverride()) {
            m_changes.push_back(
                {j, old.InstanceName(), after[j].InstanceName(), old.EncodingOverride(), after[j].EncodingOverride()});
        }
    }
    // An empty m_order stands for an unchanged order, which Undo and Redo then skip.
    if (!reordered) {
        m_order.clear();
    }
}

ListEdit::Applied ListEdit::Undo(ResourceList& pList) {
    std::vector<ResourceItem> items = pList.TakeItems();
    std::unordered_set<std::string> edited;
    // Change rows are rows of the after list, so the edits go in before any row moves; the file
    // names let the edited rows be found again afterwards.
    for (const Change& change : m_changes) {
        items[change.Row].SetInstanceName(change.NameBefore);
        items[change.Row].SetEncodingOverride(change.EncodingBefore);
        edited.insert(items[change.Row].FileName().native());
    }
    Applied applied;
    std::vector<ResourceItem> added;
    std::vector<ResourceItem> kept = TakeOut(items, m_addedAt, added);
    for (const ResourceItem& item : added) {
        applied.Gone.push_back(item.FileName());
    }
    if (!m_order.empty()) {
        std::vector<ResourceItem> ordered;
        ordered.reserve(kept.size());
        std::vector<std::size_t> from(kept.size());
        // Inverts m_order: with [1,0], from becomes [1,0], turning kept [C,A] back into [A,C].
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            from[m_order[i]] = i;
        }
        for (const std::size_t i : from) {
            ordered.push_back(std::move(kept[i]));
        }
        kept = std::move(ordered);
    }
    std::vector<ResourceItem> restored = PutIn(kept, m_removedAt, m_parked);
    // The added items are parked for the next Redo, the removed ones having just been put back.
    m_parked = std::move(added);
    applied.Came.insert(m_removedAt.begin(), m_removedAt.end());
    applied.Edited = RowsOf(restored, edited);
    pList.PutItems(std::move(restored), m_switchesBefore);
    return applied;
}

ListEdit::Applied ListEdit::Redo(ResourceList& pList) {
    std::vector<ResourceItem> items = pList.TakeItems();
    Applied applied;
    std::vector<ResourceItem> removed;
    std::vector<ResourceItem> kept = TakeOut(items, m_removedAt, removed);
    for (const ResourceItem& item : removed) {
        applied.Gone.push_back(item.FileName());
    }
    if (!m_order.empty()) {
        std::vector<ResourceItem> ordered;
        ordered.reserve(kept.size());
        for (const std::uint32_t i : m_order) {
            ordered.push_back(std::move(kept[i]));
        }
        kept = std::move(ordered);
    }
    // In the example, kept [C,A] with E put in at 1 gives [C,E,A]; the changes come after this
    // step because their rows belong to the finished list.
    std::vector<ResourceItem> done = PutIn(kept, m_addedAt, m_parked);
    m_parked = std::move(removed);
    for (const Change& change : m_changes) {
        done[change.Row].SetInstanceName(change.NameAfter);
        done[change.Row].SetEncodingOverride(change.EncodingAfter);
        applied.Edited.insert(change.Row);
    }
    applied.Came.insert(m_addedAt.begin(), m_addedAt.end());
    pList.PutItems(std::move(done), m_switchesAfter);
    return applied;
}

}  // namespace veldrin
