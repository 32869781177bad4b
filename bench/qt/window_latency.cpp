// veldrin_window_latency [ROWS]: how long the window's event loop is blocked
// while a user adds ROWS images (20,000 by default) in one go, the header
// checks fill in their marks, the list is sorted by each column and half of
// it is removed. Offscreen, driven through the window's own slots and widgets.
// A probe timer runs every few milliseconds; the longest gap between two of
// its ticks, less its interval, is the longest time nothing else could run.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ui/qt/main_window.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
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
