/*
 * Presents a ResourceList and its FileFacts as a Qt table whose columns run from the list's own
 * texts through thumbnail, size, in-movie bytes and encoding to the class. data() sends each cell
 * by column to the list, the image survey, the encoding rule or the class assignment, reading them
 * only when the view asks. Each row's mark is a cached copy that is rebuilt whole, appended to, or
 * refreshed in place, and signals from FileFacts and ImageSurvey keep it current. Classes are
 * assigned over the whole list at once. Dragged rows travel as comma-separated row numbers and
 * come back as a MoveRequested signal, so the model never reorders anything itself.
 */
#include "ui/qt/resource_table_model.h"

#include <QApplication>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "ui/model/size_text.h"
#include "ui/qt/file_facts.h"
#include "ui/qt/image_survey.h"

namespace veldrin {
namespace {

// Indices of the list's name and file columns, used to pick their headers and to single them out
// in data() and flags().
constexpr int kNameColumn = static_cast<int>(ListColumn::InstanceName);
constexpr int kPathColumn = static_cast<int>(ListColumn::FileName);

// TableColumnAt indexes this array by column number, so the entries must stay in the order of the
// column constants: the list's columns, then thumbnail, dimensions, in movie, encoding and class.
constexpr std::array<TableColumn, kTableColumnCount> kTableColumns = {{
    {kColumnHeaders[kNameColumn], 120, QHeaderView::Interactive, false},
    {kColumnHeaders[kPathColumn], 380, QHeaderView::Stretch, false},  // takes the room the others leave
    {kColumnHeaders[static_cast<std::size_t>(ListColumn::Size)], 70, QHeaderView::Interactive, true},
    {"", ImageSurvey::kThumbnailSide + 12, QHeaderView::Fixed, false},  // the thumbnail and a margin
    {"W × H", 76, QHeaderView::Interactive, true},
    {"In movie", 72, QHeaderView::Interactive, true},
    {"Encoding", 84, QHeaderView::Interactive, false},
    {"Class", 140, QHeaderView::Interactive, false},
}};

// Rows moved within the table, as their positions: "0,3,4".
const QString kRowsMimeType = QStringLiteral("application/x-veldrin-rows");

// Columns flagged Number are right-aligned and all others left-aligned. Every column is centred
// vertically.
QVariant Alignment(int pColumn) {
    const Qt::Alignment horizontal = TableColumnAt(pColumn).Number ? Qt::AlignRight : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

// At the size of a line of text, though rows are as tall as a thumbnail.
QVariant MarkIcon(MarkKind pKind) {
    // Scaled to the style's small icon size, so the icon does not grow to the row's thumbnail
    // height.
    const int side = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    switch (pKind) {
    case MarkKind::Problem:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side, side);
    case MarkKind::SameName:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side);
    case MarkKind::NotIdentifier:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side);
    // None falls through to an empty QVariant, so the cell shows no decoration.
    case MarkKind::None:
        break;
    }
    return {};
}

// Parts that do not parse as numbers are skipped, so an empty payload yields an empty set. The set
// merges duplicates and sorts ascending, which lets dropMimeData read the largest row from
// rbegin().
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

// at() throws std::out_of_range for a column outside the table instead of reading past the array.
const TableColumn& TableColumnAt(int pColumn) { return kTableColumns.at(static_cast<std::size_t>(pColumn)); }

// Holds pointers to the list and facts until Detach. m_marks starts empty, so the table shows no
// rows until Rebuild or RowsAppended runs.
ResourceTableModel::ResourceTableModel(ResourceList& pList, FileFacts& pFacts, QObject* pParent)
    : QAbstractTableModel(pParent), m_list(&pList), m_facts(&pFacts) {
    // Problems change as a whole set, so Refresh compares every row. Survey updates touch only the
    // one file's row.
    connect(&pFacts, &FileFacts::ProblemsChanged, this, &ResourceTableModel::Refresh);
    connect(&pFacts.Survey(), &ImageSurvey::Updated, this, &ResourceTableModel::OnFileUpdated);
    connect(&pFacts.Survey(), &ImageSurvey::DecodeFailed, this, &ResourceTableModel::OnDecodeFailed);
}

// The list's marks (same names), with the problems the facts know of the
// few files that have one: rows are not looked up one by one.
std::vector<RowMark> ResourceTableModel::MakeMarks() const {
    // After Detach there is no list and therefore no marks.
    if (m_list == nullptr) {
        return {};
    }
    std::vector<RowMark> marks = RowMarks(*m_list);
    // Only files known to have problems are looked up, rather than asking the facts about every
    // row.
    for (const std::filesystem::path& file : m_facts->FilesWithProblems()) {
        const int row = RowOf(file);
        // RowOf gives -1 for a file that is no longer in the list, and such a file is skipped.
        if (row >= 0 && static_cast<std::size_t>(row) < marks.size()) {
            AddProblem(marks[static_cast<std::size_t>(row)], static_cast<std::size_t>(row));
        }
    }
    return marks;
}

