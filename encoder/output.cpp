// The finished file's own pieces: the tags that close the movie, and the
// header with its signature letter and uncompressed length, written last over
// the template's placeholders. For "CWS" everything after the header is one
// zlib stream; the header itself is never compressed.
#include <array>
#include <limits>
#include <string>

#include "base/error.h"
#include "encoder/tag_maker.h"

namespace veldrin {

namespace {

constexpr std::array<std::uint8_t, 4> kClosingTags = {0x40, 0x00, 0x00, 0x00};  // ShowFrame, End

}  // namespace

std::span<const std::uint8_t> TagMaker::GetClosingTags() const { return kClosingTags; }

Bytes TagMaker::GetFinishedHeader(std::uint64_t pContents, std::int32_t pCompFlag) const {
    Bytes header = GetHeader();
    const std::uint64_t fileLength = header.size() + pContents + kClosingTags.size();
    if (fileLength > std::numeric_limits<std::uint32_t>::max()) {
        throw Error("the movie would be " + std::to_string(fileLength) +
                    " bytes long; an SWF file holds at most 4 GiB");
    }
    header[0] = pCompFlag != 0 ? 'C' : 'F';
    for (int i = 0; i < 4; ++i) {
        header[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fileLength >> (8 * i));
    }
    return header;
}

}  // namespace veldrin
