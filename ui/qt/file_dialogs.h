#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace veldrin {

// The Add dialog: "Open File", several existing files, one filter listed as
// "Image file(*.png)". A name typed by hand is taken whatever its extension.
std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* pParent);

// The Convert dialog: "Save File", listed as "SWF file(*.swf)"; a bare name
// gets ".swf" and an existing file must be confirmed.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* pParent);

// Runs a dialog; the chosen paths, or none when it was cancelled.
QStringList RunFileDialog(QFileDialog& pDialog);

}  // namespace veldrin