// Why the row's file cannot be converted goes before the mark's other lines.
bool ResourceTableModel::AddProblem(RowMark& pMark, std::size_t pRow) const {
    const std::string problem = m_facts->ProblemText(m_list->Items()[pRow].FileName());
    // Returns false when the file has no problem or the mark already shows one. A later
    // OnDecodeFailed therefore cannot prepend the same problem a second time.
    if (problem.empty() || pMark.Kind == MarkKind::Problem) {
        return false;
    }
    // A newline separates the problem from existing text only when there is existing text.
    pMark.Text = problem + (pMark.Text.empty() ? "" : "\n" + pMark.Text);
    pMark.Kind = MarkKind::Problem;
    return true;
}

void ResourceTableModel::Rebuild() {
    // The marks and classes are computed first, so the reset brackets only the assignment of the
    // new marks.
    std::vector<RowMark> marks = MakeMarks();
    MakeClasses();
    beginResetModel();
    m_marks = std::move(marks);
    endResetModel();
}

// Existing rows keep their marks as they are (a later refresh compares
// against them): a row added at the end marks itself, never an earlier one.
void ResourceTableModel::RowsAppended() {
    // The model's row count before the append is where the new rows start.
    const std::size_t from = m_marks.size();
    // If the list did not grow, or a detached model has no list, Refresh takes over and rebuilds
    // when the sizes differ.
    if (m_list == nullptr || m_list->Size() <= from) {
        Refresh();
        return;
    }
    // Marks are made for the whole list, but only the tail from the old row count on is moved in.
    // For example, with 3 known rows and a list of 5, rows 3 and 4 are inserted and rows 0 to 2
    // keep their old marks.
    std::vector<RowMark> marks = MakeMarks();
    MakeClasses();  // a new row's class depends on every row before it, not the other way
    // marks.size() equals the list size, which is larger than from here, so the last row is never
    // before the first.
    beginInsertRows(QModelIndex(), static_cast<int>(from), static_cast<int>(marks.size() - 1));
    m_marks.insert(m_marks.end(), std::make_move_iterator(marks.begin() + static_cast<std::ptrdiff_t>(from)),
                   std::make_move_iterator(marks.end()));
    endInsertRows();
}

int ResourceTableModel::RowOf(const std::filesystem::path& pFile) const {
    const ResourceItem* item = m_list != nullptr ? m_list->Find(pFile) : nullptr;
    // Find returns a pointer into the contiguous Items() storage, so the row is the pointer's
    // offset from the array's start.
    return item != nullptr ? static_cast<int>(item - m_list->Items().data()) : -1;
}

void ResourceTableModel::OnFileUpdated(const QString& pFile) {
    const int row = RowOf(pFile.toStdString());
    // The rowCount() check skips files whose rows the list has but the model has not yet taken in.
    if (row >= 0 && row < rowCount()) {
        // The range runs from the thumbnail to the encoding column, because Auto's suffix depends
        // on the sizing that just arrived.
        emit dataChanged(index(row, kThumbnailColumn), index(row, kEncodingColumn));
    }
}

