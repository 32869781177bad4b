#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/library_version.h"
#include "encoder/byte_writer.h"
#include "encoder/tag_code.h"
#include "encoder/zlib_wrapper.h"
#include "packer/encoding_options.h"
#include "packer/image_ids.h"
#include "packer/movie_sink.h"

namespace veldrin {

// What one image became in the movie, for a manifest of it.
struct SymbolFacts {
    std::uint16_t BitmapId = 0;  // the shape and the sprite take the two ids after it
    std::uint16_t Depth = 0;
    std::uint32_t Width = 0;  // pixels; 0 when the symbol came as bare bytes
    std::uint32_t Height = 0;
    TagCode BitmapTag = TagCode::DefineBitsJPEG3;
    std::size_t BitmapBytes = 0;  // the bitmap tag, header included
    std::size_t SymbolBytes = 0;  // all four tags
    std::string Warning = {};     // the bitmap's, if any
};

// One image symbol's tags and what they hold.
struct ImageSymbol {
    Bytes Tags;
    SymbolFacts Facts;
};

// One image encoded as the movie's bitmap, before it has an id: the costly
// part of a symbol, the same at any position in any movie.
struct EncodedBitmap {
    TagCode Tag = TagCode::DefineBitsJPEG3;
    Bytes Body;  // the bitmap tag's body past its character id
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::string Warning = {};  // one line for the user when the image did not get what was asked; else empty
};

// Decodes the image file and encodes it. Touches no packing job, so several
// images can be encoded at once. Throws veldrin::Error naming the file, and
// veldrin::Stopped at the next row or step once pStop is requested.
EncodedBitmap EncodeBitmap(const std::filesystem::path& pImageName, const EncodingOptions& pOptions,
                           std::stop_token pStop = {});

// The four tags of one image symbol (bitmap, shape, sprite, placement) with
// the given ids, around an encoded bitmap.
ImageSymbol AssembleImageSymbol(const EncodedBitmap& pBitmap, std::u16string_view pInstanceName, const ImageIds& pIds);

// Both steps in one.
ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             std::int32_t pQuality, const ImageIds& pIds, std::stop_token pStop = {});
ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             const EncodingOptions& pOptions, const ImageIds& pIds, std::stop_token pStop = {});

// One conversion: the options, the file's two byte lists and the id and depth
// counters. Images are appended as symbols. With compression the contents are
// also compressed as they grow, so that taking the file at the end only has
// the last bytes left to compress.
//
// A job made with a MovieSink keeps none of the file: the header and every
// symbol go to the sink as they are appended (deflated on the way with
// compression), and FinishStream() ends it. Its memory stays that of one
// symbol, however long the movie; ToByte() is not for it.
class Packer {
public:
    Packer(bool pCompFlag, std::int32_t pQuality);
    Packer(bool pCompFlag, const EncodingOptions& pOptions);
    // pSink must outlive the job. Throws what the sink throws.
    Packer(bool pCompFlag, std::int32_t pQuality, MovieSink& pSink);
    Packer(bool pCompFlag, const EncodingOptions& pOptions, MovieSink& pSink);

    // Decodes the image, encodes it by the job's options and appends its four tags.
    // On any failure, and on a stop, the packing job stays exactly as it was.
    void AddImageWithAlpha(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                           std::stop_token pStop = {});
    // The same with options of its own for this image.
    void AddImageWithAlpha(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                           const EncodingOptions& pOptions, std::stop_token pStop = {});

    // How many more images fit the 16-bit character ids.
    std::size_t RoomForImages() const { return veldrin::RoomForImages(m_iCount); }
    // The ids of the image pAhead places after the next one to be appended.
    ImageIds NextImageIds(std::size_t pAhead = 0) const { return ImageIdsAt(m_iCount, m_iDepth, pAhead); }
    // Throws unless one more image fits.
    void CheckRoomFor(const std::filesystem::path& pImageName) const;
    // Appends a symbol built with NextImageIds().
    void AppendImageSymbol(const ImageSymbol& pSymbol);
    // The same for tags built elsewhere (tests, benchmarks): their facts hold
    // only the ids, the depth and the size.
    void AppendImageSymbol(const Bytes& pSymbol);
    // One entry per appended symbol, in movie order; kept when the file is taken.
    const std::vector<SymbolFacts>& Symbols() const { return m_lstSymbols; }

    // The complete file of the images added so far. A packing job still in
    // use builds it afresh from its two lists each time and stays as it was.
    Bytes ToByte() const&;
    // The same bytes from a job that is done (std::move(packer).ToByte()),
    // without building them again: a running compression is finished, plain
    // contents become the file in their own buffer. The job is spent: any
    // further use throws std::logic_error.
    Bytes ToByte() &&;
    // A streamed job's end: the closing tags go to the sink, then the
    // finished header over its placeholder. Returns the file's size. The job
    // is spent, as after ToByte() &&.
    std::uint64_t FinishStream();

    bool CompFlag() const { return m_bCompFlag; }
    std::int32_t JpegQuality() const { return m_options.JpegQuality; }
    const EncodingOptions& Options() const { return m_options; }
    std::int32_t Count() const { return m_iCount; }
    std::int32_t Depth() const { return m_iDepth; }
    const Bytes& Header() const { return m_lstHeader; }
    const Bytes& Contents() const { return m_lstContents; }

private:
    void AppendTags(std::span<const std::uint8_t> pTags, const SymbolFacts& pFacts);
    void CompressAppended(std::span<const std::uint8_t> pAppended) noexcept;
    void StreamAppended(std::span<const std::uint8_t> pAppended);
    void StreamCompressed();
    void CheckNotSpent() const;
    void CheckInMemory() const;

    bool m_bCompFlag;
    EncodingOptions m_options;
    std::int32_t m_iCount = kFirstId;
    std::int32_t m_iDepth = kFirstDepth;
    Bytes m_lstHeader;
    Bytes m_lstContents;
    std::vector<SymbolFacts> m_lstSymbols;
    std::unique_ptr<ZlibStream> m_pBodyStream;  // has taken all of m_lstContents, or all that was streamed
    MovieSink* m_pSink = nullptr;
    std::uint64_t m_iStreamed = 0;   // contents handed to the sink, before compression
    std::uint64_t m_iFileBytes = 0;  // what the sink has received
    bool m_bSpent = false;
};

// The libraries a movie is made with: zlib (the encoder's), then libpng,
// TurboJPEG, giflib and Little CMS (imaging's).
std::vector<LibraryVersion> PackingLibraryVersions();

}  // namespace veldrin
