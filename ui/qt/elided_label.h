#pragma once

#include <QLabel>

namespace veldrin {

// A one-line label that shows as much of its text as fits, cutting it in the
// middle with "…" (a path keeps its folder's start and its file name). It
// asks for its whole text's width but needs little, so a long text never
// widens the window. text() stays whole; the caller puts it in the tooltip
// where the whole text matters.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* pParent = nullptr);

    // The label keeps at least this many characters' width of its text
    // before cutting it (a short text stays whole).
    void SetMinimumChars(int pChars);
    // The first pLength characters are never cut; only the rest is.
    void SetKeptPrefix(qsizetype pLength);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as it is drawn at the label's width now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    int m_iMinimumChars = 4;
    qsizetype m_iKeptPrefix = 0;
};

}  // namespace veldrin
