/*
 * Loads the bundled README and licences from Qt resources and shows the manual in a standalone
 * help window, followed by a generated table of keyboard shortcuts. ManualText cuts the README at
 * its Quick start heading, and ShortcutTable turns each action that has shortcuts into one
 * Markdown row.
 */
#include "ui/qt/help_window.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ui/qt/layout_scale.h"
#include "ui/qt/named.h"

// The resources live in the window's static library: the linker keeps them
// only when something asks for them by name.
static void InitializeHelpResources() { Q_INIT_RESOURCE(help); }

namespace veldrin {
namespace {

// The resources are registered before each read; a missing or unreadable resource gives an empty
// string.
QString Resource(const QString& pName) {
    InitializeHelpResources();
    QFile file(QStringLiteral(":/veldrin/help/") + pName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// "&Add Images…" as a menu shows it: "Add Images…".
QString PlainText(const QAction& pAction) {
    QString text = pAction.text();
    // First removes a bracketed accelerator such as "(&F)", then any remaining ampersand, so
    // "File(&F)" becomes "File" and "E&xit" becomes "Exit".
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(u'&');
}

QString ShortcutTable(const QList<QAction*>& pActions) {
    QString table = QStringLiteral("\n\n## Keyboard shortcuts\n\n| Keys | Does |\n|---|---|\n");
    for (const QAction* action : pActions) {
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts()) {
            keys << key.toString(QKeySequence::NativeText);
        }
        // Actions without a shortcut get no row; with none at all, only the heading and the table
        // header remain.
        if (!keys.isEmpty()) {
            table += QStringLiteral("| %1 | %2 |\n").arg(keys.join(QStringLiteral(", ")), PlainText(*action));
        }
    }
    return table;
}

}  // namespace

QString ManualText() {
    const QString readme = Resource(QStringLiteral("README.md"));
    // When there is no Quick start heading, the whole README is shown.
    const qsizetype end = readme.indexOf(QStringLiteral("\n## Quick start"));
    return end < 0 ? readme : readme.left(end);
}

QString LicencesText() { return Resource(QStringLiteral("licences.txt")); }

HelpWindow::HelpWindow(const QList<QAction*>& pActions, QWidget* pParent) : QWidget(pParent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Veldrin Help"));
    const LayoutScale scale(font());
    manualText = Named(new QTextBrowser(this), "manualText");
    manualText->setOpenLinks(false);
    manualText->setOpenExternalLinks(false);
    manualText->setMarkdown(ManualText() + ShortcutTable(pActions));
    auto* close = Named(new QPushButton(QStringLiteral("Close"), this), "closeButton");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(manualText, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(scale.Size(520, 440));
}

}  // namespace veldrin
