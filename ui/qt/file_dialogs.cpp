#include "ui/qt/file_dialogs.h"

namespace veldrin {
namespace {

// Qt reads the patterns from the last parentheses and, with the details
// hidden, lists the name before them: "Image file(*.png)".
std::unique_ptr<QFileDialog> MakeDialog(QWidget* pParent, const QString& pTitle, const QString& pFilter) {
    auto dialog = std::make_unique<QFileDialog>(pParent, pTitle);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(pFilter);
    return dialog;
}

}  // namespace

std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* pParent) {
    auto dialog = MakeDialog(pParent, QStringLiteral("Open File"), QStringLiteral("Image file(*.png) (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* pParent) {
    auto dialog = MakeDialog(pParent, QStringLiteral("Save File"), QStringLiteral("SWF file(*.swf) (*.swf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("swf"));
    return dialog;
}

QStringList RunFileDialog(QFileDialog& pDialog) {
    return pDialog.exec() == QDialog::Accepted ? pDialog.selectedFiles() : QStringList();
}

}  // namespace veldrin
