#include "encoder/zlib_wrapper.h"

#include <limits>
#include <new>
#include <string>

#include "base/error.h"
#include "base/memory.h"

namespace veldrin {

ZlibWrapper& ZlibWrapper::Instance() {
    // Function-local static: created exactly once, also under concurrent first use.
    static ZlibWrapper instance;
    return instance;
}

namespace {

void CheckSize(std::size_t pSize) {
    if (pSize > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw Error("cannot compress " + std::to_string(pSize) + " bytes: larger than an SWF file can hold");
    }
}

constexpr std::size_t kSlack = 64 * 1024;

[[noreturn]] void ThrowZlibError(const z_stream& pStream, int pStatus) {
    throw Error(std::string("cannot compress: ") + (pStream.msg != nullptr ? pStream.msg : zError(pStatus)));
}

}  // namespace

ZlibStream::ZlibStream(Bytes pPrefix) : m_out(std::move(pPrefix)), m_iPrefix(m_out.size()), m_iWritten(m_out.size()) {
    Start();
}

ZlibStream::ZlibStream(Bytes pPrefix, std::size_t pKnownInput)
    : m_out(std::move(pPrefix)), m_iPrefix(m_out.size()), m_iWritten(m_out.size()), m_bKnownInput(true) {
    CheckSize(pKnownInput);
    // compress()'s bound, whose stream this is byte for byte.
    m_out.resize(m_iPrefix + compressBound(static_cast<uLong>(pKnownInput)));
    // Only now, so that zlib's tables can take the memory that the prefix's
    // outgrown buffer has just left.
    Start();
}

void ZlibStream::Start() {
    const int status = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION);
    if (status != Z_OK) {
        throw Error(std::string("cannot compress: ") + zError(status));
    }
}

ZlibStream::~ZlibStream() { deflateEnd(&m_stream); }

void ZlibStream::Append(std::span<const std::uint8_t> pInput) { Deflate(pInput, Z_NO_FLUSH); }

Bytes ZlibStream::Finish(std::span<const std::uint8_t> pLast) && {
    Deflate(pLast, Z_FINISH);
    m_out.resize(m_iWritten);
    return std::move(m_out);
}

// What the buffer should hold before deflate takes pInput more bytes. A
// stream of known input has all it needs from the start. The movie's stream
// takes the piece and some, once less than that slack is free: JPEG data
// hardly shrinks, and small pieces then seldom grow the buffer.
std::size_t ZlibStream::Room(std::size_t pInput) const {
    if (m_bKnownInput || m_out.size() - m_iWritten >= kSlack) {
        return m_out.size();
    }
    return m_iWritten + pInput + kSlack;
}

void ZlibStream::Deflate(std::span<const std::uint8_t> pInput, int pFlush) {
    if (m_bFailed) {
        throw Error("cannot compress: the stream failed earlier");
    }
    CheckSize(m_iInput + pInput.size());
    z_stream& zs = m_stream;
    zs.next_in = const_cast<Bytef*>(pInput.data());
    zs.avail_in = static_cast<uInt>(pInput.size());
    std::size_t room = Room(pInput.size());
    for (;;) {
        if (m_out.size() < room) {
            ReserveToAppend(m_out, room - m_out.size());
            m_out.resize(room);
        }
        zs.next_out = m_out.data() + m_iWritten;
        zs.avail_out = static_cast<uInt>(m_out.size() - m_iWritten);
        const uInt before = zs.avail_out;
        const int status = deflate(&zs, pFlush);
        m_iWritten += before - zs.avail_out;
        // Z_BUF_ERROR only says no progress was possible this time; the loop
        // below never calls again without input or room.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            m_bFailed = true;
            ThrowZlibError(zs, status);
        }
        const bool done = pFlush == Z_FINISH ? status == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out != 0;
        if (done) {
            break;
        }
        room = m_iWritten + zs.avail_in + kSlack;  // out of room after all
    }
    m_iInput += pInput.size();
}

void ZlibWrapper::AppendCompressed(std::span<const std::uint8_t> pSource, Bytes& pOut) const {
    ZlibStream stream(std::move(pOut), pSource.size());
    pOut = std::move(stream).Finish(pSource);
}

namespace {

// inflateEnd on every way out.
class Inflater {
public:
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

}  // namespace

Bytes ZlibWrapper::Inflate(std::span<const std::uint8_t> pStream, std::size_t pExpected) const {
    CheckSize(pStream.size());
    CheckSize(pExpected);
    Bytes out(pExpected + 1);  // one byte more shows a stream that holds too much
    Inflater inflater;
    z_stream& stream = inflater.Stream();
    stream.next_in = const_cast<Bytef*>(pStream.data());  // zlib does not write to it
    stream.avail_in = static_cast<uInt>(pStream.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    if (status != Z_STREAM_END || stream.total_out != pExpected) {
        throw Error("zlib stream damaged or of the wrong size (" + std::to_string(stream.total_out) + " bytes, " +
                    std::to_string(pExpected) + " expected)");
    }
    out.pop_back();
    return out;
}

LibraryVersion ZlibVersion() { return {"zlib", zlibVersion(), false}; }

}  // namespace veldrin
