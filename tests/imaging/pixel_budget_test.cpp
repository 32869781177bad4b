// One budget for decoded pixels: claims that fit go at once, others wait in
// the order they came, one larger than the whole budget runs alone, a thread
// that holds a claim never waits for itself, and a stop ends a wait.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "base/stop.h"
#include "imaging/pixel_budget.h"
#include "imaging_helpers.h"

namespace veldrin {
namespace {

using namespace std::chrono_literals;
using Claim = std::shared_ptr<const PixelClaim>;

// Until pBudget has pCount claims waiting (they queue before they sleep).
void UntilWaiting(const PixelBudget& pBudget, std::size_t pCount) {
    while (pBudget.Waiting() != pCount) {
        std::this_thread::sleep_for(1ms);
    }
}

TEST(PixelBudget, ClaimsThatFitGoAtOnceAndAreGivenBack) {
    PixelBudget budget(100);
    {
        const Claim a = budget.Claim(60);
        const Claim b = std::async(std::launch::async, [&] { return budget.Claim(40); }).get();
        EXPECT_EQ(budget.InUse(), 100u);
    }
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(PixelBudget, AClaimThatDoesNotFitWaitsForRoom) {
    PixelBudget budget(100);
    Claim first = budget.Claim(70);
    std::atomic<bool> got = false;
    std::thread second([&] {
        const Claim claim = budget.Claim(70);
        got = true;
    });
    UntilWaiting(budget, 1);
    EXPECT_FALSE(got);
    EXPECT_EQ(budget.InUse(), 70u);
    first.reset();
    second.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(PixelBudget, OneImageLargerThanTheBudgetRunsAlone) {
    PixelBudget budget(100);
    Claim small = budget.Claim(10);
    std::future<Claim> huge = std::async(std::launch::async, [&] { return budget.Claim(250); });
    UntilWaiting(budget, 1);
    small.reset();
    const Claim alone = huge.get();
    EXPECT_EQ(budget.InUse(), 250u);
}

// A large claim is not passed by smaller ones that came after it, so it
// cannot starve while they keep the budget busy.
TEST(PixelBudget, WaitingClaimsGoInTheOrderTheyCame) {
    PixelBudget budget(100);
    Claim held = budget.Claim(50);
    std::future<Claim> large = std::async(std::launch::async, [&] { return budget.Claim(90); });
    UntilWaiting(budget, 1);
    std::future<Claim> small = std::async(std::launch::async, [&] { return budget.Claim(20); });
    UntilWaiting(budget, 2);
    EXPECT_EQ(small.wait_for(50ms), std::future_status::timeout) << "passed the large claim";
    held.reset();
    Claim first = large.get();
    EXPECT_EQ(budget.InUse(), 90u);
    first.reset();
    EXPECT_EQ(small.get() != nullptr, true);
}

// The preview holds the movie's pixels while it decodes the file's.
TEST(PixelBudget, AThreadHoldingAClaimDoesNotWaitForItself) {
    PixelBudget budget(100);
    const Claim outer = budget.Claim(80);
    const Claim inner = budget.Claim(80);
    EXPECT_EQ(budget.InUse(), 160u);
}

TEST(PixelBudget, AStopEndsTheWaitAndTheNextInLineGoesOn) {
    PixelBudget budget(100);
    Claim held = budget.Claim(60);
    std::stop_source stop;
    std::future<void> stopped = std::async(std::launch::async, [&] { budget.Claim(60, stop.get_token()); });
    UntilWaiting(budget, 1);
    std::future<Claim> next = std::async(std::launch::async, [&] { return budget.Claim(30); });
    UntilWaiting(budget, 2);
    stop.request_stop();
    EXPECT_THROW(stopped.get(), Stopped);
    EXPECT_NE(next.get(), nullptr);
    EXPECT_EQ(budget.InUse(), 60u);
}

// Every decoder claims its pixels from the process's budget: while another
// thread holds it all, a decode waits, and goes on once it is given back.
TEST(PixelBudget, DecodersWaitForTheSharedBudget) {
    PixelBudget& shared = PixelBudget::Shared();
    std::promise<void> release;
    std::promise<void> holding;
    std::thread holder([&] {
        const Claim all = shared.Claim(shared.Bytes());
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    std::future<RgbaImage> decoded = std::async(std::launch::async, [] {
        return DecodeImage(ReadFileBytes(test::Corpus("pngsuite/basn6a08.png")), "basn6a08.png");
    });
    UntilWaiting(shared, 1);
    EXPECT_EQ(decoded.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    holder.join();
    const RgbaImage image = decoded.get();
    EXPECT_EQ(image.Width, 32u);
    EXPECT_EQ(shared.InUse(), std::uint64_t{32} * 32 * 4);
}

}  // namespace
}  // namespace veldrin
