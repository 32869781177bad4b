#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace veldrin {

// The Add dialog: "Open File", several existing files. The first filter,
// "Images (*.png *.jpg *.jpeg *.gif)", lists every format Veldrin packs in
// any letter case; "Image file(*.png)" is the second choice. A name typed by
// hand is taken whatever its extension.
std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* pParent);

// The Convert dialog: "Save File", offering "SWF movie (*.swf)" and "SWC
// library (*.swc)"; a bare name gets the chosen kind's extension and an
// existing file must be confirmed. Opens on pProposed: its folder, its name
// filled in, and its kind chosen (a ".swc" name: the library). pNote, when not
// empty, is shown above the buttons: why the last output was refused.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* pParent, const QString& pProposed, const QString& pNote = {});

// Runs a dialog; the chosen paths, or none when it was cancelled.
QStringList RunFileDialog(QFileDialog& pDialog);

// Every file an accepted open dialog names: the selection, and names typed
// beside it. The dialog itself drops an unquoted name typed after a quoted
// one ("a.png" photo.jpg), and a name its filter does not list.
QStringList ChosenFiles(const QFileDialog& pDialog);

}  // namespace veldrin
