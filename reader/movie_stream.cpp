// The movie header and the body read, or inflated, as the tags ask for it.
#include "reader/movie_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "reader/cursor.h"

namespace veldrin {

namespace {

// The size of the compressed input buffer, and of the largest piece Skip inflates at once.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

std::string Hex(std::span<const std::uint8_t> pBytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : pBytes) {
        text += text.empty() ? "" : " ";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// InFile is set: the offset counts in the file, as with every Malformed this file throws.
[[noreturn]] void PlainTruncated(std::uint64_t pFileBytes, std::uint32_t pDeclared) {
    throw Malformed{pFileBytes,
                    "the file ends after " + std::to_string(pFileBytes) + " bytes, but its header declares " +
                        std::to_string(pDeclared) + ": it is truncated",
                    true};
}

}  // namespace

std::size_t SpanSource::ReadAt(std::uint64_t pOffset, std::span<std::uint8_t> pInto) const {
    // Reads past the end give 0 bytes; otherwise as many as both sides allow: with 10 bytes held,
    // offset 8 and 4 asked give 2.
    if (pOffset >= m_bytes.size()) {
        return 0;
    }
    const std::size_t count = std::min<std::uint64_t>(pInto.size(), m_bytes.size() - pOffset);
    std::memcpy(pInto.data(), m_bytes.data() + pOffset, count);
    return count;
}

MovieHeader ReadMovieHeader(const ByteSource& pFile) {
    std::uint8_t bytes[kMovieHeaderBytes] = {};
    const std::size_t got = pFile.ReadAt(0, bytes);
    if (got < kMovieHeaderBytes) {
        // A short source is refused with its real length as the offset, e.g. 5 for a 5-byte file.
        throw Malformed{got, "the file is " + std::to_string(got) + " bytes, too short for a movie header (8 bytes)",
                        true};
    }
    MovieHeader header;
    header.Signature.assign(bytes, bytes + 3);
    header.Version = bytes[3];
    header.DeclaredBytes = static_cast<std::uint32_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16) |
                           static_cast<std::uint32_t>(bytes[7]) << 24;
    // The same checks as OpenMovie, but through a ByteSource, so a file is judged after only 8 of
    // its bytes are read.
    if (header.Signature == "ZWS") {
        throw Malformed{0, "an LZMA-compressed movie (ZWS): this reader knows only FWS and CWS", true};
    }
    if (header.Signature != "FWS" && header.Signature != "CWS") {
        throw Malformed{0, "not a SWF movie: it starts with " + Hex(std::span(bytes, 3)) + ", not FWS or CWS", true};
    }
    if (header.DeclaredBytes < kMovieHeaderBytes) {
        throw Malformed{4,
                        "the header declares a movie of " + std::to_string(header.DeclaredBytes) +
                            " bytes, shorter than the header itself",
                        true};
    }
    if (header.DeclaredBytes > kMaxMovieBytes) {
        throw Malformed{4,
                        "the header declares a movie of " + std::to_string(header.DeclaredBytes) +
                            " bytes, more than this reader accepts (" + std::to_string(kMaxMovieBytes) + ")",
                        true};
    }
    return header;
}

MovieStream::MovieStream(const ByteSource& pFile, const MovieHeader& pHeader)
    : m_file(pFile), m_header(pHeader), m_iEnd(pHeader.DeclaredBytes) {
    // For an uncompressed movie, the declared length is checked against the file's size once here,
    // which lets Skip later move the position without reading.
    if (m_header.Signature != "CWS") {
        if (m_iEnd > m_file.Size()) {
            PlainTruncated(m_file.Size(), m_header.DeclaredBytes);
        }
        return;
    }
    // m_bInflating is set only after inflateInit succeeds, so the destructor ends only a stream
    // that exists.
    if (inflateInit(&m_zlib) != Z_OK) {
        throw std::bad_alloc();
    }
    m_bInflating = true;
    m_input.resize(kPieceBytes);
}

MovieStream::~MovieStream() {
    if (m_bInflating) {
        inflateEnd(&m_zlib);
    }
}

std::span<const std::uint8_t> MovieStream::Peek(std::size_t pCount) {
    // Never asks past the declared end: with 20 bytes left, Peek(100) buffers 20.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(pCount, m_iEnd - m_iPos));
    if (m_iBuffered < want) {
        if (m_buffer.size() < want) {
            m_buffer.resize(want);
        }
        // Only the missing tail is produced: with 10 buffered, Peek(100) adds 90 after them.
        m_iBuffered += Produce(std::span(m_buffer).subspan(m_iBuffered, want - m_iBuffered));
    }
    // The view points into m_buffer, so the next Peek, which may resize it, or Skip, which moves
    // its bytes, invalidates it.
    return std::span<const std::uint8_t>(m_buffer).first(want);
}

void MovieStream::Skip(std::uint64_t pCount) {
    if (pCount <= m_iBuffered) {
        // A skip inside the buffer moves the rest to the front: with 100 buffered, Skip(30) keeps
        // 70 and advances the position by 30.
        std::memmove(m_buffer.data(), m_buffer.data() + pCount, m_iBuffered - pCount);
        m_iBuffered -= static_cast<std::size_t>(pCount);
        m_iPos += pCount;
        return;
    }
    std::uint64_t left = pCount - m_iBuffered;
    m_iPos += m_iBuffered;
    m_iBuffered = 0;
    if (!m_bInflating) {
        m_iPos += left;  // the file's size was checked against the whole movie
        return;
    }
    // Deflate data cannot be jumped over, so the skipped bytes are inflated into scratch and
    // dropped, at most 64 KiB at a time.
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::min<std::uint64_t>(left, kPieceBytes)));
    while (left > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, scratch.size()));
        ProduceInflated(std::span(scratch).first(piece));
        m_iPos += piece;
        left -= piece;
    }
}

