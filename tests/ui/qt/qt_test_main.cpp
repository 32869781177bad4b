// QApplication for the window tests; the offscreen platform unless the
// environment asks for another, so that listing the tests needs no display.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform says what a real window system would have done
// ("This plugin does not support raise()"); tests read the window's own
// lines on standard error, so those notes are dropped and nothing else.
void DropPlatformNotes(QtMsgType pType, const QMessageLogContext& pContext, const QString& pText) {
    if (pText.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    g_defaultHandler(pType, pContext, pText);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    g_defaultHandler = qInstallMessageHandler(DropPlatformNotes);
    // Each test process remembers into a folder of its own, never the user's.
    const QTemporaryDir settings;
    QApplication::setOrganizationName(QStringLiteral("veldrin-tests"));
    QApplication::setApplicationName(QStringLiteral("window-tests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
