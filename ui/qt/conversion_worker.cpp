#include "ui/qt/conversion_worker.h"

#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <string>

#include "base/escape.h"

namespace veldrin {

void ReportChannel::Call(std::function<void()> pApply) {
    std::uint64_t ticket = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_bStop) {
            return;
        }
        ticket = ++m_iPosted;
    }
    // The call runs only while the context exists (Qt drops it with its
    // context) and only while no stop is requested; both are decided on the
    // context's thread, where a stop is requested.
    QMetaObject::invokeMethod(
        m_context,
        [self = shared_from_this(), ticket, apply = std::move(pApply)] {
            if (self->StopRequested()) {
                return;
            }
            apply();
            {
                const std::lock_guard lock(self->m_mutex);
                self->m_iApplied = ticket;
            }
            self->m_applied.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_applied.wait(lock, [&] { return m_bStop || m_iApplied >= ticket; });
}

void ReportChannel::RequestStop() {
    {
        const std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_applied.notify_all();
}

bool ReportChannel::StopRequested() const {
    const std::lock_guard lock(m_mutex);
    return m_bStop;
}

ConversionWorker::ConversionWorker(ConversionRequest pRequest, std::vector<ConversionEntry> pEntries, QObject* pParent)
    : QObject(pParent),
      m_channel(std::make_shared<ReportChannel>(this)),
      m_request(std::move(pRequest)),
      m_entries(std::move(pEntries)) {}

ConversionWorker::~ConversionWorker() {
    RequestStop();
    Wait();
}

void ConversionWorker::Start() {
    m_thread = std::thread([this] { Run(); });
}

void ConversionWorker::RequestStop() {
    m_stop.request_stop();
    m_channel->RequestStop();
}

void ConversionWorker::Wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ConversionWorker::Run() {
    m_iFailedEntry = m_entries.size();
    try {
        const ConversionResult result = Convert(m_request, m_entries, *this, m_summary);
        m_outcome = result == ConversionResult::Completed ? Outcome::Completed : Outcome::Stopped;
    } catch (const std::exception& e) {
        m_outcome = Outcome::Failed;
        // One line on the debug channel and in the status label, whatever the file names hold.
        m_strFailure = EscapeControlCharacters(e.what());
        if (const auto* entryError = dynamic_cast<const EntryError*>(&e)) {
            m_iFailedEntry = entryError->Entry();
        }
        std::fprintf(stderr, "%s\n", m_strFailure.c_str());
        UpdateStatusLabel("error: " + m_strFailure);
    } catch (...) {
        m_outcome = Outcome::Failed;
        m_strFailure = "conversion failed: unknown error";
        std::fprintf(stderr, "%s\n", m_strFailure.c_str());
        UpdateStatusLabel("error: " + m_strFailure);
    }
    // Not waited for, and sent after a stop too (only reports are called
    // off): the owner destroys this worker when it hears it, joining this
    // thread.
    emit Ended();
}

void ConversionWorker::UpdateStatusLabel(const std::string& pStr) {
    m_channel->Call([this, text = QString::fromStdString(pStr)] { emit StatusChanged(text); });
}

void ConversionWorker::UpdateProgress(std::int32_t pCount) {
    const auto total = static_cast<std::int32_t>(m_entries.size());
    m_channel->Call([this, pCount, total] { emit ProgressChanged(pCount, total); });
}

std::stop_token ConversionWorker::StopToken() const { return m_stop.get_token(); }

}  // namespace veldrin