void ResourceTableModel::OnDecodeFailed(const QString& pFile) {
    const int row = RowOf(pFile.toStdString());
    // AddProblem returns true only when it changed the mark, so a file with no problem text or an
    // existing problem mark emits nothing.
    if (row >= 0 && row < rowCount() &&
        AddProblem(m_marks[static_cast<std::size_t>(row)], static_cast<std::size_t>(row))) {
        // Only the mark's roles are named, so an editor open on the row is left alone.
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

// Auto says what it chose once the row is sized: "Auto: lossless".
QString ResourceTableModel::EncodingText(int pRow, Encoding pEncoding) const {
    QString text = QString::fromLatin1(EncodingName(pEncoding));
    if (pEncoding != Encoding::Auto) {
        return text;
    }
    const ImageFacts* facts = m_facts->Survey().Find(m_list->Items()[static_cast<std::size_t>(pRow)].FileName());
    // Auto gets a suffix only once the survey has sized the file with a nonzero byte count; before
    // that it shows just its name.
    if (facts != nullptr && facts->Sized && facts->SymbolBytes > 0) {
        text += facts->Lossless ? QStringLiteral(": lossless") : QStringLiteral(": JPEG");
    }
    return text;
}

QVariant ResourceTableModel::EncodingData(int pRow, int pRole) const {
    // A row without an override falls back to the model's default, which starts as Jpeg.
    const std::optional<Encoding>& own = m_list->Items()[static_cast<std::size_t>(pRow)].EncodingOverride();
    switch (pRole) {
    case Qt::DisplayRole:
        // For example, an Auto override on a sized lossless file shows "Auto: lossless (own)".
        return EncodingText(pRow, own.value_or(m_defaultEncoding)) + (own ? QStringLiteral(" (own)") : QString());
    case Qt::ToolTipRole:
        return own ? QStringLiteral("Chosen for this image (right-click to change)")
                   : QStringLiteral("The window's encoding (right-click to choose one for this image)");
    case Qt::TextAlignmentRole:
        return Alignment(kEncodingColumn);
    default:
        return {};
    }
}

QVariant ResourceTableModel::FactsData(int pRow, int pColumn, int pRole) const {
    // The row is checked against the list itself, which may hold fewer rows than the model during
    // a change.
    if (static_cast<std::size_t>(pRow) >= m_list->Size()) {
        return {};
    }
    const std::filesystem::path& file = m_list->Items()[static_cast<std::size_t>(pRow)].FileName();
    const ImageFacts* facts = m_facts->Survey().Find(file);
    if (facts == nullptr) {
        return {};
    }
    if (!facts->Decoded) {
        // This has a side effect inside a const data() call. Each request for an undecoded row
        // asks the survey again to put that file first.
        m_facts->Survey().Hurry(file);  // asked for by the view: the row is on screen
    }
    if (pColumn == kThumbnailColumn) {
        // The thumbnail is offered whenever the survey has one, even before the file is decoded.
        return pRole == Qt::DecorationRole && !facts->Thumbnail.isNull() ? QVariant(facts->Thumbnail) : QVariant();
    }
    // The dimensions and in-movie cells stay blank until the file is decoded, and stay blank for
    // good if decoding failed.
    if (pRole != Qt::DisplayRole || !facts->Decoded || facts->Failed()) {
        return {};
    }
    if (pColumn == kDimensionsColumn) {
        const QString size = QStringLiteral("%1 × %2").arg(facts->Width).arg(facts->Height);
        // Known once sized; animating GIFs off, every image has one frame.
        return facts->Sized && facts->Frames > 1 ? size + QStringLiteral(", %1 frames").arg(facts->Frames) : size;
    }
    // Only the in-movie column reaches this line. It shows the encoded symbol size once sizing has
    // produced a nonzero count.
    return facts->Sized && facts->SymbolBytes > 0 ? QVariant(QString::fromStdString(ByteSizeText(facts->SymbolBytes)))
                                                  : QVariant();
}

void ResourceTableModel::Detach() {
    beginResetModel();
    // With m_list null and m_marks empty, rowCount is 0 and data() answers nothing. An open name
    // editor's setData is then refused.
    m_list = nullptr;
    m_marks.clear();
    endResetModel();
    // Both senders are disconnected, so no later facts or survey signal can run a slot. m_facts
    // stays set only so these calls can name it.
    disconnect(m_facts, nullptr, this, nullptr);
    disconnect(&m_facts->Survey(), nullptr, this, nullptr);
}

// Only rows whose marks changed are told, by the marks' roles: a view then
// leaves a name being typed in it alone.
void ResourceTableModel::Refresh() {
    // A size mismatch means rows have moved, so comparing marks by row number would be wrong and
    // everything is rebuilt.
    if (m_marks.size() != (m_list != nullptr ? m_list->Size() : 0)) {
        Rebuild();
        return;
    }
    std::vector<RowMark> marks = MakeMarks();
    // After the swap, marks holds the old marks so each row can be compared with what it showed
    // before.
    std::swap(m_marks, marks);
    if (MakeClasses()) {
        // The whole Class column is announced, because one row's change can rename the classes of
        // every later row.
        emit dataChanged(index(0, kClassColumn), index(rowCount() - 1, kClassColumn));
    }
    const int last = columnCount() - 1;
    for (std::size_t row = 0; row < m_marks.size(); ++row) {
        // A row is announced only when its mark's kind or text actually differs.
        if (m_marks[row].Kind != marks[row].Kind || m_marks[row].Text != marks[row].Text) {
            const int r = static_cast<int>(row);
            emit dataChanged(index(r, 0), index(r, last), {Qt::DecorationRole, Qt::ToolTipRole});
        }
    }
}

int ResourceTableModel::rowCount(const QModelIndex& pParent) const {
    // The row count comes from the cached marks, not the list, so list rows appear only after
    // Rebuild or RowsAppended.
    return pParent.isValid() ? 0 : static_cast<int>(m_marks.size());
}

int ResourceTableModel::columnCount(const QModelIndex& pParent) const {
    return pParent.isValid() ? 0 : kTableColumnCount;
}

void ResourceTableModel::SetDefaultEncoding(Encoding pEncoding) {
    if (pEncoding != m_defaultEncoding) {
        m_defaultEncoding = pEncoding;
        EncodingsChanged();
    }
}

void ResourceTableModel::EncodingsChanged() {
    // With no rows, index(-1, …) would be invalid, so nothing is emitted.
    if (rowCount() > 0) {
        emit dataChanged(index(0, kEncodingColumn), index(rowCount() - 1, kEncodingColumn));
    }
}

void ResourceTableModel::SetClasses(bool pOn, const std::string& pPackage) {
    // Nothing is recomputed or announced when neither the switch nor the package changed.
    if (pOn == m_bClasses && pPackage == m_package) {
        return;
    }
    m_bClasses = pOn;
    m_package = pPackage;
    MakeClasses();
    if (rowCount() > 0) {
        emit dataChanged(index(0, kClassColumn), index(rowCount() - 1, kClassColumn));
    }
}

const ImageClasses* ResourceTableModel::ClassesOf(std::size_t pRow) const {
    // Null while classes are off, after Detach, or for a row past the assignment.
    return pRow < m_classes.size() ? &m_classes[pRow] : nullptr;
}

// The conversion's own rule, over the list as it is: what the Class column
// shows is what the movie will hold.
bool ResourceTableModel::MakeClasses() {
    std::vector<ImageClasses> classes;
    std::vector<std::string> marks;
    // With classes off or no list, both vectors end up empty, so ClassData answers nothing for
    // every row.
    if (m_bClasses && m_list != nullptr) {
        std::vector<std::u16string> names;
        std::vector<std::filesystem::path> files;
        for (const ResourceItem& item : m_list->Items()) {
            names.push_back(item.InstanceName());
            files.push_back(item.FileName());
        }
        // Names and files are passed in list order, so an earlier row always keeps a contested
        // class and later rows give way.
        classes = AssignClassNames(names, files, m_package).Classes;
        marks.resize(classes.size());
        for (std::size_t row = 0; row < classes.size(); ++row) {
            // This is the class the row's name would get alone. A difference from the assigned
            // Sprite means an earlier row already took it.
            const std::string own = QualifiedClassName(m_package, ClassNameOf(names[row]));
            if (classes[row].Sprite != own) {
                marks[row] = "An earlier image has the class " + own + ": this one gets " + classes[row].Sprite;
            }
        }
    }
    // Both vectors are compared, so a change in any row's classes or rename reason counts.
    const bool changed = marks != m_classMarks || classes != m_classes;
    m_classes = std::move(classes);
    m_classMarks = std::move(marks);
    return changed;
}

QVariant ResourceTableModel::ClassData(int pRow, int pRole) const {
    const auto row = static_cast<std::size_t>(pRow);
    // m_classMarks is always resized to match m_classes, so this one bound covers both.
    if (row >= m_classes.size()) {
        return {};
    }
    const bool renamed = !m_classMarks[row].empty();
    switch (pRole) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_classes[row].Sprite);
    case Qt::DecorationRole:
        return renamed ? MarkIcon(MarkKind::SameName) : QVariant();
    case Qt::ToolTipRole:
        // A renamed row explains why it was renamed. Any other row lists its sprite and bitmap
        // classes.
        return QString::fromStdString(renamed ? m_classMarks[row]
                                              : m_classes[row].Sprite + " and " + m_classes[row].Bitmap);
    case Qt::TextAlignmentRole:
        return Alignment(kClassColumn);
    default:
        return {};
    }
}

