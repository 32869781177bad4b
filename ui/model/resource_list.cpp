#include "ui/model/resource_list.h"

#include <algorithm>

#include "base/utf.h"
#include "ui/model/comparers.h"
#include "ui/model/size_text.h"

namespace veldrin {
namespace {

template <typename Comparer>
void SortAscending(std::vector<ResourceItem>& pItems, const Comparer& pComparer) {
    std::sort(pItems.begin(), pItems.end(),
              [&pComparer](const ResourceItem& pX, const ResourceItem& pY) { return pComparer.Compare(pX, pY) < 0; });
}

}  // namespace

bool ResourceList::AddItem(const std::filesystem::path& pFileName) {
    const bool present = std::any_of(
        m_listResourceItems.begin(), m_listResourceItems.end(),
        [&pFileName](const ResourceItem& pItem) { return pItem.FileName().native() == pFileName.native(); });
    if (present) {
        return false;
    }
    m_listResourceItems.emplace_back(pFileName);
    return true;
}

void ResourceList::RemoveSelected(const std::set<std::size_t>& pPositions) {
    std::vector<ResourceItem> kept;
    kept.reserve(m_listResourceItems.size());
    for (std::size_t i = 0; i < m_listResourceItems.size(); ++i) {
        if (!pPositions.contains(i)) {
            kept.push_back(m_listResourceItems[i]);
        }
    }
    m_listResourceItems = std::move(kept);
}

void ResourceList::SortByColumn(std::size_t pColumn) {
    if (pColumn >= m_listColumnSwitch.size()) {
        return;
    }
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
    m_listColumnSwitch[pColumn] = !m_listColumnSwitch[pColumn];
    if (m_listColumnSwitch[pColumn]) {
        std::reverse(m_listResourceItems.begin(), m_listResourceItems.end());
    }
}

void ResourceList::ResetColumnSwitches(std::size_t pCount) { m_listColumnSwitch.assign(pCount, false); }

std::string ResourceList::RowText(std::size_t pRow, std::size_t pColumn) const {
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
        entries.push_back(ConversionEntry{item.FileName(), item.InstanceName()});
    }
    return entries;
}

std::int32_t ProgressPercent(std::int32_t pCount, std::int32_t pTotal) {
    if (pTotal <= 0) {
        return 0;
    }
    const std::int64_t scaled = static_cast<std::int64_t>(pCount) * 100;
    std::int64_t quotient = scaled / pTotal;
    const std::int64_t twiceRest = 2 * (scaled % pTotal);
    if (twiceRest > pTotal || (twiceRest == pTotal && quotient % 2 != 0)) {
        ++quotient;
    }
    return static_cast<std::int32_t>(quotient);
}

}  // namespace veldrin
