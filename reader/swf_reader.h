#pragma once

// Reads SWF movies made by any tool (FWS or CWS, any version) and lists the
// named placements on their main timeline with the bitmap each one shows.
// Every read is bounds-checked: a malformed movie is refused with an Error
// naming the file and the byte offset, never read past its end.
//
// The movie is read front to back, inflated as it is read, and each
// definition is read once where it stands; memory stays bounded whatever the
// movie's size. It is read twice: once to check all of it and to find the
// classes its SymbolClass tags bind (they may follow the placements), then
// to hand each placement on as it comes, so a listing can be written as it
// is read and nothing is written for a movie that is refused.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin {

enum class BitmapKind { Jpeg, JpegAlpha, Png, Gif, Lossless, LosslessAlpha };

// "JPEG + alpha", "lossless", ... for people; "jpeg+alpha", "lossless", ...
// for JSON.
std::string_view BitmapKindText(BitmapKind pKind);
std::string_view BitmapKindKey(BitmapKind pKind);
// What a bitmap tag (by its code) holds when its image data is a JPEG stream,
// as Veldrin writes them; nothing for a code that is no bitmap.
std::optional<BitmapKind> JpegBitmapKind(std::uint16_t pTagCode);

struct BitmapInfo {
    std::uint16_t Id = 0;
    BitmapKind Kind = BitmapKind::Jpeg;
    std::uint32_t Width = 0;  // pixels
    std::uint32_t Height = 0;
    std::uint64_t Bytes = 0;  // the whole tag, header included
};

// One placement with a name on the main timeline.
struct NamedPlacement {
    std::string Name;  // the bytes the movie holds (UTF-8 from version 6 on)
    std::uint16_t Depth = 0;
    std::uint32_t Frame = 1;                   // the main-timeline frame it is placed in, from 1
    std::optional<std::uint16_t> CharacterId;  // none when it moves a character never defined
    std::uint16_t CharacterTag = 0;            // the code of the tag defining it; 0 if unknown
    std::optional<std::uint16_t> ShapeId;      // the first shape it draws
    std::optional<BitmapInfo> Bitmap;          // the first bitmap that shape (or a later one) fills with
    // The placement tag and every definition it draws on (each counted once):
    // for Veldrin's movies, its image symbol.
    std::uint64_t SymbolBytes = 0;
    std::optional<std::uint16_t> Frames;     // the placed sprite's frame count; none for other characters
    std::optional<std::string> Class;        // the class SymbolClass binds to the placed character
    std::optional<std::string> BitmapClass;  // the class bound to Bitmap
};

// What is known of a movie before its first placement.
struct MovieFacts {
    std::string Signature;  // "FWS" or "CWS"
    std::uint8_t Version = 0;
    std::uint32_t MovieBytes = 0;  // the length the header declares (uncompressed)
    std::uint64_t FileBytes = 0;
    std::uint16_t FrameCount = 0;
    std::uint64_t NamedPlacements = 0;
    // SymbolClass: character id -> class name as written (dots between the
    // package's parts); id 0 is the main timeline's. The first binding of an
    // id counts.
    std::map<std::uint16_t, std::string> Classes;
};

struct MovieListing : MovieFacts {
    std::vector<NamedPlacement> Placements;  // in the order of their tags
};

// Takes a movie's facts, then its named placements in the order of their tags.
class PlacementSink {
public:
    virtual ~PlacementSink() = default;
    virtual void Begin(const MovieFacts& pFacts) = 0;
    virtual void Add(const NamedPlacement& pPlacement) = 0;
};

// pName only appears in error messages. Nothing reaches pSink from a movie
// that is refused.
void ReadMovie(std::span<const std::uint8_t> pFile, const std::string& pName, PlacementSink& pSink);
void ReadMovieFile(const std::filesystem::path& pFile, PlacementSink& pSink);
// The same, kept in memory.
MovieListing ListMovie(std::span<const std::uint8_t> pFile, const std::string& pName);
MovieListing ListMovieFile(const std::filesystem::path& pFile);

}  // namespace veldrin
