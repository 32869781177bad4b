/*
 * Paints its text itself, middle-elided after a kept prefix, in place of QLabel's drawing.
 * minimumSizeHint tells layouts how narrow it may go, while sizeHint still asks for the whole
 * text. Each setter calls updateGeometry so the layout reads the hints again.
 */
#include "ui/qt/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace veldrin {

ElidedLabel::ElidedLabel(QWidget* pParent) : QLabel(pParent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::SetKeptPrefix(qsizetype pLength) {
    m_iKeptPrefix = pLength;
    updateGeometry();
}

void ElidedLabel::SetMinimumChars(int pChars) {
    m_iMinimumChars = pChars;
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize whole = QLabel::sizeHint();
    // The least width is the wider of m_iMinimumChars 'x's and the kept prefix plus "xx…xx". It is
    // then capped at the whole text's width, so a short text asks for no more than it shows.
    const int least = std::max(fontMetrics().horizontalAdvance(QString(m_iMinimumChars, u'x')),
                               fontMetrics().horizontalAdvance(text().left(m_iKeptPrefix) + QStringLiteral("xx…xx")));
    return {std::min(whole.width(), least + contentsMargins().left() + contentsMargins().right()),
            QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const { return QLabel::sizeHint(); }

QString ElidedLabel::ShownText() const {
    const int width = contentsRect().width();
    const QString whole = text();
    if (fontMetrics().horizontalAdvance(whole) <= width) {
        return whole;
    }
    const QString kept = whole.left(m_iKeptPrefix);
    // When the prefix alone overflows, room is clamped to 0 rather than passed on as a negative
    // width.
    const int room = std::max(0, width - fontMetrics().horizontalAdvance(kept));
    return kept + fontMetrics().elidedText(whole.mid(m_iKeptPrefix), Qt::ElideMiddle, room);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

}  // namespace veldrin
