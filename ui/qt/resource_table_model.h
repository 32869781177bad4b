#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <cstddef>
#include <set>
#include <vector>

#include "ui/model/resource_list.h"

class QMimeData;

namespace veldrin {

// Shows the item list in the window's image table. The rows are a copy of
// the list's row texts and marks: Rebuild() makes them afresh all at once
// (row i always shows entry i), Refresh() updates them in place when only
// texts or marks changed. An edit of the first column renames the entry
// through the list's rule; rows dragged within the table are handed to the
// window as a move.
class ResourceTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResourceTableModel(ResourceList& pList, QObject* pParent = nullptr);

    void Rebuild();
    void Refresh();
    // The encoding rows without one of their own show (the window's choice).
    void SetDefaultEncoding(Encoding pEncoding);
    static constexpr int kEncodingColumn = static_cast<int>(kColumnCount);  // after the list's own columns
    // Lets go of the list for good, showing no rows: for an owner that goes
    // before its views do (an open name editor then commits to nothing).
    void Detach();

    int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
    QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
    bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;

    // Rows dragged within the table. removeRows() is deliberately not
    // offered: the view's move-drag would otherwise delete the rows it moved.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& pIndexes) const override;
    bool canDropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                         const QModelIndex& pParent) const override;
    bool dropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                      const QModelIndex& pParent) override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

signals:
    void Renamed();
    void RenameRefused();
    // The rows at pRows are to go before the row that stands at pBefore.
    void MoveRequested(const std::set<std::size_t>& pRows, std::size_t pBefore);

private:
    struct Row {
        std::array<QString, kColumnCount> Texts;
        RowMark Mark;
        QString EncodingText;
        bool OwnEncoding = false;
    };

    std::vector<Row> MakeRows() const;
    QVariant ToolTip(const Row& pRow, int pColumn) const;

    ResourceList* m_list;
    std::vector<Row> m_rows;
    Encoding m_defaultEncoding = Encoding::Jpeg;
};

}  // namespace veldrin
