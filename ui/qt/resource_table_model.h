#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

#include "ui/model/resource_list.h"

namespace veldrin {

// Shows the item list in the window's image table. The rows are a copy of
// the list's row texts made by Rebuild(), all at once, so row i always shows
// entry i as it was at the last rebuild. An edit of the first column changes
// only the text shown there, until the next rebuild.
class ResourceTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResourceTableModel(const ResourceList& pList, QObject* pParent = nullptr);

    void Rebuild();

    int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
    QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
    bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;

private:
    using Row = std::array<QString, kColumnCount>;

    const ResourceList& m_list;
    std::vector<Row> m_rows;
};

}  // namespace veldrin
