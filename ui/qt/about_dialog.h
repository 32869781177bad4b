#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace veldrin {

// The About window: name and version, the maker's notice, then each library
// Veldrin links with the version it runs with, zlib's notice last. Shown
// without blocking; its owner closes it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* pParent = nullptr);

    static QString AboutText();

private:
    QLabel* textLabel;
};

}  // namespace veldrin
