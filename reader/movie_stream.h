#pragma once

// A movie's bytes as a player sees them, read front to back: the file as it
// is (FWS) or inflated as it is read (CWS). Only the bytes asked for at once
// (a tag's header, the part of a tag that is read) are held, so memory does
// not grow with the movie, however much its body inflates to.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace veldrin {

// Largest movie read. The length field allows 4 GiB; fuzzing builds lower the
// cap so that small inputs claiming huge movies stay cheap.
#ifdef VELDRIN_FUZZ_MAX_MOVIE_BYTES
constexpr std::uint64_t kMaxMovieBytes = VELDRIN_FUZZ_MAX_MOVIE_BYTES;
#else
constexpr std::uint64_t kMaxMovieBytes = 0xFFFFFFFFu;
#endif

constexpr std::size_t kMovieHeaderBytes = 8;

// Where a movie's file bytes come from: a buffer, or an open file read in
// pieces.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to pInto.size() bytes from pOffset on; fewer only at the file's end.
    virtual std::size_t ReadAt(std::uint64_t pOffset, std::span<std::uint8_t> pInto) const = 0;
    virtual std::uint64_t Size() const = 0;
};

class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> pBytes) : m_bytes(pBytes) {}
    std::size_t ReadAt(std::uint64_t pOffset, std::span<std::uint8_t> pInto) const override;
    std::uint64_t Size() const override { return m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
};

struct MovieHeader {
    std::string Signature;  // "FWS" or "CWS"
    std::uint8_t Version = 0;
    std::uint32_t DeclaredBytes = 0;
};

// The 8 bytes checked before anything else is read. Throws Malformed.
MovieHeader ReadMovieHeader(const ByteSource& pFile);

class MovieStream {
public:
    MovieStream(const ByteSource& pFile, const MovieHeader& pHeader);
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    // Offsets count in the movie as a player sees it, header included.
    std::uint64_t Position() const { return m_iPos; }
    std::uint64_t End() const { return m_iEnd; }
    // The next min(pCount, End() - Position()) bytes, without moving; valid
    // until the stream is used again.
    std::span<const std::uint8_t> Peek(std::size_t pCount);
    void Skip(std::uint64_t pCount);
    // Reads on to the declared end, so that a file cut short or a body that
    // inflates to less is refused even when the tags end before.
    void Finish() { Skip(m_iEnd - m_iPos); }

private:
    std::size_t Produce(std::span<std::uint8_t> pInto);
    std::size_t ProduceInflated(std::span<std::uint8_t> pInto);
    void Refill();

    const ByteSource& m_file;
    MovieHeader m_header;
    std::uint64_t m_iPos = kMovieHeaderBytes;
    std::uint64_t m_iEnd;
    std::vector<std::uint8_t> m_buffer;  // the bytes from m_iPos on that were read ahead
    std::size_t m_iBuffered = 0;
    std::vector<std::uint8_t> m_input;  // CWS: compressed bytes not yet inflated
    std::uint64_t m_iFed = kMovieHeaderBytes;
    z_stream m_zlib{};
    bool m_bInflating = false;
};

}  // namespace veldrin
