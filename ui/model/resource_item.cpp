/*
 * Builds one image entry from a path and tests file extensions. An entry gets a clock-seeded
 * index, its path, an instance name derived from the path, and its size in kilobytes read from
 * disk. Reading the size can throw, and then no entry exists. The extension test accepts four
 * formats, in any letter case.
 */
#include "ui/model/resource_item.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <ratio>
#include <utility>

namespace veldrin {
namespace {

// First draw of a generator seeded from the clock in 100 ns ticks; items made
// within one tick share the value. Nothing depends on it beyond identity.
std::int32_t DrawUniqueIndex() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto ticks = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    // Only the low 32 bits of the tick count seed the engine, so the seed wraps around over time.
    const auto seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks.count()) & 0xFFFFFFFFu);
    std::mt19937 engine(seed);
    std::uniform_int_distribution<std::int32_t> draw(0, 2147483646);
    return draw(engine);
}

float KilobytesOf(const std::filesystem::path& pFileName) {
    const std::uintmax_t bytes = std::filesystem::file_size(pFileName);
    // 0.0009765625 is exactly 1/1024, so 2048 bytes give exactly 2.0.
    return static_cast<float>(bytes) * 0.0009765625f;
}

}  // namespace

ResourceItem::ResourceItem(std::filesystem::path pFileName)
    : m_iUniqueIndex(DrawUniqueIndex()),
      m_strFileName(std::move(pFileName)),
      m_strInstanceName(DeriveInstanceName(m_strFileName.native())),
      m_fFileSize(KilobytesOf(m_strFileName)) {}

bool IsImageExtension(std::string_view pExtension) {
    static constexpr std::array<std::string_view, 4> kTaken = {".png", ".jpg", ".jpeg", ".gif"};
    const auto sameIgnoringCase = [pExtension](std::string_view pTaken) {
        // Taking both ranges, std::equal also compares the lengths, so ".pn" or ".pngx" fail. Only
        // pExtension is lowered here, because the taken names are already lower case.
        return std::equal(pExtension.begin(), pExtension.end(), pTaken.begin(), pTaken.end(),
                          [](char pX, char pY) { return (pX >= 'A' && pX <= 'Z' ? pX - 'A' + 'a' : pX) == pY; });
    };
    return std::any_of(kTaken.begin(), kTaken.end(), sameIgnoringCase);
}

}  // namespace veldrin
