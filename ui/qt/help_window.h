#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;

namespace veldrin {

// The user's part of the README (everything before its "Quick start") as it
// ships inside the program.
QString ManualText();
// The licences of the libraries Veldrin links with, as they ship inside it.
QString LicencesText();

// "Veldrin Help": the manual, then a table of the keyboard shortcuts of
// pActions (those that have one), in a window of its own; links in it are
// not followed (nothing starts a web browser).
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    HelpWindow(const QList<QAction*>& pActions, QWidget* pParent = nullptr);

private:
    QTextBrowser* manualText;
};

}  // namespace veldrin
