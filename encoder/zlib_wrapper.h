#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>

#include "base/library_version.h"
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
    // The pExpected bytes a zlib stream of the movie holds, for reading a
    // bitmap back. Throws Error when the stream is damaged or holds any other
    // number of bytes.
    Bytes Inflate(std::span<const std::uint8_t> pStream, std::size_t pExpected) const;

private:
    ZlibWrapper() = default;
};

// One zlib stream at the default level over input that arrives in pieces,
// compressed as it arrives. The stream is byte for byte the one-shot stream of
// the pieces joined (zlib's compress()): deflate's output does not depend on
// how its input is split, as long as nothing is flushed before the end.
class ZlibStream {
public:
    // The compressed bytes follow pPrefix in the finished output. The buffer
    // grows with the input, as the movie's buffers do.
    explicit ZlibStream(Bytes pPrefix);
    // The same for input whose size is known in advance: the buffer for all
    // of it is taken at once, and never copied while it grows.
    ZlibStream(Bytes pPrefix, std::size_t pKnownInput);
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
    void Start();
    void Deflate(std::span<const std::uint8_t> pInput, int pFlush);
    std::size_t Room(std::size_t pInput) const;

    Bytes m_out;
    std::size_t m_iPrefix;
    std::size_t m_iWritten;
    std::uint64_t m_iInput = 0;
    bool m_bKnownInput = false;
    // Held in place, not on the heap: zlib's state points back at it, and the
    // stream cannot move. A small heap block per alpha plane would stay in
    // the allocator's cache and split the space a freed tag buffer leaves.
    z_stream m_stream{};
    bool m_bFailed = false;
};

// The zlib the process runs with (zlibVersion()).
LibraryVersion ZlibVersion();

}  // namespace veldrin
