#include "packer/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace veldrin {

namespace {

struct Prepared {
    Bytes Symbol;
    std::exception_ptr Failure;
};

// Workers claim entries in order, never more than m_iWindow ahead of the
// consumer: that bounds the decoded images (one per worker) and the finished
// symbols waiting, however long the list.
class SymbolPipeline {
public:
    SymbolPipeline(std::span<const ImageEntry> pEntries, const Packer& pPacker, unsigned pJobs)
        : m_entries(pEntries),
          m_iQuality(pPacker.JpegQuality()),
          m_iFirstId(pPacker.Count()),
          m_iFirstDepth(pPacker.Depth()),
          m_iWindow(2 * static_cast<std::size_t>(pJobs)),
          m_slots(pEntries.size()) {
        for (unsigned i = 0; i < pJobs; ++i) {
            m_workers.emplace_back([this] { Work(); });
        }
    }
    ~SymbolPipeline() {
        {
            std::lock_guard lock(m_mutex);
            m_bAbort = true;
        }
        m_changed.notify_all();
        for (std::thread& worker : m_workers) {
            worker.join();
        }
    }
    SymbolPipeline(const SymbolPipeline&) = delete;
    SymbolPipeline& operator=(const SymbolPipeline&) = delete;

    // Blocks until entry pIndex is prepared; rethrows its failure.
    Bytes Take(std::size_t pIndex) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_slots[pIndex].has_value(); });
        Prepared prepared = std::move(*m_slots[pIndex]);
        m_slots[pIndex].reset();
        m_iConsumed = pIndex + 1;
        lock.unlock();
        m_changed.notify_all();
        if (prepared.Failure) {
            std::rethrow_exception(prepared.Failure);
        }
        return std::move(prepared.Symbol);
    }

private:
    void Work() {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_bAbort || m_iNext >= m_slots.size() || m_iNext < m_iConsumed + m_iWindow;
            });
            if (m_bAbort || m_iNext >= m_slots.size()) {
                return;
            }
            const std::size_t index = m_iNext++;
            lock.unlock();
            Prepared prepared = Prepare(index);
            lock.lock();
            m_slots[index] = std::move(prepared);
            lock.unlock();
            m_changed.notify_all();
        }
    }

    Prepared Prepare(std::size_t pIndex) const {
        const ImageEntry& entry = m_entries[pIndex];
        const auto k = static_cast<std::int32_t>(pIndex);
        try {
            return {BuildImageSymbol(entry.FileName, entry.InstanceName, m_iQuality,
                                     static_cast<std::uint16_t>(m_iFirstId + 3 * k),
                                     static_cast<std::uint16_t>(m_iFirstDepth + k)),
                    nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    }

    std::span<const ImageEntry> m_entries;
    const std::int32_t m_iQuality;
    const std::int32_t m_iFirstId;
    const std::int32_t m_iFirstDepth;
    const std::size_t m_iWindow;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<Prepared>> m_slots;
    std::size_t m_iNext = 0;
    std::size_t m_iConsumed = 0;
    bool m_bAbort = false;
    std::vector<std::thread> m_workers;
};

bool AddInline(Packer& pPacker, std::span<const ImageEntry> pEntries,
               const std::function<bool(std::size_t)>& pAfterEach) {
    for (std::size_t i = 0; i < pEntries.size(); ++i) {
        pPacker.AddImageWithAlpha(pEntries[i].FileName, pEntries[i].InstanceName);
        if (!pAfterEach(i + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

bool AddImages(Packer& pPacker, std::span<const ImageEntry> pEntries, unsigned pJobs,
               const std::function<bool(std::size_t)>& pAfterEach) {
    const unsigned jobs = pJobs == 0 ? DefaultJobs() : pJobs;
    if (jobs == 1 || pEntries.size() < 2) {
        return AddInline(pPacker, pEntries, pAfterEach);
    }
    // Entries past the 16-bit id range are never prepared; adding them fails in order.
    const auto room = static_cast<std::size_t>(std::max(0, (0xFFFF - pPacker.Count() + 1) / 3));
    const std::span<const ImageEntry> fitting = pEntries.first(std::min(room, pEntries.size()));
    SymbolPipeline pipeline(fitting, pPacker, std::min<unsigned>(jobs, static_cast<unsigned>(fitting.size())));
    for (std::size_t i = 0; i < pEntries.size(); ++i) {
        pPacker.CheckRoomFor(pEntries[i].FileName);
        pPacker.AppendImageSymbol(pipeline.Take(i));
        if (!pAfterEach(i + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace veldrin
