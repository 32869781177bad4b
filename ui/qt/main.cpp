#include <QApplication>
#include <QIcon>

#include "base/memory.h"
#include "ui/qt/main_window.h"

int main(int argc, char* argv[]) {
    veldrin::KeepFreedBuffersForReuse();
    // The program takes no arguments; Qt reads its own (-platform, ...).
    QApplication app(argc, argv);
    // The settings' place: ~/.config/Veldrin/Veldrin.conf on Linux.
    QApplication::setOrganizationName(QStringLiteral("Veldrin"));
    QApplication::setApplicationName(QStringLiteral("Veldrin"));
    QApplication::setDesktopFileName(QStringLiteral("veldrin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veldrin/veldrin.png")));
    veldrin::MainWindow window;
    window.show();
    QApplication::exec();
    return 0;
}
