/*
 * Builds a movie one symbol at a time straight into a MovieSink, so it is never held whole in
 * memory. The constructor sends a placeholder header and the prologue; each image, still or
 * animated, then adds its symbol; AppendClasses adds the class tags; FinishStream writes the
 * closing tags and puts the finished header over the placeholder at offset 0. With compression on,
 * everything goes through a ZlibStream, and only the output it has released reaches the sink. Two
 * counters track the movie: m_iStreamed counts bytes before compression, and m_iFileBytes counts
 * bytes that reached the sink. A job is spent once FinishStream starts or a symbol has
 * half-reached the sink; after that, every further call throws std::logic_error.
 */
#include "packer/packer.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "base/error.h"
#include "encoder/tag_maker.h"
#include "encoder/zlib_wrapper.h"
#include "imaging/imaging.h"
#include "packer/animation.h"

namespace veldrin {

namespace {
constexpr std::uint16_t kStageWidth = 550;
constexpr std::uint16_t kStageHeight = 400;
constexpr std::int32_t kWhite = -1;

EncodingOptions JpegAt(std::int32_t pQuality) {
    EncodingOptions options;
    options.JpegQuality = pQuality;
    return options;
}

// Stage RECT, frame rate and count, FileAttributes, background, scene.
Bytes Prologue() {
    const TagMaker& tags = TagMaker::Instance();
    ByteWriter prologue;
    prologue.Raw(tags.GetRect(0, kStageWidth, 0, kStageHeight));
    prologue.Raw(tags.GetFileAttr());
    prologue.Raw(tags.GetBackColor(kWhite));
    prologue.Raw(tags.GetLabelData());
    return std::move(prologue).Take();
}

}  // namespace

// This is the uncompressed size of what every movie holds besides its symbols and class tags. It
// is computed during static initialization, and building it constructs one throwaway prologue.
const std::size_t kMovieFixedBytes =
    TagMaker::Instance().GetHeader().size() + Prologue().size() + TagMaker::Instance().GetClosingTags().size();

Packer::Packer(bool pCompFlag, std::int32_t pQuality, MovieSink& pSink) : Packer(pCompFlag, JpegAt(pQuality), pSink) {}

Packer::Packer(bool pCompFlag, const EncodingOptions& pOptions, MovieSink& pSink)
    : m_bCompFlag(pCompFlag), m_options(pOptions), m_pSink(&pSink) {
    // The header goes first as it is, placeholders and all; FinishStream()
    // writes the finished one over it.
    Bytes header = TagMaker::Instance().GetHeader();
    // With compression on, the header goes into the ZlibStream and nothing reaches the sink here.
    // m_iFileBytes stays 0 until the stream releases output.
    if (m_bCompFlag) {
        m_pBodyStream = std::make_unique<ZlibStream>(std::move(header));
    } else {
        m_pSink->Append(header);
        m_iFileBytes = header.size();
    }
    // The prologue is the first thing counted in m_iStreamed; the header is never counted there.
    StreamAppended(Prologue());
}

Packer::~Packer() = default;  // where ZlibStream is a complete type

void Packer::StreamAppended(std::span<const std::uint8_t> pAppended) {
    if (m_pBodyStream) {
        m_pBodyStream->Append(pAppended);
        StreamCompressed();
    } else {
        m_pSink->Append(pAppended);
        m_iFileBytes += pAppended.size();
    }
    // The count is taken before compression because it is the length handed to GetFinishedHeader.
    // For example, a 30-byte prologue and a 1000-byte symbol give 1030, whatever deflate makes of
    // them.
    m_iStreamed += pAppended.size();
}

// Deflate holds most of its output back until its window fills; whatever it
// has let go of is written at once.
void Packer::StreamCompressed() {
    const std::span<const std::uint8_t> output = m_pBodyStream->Output();
    if (!output.empty()) {
        m_pSink->Append(output);
        m_iFileBytes += output.size();
    }
    // The output is dropped after every call, so the next call cannot append the same bytes twice.
    m_pBodyStream->DropOutput();
}

std::string TooManyImagesMessage(const std::filesystem::path& pImageName) {
    return pImageName.string() + ": a movie holds at most " + std::to_string(kMaxImages) +
           " images (character ids are 16-bit)";
}

void Packer::CheckRoomFor(const std::filesystem::path& pImageName) const {
    if (RoomForImages() == 0) {
        throw Error(TooManyImagesMessage(pImageName));
    }
}

void Packer::AddImageWithAlpha(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                               std::stop_token pStop) {
    AddImageWithAlpha(pImageName, pInstanceName, m_options, std::move(pStop));
}

void Packer::AddImageWithAlpha(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                               const EncodingOptions& pOptions, std::stop_token pStop) {
    CheckNotSpent();
    // This only ensures that one more id is free. An animation's larger need is checked against
    // IdsLeft in AppendAnimatedImage.
    CheckRoomFor(pImageName);
    if (const std::optional<AnimatedImage> animation = ReadAnimation(pImageName, pOptions, pStop)) {
        AppendAnimatedImage(*animation, pInstanceName, pOptions, std::move(pStop));
        return;
    }
    // The symbol is built whole before anything changes here, so a failure
    // leaves the sink and both counters as they were.
    const EncodedBitmap bitmap = EncodeBitmap(pImageName, pOptions, std::move(pStop));
    AppendImageSymbol(AssembleImageSymbol(bitmap, pInstanceName, NextImageIds(), m_bSmooth));
}

void Packer::CheckNotSpent() const {
    if (m_bSpent) {
        throw std::logic_error("this packing job's movie is already finished");
    }
}

void Packer::AppendImageSymbol(const ImageSymbol& pSymbol) { AppendTags(pSymbol.Tags, pSymbol.Facts); }

void Packer::AppendImageSymbol(const Bytes& pSymbol) {
    SymbolFacts facts;
    // The symbol takes the ids the counters point at now, so the next still image gets the
    // following bitmap id and depth.
    facts.BitmapId = static_cast<std::uint16_t>(m_iCount);
    facts.Depth = static_cast<std::uint16_t>(m_iDepth);
    facts.SymbolBytes = pSymbol.size();
    AppendTags(pSymbol, facts);
}

void Packer::AppendTags(std::span<const std::uint8_t> pTags, const SymbolFacts& pFacts) {
    CheckNotSpent();
    // The facts are pushed before streaming and popped if streaming throws. m_lstSymbols then
    // holds an entry only for symbols that reached the sink.
    m_lstSymbols.push_back(pFacts);
    try {
        StreamAppended(pTags);
    } catch (...) {
        // Part of the symbol may have reached the sink: the movie cannot go on.
        m_lstSymbols.pop_back();
        m_bSpent = true;
        throw;
    }
    // The counters advance only once every tag has been streamed, so a failed symbol consumes no
    // id and no depth.
    m_iCount += static_cast<std::int32_t>(IdsFor(pFacts.Pictures));
    m_iDepth += 1;
}

void Packer::AppendAnimatedImage(const AnimatedImage& pImage, std::u16string_view pInstanceName,
                                 const EncodingOptions& pOptions, std::stop_token pStop) {
    CheckNotSpent();
    const std::size_t pictures = pImage.Plan.PictureFrames.size();
    if (IdsFor(pictures) > IdsLeft(m_iCount)) {
        throw Error(IdBudgetMessage(pImage.FileName, pictures, IdsLeft(m_iCount)));
    }
    const ImageIds ids = ImageIdsOf(static_cast<std::uint16_t>(m_iCount), static_cast<std::uint16_t>(m_iDepth),
                                    static_cast<std::uint16_t>(pictures));
    const std::uint64_t before = m_iStreamed;
    SymbolFacts facts;
    try {
        facts = StreamAnimatedSymbol(
            pImage, pInstanceName, pOptions, ids,
            [this](std::span<const std::uint8_t> pTags) { StreamAppended(pTags); }, pStop, {}, m_bSmooth);
    } catch (...) {
        // Pictures already streamed cannot be taken back: the movie cannot go on.
        m_bSpent = m_iStreamed != before;
        throw;
    }
    m_lstSymbols.push_back(std::move(facts));
    m_iCount += static_cast<std::int32_t>(IdsFor(pictures));
    m_iDepth += 1;
}

void Packer::AppendClasses(std::span<const ImageClasses> pClasses) {
    CheckNotSpent();
    // The class tags are built whole from every symbol's facts before anything is streamed. A
    // failure while building them leaves the job usable.
    const Bytes tags = ClassTags(m_lstSymbols, pClasses);
    try {
        StreamAppended(tags);
    } catch (...) {
        m_bSpent = true;  // part of the tags may have reached the sink
        throw;
    }
}

std::uint64_t Packer::FinishStream() {
    CheckNotSpent();
    // The job is marked spent before anything is written. A failure anywhere below therefore still
    // ends the job, and a second call throws std::logic_error.
    m_bSpent = true;
    const TagMaker& tags = TagMaker::Instance();
    // First, so that a movie too long for its length field fails before its end is written.
    const Bytes header = tags.GetFinishedHeader(m_iStreamed, m_bCompFlag ? 1 : 0);
    if (m_pBodyStream) {
        const std::unique_ptr<ZlibStream> stream = std::move(m_pBodyStream);
        const Bytes last = std::move(*stream).Finish(tags.GetClosingTags());
        m_pSink->Append(last);
        m_iFileBytes += last.size();
    } else {
        m_pSink->Append(tags.GetClosingTags());
        m_iFileBytes += tags.GetClosingTags().size();
    }
    // The header is overwritten last, after every byte has been appended. The value returned
    // counts everything appended to the sink.
    m_pSink->Overwrite(0, header);
    return m_iFileBytes;
}

std::vector<LibraryVersion> PackingLibraryVersions() {
    // zlib is listed first, followed by each imaging library in the order ImagingLibraryVersions
    // gives.
    std::vector<LibraryVersion> versions = {ZlibVersion()};
    for (LibraryVersion& version : ImagingLibraryVersions()) {
        versions.push_back(std::move(version));
    }
    return versions;
}

}  // namespace veldrin
