// Shapes' bitmap fills and the bitmaps themselves: kind and size in pixels.
#include <algorithm>
#include <array>
#include <cstdio>

#include "base/jpeg_segments.h"
#include "reader/tags.h"

namespace veldrin {

namespace {

std::string HexByte(std::uint8_t pByte) {
    std::array<char, 5> text{};
    std::snprintf(text.data(), text.size(), "0x%02X", pByte);
    return text.data();
}

void SkipGradient(Cursor& pBody, std::size_t pColorBytes, bool pFocal) {
    const unsigned records = pBody.U8("the gradient") & 0x0Fu;
    for (unsigned i = 0; i < records; ++i) {
        pBody.Skip(1 + pColorBytes, "a gradient record");
    }
    if (pFocal) {
        pBody.U16("the focal point");
    }
}

// One FILLSTYLE; returns the bitmap it names, if any.
std::optional<std::uint16_t> ReadFillStyle(Cursor& pBody, std::size_t pColorBytes) {
    const std::size_t at = pBody.Position();
    const std::uint8_t type = pBody.U8("a fill style");
    if (type == 0x00) {
        pBody.Skip(pColorBytes, "a solid fill's colour");
    } else if (type == 0x10 || type == 0x12 || type == 0x13) {
        SkipMatrix(pBody);
        SkipGradient(pBody, pColorBytes, type == 0x13);
    } else if (type >= 0x40 && type <= 0x43) {
        const std::uint16_t bitmap = pBody.U16("a bitmap fill's bitmap id");
        SkipMatrix(pBody);
        if (bitmap != 0xFFFF) {  // 0xFFFF: no bitmap, a placeholder fill
            return bitmap;
        }
    } else {
        pBody.Fail(at, "unknown fill style type " + HexByte(type));
    }
    return std::nullopt;
}

struct PixelSize {
    std::uint32_t Width;
    std::uint32_t Height;
};

// The frame header's size, the segments walked as libjpeg walks them up to
// it. Any start and end of image before it pass: old movies put an extra
// pair (FF D9 FF D8) in front, and DefineBits data may hold two streams.
PixelSize JpegSize(Cursor& pData) {
    JpegSegmentReader segments(pData.Peek(pData.Left()), pData.Position());
    try {
        while (const std::optional<JpegSegment> segment = segments.Next()) {
            if (segment->Marker == jpeg::Sos) {
                pData.Fail(segment->Offset, "JPEG data: the scan starts before any frame header");
            }
            if (IsJpegFrameHeader(segment->Marker)) {
                const JpegFrame frame = ReadJpegFrame(*segment);
                return {frame.Width, frame.Height};
            }
        }
    } catch (const JpegFault& fault) {
        pData.Fail(fault.Offset, "JPEG data: " + fault.What);
    }
    // The data ends between two segments; the cursor says where, and what ends there.
    pData.Skip(pData.Left(), "the JPEG data");
    pData.U8("the JPEG data, before its frame header,");
    return {0, 0};  // not reached: the read above fails
}

PixelSize PngSize(Cursor& pData) {
    pData.Skip(8, "the PNG signature");
    pData.U32BigEndian("the PNG's first chunk");
    const std::size_t at = pData.Position();
    if (pData.U32BigEndian("the PNG's first chunk") != 0x49484452) {  // "IHDR"
        pData.Fail(at, "PNG data: the first chunk is not IHDR");
    }
    const std::uint32_t width = pData.U32BigEndian("the PNG width");
    return {width, pData.U32BigEndian("the PNG height")};
}

PixelSize GifSize(Cursor& pData) {
    pData.Skip(6, "the GIF signature");
    const std::uint16_t width = pData.U16("the GIF width");
    return {width, pData.U16("the GIF height")};
}

// DefineBitsJPEG2/3/4 hold a JPEG stream, or since version 8 a PNG or a GIF
// file; the data's first bytes tell which. pKind is the JPEG case's kind.
PixelSize ImageDataSize(Cursor& pData, BitmapKind& pKind) {
    static constexpr std::array<std::uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::array<std::uint8_t, 4> kGif = {'G', 'I', 'F', '8'};
    const std::span<const std::uint8_t> start = pData.Peek(8);
    if (start.size() == kPng.size() && std::equal(kPng.begin(), kPng.end(), start.begin())) {
        pKind = BitmapKind::Png;
        return PngSize(pData);
    }
    if (start.size() >= kGif.size() && std::equal(kGif.begin(), kGif.end(), start.begin())) {
        pKind = BitmapKind::Gif;
        return GifSize(pData);
    }
    if (start.size() >= 2 && start[0] == 0xFF && (start[1] == 0xD8 || start[1] == 0xD9)) {
        return JpegSize(pData);
    }
    std::string first;
    for (const std::uint8_t byte : start.first(std::min<std::size_t>(start.size(), 4))) {
        first += " " + HexByte(byte);
    }
    pData.Fail(pData.Position(), "the image data is no JPEG, PNG or GIF (it starts with" +
                                     (first.empty() ? std::string(" nothing") : first) + ")");
}

}  // namespace

std::vector<std::uint16_t> ShapeBitmaps(const TagBody& pShape) {
    Cursor body = BodyOf(pShape);
    body.U16("the shape id");
    SkipRect(body);
    if (pShape.Tag.Code == tag::DefineShape4) {
        SkipRect(body);
        body.U8("the shape flags");
    }
    std::size_t count = body.U8("the fill style count");
    if (count == 0xFF && pShape.Tag.Code != tag::DefineShape) {
        count = body.U16("the extended fill style count");
    }
    const std::uint16_t code = pShape.Tag.Code;
    const std::size_t colorBytes = code == tag::DefineShape3 || code == tag::DefineShape4 ? 4 : 3;
    std::vector<std::uint16_t> bitmaps;
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto bitmap = ReadFillStyle(body, colorBytes)) {
            bitmaps.push_back(*bitmap);
        }
    }
    return bitmaps;
}

