#pragma once

#include <QDialog>

class QLabel;

namespace veldrin {

// The About window: name and version, the maker's notice and the credit of
// the compression library. Shown without blocking; its owner closes it.
class AboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit AboutDlg(QWidget* pParent = nullptr);

private:
    QLabel* label1;
};

}  // namespace veldrin
