#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/bitmap_cache.h"
#include "conversion/conversion.h"
#include "ui/qt/options_panel.h"

namespace veldrin {

class ConversionWorker;
class ResourceList;

// The window's conversions: each confirmed Convert starts a worker here, and
// the runner owns it until its end, or a stop, has been heard. Several may
// run at once. What a worker reports reaches the runner's signals; the
// owner's thread is the only one that calls the runner or hears them.
class ConversionRunner : public QObject {
    Q_OBJECT

public:
    // pCache: what previews and sizes encoded, for every conversion to reuse.
    explicit ConversionRunner(std::shared_ptr<BitmapCache> pCache, QObject* pParent = nullptr);
    ~ConversionRunner() override;  // stops every worker and waits for them

    // Converts a snapshot of pList, taken now, into pOutput with pOptions
    // (each row's own encoding winning), on a new worker.
    void Start(const std::filesystem::path& pOutput, const WindowOptions& pOptions, const ResourceList& pList);
    // Asks every running worker to stop and returns at once: each ends at its
    // next stopping point (a row of the image in hand), writing no file and
    // reporting nothing; it is counted as stopping until it has.
    void StopAll();

    // Conversions started and neither ended nor stopped.
    std::size_t Running() const { return m_running.size(); }
    // Stopped conversions whose worker has not reached its stopping point yet.
    std::size_t Stopping() const { return m_stopped.size(); }

signals:
    void StatusChanged(const QString& pText);
    void ProgressChanged(std::int32_t pCount, std::int32_t pTotal);
    // A running conversion wrote pMovie.
    void Completed(const std::filesystem::path& pMovie, const MovieSummary& pSummary);
    // A running conversion failed; pFile is the entry it failed at, empty when
    // the failure was not an entry's.
    void Failed(const std::filesystem::path& pFile, const std::string& pMessage);
    // Whether any conversion runs, after a start, a stop or an end.
    void RunningChanged(bool pRunning);
    // A running conversion has ended, whatever its outcome; not told after a stop.
    void Ended();

private:
    void StopWorkers();
    void OnEnded(ConversionWorker* pWorker);

    std::shared_ptr<BitmapCache> m_cache;
    std::vector<std::unique_ptr<ConversionWorker>> m_running;
    std::vector<std::unique_ptr<ConversionWorker>> m_stopped;
};

}  // namespace veldrin
