#include "ui/qt/about_dialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <QLabel>
#include <QVBoxLayout>

#include "conversion/versions.h"
#include "ui/model/comparers.h"
#include "ui/qt/help_window.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/named.h"

namespace veldrin {
namespace {

constexpr Qt::WindowFlags kFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                   Qt::MSWindowsFixedSizeDialogHint;

QString Line(const std::string& pName, const std::string& pVersion, bool pBuiltAgainst = false) {
    return QString::fromStdString(pName + " " + pVersion + (pBuiltAgainst ? " (built against)" : "") + "\n");
}

// One line per library, with the version it runs with where it can say so
// (the others the version Veldrin was built against, and saying so); zlib
// last, so that its notice and address follow its own line.
QString LibraryLines() {
    QString lines = Line("Qt", qVersion());
    QString zlib;
    for (const LibraryVersion& library : LibraryVersions()) {
        const QString line = Line(library.Name, library.Version, library.BuiltAgainst);
        (library.Name == "zlib" ? zlib : lines) += line;
    }
    return lines + Line("ICU", CollationLibraryVersion()) + zlib;
}

}  // namespace

QString AboutDialog::AboutText() {
    QString text;
    text += QStringLiteral("Veldrin v" VELDRIN_VERSION
                           "\n"
                           "Copyright (C) 2024 Quillfen Works\n");
    text += QStringLiteral(
        "URL: file:///usr/share/doc/veldrin/ \n"
        "\n");
    text += LibraryLines();
    text += QStringLiteral(
        "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n"
        "URL: https://zlib.net/");
    return text;
}

AboutDialog::AboutDialog(QWidget* pParent) : QDialog(pParent, kFlags) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About Veldrin"));
    const LayoutScale scale(font());

    textLabel = new QLabel(AboutText(), this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Every library's licence, to scroll through, below the versions.
    licencesText = Named(new QPlainTextEdit(LicencesText(), this), "licencesText");
    licencesText->setReadOnly(true);
    licencesText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    licencesText->setMinimumHeight(scale.Y(150));
    auto* close = Named(new QPushButton(QStringLiteral("Close"), this), "closeButton");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scale.X(5), scale.Y(10), scale.X(9), scale.Y(8));
    layout->addWidget(textLabel);
    layout->addWidget(licencesText, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    // As large as its text needs, at least the designed size; not resizable.
    textLabel->setMinimumSize(scale.Size(340, 90));
    licencesText->setMinimumWidth(textLabel->sizeHint().width());
    setFixedSize(sizeHint());
}

}  // namespace veldrin
