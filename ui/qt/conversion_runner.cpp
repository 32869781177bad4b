#include "ui/qt/conversion_runner.h"

#include <algorithm>
#include <utility>

#include "ui/model/resource_list.h"
#include "ui/qt/conversion_worker.h"

namespace veldrin {
namespace {

// Takes pWorker out of pWorkers: the owner, or null when it is not there.
std::unique_ptr<ConversionWorker> Take(std::vector<std::unique_ptr<ConversionWorker>>& pWorkers,
                                       ConversionWorker* pWorker) {
    const auto it = std::find_if(pWorkers.begin(), pWorkers.end(), [&](const std::unique_ptr<ConversionWorker>& pEach) {
        return pEach.get() == pWorker;
    });
    if (it == pWorkers.end()) {
        return nullptr;
    }
    std::unique_ptr<ConversionWorker> worker = std::move(*it);
    pWorkers.erase(it);
    return worker;
}

}  // namespace

ConversionRunner::ConversionRunner(std::shared_ptr<BitmapCache> pCache, QObject* pParent)
    : QObject(pParent), m_cache(std::move(pCache)) {}

// Tells no one: its owner is going too.
ConversionRunner::~ConversionRunner() {
    StopWorkers();
    m_stopped.clear();  // each worker waits for its thread
}

// The one place a window's request is made: its options, the rows with
// their own encodings, and the cache the window's bitmaps are in.
void ConversionRunner::Start(const std::filesystem::path& pOutput, const WindowOptions& pOptions,
                             const ResourceList& pList) {
    ConversionRequest request;
    request.OutputPath = pOutput;
    request.CompFlag = pOptions.Compress;
    request.Options = pOptions.Encoding;
    request.Classes = pOptions.Classes;
    request.Package = pOptions.Package;
    request.Smooth = pOptions.Smooth;
    request.Cache = m_cache.get();  // what the preview and the sizes encoded is not encoded again
    auto worker = std::make_unique<ConversionWorker>(std::move(request), pList.Snapshot());
    ConversionWorker* started = worker.get();
    connect(started, &ConversionWorker::StatusChanged, this, &ConversionRunner::StatusChanged);
    connect(started, &ConversionWorker::ProgressChanged, this, &ConversionRunner::ProgressChanged);
    connect(
        started, &ConversionWorker::Ended, this, [this, started] { OnEnded(started); }, Qt::QueuedConnection);
    m_running.push_back(std::move(worker));
    started->Start();
    emit RunningChanged(true);
}

void ConversionRunner::StopAll() {
    if (!m_running.empty()) {
        StopWorkers();
        emit RunningChanged(false);
    }
}

void ConversionRunner::StopWorkers() {
    for (auto& worker : m_running) {
        worker->RequestStop();
        m_stopped.push_back(std::move(worker));
    }
    m_running.clear();
}

void ConversionRunner::OnEnded(ConversionWorker* pWorker) {
    if (Take(m_stopped, pWorker)) {
        return;  // a stopped worker ends unannounced
    }
    const std::unique_ptr<ConversionWorker> worker = Take(m_running, pWorker);
    if (!worker) {
        return;
    }
    if (worker->Result() == ConversionWorker::Outcome::Completed) {
        emit Completed(worker->Request().OutputPath, worker->Summary());
    } else if (worker->Result() == ConversionWorker::Outcome::Failed) {
        const bool entry = worker->FailedEntry() < worker->Entries().size();
        emit Failed(entry ? worker->Entries()[worker->FailedEntry()].FileName : std::filesystem::path(),
                    worker->FailureMessage());
    }
    emit RunningChanged(!m_running.empty());
    emit Ended();
}

}  // namespace veldrin
