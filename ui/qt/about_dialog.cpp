#include "ui/qt/about_dialog.h"

#include <QLabel>

#include "ui/qt/layout_scale.h"

namespace veldrin {
namespace {

constexpr Qt::WindowFlags kFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                   Qt::MSWindowsFixedSizeDialogHint;

}  // namespace

AboutDialog::AboutDialog(QWidget* pParent) : QDialog(pParent, kFlags) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About Veldrin"));
    const LayoutScale scale(font());
    setFixedSize(scale.Size(354, 108));

    QString text;
    text += QStringLiteral("Veldrin v" VELDRIN_VERSION
                           "\n"
                           "Copyright (C) 2024 Quillfen Works\n");
    text += QStringLiteral(
        "URL: https://veldrin.example.org/ \n"
        "\n");
    text += QStringLiteral(
        "zlib (zlib1.dll)\n"
        "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n"
        "URL: https://zlib.net/");

    textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setGeometry(scale.Rect(5, 10, 340, 90));
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel->setTextFormat(Qt::PlainText);
}

}  // namespace veldrin
