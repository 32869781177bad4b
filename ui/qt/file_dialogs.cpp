#include "ui/qt/file_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace veldrin {
namespace {

// Qt reads the patterns from the last parentheses and, with the details
// hidden, lists the text before them: "Image file(*.png)". The dialog's
// matching ignores letter case, so "*.png" lists "LOGO.PNG" too.
const QString kImagesFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.gif) (*.png *.jpg *.jpeg *.gif)");
const QString kPngFilter = QStringLiteral("Image file(*.png) (*.png)");
const QString kSwfFilter = QStringLiteral("SWF movie (*.swf) (*.swf)");
const QString kSwcFilter = QStringLiteral("SWC library (*.swc) (*.swc)");

std::unique_ptr<QFileDialog> MakeDialog(QWidget* pParent, const QString& pTitle, const QStringList& pFilters) {
    auto dialog = std::make_unique<QFileDialog>(pParent, pTitle);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(pFilters);
    return dialog;
}

// The names in the dialog's name field: each quoted one, and the text between
// quoted ones (or all of it, with no quotes) as one more name.
QStringList TypedNames(const QString& pText) {
    QStringList names;
    const QStringList parts = pText.split(u'"');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = i % 2 == 1 ? parts[i] : parts[i].trimmed();
        if (!part.isEmpty()) {
            names << part;
        }
    }
    return names;
}

}  // namespace

std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* pParent) {
    auto dialog = MakeDialog(pParent, QStringLiteral("Open File"), {kImagesFilter, kPngFilter});
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* pParent, const QString& pProposed, const QString& pNote) {
    auto dialog = MakeDialog(pParent, QStringLiteral("Save File"), {kSwfFilter, kSwcFilter});
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QFileInfo proposed(pProposed);
    const bool library = proposed.suffix().compare(QStringLiteral("swc"), Qt::CaseInsensitive) == 0;
    dialog->selectNameFilter(library ? kSwcFilter : kSwfFilter);
    dialog->setDefaultSuffix(library ? QStringLiteral("swc") : QStringLiteral("swf"));
    // A bare name gets the extension of the kind chosen, not of the first
    // one. The dialog tells the filter as it lists it, without its details.
    QFileDialog* raw = dialog.get();
    QObject::connect(raw, &QFileDialog::filterSelected, raw, [raw](const QString& pFilter) {
        const bool swc = pFilter.endsWith(QStringLiteral("(*.swc)"));
        raw->setDefaultSuffix(swc ? QStringLiteral("swc") : QStringLiteral("swf"));
    });
    if (QFileInfo(pProposed).isAbsolute()) {
        dialog->setDirectory(proposed.absolutePath());
    }
    dialog->selectFile(proposed.fileName());
    // Qt's own dialog lays itself out on a grid: the note takes a row of its own.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()); grid != nullptr && !pNote.isEmpty()) {
        auto* note = new QLabel(pNote, dialog.get());
        note->setObjectName(QStringLiteral("outputProblemLabel"));
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

QStringList RunFileDialog(QFileDialog& pDialog) {
    if (pDialog.exec() != QDialog::Accepted) {
        return {};
    }
    return pDialog.fileMode() == QFileDialog::ExistingFiles ? ChosenFiles(pDialog) : pDialog.selectedFiles();
}

QStringList ChosenFiles(const QFileDialog& pDialog) {
    QStringList files = pDialog.selectedFiles();
    const auto* nameField = pDialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameField == nullptr) {
        return files;
    }
    const QDir folder = pDialog.directory();
    for (const QString& name : TypedNames(nameField->text())) {
        const QString path = QDir::cleanPath(folder.absoluteFilePath(name));
        if (!files.contains(path) && QFileInfo(path).isFile()) {
            files << path;
        }
    }
    return files;
}

}  // namespace veldrin
