#pragma once

#include <QString>

namespace veldrin {

// What the window remembers between runs besides its options (which the
// options panel reads and writes itself), kept by QSettings in the
// platform's usual place under the application's organisation and name.
// Tests point QSettings at a folder of their own.

// The folder a file dialog opened in last, by the dialog's name ("add",
// "addFolder", "save"); empty when it never did or the folder is gone.
QString LastFolder(const char* pDialog);
// pPath is a file or a folder: a file's folder is kept.
void RememberFolder(const char* pDialog, const QString& pPath);

// The last movie written, kept whole; empty when none was.
QString LastMovie();
void RememberLastMovie(const QString& pMovie);

}  // namespace veldrin
