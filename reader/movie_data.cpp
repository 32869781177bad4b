// The movie header and the CWS body's inflation.
#include "reader/movie_data.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "reader/cursor.h"

namespace veldrin {

namespace {

// The signature, the version and the four-byte length; CWS keeps these as they are and compresses
// only what follows.
constexpr std::size_t kHeaderBytes = 8;

// Space-separated uppercase pairs: the bytes 0x0A 0xFF give "0A FF".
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

// inflateEnd on every way out.
class Inflater {
public:
    // The constructor throws when init fails, so the destructor never runs and inflateEnd is
    // called only on a stream that was set up.
    Inflater() {
        if (inflateInit(&m_stream) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
};

// The offset is the file's size, since input ran out there.
[[noreturn]] void Truncated(std::size_t pFileBytes, std::uint64_t pInflated, std::uint32_t pDeclared) {
    throw Malformed{pFileBytes, "the compressed body ends after inflating to " + std::to_string(pInflated) +
                                    " of the " + std::to_string(pDeclared - kHeaderBytes) +
                                    " bytes the header declares: the file is truncated"};
}

// The whole movie: the header as it is, then the body inflated up to the
// declared length. Bytes past that length are not inflated.
std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> pFile, std::uint32_t pDeclared) {
    // The header is copied first, so offsets in the output equal offsets in the movie.
    std::vector<std::uint8_t> movie(pFile.begin(), pFile.begin() + kHeaderBytes);
    Inflater inflater;
    z_stream& stream = inflater.Stream();
    std::size_t fed = kHeaderBytes;
    // Stops as soon as the declared length is produced, so compressed data after it is never
    // inflated.
    while (kHeaderBytes + stream.total_out < pDeclared) {
        if (stream.avail_in == 0) {
            if (fed == pFile.size()) {
                Truncated(pFile.size(), stream.total_out, pDeclared);
            }
            // avail_in is a uInt, so a file larger than UINT_MAX is fed in several chunks.
            const std::size_t chunk = std::min<std::size_t>(pFile.size() - fed, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(pFile.data() + fed);  // zlib does not write to it
            stream.avail_in = static_cast<uInt>(chunk);
            fed += chunk;
        }
        const std::size_t produced = kHeaderBytes + stream.total_out;
        if (produced == movie.size()) {
            // Grows a full buffer by doubling, at least to 64 KiB and never past the declared
            // length: from 8 bytes it becomes 65536, then 131072, and so on. Since avail_out ends
            // at the declared length, zlib never writes beyond it.
            movie.resize(std::min<std::size_t>(pDeclared, std::max<std::size_t>(2 * movie.size(), 1u << 16)));
        }
        stream.next_out = movie.data() + produced;
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(movie.size() - produced, UINT_MAX));
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        // The stream ended before the declared length; the offset is the compressed input
        // consumed, counted after the header.
        if (status == Z_STREAM_END && kHeaderBytes + stream.total_out < pDeclared) {
            throw Malformed{kHeaderBytes + stream.total_in,
                            "the compressed body inflates to " + std::to_string(stream.total_out) +
                                " bytes, fewer than the " + std::to_string(pDeclared - kHeaderBytes) +
                                " the header declares"};
        }
        // Z_BUF_ERROR only means no progress this round; the loop then feeds more input or grows
        // the buffer and calls inflate again.
        if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) {
            throw Malformed{kHeaderBytes + stream.total_in,
                            std::string("the compressed body is damaged (zlib: ") +
                                (stream.msg != nullptr ? stream.msg : "error " + std::to_string(status)) + ")"};
        }
    }
    movie.resize(pDeclared);
    return movie;
}

}  // namespace

MovieData OpenMovie(std::span<const std::uint8_t> pFile) {
    if (pFile.size() < kHeaderBytes) {
        throw Malformed{pFile.size(), "the file is " + std::to_string(pFile.size()) +
                                          " bytes, too short for a movie header (8 bytes)"};
    }
    MovieData data;
    data.Signature.assign(pFile.begin(), pFile.begin() + 3);
    data.Version = pFile[3];
    // Bytes 4 to 7 hold the length, little-endian: 20 00 00 00 give 32. The top byte is widened to
    // uint32_t before its shift, so 0x80 or more does not shift into int's sign bit.
    data.DeclaredBytes = static_cast<std::uint32_t>(pFile[4] | pFile[5] << 8 | pFile[6] << 16) |
                         static_cast<std::uint32_t>(pFile[7]) << 24;
    // Tested before the general signature test, so that LZMA movies get their own message.
    if (data.Signature == "ZWS") {
        throw Malformed{0, "an LZMA-compressed movie (ZWS): this reader knows only FWS and CWS"};
    }
    if (data.Signature != "FWS" && data.Signature != "CWS") {
        throw Malformed{0, "not a SWF movie: it starts with " + Hex(pFile.first(3)) + ", not FWS or CWS"};
    }
    // The length counts the header too, so a value under 8 describes no movie; offset 4 points at
    // the length field.
    if (data.DeclaredBytes < kHeaderBytes) {
        throw Malformed{4, "the header declares a movie of " + std::to_string(data.DeclaredBytes) +
                               " bytes, shorter than the header itself"};
    }
    if (data.DeclaredBytes > kMaxMovieBytes) {
        throw Malformed{4, "the header declares a movie of " + std::to_string(data.DeclaredBytes) +
                               " bytes, more than this reader accepts (" + std::to_string(kMaxMovieBytes) + ")"};
    }
    // Only CWS is copied, into Inflated; FWS is checked against the file's size instead.
    if (data.Signature == "CWS") {
        data.Inflated = Inflate(pFile, data.DeclaredBytes);
        data.Movie = data.Inflated;
    } else if (data.DeclaredBytes > pFile.size()) {
        throw Malformed{pFile.size(), "the file ends after " + std::to_string(pFile.size()) +
                                          " bytes, but its header declares " + std::to_string(data.DeclaredBytes) +
                                          ": it is truncated"};
    } else {
        // A view into the caller's bytes, so pFile must outlive the result; bytes past the
        // declared length are left out.
        data.Movie = pFile.first(data.DeclaredBytes);
    }
    return data;
}

}  // namespace veldrin
