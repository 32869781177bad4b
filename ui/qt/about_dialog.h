#pragma once

#include <QDialog>

class QLabel;

namespace veldrin {

// The About window: name and version, the maker's notice and the credit of
// the compression library. Shown without blocking; its owner closes it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* pParent = nullptr);

private:
    QLabel* textLabel;
};

}  // namespace veldrin
