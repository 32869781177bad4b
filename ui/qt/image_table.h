#pragma once

#include <QString>
#include <QTableView>

namespace veldrin {

// The window's list of images: a table view that says what to do while it
// is empty, where a new user looks first, that keeps a name being typed when
// only a row's marks change (a file's check arriving meanwhile), and that
// Tab and Ctrl+Tab leave.
class ImageTable : public QTableView {
    Q_OBJECT

public:
    explicit ImageTable(QWidget* pParent = nullptr);

    static QString EmptyText();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void dataChanged(const QModelIndex& pTopLeft, const QModelIndex& pBottomRight,
                     const QList<int>& pRoles = QList<int>()) override;
};

}  // namespace veldrin
