#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion.h"

namespace veldrin {

// Synchronous calls from a worker onto the thread of a Qt object, which can
// be called off. A worker that is waiting for its call to be applied is
// released by RequestStop(), and from then on nothing more is applied. So
// the owner may stop a worker and then wait for it without a deadlock: the
// worker never waits for an owner that is waiting for it.
class ReportChannel : public std::enable_shared_from_this<ReportChannel> {
public:
    explicit ReportChannel(QObject* pContext) : m_context(pContext) {}

    // Worker thread: runs pApply on the context's thread and waits until it
    // has run. Returns at once, without running it, once a stop is requested.
    void Call(std::function<void()> pApply);

    // Context's thread. Calls queued before it are dropped unrun.
    void RequestStop();
    bool StopRequested() const;

private:
    QObject* m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_applied;
    bool m_bStop = false;
    std::uint64_t m_iPosted = 0;
    std::uint64_t m_iApplied = 0;
};

// One conversion on its own thread: Convert over a snapshot of the list,
// taken when the user confirmed the output file. The worker is the
// conversion's reporter: each report is emitted as a signal on the thread
// that made the worker, through the channel, and the worker waits until it
// has been. It knows nothing of who listens.
class ConversionWorker final : public QObject, private ConversionReporter {
    Q_OBJECT

public:
    ConversionWorker(ConversionRequest pRequest, std::vector<ConversionEntry> pEntries, QObject* pParent = nullptr);
    ~ConversionWorker() override;  // stops and waits
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;

    void Start();
    // Owner's thread; returns at once. The worker ends at its next stopping
    // point (a row of the image in hand, or a step of it) without writing
    // anything; it no longer reports, nor waits for its owner.
    void RequestStop();
    void Wait();  // owner's thread; safe once RequestStop() has been called

    // How the body ended; read on the owner's thread once Ended was emitted.
    enum class Outcome { Running, Completed, Stopped, Failed };
    Outcome Result() const { return m_outcome; }
    const std::string& FailureMessage() const { return m_strFailure; }  // one line
    // The entry the conversion failed at, when it was one; entries' size() otherwise.
    std::size_t FailedEntry() const { return m_iFailedEntry; }
    const ConversionRequest& Request() const { return m_request; }
    const MovieSummary& Summary() const { return m_summary; }  // once Completed
    const std::vector<ConversionEntry>& Entries() const { return m_entries; }

signals:
    void StatusChanged(const QString& pText);
    void ProgressChanged(std::int32_t pCount, std::int32_t pTotal);
    // The body has returned, whatever its outcome, after a stop too. Emitted
    // on the worker's thread, as its last act: connect it queued.
    void Ended();

private:
    void Run();
    void UpdateStatusLabel(const std::string& pStr) override;
    void UpdateProgress(std::int32_t pCount) override;
    std::stop_token StopToken() const override;

    std::shared_ptr<ReportChannel> m_channel;
    std::stop_source m_stop;
    ConversionRequest m_request;
    std::vector<ConversionEntry> m_entries;
    std::thread m_thread;
    // Written by the worker before it emits Ended, read after.
    Outcome m_outcome = Outcome::Running;
    std::string m_strFailure;
    std::size_t m_iFailedEntry = 0;
    MovieSummary m_summary;
};

}  // namespace veldrin
