// The finished file: body = contents + ShowFrame + End; signature letter,
// uncompressed length, and for "CWS" one zlib stream of the body.
#include <array>
#include <limits>
#include <string>

#include "base/error.h"
#include "encoder/tag_maker.h"
#include "encoder/zlib_wrapper.h"

namespace veldrin {

namespace {

constexpr std::array<std::uint8_t, 4> kClosingTags = {0x40, 0x00, 0x00, 0x00};  // ShowFrame, End

std::uint32_t FileLength(std::uint64_t pHeaderAndContents) {
    const std::uint64_t fileLength = pHeaderAndContents + kClosingTags.size();
    if (fileLength > std::numeric_limits<std::uint32_t>::max()) {
        throw Error("the movie would be " + std::to_string(fileLength) +
                    " bytes long; an SWF file holds at most 4 GiB");
    }
    return static_cast<std::uint32_t>(fileLength);
}

// The signature letter and the uncompressed length, over the header's placeholders.
void StampHeader(Bytes& pFile, std::uint32_t pFileLength, std::int32_t pCompFlag) {
    pFile[0] = pCompFlag != 0 ? 'C' : 'F';
    for (int i = 0; i < 4; ++i) {
        pFile[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pFileLength >> (8 * i));
    }
}

}  // namespace

Bytes TagMaker::GetOutputData(std::span<const std::uint8_t> pHeader, std::span<const std::uint8_t> pContents,
                              std::int32_t pCompFlag) const {
    const std::uint32_t fileLength = FileLength(pHeader.size() + pContents.size());
    Bytes result(pHeader.begin(), pHeader.end());
    StampHeader(result, fileLength, pCompFlag);
    if (pCompFlag == 0) {
        // Plain: the body goes straight into the result, a single copy.
        result.reserve(fileLength);
        result.insert(result.end(), pContents.begin(), pContents.end());
        result.insert(result.end(), kClosingTags.begin(), kClosingTags.end());
        return result;
    }
    // One zlib stream over contents and closing tags, fed in two pieces so
    // that the body is never copied.
    ZlibWrapper::Instance().AppendCompressed(pContents, kClosingTags, result);
    return result;
}

Bytes TagMaker::GetOutputData(ZlibStream&& pCompressedContents) const {
    const std::uint32_t fileLength = FileLength(pCompressedContents.PrefixSize() + pCompressedContents.InputSize());
    Bytes result = std::move(pCompressedContents).Finish(kClosingTags);
    StampHeader(result, fileLength, 1);
    return result;
}

Bytes TagMaker::GetOutputData(std::span<const std::uint8_t> pHeader, Bytes&& pContents) const {
    const std::uint32_t fileLength = FileLength(pHeader.size() + pContents.size());
    Bytes result = std::move(pContents);
    result.reserve(fileLength);
    result.insert(result.begin(), pHeader.begin(), pHeader.end());
    result.insert(result.end(), kClosingTags.begin(), kClosingTags.end());
    StampHeader(result, fileLength, 0);
    return result;
}

}  // namespace veldrin
