// veldrin_preview_bench ICON_FOLDER PHOTO_FOLDER OUT_DIR
//
// The window's background work, driven as a user drives it on Qt's offscreen
// platform: every image of ICON_FOLDER added at once (control back to the
// event loop, all thumbnails in, all sizes in, the longest the event loop was
// kept waiting meanwhile), some of them previewed (peak memory, the cache's
// bound), then the photos: the preview after a quality change, and a
// conversion through the window once the cache is warm against one without
// it. bench/run.py sets these figures against veldrin-pack and the floor.
//
// Prints "key value" lines; times in seconds.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/bitmap_cache.h"
#include "conversion/conversion.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/main_window.h"
#include "ui/qt/preview_pane.h"

namespace veldrin::bench {
namespace {

// The longest gap between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_iLongest = std::max(m_iLongest, m_clock.restart()); });
    }
    void Start() {
        m_iLongest = 0;
        m_clock.start();
        m_timer.start();
    }
    double LongestMs() const { return static_cast<double>(m_iLongest); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_iLongest = 0;
};

std::vector<std::filesystem::path> Images(const std::filesystem::path& pFolder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(pFolder)) {
        if (entry.path().extension() == ".png") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

QStringList ToList(const std::vector<std::filesystem::path>& pFiles) {
    QStringList list;
    for (const auto& file : pFiles) {
        list << QString::fromStdString(file.string());
    }
    return list;
}

double Seconds(const QElapsedTimer& pClock) { return static_cast<double>(pClock.nsecsElapsed()) * 1e-9; }

void Print(const char* pKey, double pValue) { std::printf("%s %.6f\n", pKey, pValue); }

long PeakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024;
}

// Runs the event loop until pDone holds, looking every millisecond. Unlike
// QTest::qWaitFor, which sleeps 10 ms between turns, the loop wakes for every
// event at once, as the application's own loop does: a worker waiting for the
// window to take its report is not kept waiting by the benchmark.
void WaitFor(const std::function<bool()>& pDone) {
    if (pDone()) {
        return;
    }
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (pDone()) {
            loop.quit();
        }
    });
    look.start();
    loop.exec();
}

class Quiet : public ConversionReporter {
public:
    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t) override {}
};

int Run(const std::filesystem::path& pIcons, const std::filesystem::path& pPhotos, const std::filesystem::path& pOut) {
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "preview bench: the window did not show\n");
        return 1;
    }
    auto* table = window.findChild<QTableView*>(QStringLiteral("imageTable"));
    auto* add = window.findChild<QPushButton*>(QStringLiteral("addButton"));
    auto* remove = window.findChild<QPushButton*>(QStringLiteral("removeButton"));
    auto* convert = window.findChild<QPushButton*>(QStringLiteral("convertButton"));
    auto* slider = window.findChild<QSlider*>(QStringLiteral("qualitySlider"));
    StallMeter stalls;

    // ---- icons: add, thumbnails, sizes, previews
    const std::vector<std::filesystem::path> icons = Images(pIcons);
    window.SetOpenFileDialog([list = ToList(icons)](QWidget*) { return list; });
    QElapsedTimer clock;
    clock.start();
    add->click();
    Print("icons", static_cast<double>(icons.size()));
    Print("add_return_seconds", Seconds(clock));
    stalls.Start();  // from here on, the list is in: what waits is the background work's
    WaitFor([&] { return window.Survey().ThumbnailsPending() == 0; });
    Print("thumbnails_seconds", Seconds(clock));
    WaitFor([&] { return window.Survey().SizesPending() == 0; });
    Print("sizes_seconds", Seconds(clock));
    Print("add_longest_stall_seconds", stalls.LongestMs() / 1000);
    stalls.Start();
    for (int row = 0; row < 200; row += 10) {
        table->selectRow(row);
        WaitFor([&] { return !window.Preview().Busy(); });
    }
    slider->setValue(6);  // every icon encoded again, one previewed
    WaitFor([&] { return window.Survey().SizesPending() == 0 && !window.Preview().Busy(); });
    Print("icons_quality_longest_stall_seconds", stalls.LongestMs() / 1000);
    Print("icons_peak_rss_bytes", static_cast<double>(PeakRssBytes()));
    Print("cache_bound_bytes", static_cast<double>(window.Cache().Bound()));
    Print("cache_held_bytes", static_cast<double>(window.Cache().HeldBytes()));

    // ---- photos: the preview after a quality change, warm against cold conversion
    table->selectAll();
    remove->click();
    slider->setValue(8);
    const std::vector<std::filesystem::path> photos = Images(pPhotos);
    window.SetOpenFileDialog([list = ToList(photos)](QWidget*) { return list; });
    add->click();
    table->selectRow(0);
    WaitFor([&] { return window.Survey().SizesPending() == 0 && !window.Preview().Busy(); });
    stalls.Start();
    clock.restart();
    slider->setValue(7);
    WaitFor([&] { return !window.Preview().Busy() && window.Preview().ShownQuality() == 70; });
    Print("preview_seconds", Seconds(clock));
    WaitFor([&] { return window.Survey().SizesPending() == 0; });
    Print("photos_longest_stall_seconds", stalls.LongestMs() / 1000);

    // The preview's own job, without the window: read, decode, encode, read back, composite.
    {
        BitmapCache fresh;
        clock.restart();
        MakePreview(fresh, photos.front(), u"photo", EncodingOptions{60}, false);
        Print("preview_job_seconds", Seconds(clock));
    }

    QSignalSpy ended(&window, &MainWindow::ConversionEnded);
    const QString warmPath = QString::fromStdString((pOut / "preview-warm.swf").string());
    window.SetSaveFileDialog([warmPath](QWidget*, const QString&) { return warmPath; });
    clock.restart();
    convert->click();
    WaitFor([&] { return ended.count() > 0; });
    Print("warm_convert_seconds", Seconds(clock));

    // The same list and quality, no cache: what Convert costs from scratch.
    ConversionRequest request{pOut / "preview-cold.swf", false, {.JpegQuality = 70}, 0};
    Quiet quiet;
    clock.restart();
    Convert(request, window.Items().Snapshot(), quiet);
    Print("cold_convert_seconds", Seconds(clock));
    const bool same = std::filesystem::file_size(pOut / "preview-warm.swf") ==
                          std::filesystem::file_size(pOut / "preview-cold.swf") &&
                      std::system(("cmp -s '" + (pOut / "preview-warm.swf").string() + "' '" +
                                   (pOut / "preview-cold.swf").string() + "'")
                                      .c_str()) == 0;
    Print("warm_cold_identical", same ? 1 : 0);
    Print("peak_rss_bytes", static_cast<double>(PeakRssBytes()));
    return 0;
}

}  // namespace
}  // namespace veldrin::bench

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: veldrin_preview_bench ICON_FOLDER PHOTO_FOLDER OUT_DIR\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    return veldrin::bench::Run(argv[1], argv[2], argv[3]);
}
