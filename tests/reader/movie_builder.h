#pragma once

// Movies built by hand, as other tools write them: any tag, either header
// form, any version, plain or compressed.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/byte_writer.h"

namespace veldrin::test {

// One tag; the short header form whenever the length allows it, unless pLong.
inline Bytes Tag(std::uint16_t pCode, const Bytes& pBody, bool pLong = false) {
    ByteWriter out;
    if (pLong || pBody.size() >= 63) {
        out.U16(static_cast<std::uint16_t>(pCode << 6 | 63)).U32(static_cast<std::uint32_t>(pBody.size()));
    } else {
        out.U16(static_cast<std::uint16_t>(std::size_t{pCode} << 6 | pBody.size()));
    }
    return std::move(out.Raw(pBody)).Take();
}

inline Bytes Concat(std::initializer_list<Bytes> pParts) {
    Bytes all;
    for (const Bytes& part : pParts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Bytes Text(const std::string& pText) {  // with its NUL
    Bytes bytes(pText.begin(), pText.end());
    bytes.push_back(0);
    return bytes;
}

inline Bytes U16(std::uint16_t pValue) {
    return {static_cast<std::uint8_t>(pValue), static_cast<std::uint8_t>(pValue >> 8)};
}

// Header, an empty stage RECT (5 bits of zero), frame rate 24, one frame,
// the tags and End. pCompressed deflates everything after the header.
inline Bytes Movie(const std::vector<Bytes>& pTags, bool pCompressed = false, std::uint8_t pVersion = 10) {
    Bytes body = {0x00, 0x00, 0x18, 0x01, 0x00};
    for (const Bytes& tag : pTags) {
        body.insert(body.end(), tag.begin(), tag.end());
    }
    body.push_back(0);
    body.push_back(0);
    ByteWriter file;
    file.U8(pCompressed ? 'C' : 'F').U8('W').U8('S').U8(pVersion).U32(static_cast<std::uint32_t>(8 + body.size()));
    if (!pCompressed) {
        return std::move(file.Raw(body)).Take();
    }
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    Bytes packed(size);
    compress(packed.data(), &size, body.data(), static_cast<uLong>(body.size()));
    packed.resize(size);
    return std::move(file.Raw(packed)).Take();
}

// The smallest JPEG stream the reader sizes: SOI, a baseline frame header, EOI.
inline Bytes TinyJpeg(std::uint16_t pWidth, std::uint16_t pHeight) {
    return {0xFF,
            0xD8,
            0xFF,
            0xC0,
            0x00,
            0x0B,
            0x08,
            static_cast<std::uint8_t>(pHeight >> 8),
            static_cast<std::uint8_t>(pHeight),
            static_cast<std::uint8_t>(pWidth >> 8),
            static_cast<std::uint8_t>(pWidth),
            0x01,
            0x01,
            0x11,
            0x00,
            0xFF,
            0xD9};
}

// Tag bodies of the usual symbol pieces.
inline Bytes LosslessBody(std::uint16_t pId, std::uint16_t pWidth, std::uint16_t pHeight) {
    return Concat({U16(pId), {5}, U16(pWidth), U16(pHeight), {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}});
}
// DefineShape3: no bounds, one clipped bitmap fill, no line styles, no records.
inline Bytes BitmapShapeBody(std::uint16_t pId, std::uint16_t pBitmap) {
    return Concat({U16(pId), {0x00, 0x01, 0x41}, U16(pBitmap), {0x00, 0x00, 0x00}});
}
inline Bytes SpriteBody(std::uint16_t pId, std::uint16_t pShape) {
    return Concat({U16(pId), U16(1), Tag(26, Concat({{0x06}, U16(1), U16(pShape), {0x00}})), {0x40, 0x00, 0x00, 0x00}});
}
// PlaceObject2 with a character, a matrix and a name.
inline Bytes PlacementBody(std::uint16_t pCharacter, std::uint16_t pDepth, const std::string& pName) {
    return Concat({{0x26}, U16(pDepth), U16(pCharacter), {0x00}, Text(pName)});
}

}  // namespace veldrin::test
