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
#include "packer/encoding_options.h"
#include "packer/image_classes.h"
#include "packer/image_ids.h"
#include "packer/movie_sink.h"

namespace veldrin {

class ZlibStream;  // zlib stays inside the encoder: no header above it includes zlib.h

// What one image became in the movie, for a manifest of it.
struct SymbolFacts {
    std::uint16_t BitmapId = 0;
    std::uint16_t Depth = 0;
    std::uint32_t Width = 0;  // pixels; 0 when the symbol came as bare bytes
    std::uint32_t Height = 0;
    TagCode BitmapTag = TagCode::DefineBitsJPEG3;
    std::size_t BitmapBytes = 0;  // the bitmap tag, header included
    std::size_t SymbolBytes = 0;  // all four tags
    std::string Warning = {};     // the bitmap's, if any
    std::uint16_t Pictures = 1;   // distinct pictures, each a bitmap and a shape: more than 1 when animated
    std::uint32_t Frames = 1;     // the sprite's frames

    // The (first) bitmap's, the shape's and the sprite's ids, and the depth.
    ImageIds Ids() const { return ImageIdsOf(BitmapId, Depth, Pictures); }
};

struct AnimatedImage;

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
// the given ids, around an encoded bitmap. pSmooth: the shape's fill is
// smoothed when the host scales or turns the image.
ImageSymbol AssembleImageSymbol(const EncodedBitmap& pBitmap, std::u16string_view pInstanceName, const ImageIds& pIds,
                                bool pSmooth = false);

// Both steps in one.
ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             std::int32_t pQuality, const ImageIds& pIds, std::stop_token pStop = {});
ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             const EncodingOptions& pOptions, const ImageIds& pIds, std::stop_token pStop = {});

// Why pImageName, the first image past the 16-bit ids' room, is refused:
// for a movie of too many images, however it is found out.
std::string TooManyImagesMessage(const std::filesystem::path& pImageName);

// One conversion: the options, the id and depth counters, and the sink the
// file goes to. The header (its length a placeholder) and the prologue go to
// the sink when the job is made, each symbol as it is appended (deflated on
// the way with compression), and FinishStream() ends the file. The job keeps
// none of it: its memory stays that of one symbol, however long the movie.
class Packer {
public:
    // pSink must outlive the job. Throws what the sink throws.
    Packer(bool pCompFlag, std::int32_t pQuality, MovieSink& pSink);
    Packer(bool pCompFlag, const EncodingOptions& pOptions, MovieSink& pSink);
    ~Packer();
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    // Decodes the image, encodes it by the job's options and appends its four tags.
    // On any failure, and on a stop, the packing job stays exactly as it was.
    void AddImageWithAlpha(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                           std::stop_token pStop = {});
    // The same with options of its own for this image.
    void AddImageWithAlpha(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                           const EncodingOptions& pOptions, std::stop_token pStop = {});

    // Streams an animated image's tags into the movie as they are made.
    // Throws Error, the job as it was, when its ids do not fit; should
    // anything fail once its first tag is out, the job is spent.
    void AppendAnimatedImage(const AnimatedImage& pImage, std::u16string_view pInstanceName,
                             const EncodingOptions& pOptions, std::stop_token pStop = {});

    // How many more images fit the 16-bit character ids, each taking the fewest.
    std::size_t RoomForImages() const { return veldrin::RoomForImages(m_iCount); }
    // The ids of the image pAhead places after the next one to be appended.
    ImageIds NextImageIds(std::size_t pAhead = 0) const { return ImageIdsAt(m_iCount, m_iDepth, pAhead); }
    // Throws unless one more image fits.
    void CheckRoomFor(const std::filesystem::path& pImageName) const;
    // Appends a symbol built with NextImageIds(). Should the sink fail part
    // of the way, the movie cannot go on: the job is spent.
    void AppendImageSymbol(const ImageSymbol& pSymbol);
    // The same for tags built elsewhere (tests, benchmarks): their facts hold
    // only the ids, the depth and the size.
    void AppendImageSymbol(const Bytes& pSymbol);
    // Smoothed bitmap fills for the images appended from now on (off when
    // the job is made).
    void SetSmooth(bool pSmooth) { m_bSmooth = pSmooth; }
    bool Smooth() const { return m_bSmooth; }
    // The classes of every appended image (one entry each, in movie order),
    // once, after the last image and before FinishStream (image_classes.h).
    void AppendClasses(std::span<const ImageClasses> pClasses);
    // One entry per appended symbol, in movie order; kept when the job is finished.
    const std::vector<SymbolFacts>& Symbols() const { return m_lstSymbols; }

    // The end of the file: the closing tags go to the sink, then the finished
    // header over its placeholder. Returns the file's size. The job is spent:
    // any further use throws std::logic_error.
    std::uint64_t FinishStream();

    bool CompFlag() const { return m_bCompFlag; }
    std::int32_t JpegQuality() const { return m_options.JpegQuality; }
    const EncodingOptions& Options() const { return m_options; }
    std::int32_t Count() const { return m_iCount; }
    std::int32_t Depth() const { return m_iDepth; }

private:
    void AppendTags(std::span<const std::uint8_t> pTags, const SymbolFacts& pFacts);
    void StreamAppended(std::span<const std::uint8_t> pAppended);
    void StreamCompressed();
    void CheckNotSpent() const;

    bool m_bCompFlag;
    EncodingOptions m_options;
    std::int32_t m_iCount = kFirstId;
    std::int32_t m_iDepth = kFirstDepth;
    std::vector<SymbolFacts> m_lstSymbols;
    std::unique_ptr<ZlibStream> m_pBodyStream;  // with compression: has taken all that was streamed
    MovieSink* m_pSink;                         // never null
    std::uint64_t m_iStreamed = 0;              // contents handed to the sink, before compression
    std::uint64_t m_iFileBytes = 0;             // what the sink has received
    bool m_bSpent = false;
    bool m_bSmooth = false;
};

// What every movie holds whatever its images: the header, the prologue, and
// ShowFrame and End. A movie's length (uncompressed) is this plus its
// symbols' bytes (SymbolFacts::SymbolBytes), so a size can be told before the
// movie is made. Set from the encoder's own builders as the program starts,
// so not for other static initialisers.
extern const std::size_t kMovieFixedBytes;

// The libraries a movie is made with: zlib (the encoder's), then libpng,
// TurboJPEG, giflib and Little CMS (imaging's).
std::vector<LibraryVersion> PackingLibraryVersions();

}  // namespace veldrin
