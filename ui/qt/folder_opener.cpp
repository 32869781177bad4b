#include "ui/qt/folder_opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace veldrin {
namespace {

// A file manager that is not running yet may take a while to start.
constexpr int kAskMs = 5000;

bool ShowOverDBus(const QString& pFile) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(pFile).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAskMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// What xdg-open would start for a folder: the desktop's default for
// inode/directory. Without one, xdg-open falls back to a web browser.
bool HasFolderHandler() {
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty()) {
        return false;
    }
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")});
    if (!query.waitForFinished(kAskMs) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        return false;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool ShowInFileManager(const QString& pFile) {
    if (ShowOverDBus(pFile)) {
        return true;
    }
    return HasFolderHandler() && QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(pFile).absolutePath()));
}

}  // namespace veldrin