QString ResourceTableModel::Text(int pRow, int pColumn) const {
    return QString::fromStdString(m_list->RowText(static_cast<std::size_t>(pRow), static_cast<std::size_t>(pColumn)));
}

QVariant ResourceTableModel::ToolTip(int pRow, int pColumn) const {
    const RowMark& mark = m_marks[static_cast<std::size_t>(pRow)];
    // The file column's tooltip starts with the full path text. Every column then adds the row's
    // mark text below it.
    QString tip = pColumn == kPathColumn ? Text(pRow, kPathColumn) : QString();
    if (!mark.Text.empty()) {
        tip += (tip.isEmpty() ? "" : "\n") + QString::fromStdString(mark.Text);
    }
    return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QVariant ResourceTableModel::data(const QModelIndex& pIndex, int pRole) const {
    // A detached model or an index from another model or parent returns nothing.
    if (m_list == nullptr || !checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    // Encoding and Class are tested before the catch-all at or past the thumbnail column, because
    // their numbers are higher than it.
    if (pIndex.column() == kEncodingColumn) {
        return EncodingData(pIndex.row(), pRole);
    }
    if (pIndex.column() == kClassColumn) {
        return ClassData(pIndex.row(), pRole);
    }
    if (pIndex.column() >= kThumbnailColumn) {
        // All other facts columns share one alignment rule, and every other role goes to
        // FactsData.
        return pRole == Qt::TextAlignmentRole ? Alignment(pIndex.column())
                                              : FactsData(pIndex.row(), pIndex.column(), pRole);
    }
    switch (pRole) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return Text(pIndex.row(), pIndex.column());
    case Qt::TextAlignmentRole:
        return Alignment(pIndex.column());
    case Qt::DecorationRole:
        // The mark's icon appears only in the name column, and MarkKind::None gives no icon.
        return pIndex.column() == kNameColumn ? MarkIcon(m_marks[static_cast<std::size_t>(pIndex.row())].Kind)
                                              : QVariant();
    case Qt::ToolTipRole:
        return ToolTip(pIndex.row(), pIndex.column());
    default:
        return {};
    }
}

QVariant ResourceTableModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const {
    // There are no vertical headers, and sections outside the table return nothing.
    if (pOrientation != Qt::Horizontal || pSection < 0 || pSection >= kTableColumnCount) {
        return {};
    }
    if (pRole == Qt::DisplayRole) {
        return QString::fromUtf8(TableColumnAt(pSection).Header);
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
    // The name column is the only editable one.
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
    // A name that the list's rule rejects leaves the row unchanged and reports the refusal.
    if (!m_list->Rename(static_cast<std::size_t>(pIndex.row()), pValue.toString().toStdU16String())) {
        emit RenameRefused();
        return false;
    }
    emit dataChanged(pIndex.siblingAtColumn(0), pIndex.siblingAtColumn(columnCount() - 1));
    // Refresh runs before Renamed is emitted, so listeners already see the updated marks.
    Refresh();  // other rows' same-name marks may come or go
    emit Renamed(static_cast<std::size_t>(pIndex.row()));
    return true;
}

QStringList ResourceTableModel::mimeTypes() const { return {kRowsMimeType}; }

QMimeData* ResourceTableModel::mimeData(const QModelIndexList& pIndexes) const {
    // A selection gives one index per cell. The set keeps each row once and in order, so cells
    // {4,0,3,0} become "0,3,4".
    std::set<int> rows;
    for (const QModelIndex& index : pIndexes) {
        rows.insert(index.row());
    }
    QByteArray text;
    for (const int row : rows) {
        text += (text.isEmpty() ? "" : ",") + QByteArray::number(row);
    }
    // Qt's drag machinery takes ownership of the returned QMimeData.
    auto* data = new QMimeData;
    data->setData(kRowsMimeType, text);
    return data;
}

bool ResourceTableModel::canDropMimeData(const QMimeData* pData, Qt::DropAction pAction, int, int,
                                         const QModelIndex&) const {
    // Only moves carrying this model's own row format are accepted.
    return pData != nullptr && pData->hasFormat(kRowsMimeType) && pAction == Qt::MoveAction;
}

bool ResourceTableModel::dropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                                      const QModelIndex& pParent) {
    if (!canDropMimeData(pData, pAction, pRow, pColumn, pParent)) {
        return false;
    }
    const std::set<std::size_t> rows = DecodeRows(pData);
    // The set is sorted, so its last element is the largest row, and a drag naming any row past
    // the table is refused.
    if (rows.empty() || *rows.rbegin() >= m_marks.size()) {
        return false;
    }
    // Dropped onto a row: before it; below the last row: at the end.
    const int before = pRow >= 0 ? pRow : (pParent.isValid() ? pParent.row() : rowCount());
    // The model moves nothing itself. The window receives the rows and the target position and
    // reorders the list.
    emit MoveRequested(rows, static_cast<std::size_t>(before));
    return true;
}

// Only moves are offered for dragging and dropping; there is no copy.
Qt::DropActions ResourceTableModel::supportedDragActions() const { return Qt::MoveAction; }

Qt::DropActions ResourceTableModel::supportedDropActions() const { return Qt::MoveAction; }

}  // namespace veldrin
