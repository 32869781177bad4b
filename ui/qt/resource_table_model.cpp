#include "ui/qt/resource_table_model.h"

namespace veldrin {
namespace {

constexpr int kSizeColumn = static_cast<int>(ListColumn::Size);
constexpr int kNameColumn = static_cast<int>(ListColumn::InstanceName);

QVariant Alignment(int pColumn) {
    const Qt::Alignment horizontal = pColumn == kSizeColumn ? Qt::AlignRight : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

}  // namespace

ResourceTableModel::ResourceTableModel(const ResourceList& pList, QObject* pParent)
    : QAbstractTableModel(pParent), m_list(pList) {}

void ResourceTableModel::Rebuild() {
    std::vector<Row> rows(m_list.Size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            rows[row][column] = QString::fromStdString(m_list.RowText(row, column));
        }
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ResourceTableModel::rowCount(const QModelIndex& pParent) const {
    return pParent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResourceTableModel::columnCount(const QModelIndex& pParent) const {
    return pParent.isValid() ? 0 : static_cast<int>(kColumnCount);
}

QVariant ResourceTableModel::data(const QModelIndex& pIndex, int pRole) const {
    if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (pRole == Qt::DisplayRole || pRole == Qt::EditRole) {
        return m_rows[static_cast<std::size_t>(pIndex.row())][static_cast<std::size_t>(pIndex.column())];
    }
    if (pRole == Qt::TextAlignmentRole) {
        return Alignment(pIndex.column());
    }
    return {};
}

QVariant ResourceTableModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const {
    if (pOrientation != Qt::Horizontal || pSection < 0 || pSection >= static_cast<int>(kColumnCount)) {
        return {};
    }
    if (pRole == Qt::DisplayRole) {
        return QString::fromLatin1(kColumnHeaders[static_cast<std::size_t>(pSection)]);
    }
    if (pRole == Qt::TextAlignmentRole) {
        return Alignment(pSection);
    }
    return {};
}

Qt::ItemFlags ResourceTableModel::flags(const QModelIndex& pIndex) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(pIndex);
    if (pIndex.isValid() && pIndex.column() == kNameColumn) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

bool ResourceTableModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole) {
    if (pRole != Qt::EditRole || pIndex.column() != kNameColumn ||
        !checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    m_rows[static_cast<std::size_t>(pIndex.row())][static_cast<std::size_t>(kNameColumn)] = pValue.toString();
    emit dataChanged(pIndex, pIndex, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

}  // namespace veldrin
