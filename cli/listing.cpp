#include "cli/listing.h"

#include <cstdio>

#include "base/escape.h"
#include "cli/inputs.h"
#include "cli/json.h"

namespace veldrin {

namespace {

constexpr std::uint16_t kDefineSprite = 39;

std::string Row(const char* pDepth, const char* pSprite, const char* pSize, const char* pKind, const char* pBytes,
                const std::string& pName) {
    char row[128];
    std::snprintf(row, sizeof row, "%6s %7s %13s  %-16s %10s  ", pDepth, pSprite, pSize, pKind, pBytes);
    return row + pName + "\n";
}

std::string Optional(const std::optional<std::uint16_t>& pValue) { return pValue ? std::to_string(*pValue) : "null"; }

std::string PlacementJson(const NamedPlacement& p) {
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
        json += R"(, "bitmap_id": null, "width": null, "height": null, "kind": null, "bitmap_bytes": null)";
    }
    return json + ", \"symbol_bytes\": " + std::to_string(p.SymbolBytes) + "}";
}

}  // namespace

std::string ListingText(const std::string& pMovie, const MovieListing& pListing) {
    const std::size_t count = pListing.Placements.size();
    const std::string inflated =
        pListing.Signature == "CWS" ? " (" + std::to_string(pListing.MovieBytes) + " inflated)" : "";
    std::string text = EscapeControlCharacters(pMovie) + ": " + pListing.Signature + " version " +
                       std::to_string(pListing.Version) + ", " + std::to_string(pListing.FileBytes) + " bytes" +
                       inflated + ", " + std::to_string(pListing.FrameCount) +
                       (pListing.FrameCount == 1 ? " frame, " : " frames, ") + std::to_string(count) +
                       (count == 1 ? " named placement\n" : " named placements\n");
    if (count == 0) {
        return text;
    }
    text += Row("depth", "sprite", "size", "kind", "bytes", "name");
    for (const NamedPlacement& p : pListing.Placements) {
        const std::string sprite = p.CharacterId ? std::to_string(*p.CharacterId) : "-";
        std::string size = "-", kind = "-", bytes = "-";
        if (p.Bitmap) {
            size = std::to_string(p.Bitmap->Width) + "x" + std::to_string(p.Bitmap->Height);
            kind = BitmapKindText(p.Bitmap->Kind);
            bytes = std::to_string(p.Bitmap->Bytes);
        }
        text += Row(std::to_string(p.Depth).c_str(), sprite.c_str(), size.c_str(), kind.c_str(), bytes.c_str(),
                    EscapeControlCharacters(p.Name));
    }
    return text;
}

std::string ListingJson(const std::string& pMovie, const MovieListing& pListing) {
    std::string json = "{\n  \"movie\": " + JsonString(pMovie) +
                       ",\n  \"signature\": " + JsonString(pListing.Signature) +
                       ",\n  \"version\": " + std::to_string(pListing.Version) +
                       ",\n  \"file_bytes\": " + std::to_string(pListing.FileBytes) +
                       ",\n  \"movie_bytes\": " + std::to_string(pListing.MovieBytes) +
                       ",\n  \"compressed\": " + (pListing.Signature == "CWS" ? "true" : "false") +
                       ",\n  \"frames\": " + std::to_string(pListing.FrameCount) + ",\n  \"placements\": [";
    for (std::size_t i = 0; i < pListing.Placements.size(); ++i) {
        json += (i == 0 ? "\n    " : ",\n    ") + PlacementJson(pListing.Placements[i]);
    }
    return json + (pListing.Placements.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace veldrin
