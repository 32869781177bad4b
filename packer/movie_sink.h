#pragma once

#include <cstdint>
#include <span>

namespace veldrin {

// Where a movie goes as it is made: its bytes in order while symbols are
// appended, then the header once more, over its placeholder, when the length
// is known. Either call throws veldrin::Error naming the target.
class MovieSink {
public:
    virtual ~MovieSink() = default;
    virtual void Append(std::span<const std::uint8_t> pBytes) = 0;
    // Replaces bytes already appended, from pOffset on.
    virtual void Overwrite(std::uint64_t pOffset, std::span<const std::uint8_t> pBytes) = 0;
};

}  // namespace veldrin
