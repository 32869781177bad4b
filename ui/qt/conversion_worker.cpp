#include "ui/qt/conversion_worker.h"

#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <string>

namespace veldrin {
namespace {

// The debug channel takes each message as exactly one line.
std::string OneLine(std::string pMessage) {
    for (char& c : pMessage) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return pMessage;
}

class WindowReporter final : public ConversionReporter {
public:
    WindowReporter(ReportChannel& pChannel, const ConversionReports& pReports, std::int32_t pTotal)
        : m_channel(pChannel), m_reports(pReports), m_iTotal(pTotal) {}

    void UpdateStatusLabel(const std::string& pStr) override {
        m_channel.Call([this, text = QString::fromStdString(pStr)] { m_reports.UpdateStatusLabel(text); });
    }
    void UpdateProgress(std::int32_t pCount) override {
        m_channel.Call([this, pCount] { m_reports.UpdateProgress(pCount, m_iTotal); });
    }
    bool StopRequested() override { return m_channel.StopRequested(); }

private:
    ReportChannel& m_channel;
    const ConversionReports& m_reports;
    std::int32_t m_iTotal;
};

}  // namespace

void ReportChannel::Call(std::function<void()> pApply) {
    std::uint64_t ticket = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_bStop) {
            return;
        }
        ticket = ++m_iPosted;
    }
    // The call runs only while the window exists (Qt drops it with its
    // context) and only while no stop is requested; both are decided on the
    // window's thread, where a stop is requested.
    QMetaObject::invokeMethod(
        m_window,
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

void ReportChannel::Post(std::function<void()> pApply) {
    if (StopRequested()) {
        return;
    }
    QMetaObject::invokeMethod(
        m_window,
        [self = shared_from_this(), apply = std::move(pApply)] {
            if (!self->StopRequested()) {
                apply();
            }
        },
        Qt::QueuedConnection);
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

ConversionWorker::ConversionWorker(QObject* pWindow, ConversionReports pReports, ConversionRequest pRequest,
                                   std::vector<ConversionEntry> pEntries)
    : m_channel(std::make_shared<ReportChannel>(pWindow)),
      m_reports(std::move(pReports)),
      m_request(std::move(pRequest)),
      m_entries(std::move(pEntries)) {}

ConversionWorker::~ConversionWorker() {
    RequestStop();
    Wait();
}

void ConversionWorker::Start() {
    m_bAlive = true;
    m_thread = std::thread([this] { Run(); });
}

void ConversionWorker::RequestStop() {
    m_channel->RequestStop();
}

void ConversionWorker::Wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool ConversionWorker::IsAlive() const {
    return m_bAlive;
}

void ConversionWorker::Run() {
    WindowReporter reporter(*m_channel, m_reports, static_cast<std::int32_t>(m_entries.size()));
    try {
        Convert(m_request, m_entries, reporter);
    } catch (const std::exception& e) {
        const std::string message = OneLine(e.what());
        std::fprintf(stderr, "%s\n", message.c_str());
        reporter.UpdateStatusLabel("error: " + message);
    } catch (...) {
        std::fprintf(stderr, "%s\n", "conversion failed: unknown error");
        reporter.UpdateStatusLabel("error: conversion failed: unknown error");
    }
    m_bAlive = false;
    // The callback is copied: it may destroy this worker while it runs.
    m_channel->Post([this, ended = m_reports.Ended] { ended(this); });
}

}  // namespace veldrin
