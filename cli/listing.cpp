/*
 * Writes the `--list` output for a movie as the reader reports it, either as aligned text columns
 * or as one JSON document. The reader calls Begin once with the movie's facts, then Add once per
 * named placement. JsonListing also needs Finish afterwards to close the array and object. The
 * file-local helpers format a single text row or a single placement's JSON object.
 */
#include "cli/listing.h"

#include <algorithm>
#include <cstdio>

#include "base/escape.h"
#include "cli/json.h"

namespace veldrin {

namespace {

// The SWF tag code of DefineSprite; a placement whose character comes from this tag gets a
// sprite_id in the JSON.
constexpr std::uint16_t kDefineSprite = 39;

// Fixed widths keep the header and every row aligned; the header uses the same call with the
// column titles.
std::string Columns(const char* pDepth, const char* pSprite, const char* pFrames, const char* pSize, const char* pKind,
                    const char* pBytes) {
    char row[128];
    std::snprintf(row, sizeof row, "%6s %7s %6s %13s  %-16s %10s  ", pDepth, pSprite, pFrames, pSize, pKind, pBytes);
    return row;
}

// A class column, padded so that the names after it line up.
std::string ClassColumn(const std::string& pText, int pWidth) {
    const std::string escaped = EscapeControlCharacters(pText);
    // The pad is the width minus the escaped length, plus two spaces. With width 12, "Foo" gets 9
    // + 2 = 11 spaces. Text longer than the width gets only the two spaces.
    return escaped +
           std::string(static_cast<std::size_t>(std::max(0, pWidth - static_cast<int>(escaped.size()))) + 2, ' ');
}

std::string Optional(const std::optional<std::uint16_t>& pValue) { return pValue ? std::to_string(*pValue) : "null"; }

std::string OptionalText(const std::optional<std::string>& pValue) { return pValue ? JsonString(*pValue) : "null"; }

std::string PlacementJson(const NamedPlacement& p) {
    // character_id is always printed, but sprite_id repeats it only for a DefineSprite character
    // and is null otherwise.
    const bool sprite = p.CharacterTag == kDefineSprite;
    std::string json = "{\"name\": " + JsonString(p.Name) + ", \"depth\": " + std::to_string(p.Depth) +
                       ", \"frame\": " + std::to_string(p.Frame) + ", \"character_id\": " + Optional(p.CharacterId) +
                       ", \"sprite_id\": " + (sprite ? Optional(p.CharacterId) : "null") +
                       ", \"shape_id\": " + Optional(p.ShapeId);
    if (p.Bitmap) {
        const BitmapInfo& b = *p.Bitmap;
        json += ", \"bitmap_id\": " + std::to_string(b.Id) + ", \"width\": " + std::to_string(b.Width) +
                ", \"height\": " + std::to_string(b.Height) + ", \"kind\": " + JsonString(BitmapKindKey(b.Kind)) +
                ", \"bitmap_bytes\": " + std::to_string(b.Bytes);
    } else {
        // Without a bitmap, every bitmap key is still present as null, so each object has the same
        // keys.
        json += R"(, "bitmap_id": null, "width": null, "height": null, "kind": null, "bitmap_bytes": null)";
    }
    return json + ", \"symbol_bytes\": " + std::to_string(p.SymbolBytes) + ", \"frames\": " + Optional(p.Frames) +
           ", \"class\": " + OptionalText(p.Class) + ", \"bitmap_class\": " + OptionalText(p.BitmapClass) + "}";
}

}  // namespace

void TextListing::Begin(const MovieFacts& pFacts) {
    const std::uint64_t count = pFacts.NamedPlacements;
    // Only a compressed (CWS) movie notes its inflated size next to the file size.
    const std::string inflated =
        pFacts.Signature == "CWS" ? " (" + std::to_string(pFacts.MovieBytes) + " inflated)" : "";
    m_out << EscapeControlCharacters(m_strMovie) << ": " << pFacts.Signature << " version "
          << std::to_string(pFacts.Version) << ", " << pFacts.FileBytes << " bytes" << inflated << ", "
          << pFacts.FrameCount << (pFacts.FrameCount == 1 ? " frame, " : " frames, ") << count
          << (count == 1 ? " named placement\n" : " named placements\n");
    // With no named placements, only the summary line is written and no header follows.
    if (count == 0) {
        return;
    }
    // Class columns appear only if some class entry has a nonzero id. Begin stores this choice so
    // that every Add row matches the header.
    m_bClasses = std::any_of(pFacts.Classes.begin(), pFacts.Classes.end(), [](const auto& c) { return c.first != 0; });
    std::string header = Columns("depth", "sprite", "frames", "size", "kind", "bytes");
    if (m_bClasses) {
        // The width starts at the length of the "bitmap class" title so the header fits. It is
        // measured after escaping, the same way Add escapes the row text.
        m_iClassWidth = static_cast<int>(std::string_view("bitmap class").size());
        for (const auto& [id, name] : pFacts.Classes) {
            m_iClassWidth = std::max(m_iClassWidth, static_cast<int>(EscapeControlCharacters(name).size()));
        }
        header += ClassColumn("class", m_iClassWidth) + ClassColumn("bitmap class", m_iClassWidth);
    }
    m_out << header << "name\n";
}

void TextListing::Add(const NamedPlacement& p) {
    // A dash stands for a missing value, so every column always holds something.
    const std::string sprite = p.CharacterId ? std::to_string(*p.CharacterId) : "-";
    const std::string frames = p.Frames ? std::to_string(*p.Frames) : "-";
    std::string size = "-", kind = "-", bytes = "-";
    if (p.Bitmap) {
        size = std::to_string(p.Bitmap->Width) + "x" + std::to_string(p.Bitmap->Height);
        kind = BitmapKindText(p.Bitmap->Kind);
        bytes = std::to_string(p.Bitmap->Bytes);
    }
    std::string row = Columns(std::to_string(p.Depth).c_str(), sprite.c_str(), frames.c_str(), size.c_str(),
                              kind.c_str(), bytes.c_str());
    if (m_bClasses) {
        row +=
            ClassColumn(p.Class.value_or("-"), m_iClassWidth) + ClassColumn(p.BitmapClass.value_or("-"), m_iClassWidth);
    }
    m_out << row << EscapeControlCharacters(p.Name) << '\n';
}

void JsonListing::Begin(const MovieFacts& pFacts) {
    m_out << "{\n  \"movie\": " << JsonString(m_strMovie) << ",\n  \"signature\": " << JsonString(pFacts.Signature)
          << ",\n  \"version\": " << std::to_string(pFacts.Version) << ",\n  \"file_bytes\": " << pFacts.FileBytes
          << ",\n  \"movie_bytes\": " << pFacts.MovieBytes
          << ",\n  \"compressed\": " << (pFacts.Signature == "CWS" ? "true" : "false")
          << ",\n  \"frames\": " << pFacts.FrameCount << ",\n  \"placements\": [";
}

void JsonListing::Add(const NamedPlacement& pPlacement) {
    // A comma goes before every object except the first. m_bAny records whether any object has
    // been written yet, and Finish uses it too.
    m_out << (m_bAny ? ",\n    " : "\n    ") << PlacementJson(pPlacement);
    m_bAny = true;
}

// With no placements the array closes right after its bracket, giving "[]".
void JsonListing::Finish() { m_out << (m_bAny ? "\n  ]\n}\n" : "]\n}\n"); }

}  // namespace veldrin
