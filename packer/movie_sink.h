#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "encoder/byte_writer.h"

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

// A movie kept in memory, for tests, fuzzers and benchmarks: they take the
// very road a conversion takes to its file, and read the bytes afterwards.
class MemorySink : public MovieSink {
public:
    void Append(std::span<const std::uint8_t> pBytes) override;
    // Throws std::logic_error for bytes not appended yet: a file would grow
    // instead, and no movie asks for that.
    void Overwrite(std::uint64_t pOffset, std::span<const std::uint8_t> pBytes) override;

    // What has arrived so far: once the movie is finished, the whole file.
    const Bytes& Contents() const { return m_lstBytes; }
    // The same bytes moved out; the sink is empty after.
    Bytes Take() && { return std::move(m_lstBytes); }

private:
    Bytes m_lstBytes;
};

}  // namespace veldrin
