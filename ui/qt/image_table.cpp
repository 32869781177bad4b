#include "ui/qt/image_table.h"

#include <QPainter>

namespace veldrin {

ImageTable::ImageTable(QWidget* pParent) : QTableView(pParent) {}

QString ImageTable::EmptyText() {
    return QStringLiteral("Drop PNG, JPEG or GIF images or folders here, or press Add.");
}

void ImageTable::paintEvent(QPaintEvent* pEvent) {
    QTableView::paintEvent(pEvent);
    if (model() != nullptr && model()->rowCount() > 0) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(palette().placeholderText().color());
    const QRect area = viewport()->rect().adjusted(8, 8, -8, -8);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, EmptyText());
}

// Qt's view writes the model's text into an open editor on any change of
// its row, whatever the role; a new mark must not undo what the user typed.
void ImageTable::dataChanged(const QModelIndex& pTopLeft, const QModelIndex& pBottomRight, const QList<int>& pRoles) {
    const bool texts = pRoles.isEmpty() || pRoles.contains(Qt::DisplayRole) || pRoles.contains(Qt::EditRole);
    if (texts) {
        QTableView::dataChanged(pTopLeft, pBottomRight, pRoles);
        return;
    }
    viewport()->update(visualRect(pTopLeft).united(visualRect(pBottomRight)));
}

}  // namespace veldrin
