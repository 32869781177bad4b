#pragma once

#include <QObject>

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

class MainWindow;

// Synchronous calls from a worker onto the thread of a window, which can be
// called off. A worker that is waiting for its call to be applied is released
// by RequestStop(), and from then on nothing more reaches the window. So the
// window may stop a worker and then wait for it without a deadlock: the
// worker never waits for a window that is waiting for it.
class ReportChannel : public std::enable_shared_from_this<ReportChannel> {
public:
    explicit ReportChannel(QObject* pWindow) : m_window(pWindow) {}

    // Worker thread: runs pApply on the window's thread and waits until it
    // has run. Returns at once, without running it, once a stop is requested.
    void Call(std::function<void()> pApply);

    // Window thread. Calls queued before it are dropped unrun.
    void RequestStop();
    bool StopRequested() const;

private:
    QObject* m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_applied;
    bool m_bStop = false;
    std::uint64_t m_iPosted = 0;
    std::uint64_t m_iApplied = 0;
};

// One conversion on its own thread: Convert over a snapshot of the list,
// taken when the user confirmed the output file. The worker is the
// conversion's reporter: each report is applied to the window through the
// channel, and the worker waits until it has been.
class ConversionWorker final : private ConversionReporter {
public:
    ConversionWorker(MainWindow& pWindow, ConversionRequest pRequest, std::vector<ConversionEntry> pEntries);
    ~ConversionWorker() override;  // stops and waits
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;

    void Start();
    // Window thread; returns at once. The worker ends at its next stopping
    // point (a row of the image in hand, or a step of it) without writing
    // anything; it no longer reports, nor waits for the window.
    void RequestStop();
    void Wait();  // window thread; safe once RequestStop() has been called

    // How the body ended; read on the window thread once its end is told.
    enum class Outcome { Running, Completed, Stopped, Failed };
    Outcome Result() const { return m_outcome; }
    const std::string& FailureMessage() const { return m_strFailure; }  // one line
    // The entry the conversion failed at, when it was one; entries' size() otherwise.
    std::size_t FailedEntry() const { return m_iFailedEntry; }
    const ConversionRequest& Request() const { return m_request; }
    const MovieSummary& Summary() const { return m_summary; }  // once Completed
    const std::vector<ConversionEntry>& Entries() const { return m_entries; }

private:
    void Run();
    void UpdateStatusLabel(const std::string& pStr) override;
    void UpdateProgress(std::int32_t pCount) override;
    std::stop_token StopToken() const override;

    MainWindow& m_window;
    std::shared_ptr<ReportChannel> m_channel;
    std::stop_source m_stop;
    ConversionRequest m_request;
    std::vector<ConversionEntry> m_entries;
    std::thread m_thread;
    // Written by the worker before it posts its end, read after.
    Outcome m_outcome = Outcome::Running;
    std::string m_strFailure;
    std::size_t m_iFailedEntry = 0;
    MovieSummary m_summary;
};

}  // namespace veldrin
