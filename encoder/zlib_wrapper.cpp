#include "encoder/zlib_wrapper.h"

#include <zlib.h>

#include <algorithm>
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

std::uint32_t ZlibWrapper::CompressBound(std::uint32_t pSourceLength) const {
    return static_cast<std::uint32_t>(compressBound(pSourceLength));
}

int ZlibWrapper::Compress(std::uint8_t* pDest, std::uint32_t& pDestLength,
                          std::span<const std::uint8_t> pSource) const {
    uLongf destLength = pDestLength;
    const int status = compress(pDest, &destLength, pSource.data(), static_cast<uLong>(pSource.size()));
    pDestLength = static_cast<std::uint32_t>(destLength);
    return status;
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
    z_stream* operator->() { return &m_stream; }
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

void ZlibStream::Deflate(std::span<const std::uint8_t> pInput, int pFlush) {
    if (m_pState->Failed) {
        throw Error("cannot compress: the stream failed earlier");
    }
    CheckSize(m_iInput + pInput.size());
    z_stream& zs = *m_pState->Stream.Get();
    zs.next_in = const_cast<Bytef*>(pInput.data());
    zs.avail_in = static_cast<uInt>(pInput.size());
    // Room for the whole piece and some: JPEG data hardly shrinks. The
    // buffer only grows by what is asked here, so little of it stays unused.
    constexpr std::size_t kSlack = 64 * 1024;
    for (;;) {
        if (m_out.size() - m_iWritten < kSlack) {
            ReserveToAppend(m_out, m_iWritten + zs.avail_in + kSlack - m_out.size());
            m_out.resize(m_iWritten + zs.avail_in + kSlack);
        }
        zs.next_out = m_out.data() + m_iWritten;
        zs.avail_out = static_cast<uInt>(m_out.size() - m_iWritten);
        const uInt room = zs.avail_out;
        const int status = deflate(&zs, pFlush);
        m_iWritten += room - zs.avail_out;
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
    }
    m_iInput += pInput.size();
}

void ZlibWrapper::AppendCompressed(std::span<const std::uint8_t> pFirst, std::span<const std::uint8_t> pSecond,
                                   Bytes& pOut) const {
    CheckSize(pFirst.size() + pSecond.size());
    const std::size_t start = pOut.size();
    const auto total = static_cast<std::uint32_t>(pFirst.size() + pSecond.size());
    pOut.resize(start + CompressBound(total));  // one pass always has room
    Deflater zs;
    zs->next_out = pOut.data() + start;
    zs->avail_out = static_cast<uInt>(pOut.size() - start);
    int status = Z_OK;
    if (!pFirst.empty()) {
        zs->next_in = const_cast<Bytef*>(pFirst.data());
        zs->avail_in = static_cast<uInt>(pFirst.size());
        status = deflate(zs.Get(), Z_NO_FLUSH);
    }
    if (status == Z_OK) {
        zs->next_in = const_cast<Bytef*>(pSecond.data());
        zs->avail_in = static_cast<uInt>(pSecond.size());
        status = deflate(zs.Get(), Z_FINISH);
    }
    if (status != Z_STREAM_END) {
        pOut.resize(start);
        ThrowZlibError(*zs.Get(), status);
    }
    pOut.resize(start + zs->total_out);
}

void ZlibWrapper::AppendCompressed(std::span<const std::uint8_t> pSource, Bytes& pOut) const {
    CheckSize(pSource.size());
    const std::size_t start = pOut.size();
    std::uint32_t length = CompressBound(static_cast<std::uint32_t>(pSource.size()));
    pOut.resize(start + length);
    const int status = Compress(pOut.data() + start, length, pSource);
    if (status != Z_OK) {
        pOut.resize(start);
        throw Error(std::string("cannot compress: ") + zError(status));
    }
    pOut.resize(start + length);
}

LibraryVersion ZlibVersion() { return {"zlib", zlibVersion(), false}; }

}  // namespace veldrin
