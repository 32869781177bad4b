#include "encoder/zlib_wrapper.h"

#include <zlib.h>

#include <limits>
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

// Owns a deflate stream; deflateEnd on every path out.
class Deflater {
public:
    Deflater() {
        const int status = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION);
        if (status != Z_OK) {
            throw Error(std::string("cannot compress: ") + zError(status));
        }
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream* Get() { return &m_stream; }

private:
    z_stream m_stream{};
};

[[noreturn]] void ThrowZlibError(const z_stream& pStream, int pStatus) {
    throw Error(std::string("cannot compress: ") + (pStream.msg != nullptr ? pStream.msg : zError(pStatus)));
}

}  // namespace

struct ZlibStream::State {
    Deflater Stream;
    bool Failed = false;
};

ZlibStream::ZlibStream(Bytes pPrefix)
    : m_pState(std::make_unique<State>()),
      m_out(std::move(pPrefix)),
      m_iPrefix(m_out.size()),
      m_iWritten(m_out.size()) {}

ZlibStream::~ZlibStream() = default;

void ZlibStream::Append(std::span<const std::uint8_t> pInput) { Deflate(pInput, Z_NO_FLUSH); }

Bytes ZlibStream::Finish(std::span<const std::uint8_t> pLast) && {
    Deflate(pLast, Z_FINISH);
    m_out.resize(m_iWritten);
    return std::move(m_out);
}

void ZlibStream::Reserve(std::size_t pInput) {
    CheckSize(m_iInput + pInput);
    m_out.reserve(Bound(m_iInput + pInput));
}

std::size_t ZlibStream::Bound(std::uint64_t pInput) const {
    // compress()'s bound, whose stream this is byte for byte: the same figure
    // before and after the first input (deflateBound() adds 4 bytes once
    // input has gone in, which would outgrow a reservation by a few bytes).
    return m_iPrefix + compressBound(static_cast<uLong>(pInput));
}

void ZlibStream::Deflate(std::span<const std::uint8_t> pInput, int pFlush) {
    if (m_pState->Failed) {
        throw Error("cannot compress: the stream failed earlier");
    }
    CheckSize(m_iInput + pInput.size());
    z_stream& zs = *m_pState->Stream.Get();
    zs.next_in = const_cast<Bytef*>(pInput.data());
    zs.avail_in = static_cast<uInt>(pInput.size());
    // However the input is split, the stream so far is a piece of the
    // one-shot stream and so stays within its bound for the input so far
    // (JPEG data hardly shrinks): one step gives room enough, the slack is
    // only for safety.
    constexpr std::size_t kSlack = 64 * 1024;
    std::size_t room = Bound(m_iInput + pInput.size());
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
            m_pState->Failed = true;
            ThrowZlibError(zs, status);
        }
        const bool done = pFlush == Z_FINISH ? status == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out != 0;
        if (done) {
            break;
        }
        room = m_iWritten + kSlack;
    }
    m_iInput += pInput.size();
}

void ZlibWrapper::AppendCompressed(std::span<const std::uint8_t> pSource, Bytes& pOut) const {
    ZlibStream stream(std::move(pOut));
    stream.Reserve(pSource.size());
    pOut = std::move(stream).Finish(pSource);
}

}  // namespace veldrin
