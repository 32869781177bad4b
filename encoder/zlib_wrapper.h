#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "encoder/byte_writer.h"

namespace veldrin {

// The encoder's road to zlib for one buffer in one go (the alpha plane). It
// runs through ZlibStream below, the only place deflate is called, so every
// stream in the movie comes from the same loop at the default level.
class ZlibWrapper {
public:
    static ZlibWrapper& Instance();
    virtual ~ZlibWrapper() = default;
    ZlibWrapper(const ZlibWrapper&) = delete;
    ZlibWrapper& operator=(const ZlibWrapper&) = delete;

    // Appends the zlib stream of pSource to pOut; throws Error with zlib's
    // message when zlib fails (pOut is then lost), so no truncated stream is
    // ever handed on.
    void AppendCompressed(std::span<const std::uint8_t> pSource, Bytes& pOut) const;

private:
    ZlibWrapper() = default;
};

// One zlib stream at the default level over input that arrives in pieces,
// compressed as it arrives. The stream is byte for byte the one-shot stream of
// the pieces joined (zlib's compress()): deflate's output does not depend on
// how its input is split, as long as nothing is flushed before the end.
class ZlibStream {
public:
    // The compressed bytes follow pPrefix in the finished output.
    explicit ZlibStream(Bytes pPrefix);
    ~ZlibStream();
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    // For a stream whose input is known in advance: takes the buffer for all
    // of it at once, so it is never copied while it grows. Without this the
    // buffer grows as the movie's buffers do.
    void Reserve(std::size_t pInput);
    // Throws Error with zlib's message; the stream is then unusable.
    void Append(std::span<const std::uint8_t> pInput);
    // Appends pLast, ends the stream and hands over prefix + stream.
    Bytes Finish(std::span<const std::uint8_t> pLast) &&;

    std::size_t PrefixSize() const { return m_iPrefix; }
    std::uint64_t InputSize() const { return m_iInput; }

private:
    struct State;
    void Deflate(std::span<const std::uint8_t> pInput, int pFlush);
    std::size_t Bound(std::uint64_t pInput) const;

    std::unique_ptr<State> m_pState;  // z_stream points back at itself: it never moves
    Bytes m_out;
    std::size_t m_iPrefix;
    std::size_t m_iWritten;
    std::uint64_t m_iInput = 0;
};

}  // namespace veldrin