// Fills pInto with the movie's bytes from m_iPos + m_iBuffered on.
std::size_t MovieStream::Produce(std::span<std::uint8_t> pInto) {
    if (m_bInflating) {
        return ProduceInflated(pInto);
    }
    const std::uint64_t at = m_iPos + m_iBuffered;
    const std::size_t got = m_file.ReadAt(at, pInto);
    if (got < pInto.size()) {
        PlainTruncated(at + got, m_header.DeclaredBytes);  // the file shrank while it was read
    }
    return got;
}

void MovieStream::Refill() {
    // m_iFed is the file offset of the next compressed byte; each call fills as much of the input
    // buffer as the file gives from there.
    const std::size_t got = m_file.ReadAt(m_iFed, m_input);
    // No more input while output is still wanted: the file ends before the declared length.
    if (got == 0) {
        throw Malformed{m_iFed,
                        "the compressed body ends after inflating to " + std::to_string(m_zlib.total_out) + " of the " +
                            std::to_string(m_header.DeclaredBytes - kMovieHeaderBytes) +
                            " bytes the header declares: the file is truncated",
                        true};
    }
    m_zlib.next_in = m_input.data();
    m_zlib.avail_in = static_cast<uInt>(got);
    m_iFed += got;
}

std::size_t MovieStream::ProduceInflated(std::span<std::uint8_t> pInto) {
    std::size_t done = 0;
    while (done < pInto.size()) {
        if (m_zlib.avail_in == 0) {
            Refill();
        }
        m_zlib.next_out = pInto.data() + done;
        m_zlib.avail_out = static_cast<uInt>(std::min<std::size_t>(pInto.size() - done, UINT_MAX));
        // The bytes made this round are the growth of total_out, which counts across all calls.
        const uLong before = m_zlib.total_out;
        const int status = inflate(&m_zlib, Z_NO_FLUSH);
        done += static_cast<std::size_t>(m_zlib.total_out - before);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        // The stream ended while output was still wanted; the offset is the compressed input
        // consumed, counted after the 8-byte header.
        if (status == Z_STREAM_END && done < pInto.size()) {
            throw Malformed{kMovieHeaderBytes + m_zlib.total_in,
                            "the compressed body inflates to " + std::to_string(m_zlib.total_out) +
                                " bytes, fewer than the " + std::to_string(m_header.DeclaredBytes - kMovieHeaderBytes) +
                                " the header declares",
                            true};
        }
        // Z_BUF_ERROR only means no progress was possible; the loop refills the input and calls
        // inflate again.
        if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) {
            throw Malformed{kMovieHeaderBytes + m_zlib.total_in,
                            std::string("the compressed body is damaged (zlib: ") +
                                (m_zlib.msg != nullptr ? m_zlib.msg : "error " + std::to_string(status)) + ")",
                            true};
        }
    }
    return done;
}

}  // namespace veldrin
