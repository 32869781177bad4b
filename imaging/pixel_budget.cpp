/*
 * PixelBudget hands out byte claims from a fixed total. Claim gives each thread without a claim a
 * ticket and waits under the mutex until that ticket is first in line and its bytes fit. It then
 * counts the bytes, and the calling thread in m_holders, and returns a shared PixelClaim. When the
 * last owner drops the PixelClaim, its destructor calls Release, which subtracts the bytes, lowers
 * the thread's count and wakes the waiters. A thread already in m_holders skips the queue.
 */
#include "imaging/pixel_budget.h"

#include <algorithm>

#include "base/stop.h"

namespace veldrin {

PixelClaim::PixelClaim(PixelBudget& pBudget, std::uint64_t pBytes, std::thread::id pHolder)
    : m_budget(pBudget), m_iBytes(pBytes), m_holder(pHolder) {}

PixelClaim::~PixelClaim() { m_budget.Release(m_iBytes, m_holder); }

PixelBudget& PixelBudget::Shared() {
    static PixelBudget budget(kPixelBudgetBytes);
    return budget;
}

std::shared_ptr<const PixelClaim> PixelBudget::Claim(std::uint64_t pBytes, const std::stop_token& pStop) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (!m_holders.contains(self)) {
        const std::uint64_t ticket = m_iNextTicket++;
        m_waiting.push_back(ticket);
        // Only the front ticket may proceed, so a small later claim never overtakes a large
        // earlier one. The free bytes are clamped at zero because m_iInUse can exceed the budget
        // through a lone oversized claim or a holder's extra claims. Example: with a 1 GiB budget
        // and 900 MiB in use, 200 MiB waits, while 2 GiB goes ahead once nothing is claimed.
        const bool fits = m_released.wait(lock, pStop, [&] {
            return m_waiting.front() == ticket && (m_iInUse == 0 || pBytes <= m_iBytes - std::min(m_iBytes, m_iInUse));
        });
        // The ticket leaves the queue whether it fit or was stopped, so the next ticket can reach
        // the front.
        m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
        if (!fits) {
            lock.unlock();
            m_released.notify_all();  // the next in line may fit now
            throw Stopped();
        }
    }
    m_iInUse += pBytes;
    ++m_holders[self];
    lock.unlock();
    m_released.notify_all();  // the next in line may fit as well
    try {
        return std::make_shared<const PixelClaim>(*this, pBytes, self);
    } catch (...) {
        Release(pBytes, self);
        throw;
    }
}

void PixelBudget::Release(std::uint64_t pBytes, std::thread::id pHolder) {
    {
        std::lock_guard lock(m_mutex);
        m_iInUse -= pBytes;
        // At zero the thread is erased, so its next Claim queues and waits again.
        if (const auto holder = m_holders.find(pHolder); holder != m_holders.end() && --holder->second == 0) {
            m_holders.erase(holder);
        }
    }
    m_released.notify_all();
}

std::uint64_t PixelBudget::InUse() const {
    std::lock_guard lock(m_mutex);
    return m_iInUse;
}

std::size_t PixelBudget::Waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

}  // namespace veldrin
