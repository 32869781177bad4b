/*
 * Stores and reads each dialog's folder under "folders/" plus the dialog's name, and the last
 * movie path under "lastMovie", through default-constructed QSettings.
 */
#include "ui/qt/window_settings.h"

#include <QFileInfo>
#include <QSettings>

namespace veldrin {
namespace {

QString FolderKey(const char* pDialog) { return QStringLiteral("folders/") + QString::fromLatin1(pDialog); }

}  // namespace

QString LastFolder(const char* pDialog) {
    const QString folder = QSettings().value(FolderKey(pDialog)).toString();
    // A stored folder that is no longer a directory reads as empty.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolder(const char* pDialog, const QString& pPath) {
    const QFileInfo path(pPath);
    // A file path keeps its containing folder and a folder path keeps itself, both made absolute.
    QSettings().setValue(FolderKey(pDialog), path.isDir() ? path.absoluteFilePath() : path.absolutePath());
}

QString LastMovie() { return QSettings().value(QStringLiteral("lastMovie")).toString(); }

void RememberLastMovie(const QString& pMovie) { QSettings().setValue(QStringLiteral("lastMovie"), pMovie); }

}  // namespace veldrin
