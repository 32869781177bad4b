// veldrin_window_latency [ROWS]: how long the window's event loop is blocked
// while a user adds ROWS images (20,000 by default) in one go, the header
// checks fill in their marks, the list is sorted by each column and half of
// it is removed. Offscreen, driven through the window's own slots and widgets.
// A probe timer runs every few milliseconds; the longest gap between two of
// its ticks, less its interval, is the longest time nothing else could run.
// First, in a window of its own, the memory the process holds once 500
// photos of 2 megapixels are listed and sized (thumbnails, sizes, the
// preview of one), against the 300 MB the window may take.
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/memory.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/main_window.h"
#include "ui/qt/preview_pane.h"

namespace {

constexpr int kProbeMs = 2;
constexpr double kTargetMs = 200;

// Ticks while operations run; remembers the longest gap between two ticks.
class Probe {
public:
    Probe() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_iLongest = std::max(m_iLongest, now - m_iLast);
            m_iLast = now;
        });
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    void Start() {
        m_clock.start();
        m_iLast = 0;
        m_iLongest = 0;
        m_timer.start(kProbeMs);
    }
    double StopMs() {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        m_iLongest = std::max(m_iLongest, now - m_iLast);
        return std::max(0.0, static_cast<double>(m_iLongest) / 1e6 - kProbeMs);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_iLast = 0;
    qint64 m_iLongest = 0;
};

// Posts pOperation to the event loop, then runs the loop until pSettled
// holds (and 100 ms more), returning the longest block and the whole time.
std::pair<double, double> Measure(const std::function<void()>& pOperation, const std::function<bool()>& pSettled) {
    Probe probe;
    QElapsedTimer total;
    probe.Start();
    total.start();
    QTimer::singleShot(0, pOperation);
    QApplication::processEvents();
    QElapsedTimer quiet;
    quiet.start();
    while (!pSettled() || quiet.elapsed() < 100) {
        if (!pSettled()) {
            quiet.restart();
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double wholeMs = static_cast<double>(total.nsecsElapsed()) / 1e6 - 100;
    return {probe.StopMs(), wholeMs};
}

void Report(const std::string& pWhat, std::pair<double, double> pFigures) {
    std::printf("%-34s %10.1f ms %12.1f ms   %s\n", pWhat.c_str(), pFigures.first, pFigures.second,
                pFigures.first <= kTargetMs ? "met" : "MISSED");
    std::fflush(stdout);
}

// A small real PNG under pRows names (hard links: no disk, real headers to check).
QStringList MakeImages(const std::filesystem::path& pFolder, int pRows) {
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
        0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::filesystem::create_directories(pFolder);
    const std::filesystem::path original = pFolder / "original.png";
    std::ofstream(original, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    QStringList files;
    // Names in no order, so that every sort moves rows.
    for (int i = 0; i < pRows; ++i) {
        const int scrambled = static_cast<int>((static_cast<long long>(i) * 7919) % pRows);
        const std::filesystem::path link = pFolder / ("image_" + std::to_string(scrambled) + ".png");
        std::error_code error;
        std::filesystem::create_hard_link(original, link, error);
        files << QString::fromStdString(link.string());
    }
    return files;
}

// The process's resident memory now and at its peak, in MB, from /proc.
std::pair<double, double> ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double now = 0;
    double peak = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            now = std::stod(line.substr(6)) / 1024;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::stod(line.substr(6)) / 1024;
        }
    }
    return {now, peak};
}

