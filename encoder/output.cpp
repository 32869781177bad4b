// The finished file: body = contents + ShowFrame + End; signature letter,
// uncompressed length, and for "CWS" one zlib stream of the body.
#include <array>
#include <limits>
#include <string>
#include <utility>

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

// pFile holds the header and the contents; the closing tags go after them.
Bytes ClosePlain(Bytes pFile, std::uint32_t pFileLength) {
    pFile.insert(pFile.end(), kClosingTags.begin(), kClosingTags.end());
    StampHeader(pFile, pFileLength, 0);
    return pFile;
}

}  // namespace

Bytes TagMaker::GetOutputData(std::span<const std::uint8_t> pHeader, std::span<const std::uint8_t> pContents,
                              std::int32_t pCompFlag) const {
    if (pCompFlag != 0) {
        // The road of a movie compressed while it grew, with all of the
        // contents taken at once.
        ZlibStream stream(Bytes(pHeader.begin(), pHeader.end()), pContents.size() + kClosingTags.size());
        stream.Append(pContents);
        return GetOutputData(std::move(stream));
    }
    const std::uint32_t fileLength = FileLength(pHeader.size() + pContents.size());
    Bytes file;
    file.reserve(fileLength);  // the body goes straight in, a single copy
    file.insert(file.end(), pHeader.begin(), pHeader.end());
    file.insert(file.end(), pContents.begin(), pContents.end());
    return ClosePlain(std::move(file), fileLength);
}

Bytes TagMaker::GetOutputData(ZlibStream&& pCompressedContents) const {
    const std::uint32_t fileLength = FileLength(pCompressedContents.PrefixSize() + pCompressedContents.InputSize());
    Bytes file = std::move(pCompressedContents).Finish(kClosingTags);
    StampHeader(file, fileLength, 1);
    return file;
}

Bytes TagMaker::GetOutputData(std::span<const std::uint8_t> pHeader, Bytes&& pContents) const {
    const std::uint32_t fileLength = FileLength(pHeader.size() + pContents.size());
    Bytes file = std::move(pContents);
    file.reserve(fileLength);
    file.insert(file.begin(), pHeader.begin(), pHeader.end());
    return ClosePlain(std::move(file), fileLength);
}

std::span<const std::uint8_t> TagMaker::GetClosingTags() const { return kClosingTags; }

Bytes TagMaker::GetFinishedHeader(std::span<const std::uint8_t> pHeader, std::uint64_t pContents,
                                  std::int32_t pCompFlag) const {
    Bytes header(pHeader.begin(), pHeader.end());
    StampHeader(header, FileLength(header.size() + pContents), pCompFlag);
    return header;
}

}  // namespace veldrin
