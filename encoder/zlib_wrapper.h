#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/library_version.h"
#include "encoder/byte_writer.h"

namespace veldrin {

// The encoder's only road to zlib: one-shot compression at the default level.
class ZlibWrapper {
public:
    static ZlibWrapper& Instance();
    virtual ~ZlibWrapper() = default;
    ZlibWrapper(const ZlibWrapper&) = delete;
    ZlibWrapper& operator=(const ZlibWrapper&) = delete;

    std::uint32_t CompressBound(std::uint32_t pSourceLength) const;
    // zlib's compress(): pDestLength is the capacity in, the stream size out.
    // Returns zlib's status code.
    int Compress(std::uint8_t* pDest, std::uint32_t& pDestLength, std::span<const std::uint8_t> pSource) const;

    // Appends the zlib stream of pSource to pOut; throws Error with zlib's
    // message when zlib fails, so no truncated stream is ever handed on.
    void AppendCompressed(std::span<const std::uint8_t> pSource, Bytes& pOut) const;
    // The same stream for the pieces joined, without joining them first:
    // deflate's output does not depend on how its input is split.
    void AppendCompressed(std::span<const std::uint8_t> pFirst, std::span<const std::uint8_t> pSecond,
                          Bytes& pOut) const;

private:
    ZlibWrapper() = default;
};

// One zlib stream at the default level over input that arrives in pieces,
// compressed as it arrives. The stream is byte for byte the one-shot stream of
// the pieces joined: deflate's output does not depend on how its input is
// split, as long as nothing is flushed before the end.
class ZlibStream {
public:
    // The compressed bytes follow pPrefix in the finished output.
    explicit ZlibStream(Bytes pPrefix);
    ~ZlibStream();
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    // Throws Error with zlib's message; the stream is then unusable.
    void Append(std::span<const std::uint8_t> pInput);
    // Appends pLast, ends the stream and hands over prefix + stream.
    Bytes Finish(std::span<const std::uint8_t> pLast) &&;

    std::size_t PrefixSize() const { return m_iPrefix; }
    std::uint64_t InputSize() const { return m_iInput; }

private:
    struct State;
    void Deflate(std::span<const std::uint8_t> pInput, int pFlush);

    std::unique_ptr<State> m_pState;  // z_stream points back at itself: it never moves
    Bytes m_out;
    std::size_t m_iPrefix;
    std::size_t m_iWritten;
    std::uint64_t m_iInput = 0;
};

// The zlib the process runs with (zlibVersion()).
LibraryVersion ZlibVersion();

}  // namespace veldrin