// pRows names for ten distinct 1920 × 1080 JPEG photos of noise over
// gradients (hard links: each name is encoded and kept on its own).
QStringList MakePhotos(const std::filesystem::path& pFolder, int pRows) {
    std::filesystem::create_directories(pFolder);
    constexpr int kDistinct = 10;
    for (int p = 0; p < kDistinct; ++p) {
        QImage photo(1920, 1080, QImage::Format_RGB32);
        std::uint32_t noise = 2463534242U + static_cast<std::uint32_t>(p);
        for (int y = 0; y < photo.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                const int grain = static_cast<int>(noise % 24);
                row[x] = qRgb((x / 8 + p * 20 + grain) % 256, (y / 5 + grain) % 256, (x + y + p * 9) / 12 % 256);
            }
        }
        photo.save(QString::fromStdString((pFolder / ("photo_" + std::to_string(p) + ".jpg")).string()), "JPG", 90);
    }
    QStringList files;
    for (int i = 0; i < pRows; ++i) {
        const std::filesystem::path link = pFolder / ("row_" + std::to_string(i) + ".jpg");
        std::error_code error;
        std::filesystem::create_hard_link(pFolder / ("photo_" + std::to_string(i % kDistinct) + ".jpg"), link, error);
        files << QString::fromStdString(link.string());
    }
    return files;
}

void MeasureMemory(const std::filesystem::path& pFolder) {
    constexpr int kPhotos = 500;
    constexpr double kTargetMb = 300;
    const QStringList files = MakePhotos(pFolder, kPhotos);
    const double before = ResidentMb().first;
    veldrin::MainWindow window;
    window.SetOpenFileDialog([&](QWidget*) { return files; });
    window.show();
    QElapsedTimer clock;
    clock.start();
    window.onAdd();
    auto* table = window.findChild<QTableView*>();
    table->selectRow(0);  // one preview, as a user looks at one
    const auto busy = [&] {
        return window.CheckingImages() || window.Survey().SizesPending() > 0 ||
               window.Survey().ThumbnailsPending() > 0 || window.Preview().Busy();
    };
    while (table->model()->rowCount() < kPhotos || busy()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    const double sizedS = static_cast<double>(clock.elapsed()) / 1000;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    const auto [now, peak] = ResidentMb();
    std::printf("%-34s %10.0f MB %12.0f MB   sized in %.1f s; %.0f MB at start, %zu MB of bitmaps kept   %s\n",
                "500 photos of 2 MP, sized", now, peak, sizedS, before, window.Cache().HeldBytes() >> 20,
                now <= kTargetMb ? "met" : "MISSED");
    std::fflush(stdout);
    std::error_code error;
    std::filesystem::remove_all(pFolder, error);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    veldrin::KeepFreedBuffersForReuse();  // as the program does
    QApplication app(argc, argv);
    // The windows remember their options and size into a folder of the run's own.
    const QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    std::printf("%-34s %13s %15s   (target: resident <= 300 MB)\n", "window memory, offscreen", "resident", "peak");
    MeasureMemory(std::filesystem::temp_directory_path() /
                  ("veldrin-window-photos-" + std::to_string(QCoreApplication::applicationPid())));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("veldrin-window-bench-" + std::to_string(QCoreApplication::applicationPid()));
    const QStringList files = MakeImages(folder, rows);

    veldrin::MainWindow window;
    window.SetOpenFileDialog([&](QWidget*) { return files; });
    window.show();
    QApplication::processEvents();
    auto* table = window.findChild<QTableView*>();
    const auto settled = [&] { return !window.CheckingImages(); };

    std::printf("%-34s %13s %15s   (target: longest block <= %.0f ms)\n", "window, offscreen", "longest block",
                "whole operation", kTargetMs);
    const auto allAdded = [&] { return table->model()->rowCount() == rows && settled(); };
    Report("add " + std::to_string(rows) + " rows, checks filled in", Measure([&] { window.onAdd(); }, allAdded));
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const std::string name = table->model()->headerData(column, Qt::Horizontal).toString().toStdString();
        Report("sort by " + name, Measure([&] { window.onHeaderClicked(column); }, settled));
        Report("sort by " + name + " again", Measure([&] { window.onHeaderClicked(column); }, settled));
    }
    // The first half, as a click on the first row and a shift-click on the middle one select it.
    const int half = table->model()->rowCount() / 2;
    const auto removeHalf = [&] {
        const QItemSelection firstHalf(table->model()->index(0, 0), table->model()->index(half - 1, 0));
        table->selectionModel()->select(firstHalf, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        window.onRemove();
    };
    Report("remove half (" + std::to_string(half) + " rows)", Measure(removeHalf, settled));
    std::printf("rows left: %d\n", table->model()->rowCount());
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return 0;
}
