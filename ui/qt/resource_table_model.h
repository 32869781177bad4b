#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "conversion/class_names.h"
#include "ui/model/resource_list.h"

class QMimeData;

namespace veldrin {

class FileFacts;

// The table's columns: the list's own first, then what the file facts know
// of each file, the Encoding column last.
inline constexpr int kThumbnailColumn = static_cast<int>(kColumnCount);
inline constexpr int kDimensionsColumn = kThumbnailColumn + 1;
inline constexpr int kInMovieColumn = kThumbnailColumn + 2;
inline constexpr int kEncodingColumn = kThumbnailColumn + 3;
inline constexpr int kClassColumn = kThumbnailColumn + 4;  // shown while classes are asked for
inline constexpr int kTableColumnCount = kThumbnailColumn + 5;

// How the table shows one column: the one place that lists them.
struct TableColumn {
    const char* Header;
    int Width;  // in design pixels (LayoutScale), or in pixels for a Fixed column
    QHeaderView::ResizeMode Resize;
    bool Number;  // right-aligned
};
const TableColumn& TableColumnAt(int pColumn);

// Shows the item list in the window's image table, with the file facts of
// each row's file beside it. Texts are read from the list and the facts when
// the view asks (only the rows on screen), so that a list of thousands is
// shown at once; the rows' marks are a copy: Rebuild() makes them afresh all
// at once (row i always shows entry i), Refresh() updates them in place when
// only marks changed, as the facts' ProblemsChanged asks. Rows added at the
// end cost less (RowsAppended()): a list of tens of thousands added a slice
// at a time pays each slice for its own rows, not the list's. An edit of the
// first column renames the entry through the list's rule; rows dragged
// within the table are handed to the window as a move. The model tells the
// facts nothing: the window does, from the list's events.
class ResourceTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ResourceTableModel(ResourceList& pList, FileFacts& pFacts, QObject* pParent = nullptr);

    // The list changed in any way: its rows are shown afresh.
    void Rebuild();
    void Refresh();
    // The list grew at its end, nothing else changed: the new rows are inserted.
    void RowsAppended();
    // The encoding rows without one of their own show (the window's choice).
    void SetDefaultEncoding(Encoding pEncoding);
    // Rows' own encodings changed: the Encoding cells are shown afresh.
    void EncodingsChanged();
    // Whether the images get classes, and in which package: the Class column
    // then shows each row's sprite class, a class renamed because an earlier
    // row has it marked as a repeated name is.
    void SetClasses(bool pOn, const std::string& pPackage);
    // The row's two classes while classes are on; null otherwise.
    const ImageClasses* ClassesOf(std::size_t pRow) const;
    // Every row's classes in list order; empty while classes are off.
    const std::vector<ImageClasses>& Classes() const { return m_classes; }
    // Lets go of the list and the facts for good, showing no rows: for an
    // owner that goes before its views do (an open name editor then commits
    // to nothing).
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
    // The entry at pRow took the name typed into its row.
    void Renamed(std::size_t pRow);
    void RenameRefused();
    // The rows at pRows are to go before the row that stands at pBefore.
    void MoveRequested(const std::set<std::size_t>& pRows, std::size_t pBefore);

private:
    std::vector<RowMark> MakeMarks() const;
    bool AddProblem(RowMark& pMark, std::size_t pRow) const;
    int RowOf(const std::filesystem::path& pFile) const;
    QString Text(int pRow, int pColumn) const;
    QVariant ToolTip(int pRow, int pColumn) const;
    QVariant FactsData(int pRow, int pColumn, int pRole) const;
    QVariant EncodingData(int pRow, int pRole) const;
    QString EncodingText(int pRow, Encoding pEncoding) const;
    QVariant ClassData(int pRow, int pRole) const;
    // Assigns the classes afresh; true when any row's changed.
    bool MakeClasses();
    void OnFileUpdated(const QString& pFile);
    void OnDecodeFailed(const QString& pFile);

    ResourceList* m_list;
    FileFacts* m_facts;
    std::vector<RowMark> m_marks;
    Encoding m_defaultEncoding = Encoding::Jpeg;
    bool m_bClasses = false;
    std::string m_package;
    std::vector<ImageClasses> m_classes;    // one per row while classes are on
    std::vector<std::string> m_classMarks;  // why a row's class was renamed; empty when it was not
};

}  // namespace veldrin
