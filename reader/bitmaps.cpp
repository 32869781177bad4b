// Shapes' bitmap fills and the bitmaps themselves: kind and size in pixels.
#include <algorithm>
#include <array>
#include <cstdio>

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

bool IsSof(std::uint8_t pMarker) {
    return pMarker >= 0xC0 && pMarker <= 0xCF && pMarker != 0xC4 && pMarker != 0xC8 && pMarker != 0xCC;
}

// The frame header's size; walks the markers up to it. Tolerates the extra
// end-and-start pair (FF D9 FF D8) old movies put in front.
PixelSize JpegSize(Cursor& pData) {
    for (;;) {
        const std::size_t at = pData.Position();
        const std::uint8_t lead = pData.U8("the JPEG data, before its frame header,");
        if (lead != 0xFF) {
            pData.Fail(at, "JPEG data: a marker was expected, not " + HexByte(lead));
        }
        std::uint8_t marker = 0xFF;
        while (marker == 0xFF) {
            marker = pData.U8("a JPEG marker");
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;  // markers without a segment
        }
        const std::uint16_t length = pData.U16BigEndian("a JPEG segment's length");
        if (length < 2) {
            pData.Fail(at, "JPEG data: a segment of length " + std::to_string(length));
        }
        if (IsSof(marker)) {
            pData.U8("the JPEG sample precision");
            const std::uint16_t height = pData.U16BigEndian("the JPEG height");
            return {pData.U16BigEndian("the JPEG width"), height};
        }
        if (marker == 0xDA) {
            pData.Fail(at, "JPEG data: the scan starts before any frame header");
        }
        pData.Skip(length - 2u, "a JPEG segment");
    }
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

std::vector<std::uint16_t> ShapeBitmaps(std::span<const std::uint8_t> pMovie, const TagRef& pShape) {
    Cursor body = BodyOf(pMovie, pShape);
    body.U16("the shape id");
    SkipRect(body);
    if (pShape.Code == tag::DefineShape4) {
        SkipRect(body);
        body.U8("the shape flags");
    }
    std::size_t count = body.U8("the fill style count");
    if (count == 0xFF && pShape.Code != tag::DefineShape) {
        count = body.U16("the extended fill style count");
    }
    const std::size_t colorBytes = pShape.Code == tag::DefineShape3 || pShape.Code == tag::DefineShape4 ? 4 : 3;
    std::vector<std::uint16_t> bitmaps;
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto bitmap = ReadFillStyle(body, colorBytes)) {
            bitmaps.push_back(*bitmap);
        }
    }
    return bitmaps;
}

BitmapInfo ReadBitmap(std::span<const std::uint8_t> pMovie, const TagRef& pBitmap) {
    Cursor body = BodyOf(pMovie, pBitmap);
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
        body.Take(alphaAt, "the image data (the alpha data offset is past the tag)");
        Cursor data(pMovie, body.Position() - alphaAt, body.Position(),
                    TagName(pBitmap.Code) + " at byte " + std::to_string(pBitmap.Start), "the image data");
        size = ImageDataSize(data, info.Kind);
        break;
    }
    }
    info.Width = size.Width;
    info.Height = size.Height;
    return info;
}

}  // namespace veldrin
