#include "ui/qt/resource_table_model.h"

#include <QApplication>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

#include <utility>

namespace veldrin {
namespace {

constexpr int kSizeColumn = static_cast<int>(ListColumn::Size);
constexpr int kNameColumn = static_cast<int>(ListColumn::InstanceName);
constexpr int kPathColumn = static_cast<int>(ListColumn::FileName);

// Rows moved within the table, as their positions: "0,3,4".
const QString kRowsMimeType = QStringLiteral("application/x-veldrin-rows");

QVariant Alignment(int pColumn) {
    const Qt::Alignment horizontal = pColumn == kSizeColumn ? Qt::AlignRight : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

QVariant MarkIcon(MarkKind pKind) {
    switch (pKind) {
    case MarkKind::Problem:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case MarkKind::SameName:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case MarkKind::None:
        break;
    }
    return {};
}

std::set<std::size_t> DecodeRows(const QMimeData* pData) {
    std::set<std::size_t> rows;
    for (const QByteArray& part : pData->data(kRowsMimeType).split(',')) {
        bool ok = false;
        const qulonglong row = part.toULongLong(&ok);
        if (ok) {
            rows.insert(static_cast<std::size_t>(row));
        }
    }
    return rows;
}

}  // namespace

ResourceTableModel::ResourceTableModel(ResourceList& pList, QObject* pParent)
    : QAbstractTableModel(pParent), m_list(&pList) {}

std::vector<ResourceTableModel::Row> ResourceTableModel::MakeRows() const {
    if (m_list == nullptr) {
        return {};
    }
    std::vector<RowMark> marks = RowMarks(*m_list);
    std::vector<Row> rows(m_list->Size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            rows[row].Texts[column] = QString::fromStdString(m_list->RowText(row, column));
        }
        rows[row].Mark = std::move(marks[row]);
        const std::optional<Encoding>& own = m_list->Items()[row].EncodingOverride();
        rows[row].OwnEncoding = own.has_value();
        rows[row].EncodingText = QString::fromLatin1(EncodingName(own.value_or(m_defaultEncoding))) +
                                 (own ? QStringLiteral(" (own)") : QString());
    }
    return rows;
}

void ResourceTableModel::Rebuild() {
    std::vector<Row> rows = MakeRows();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Only rows that changed are told, and a row whose marks alone changed is
// told so by its roles: a view then leaves a name being typed in it alone.
void ResourceTableModel::Detach() {
    beginResetModel();
    m_list = nullptr;
    m_rows.clear();
    endResetModel();
}

void ResourceTableModel::Refresh() {
    if (m_rows.size() != (m_list != nullptr ? m_list->Size() : 0)) {
        Rebuild();
        return;
    }
    std::vector<Row> rows = MakeRows();
    std::swap(m_rows, rows);
    const int last = columnCount() - 1;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const int r = static_cast<int>(row);
        if (m_rows[row].Texts != rows[row].Texts || m_rows[row].EncodingText != rows[row].EncodingText) {
            emit dataChanged(index(r, 0), index(r, last));
        } else if (m_rows[row].Mark.Kind != rows[row].Mark.Kind || m_rows[row].Mark.Text != rows[row].Mark.Text) {
            emit dataChanged(index(r, 0), index(r, last), {Qt::DecorationRole, Qt::ToolTipRole});
        }
    }
}

int ResourceTableModel::rowCount(const QModelIndex& pParent) const {
    return pParent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResourceTableModel::columnCount(const QModelIndex& pParent) const {
    return pParent.isValid() ? 0 : kEncodingColumn + 1;
}

void ResourceTableModel::SetDefaultEncoding(Encoding pEncoding) {
    m_defaultEncoding = pEncoding;
    Refresh();
}

QVariant ResourceTableModel::ToolTip(const Row& pRow, int pColumn) const {
    QString tip = pColumn == kPathColumn ? pRow.Texts[static_cast<std::size_t>(kPathColumn)] : QString();
    if (!pRow.Mark.Text.empty()) {
        tip += (tip.isEmpty() ? "" : "\n") + QString::fromStdString(pRow.Mark.Text);
    }
    return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QVariant ResourceTableModel::data(const QModelIndex& pIndex, int pRole) const {
    if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = m_rows[static_cast<std::size_t>(pIndex.row())];
    if (pIndex.column() == kEncodingColumn) {
        if (pRole == Qt::DisplayRole) {
            return row.EncodingText;
        }
        if (pRole == Qt::ToolTipRole) {
            return row.OwnEncoding ? QStringLiteral("Chosen for this image (right-click to change)")
                                   : QStringLiteral("The window's encoding (right-click to choose one for this image)");
        }
        return pRole == Qt::TextAlignmentRole ? Alignment(pIndex.column()) : QVariant();
    }
    switch (pRole) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.Texts[static_cast<std::size_t>(pIndex.column())];
    case Qt::TextAlignmentRole:
        return Alignment(pIndex.column());
    case Qt::DecorationRole:
        return pIndex.column() == kNameColumn ? MarkIcon(row.Mark.Kind) : QVariant();
    case Qt::ToolTipRole:
        return ToolTip(row, pIndex.column());
    default:
        return {};
    }
}

QVariant ResourceTableModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const {
    if (pOrientation != Qt::Horizontal || pSection < 0 || pSection > kEncodingColumn) {
        return {};
    }
    if (pRole == Qt::DisplayRole && pSection == kEncodingColumn) {
        return QStringLiteral("Encoding");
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
    if (!pIndex.isValid()) {
        return result | Qt::ItemIsDropEnabled;  // rows go between rows, never onto one
    }
    result |= Qt::ItemIsDragEnabled;
    if (pIndex.column() == kNameColumn) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

bool ResourceTableModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole) {
    if (pRole != Qt::EditRole || pIndex.column() != kNameColumn || m_list == nullptr ||
        !checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    if (!m_list->Rename(static_cast<std::size_t>(pIndex.row()), pValue.toString().toStdU16String())) {
        emit RenameRefused();
        return false;
    }
    Refresh();  // other rows' same-name marks may come or go
    emit Renamed();
    return true;
}

QStringList ResourceTableModel::mimeTypes() const { return {kRowsMimeType}; }

QMimeData* ResourceTableModel::mimeData(const QModelIndexList& pIndexes) const {
    std::set<int> rows;
    for (const QModelIndex& index : pIndexes) {
        rows.insert(index.row());
    }
    QByteArray text;
    for (const int row : rows) {
        text += (text.isEmpty() ? "" : ",") + QByteArray::number(row);
    }
    auto* data = new QMimeData;
    data->setData(kRowsMimeType, text);
    return data;
}

bool ResourceTableModel::canDropMimeData(const QMimeData* pData, Qt::DropAction pAction, int, int,
                                         const QModelIndex&) const {
    return pData != nullptr && pData->hasFormat(kRowsMimeType) && pAction == Qt::MoveAction;
}

bool ResourceTableModel::dropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                                      const QModelIndex& pParent) {
    if (!canDropMimeData(pData, pAction, pRow, pColumn, pParent)) {
        return false;
    }
    const std::set<std::size_t> rows = DecodeRows(pData);
    if (rows.empty() || *rows.rbegin() >= m_rows.size()) {
        return false;
    }
    // Dropped onto a row: before it; below the last row: at the end.
    const int before = pRow >= 0 ? pRow : (pParent.isValid() ? pParent.row() : rowCount());
    emit MoveRequested(rows, static_cast<std::size_t>(before));
    return true;
}

Qt::DropActions ResourceTableModel::supportedDragActions() const { return Qt::MoveAction; }

Qt::DropActions ResourceTableModel::supportedDropActions() const { return Qt::MoveAction; }

}  // namespace veldrin
