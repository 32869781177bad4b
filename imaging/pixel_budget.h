#pragma once

// One budget for the decoded pixels of the whole process. Every pixel buffer
// a decoder makes claims its bytes first, so images decoded at once (the
// packer's jobs, the window's survey and preview) never hold more than the
// budget together: a claim that does not fit waits until enough is released.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace veldrin {

// As much as the largest image Veldrin accepts (kMaxPixels at 4 bytes a
// pixel): any number of jobs together decode no more than one such image,
// and images of a usual size (12 megapixels take 48 MiB) still run side by
// side.
constexpr std::uint64_t kPixelBudgetBytes = std::uint64_t{1} << 30;

class PixelBudget;

// Bytes claimed from a budget, given back when the last owner drops it.
class PixelClaim {
public:
    PixelClaim(PixelBudget& pBudget, std::uint64_t pBytes, std::thread::id pHolder);
    ~PixelClaim();
    PixelClaim(const PixelClaim&) = delete;
    PixelClaim& operator=(const PixelClaim&) = delete;

private:
    PixelBudget& m_budget;
    std::uint64_t m_iBytes;
    std::thread::id m_holder;
};

class PixelBudget {
public:
    explicit PixelBudget(std::uint64_t pBytes) : m_iBytes(pBytes) {}
    PixelBudget(const PixelBudget&) = delete;
    PixelBudget& operator=(const PixelBudget&) = delete;

    // The process's budget of kPixelBudgetBytes, which every decoder claims from.
    static PixelBudget& Shared();

    // Waits, in the order asked, until pBytes fit beside what is claimed, or
    // nothing is claimed at all: one image larger than the budget still runs,
    // alone. A thread that holds a claim already never waits, since what it
    // would wait for may be its own. Throws Stopped once pStop is requested
    // while it waits.
    std::shared_ptr<const PixelClaim> Claim(std::uint64_t pBytes, const std::stop_token& pStop = {});

    std::uint64_t Bytes() const { return m_iBytes; }
    std::uint64_t InUse() const;
    std::size_t Waiting() const;

private:
    friend class PixelClaim;
    void Release(std::uint64_t pBytes, std::thread::id pHolder);

    const std::uint64_t m_iBytes;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_released;
    std::uint64_t m_iInUse = 0;
    std::uint64_t m_iNextTicket = 0;
    std::deque<std::uint64_t> m_waiting;               // tickets, in the order asked
    std::map<std::thread::id, std::size_t> m_holders;  // claims held, by the thread that made them
};

}  // namespace veldrin
