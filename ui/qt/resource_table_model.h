#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <cstddef>
#include <filesystem>
#include <set>
#include <vector>

#include "ui/model/resource_list.h"

class QMimeData;

namespace veldrin {

class ImageSurvey;

// Columns the window shows after the list's own: a thumbnail, the pixel size
// and the bytes the image takes in the movie, from the image survey.
inline constexpr int kThumbnailColumn = static_cast<int>(kColumnCount);
inline constexpr int kDimensionsColumn = kThumbnailColumn + 1;
inline constexpr int kInMovieColumn = kThumbnailColumn + 2;
inline constexpr int kTableColumnCount = kThumbnailColumn + 4;  // the Encoding column last

// Shows the item list in the window's image table. Texts are read from the
// list when the view asks (only the rows on screen), so that a list of
// thousands is shown at once; the rows' marks are a copy: Rebuild() makes them
// afresh all at once (row i always shows entry i), Refresh() updates them in
// place when only marks changed. Rows added at the end or put in another order
// cost less (RowsAppended(), RowsReordered()): a list of tens of thousands
// added a slice at a time pays each slice for its own rows, not the list's.
// An edit of the first column renames the entry through the list's rule; rows
// dragged within the table are handed to the window as a move.
class ResourceTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResourceTableModel(ResourceList& pList, QObject* pParent = nullptr);

    void Rebuild();
    void Refresh();
    // The list grew at its end, nothing else changed: the new rows are
    // inserted and only their files told to the survey.
    void RowsAppended();
    // The list's entries changed places, no file came or went and no name
    // changed: the rows are shown afresh, the survey is not told.
    void RowsReordered();
    // The files pGone left the list, nothing else changed: the rows are shown
    // afresh, the survey forgets those files alone.
    void RowsRemoved(const std::vector<std::filesystem::path>& pGone);
    // The encoding rows without one of their own show (the window's choice).
    void SetDefaultEncoding(Encoding pEncoding);
    static constexpr int kEncodingColumn = kInMovieColumn + 1;  // after the survey's columns
    // Rows' own encodings changed: their Encoding cells are shown afresh and
    // the survey sizes them again.
    void EncodingsChanged();
    // Lets go of the list for good, showing no rows: for an owner that goes
    // before its views do (an open name editor then commits to nothing).
    void Detach();
    // Where the survey's columns come from; its updates reach the rows of
    // their files. The survey is told the list's files on every rebuild
    // (of added files only, when rows were appended).
    void SetSurvey(ImageSurvey* pSurvey);
    // The row of the file with this native path, or -1 (the list's own index).
    int RowOf(const QString& pFile) const;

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
    std::vector<RowMark> MakeMarks() const;
    bool AddDecodeProblem(RowMark& pMark, std::size_t pRow) const;
    QString Text(int pRow, int pColumn) const;
    QVariant ToolTip(int pRow, int pColumn) const;
    QVariant SurveyData(int pRow, int pColumn, int pRole) const;
    QVariant EncodingData(int pRow, int pRole) const;
    void TellSurvey(std::size_t pFrom);
    void ShowEncodings();
    void OnSurveyUpdated(const QString& pFile);
    void OnDecodeFailed(const QString& pFile);

    ResourceList* m_list;
    std::vector<RowMark> m_marks;
    ImageSurvey* m_survey = nullptr;
    Encoding m_defaultEncoding = Encoding::Jpeg;
};

}  // namespace veldrin