BitmapInfo ReadBitmap(const TagBody& pBody) {
    const TagRef& pBitmap = pBody.Tag;
    Cursor body = BodyOf(pBody);
    BitmapInfo info;
    info.Id = body.U16("the bitmap id");
    info.Bytes = pBitmap.End - pBitmap.Start;
    PixelSize size{0, 0};
    switch (pBitmap.Code) {
    case tag::DefineBitsLossless:
    case tag::DefineBitsLossless2: {
        info.Kind = pBitmap.Code == tag::DefineBitsLossless ? BitmapKind::Lossless : BitmapKind::LosslessAlpha;
        body.U8("the bitmap format");
        const std::uint16_t width = body.U16("the bitmap width");
        size = {width, body.U16("the bitmap height")};
        break;
    }
    case tag::DefineBits:
        info.Kind = BitmapKind::Jpeg;  // its tables come from JPEGTables
        size = JpegSize(body);
        break;
    case tag::DefineBitsJPEG2:
        info.Kind = BitmapKind::Jpeg;
        size = ImageDataSize(body, info.Kind);
        break;
    default: {  // DefineBitsJPEG3 and 4: the image data ends where the alpha starts
        info.Kind = BitmapKind::JpegAlpha;
        const std::uint32_t alphaAt = body.U32("the alpha data offset");
        if (pBitmap.Code == tag::DefineBitsJPEG4) {
            body.U16("the deblocking filter");
        }
        const std::size_t dataAt = body.Position();
        if (alphaAt > pBitmap.End - dataAt) {
            body.Fail(dataAt, "the image data (the alpha data offset is past the tag) runs past the end of the tag");
        }
        const std::span<const std::uint8_t> read = body.Peek(alphaAt);
        Cursor data(read, dataAt, TagName(pBitmap.Code) + " at byte " + std::to_string(pBitmap.Start),
                    read.size() == alphaAt ? "the image data" : "the part of the image data read (its first 16 MiB)");
        size = ImageDataSize(data, info.Kind);
        break;
    }
    }
    info.Width = size.Width;
    info.Height = size.Height;
    return info;
}

}  // namespace veldrin
