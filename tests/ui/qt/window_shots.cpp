// Screenshots of the real window on an X server, to look at as a user would:
// an empty list, a long list of icons, a failed conversion and a finished
// one, the preview of a soft-edged icon (fitted over the checkerboard, at
// 1:1 over white, its difference), each saved as a PNG of the window and its
// surroundings.
//   window_shots OUTPUT_FOLDER PREFIX
// Run by window_shots.sh under Xvfb at 100 % and 200 %; not a test.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/qt/main_window.h"
#include "ui/qt/preview_pane.h"

namespace {

namespace fs = std::filesystem;

class Shots {
public:
    Shots(QString pFolder, QString pPrefix) : m_folder(std::move(pFolder)), m_prefix(std::move(pPrefix)) {
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window)) {
            std::fprintf(stderr, "window_shots: the window was not shown\n");
        }
        m_window.activateWindow();
    }

    // The window with some of the desktop around it, so that tooltips and
    // anything drawn past its edges show too.
    void Take(const char* pName) {
        QTest::qWait(400);
        QScreen* screen = m_window.screen();
        const QRect area = m_window.frameGeometry().adjusted(0, 0, 40, 60).intersected(screen->geometry());
        const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString path = m_folder + "/" + m_prefix + "-" + pName + ".png";
        std::printf("%s %s\n", shot.save(path) ? "wrote" : "could not write", qPrintable(path));
    }

    void Add(const QStringList& pFiles) {
        m_window.SetOpenFileDialog([pFiles](QWidget*) { return pFiles; });
        m_window.findChild<QPushButton*>("addButton")->click();
        if (!QTest::qWaitFor([this] { return !m_window.CheckingImages(); }, 10000)) {
            std::fprintf(stderr, "window_shots: the files' checks did not end\n");
        }
    }

    void Remove() {
        m_window.findChild<QTableView*>("imageTable")->selectAll();
        m_window.findChild<QPushButton*>("removeButton")->click();
    }

    void ConvertTo(const QString& pOutput) {
        int ended = 0;
        const auto connection = QObject::connect(&m_window, &veldrin::MainWindow::ConversionEnded, [&] { ++ended; });
        m_window.SetSaveFileDialog([pOutput](QWidget*, const QString&) { return pOutput; });
        m_window.findChild<QPushButton*>("convertButton")->click();
        if (!QTest::qWaitFor([&] { return ended > 0; }, 60000)) {
            std::fprintf(stderr, "window_shots: the conversion did not end\n");
        }
        QObject::disconnect(connection);
    }

    // A drop from a file manager.
    void Drop(const QStringList& pFiles) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& file : pFiles) {
            urls << QUrl::fromLocalFile(file);
        }
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_window, &enter);
        QDropEvent drop(QPointF(20, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_window, &drop);
        if (!QTest::qWaitFor([this] { return !m_window.CheckingImages(); }, 10000)) {
            std::fprintf(stderr, "window_shots: the files' checks did not end\n");
        }
    }

    void ShowRowTip(int pRow) {
        auto* table = m_window.findChild<QTableView*>("imageTable");
        const QModelIndex index = table->model()->index(pRow, 0);
        const QRect cell = table->visualRect(index);
        QToolTip::showText(table->viewport()->mapToGlobal(cell.center()), index.data(Qt::ToolTipRole).toString(),
                           table->viewport());
    }

    veldrin::MainWindow m_window;

private:
    QString m_folder;
    QString m_prefix;
};

// pCount PngSuite files in name order; with pValidOnly, none of the broken
// x*.png ones, otherwise the last pCount, broken ones included.
QStringList CorpusImages(int pCount, bool pValidOnly) {
    QStringList files;
    const fs::path corpus = fs::path(VELDRIN_CORPUS_DIR) / "pngsuite";
    std::vector<fs::path> paths{fs::directory_iterator(corpus), fs::directory_iterator()};
    std::sort(paths.begin(), paths.end());
    if (!pValidOnly) {
        std::reverse(paths.begin(), paths.end());
    }
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        if (path.extension() != ".png" || (pValidOnly && name[0] == 'x')) {
            continue;
        }
        files << QString::fromStdString(path.string());
        if (files.size() == pCount) {
            break;
        }
    }
    return files;
}

