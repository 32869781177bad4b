#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace veldrin {

// The About window: name and version, the maker's notice, then each library
// Veldrin links with the version it runs with, zlib's notice last, then
// every library's licence and a Close button. Shown without blocking.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* pParent = nullptr);

    static QString AboutText();

private:
    QLabel* textLabel;
    QPlainTextEdit* licencesText;
};

}  // namespace veldrin
