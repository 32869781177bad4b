#include "ui/qt/image_table.h"

#include <QKeyEvent>
#include <QPainter>

namespace veldrin {

ImageTable::ImageTable(QWidget* pParent) : QTableView(pParent) {}

QString ImageTable::EmptyText() {
    return QStringLiteral("Drop PNG, JPEG or GIF images or folders here, or press Add.");
}

// Ctrl+Tab leaves a control that keeps Tab for itself; the list does not
// keep Tab, but a user who tries Ctrl+Tab should get out all the same.
void ImageTable::keyPressEvent(QKeyEvent* pEvent) {
    if ((pEvent->key() == Qt::Key_Tab || pEvent->key() == Qt::Key_Backtab) &&
        pEvent->modifiers().testFlag(Qt::ControlModifier)) {
        const bool back = pEvent->key() == Qt::Key_Backtab || pEvent->modifiers().testFlag(Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return;
    }
    QTableView::keyPressEvent(pEvent);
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