// A 160-pixel icon whose round edge fades out over a quarter of its radius.
QString WriteSoftIcon(const QString& pPath) {
    QImage icon(160, 160, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    QRadialGradient fade(QPointF(80, 80), 78);
    fade.setColorAt(0.0, QColor(255, 170, 40, 255));
    fade.setColorAt(0.55, QColor(220, 60, 120, 255));
    fade.setColorAt(0.75, QColor(120, 40, 200, 200));
    fade.setColorAt(1.0, QColor(40, 40, 220, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawEllipse(QPointF(80, 80), 78, 78);
    painter.end();
    icon.save(pPath, "PNG");
    return pPath;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_shots OUTPUT_FOLDER PREFIX\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QString movies = QDir::tempPath() + "/veldrin-shots";
    QDir().mkpath(movies);

    Shots shots(folder, QString::fromLocal8Bit(argv[2]));
    shots.Take("1-empty");

    shots.Add(CorpusImages(150, false));
    shots.m_window.findChild<QTableView*>("imageTable")
        ->horizontalHeader()
        ->sectionClicked(0);  // by name, descending: the broken x* files on top
    shots.Take("2-icons");

    shots.Remove();
    QStringList eight = CorpusImages(7, true);
    const QString broken = movies + "/notes.png";
    QFile text(broken);
    text.open(QIODevice::WriteOnly);
    text.write("this is not an image\n");
    text.close();
    eight.insert(3, broken);
    shots.Add(eight);
    shots.ConvertTo(movies + "/library.swf");
    shots.ShowRowTip(3);
    shots.Take("3-error");
    QToolTip::hideText();

    shots.Remove();
    shots.Add(CorpusImages(8, true));
    shots.ConvertTo(movies + "/library.swf");
    shots.Take("4-finished");

    shots.m_window.findChild<QAction*>("aboutAction")->trigger();
    shots.Take("5-about");
    shots.m_window.findChildren<QDialog*>().value(0)->close();

    // Two images of one name, then a drop with something that is no image.
    shots.Remove();
    QStringList names;
    for (const char* sub : {"a", "b"}) {
        QDir().mkpath(movies + "/" + sub);
        const QString copy = movies + "/" + sub + "/logo.png";
        QFile::remove(copy);
        QFile::copy(CorpusImages(1, true).value(0), copy);
        names << copy;
    }
    shots.Add(names);
    shots.Drop({movies + "/notes.png", movies + "/library.swf"});
    shots.ShowRowTip(1);
    shots.Take("6-names-and-skipped");

    // The movie's own pixels of a soft-edged icon, as the preview shows them.
    QToolTip::hideText();
    shots.Remove();
    shots.Add({WriteSoftIcon(movies + "/soft-icon.png"), CorpusImages(1, true).value(0)});
    shots.m_window.findChild<QTableView*>("imageTable")->selectRow(0);
    const auto& preview = shots.m_window.Preview();
    if (!QTest::qWaitFor([&] { return !preview.Busy() && !preview.MovieImage().isNull(); }, 20000)) {
        std::fprintf(stderr, "window_shots: the preview did not come\n");
    }
    shots.Take("7-preview");
    shots.m_window.findChild<QToolButton*>("previewActualButton")->click();
    shots.m_window.findChild<QToolButton*>("previewWhiteButton")->click();
    shots.Take("8-preview-white-1to1");
    shots.m_window.findChild<QToolButton*>("previewDifferenceButton")->click();
    if (!QTest::qWaitFor([&] { return !preview.Busy(); }, 20000)) {
        std::fprintf(stderr, "window_shots: the difference did not come\n");
    }
    shots.Take("9-preview-difference");
    return 0;
}
