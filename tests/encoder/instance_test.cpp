#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>
#include <vector>

#include "encoder/tag_maker.h"
#include "encoder/zlib_wrapper.h"

namespace veldrin {
namespace {

// Many threads ask for the single instances at the same moment; all must see
// one complete object, and the builders must run side by side.
TEST(Instances, CreatedOnceUnderConcurrentFirstUse) {
    constexpr int kThreads = 16;
    std::barrier start(kThreads);
    std::vector<const void*> tagMakers(kThreads), zlibs(kThreads);
    std::vector<Bytes> results(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            const auto index = static_cast<std::size_t>(i);
            tagMakers[index] = &TagMaker::Instance();
            zlibs[index] = &ZlibWrapper::Instance();
            results[index] = TagMaker::Instance().GetDefineBitsJPEG3(1, Bytes{0xFF, 0xD8}, Bytes(4096, 0x7F));
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(std::set<const void*>(tagMakers.begin(), tagMakers.end()).size(), 1u);
    EXPECT_EQ(std::set<const void*>(zlibs.begin(), zlibs.end()).size(), 1u);
    for (const Bytes& r : results) {
        EXPECT_EQ(r, results[0]);
    }
}

}  // namespace
}  // namespace veldrin
