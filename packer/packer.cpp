#include "packer/packer.h"

#include "encoder/tag_maker.h"

namespace veldrin {

namespace {
constexpr std::uint16_t kStageWidth = 550;
constexpr std::uint16_t kStageHeight = 400;
constexpr std::int32_t kWhite = -1;
}  // namespace

Packer::Packer(bool pCompFlag, std::int32_t pQuality) : m_bCompFlag(pCompFlag), m_iJpegQuality(pQuality) {
    const TagMaker& tags = TagMaker::Instance();
    m_lstHeader = tags.GetHeader();
    ByteWriter prologue;
    prologue.Raw(tags.GetRect(0, kStageWidth, 0, kStageHeight));
    prologue.Raw(tags.GetFileAttr());
    prologue.Raw(tags.GetBackColor(kWhite));
    prologue.Raw(tags.GetLabelData());
    m_lstContents = std::move(prologue).Take();
}

Bytes Packer::ToByte() const {
    return TagMaker::Instance().GetOutputData(m_lstHeader, m_lstContents, m_bCompFlag ? 1 : 0);
}

}  // namespace veldrin
