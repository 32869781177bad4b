// The main timeline's named placements and what each one shows.
#include "reader/swf_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/error.h"
#include "reader/movie_data.h"
#include "reader/tags.h"

namespace veldrin {

namespace {

using Dictionary = std::unordered_map<std::uint16_t, TagRef>;

// A named placement as the timeline gives it, before its symbol is followed.
struct Pending {
    NamedPlacement Placement;
    std::uint64_t TagBytes;
};

// Walks from the placed character through what it draws on: sprites place
// characters, shapes fill with bitmaps. Each definition is counted once, so
// cycles end and shared pieces are not counted twice.
void FollowSymbol(std::span<const std::uint8_t> pMovie, const Dictionary& pDictionary, NamedPlacement& pPlacement) {
    std::vector<std::uint16_t> queue = {*pPlacement.CharacterId};
    std::unordered_set<std::uint16_t> seen = {*pPlacement.CharacterId};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto found = pDictionary.find(queue[i]);
        if (found == pDictionary.end()) {
            continue;  // never defined: players draw nothing for it
        }
        const TagRef& definition = found->second;
        pPlacement.SymbolBytes += definition.End - definition.Start;
        std::vector<std::uint16_t> next;
        if (definition.Code == tag::DefineSprite) {
            next = SpriteCharacters(pMovie, definition);
        } else if (IsShape(definition.Code)) {
            pPlacement.ShapeId = pPlacement.ShapeId.value_or(queue[i]);
            next = ShapeBitmaps(pMovie, definition);
        } else if (IsBitmap(definition.Code) && !pPlacement.Bitmap) {
            pPlacement.Bitmap = ReadBitmap(pMovie, definition);
        }
        for (const std::uint16_t id : next) {
            if (seen.insert(id).second) {
                queue.push_back(id);
            }
        }
    }
}

class Timeline {
public:
    explicit Timeline(std::span<const std::uint8_t> pMovie) : m_movie(pMovie) {}

    void Read(Cursor& pTags) {
        while (!pTags.AtEnd()) {
            const TagRef tag = ReadTag(pTags);
            if (tag.Code == tag::End) {
                break;
            }
            Take(tag);
        }
    }

    std::vector<NamedPlacement> Placements() {
        std::vector<NamedPlacement> placements;
        placements.reserve(m_pending.size());
        for (Pending& pending : m_pending) {
            NamedPlacement& placement = pending.Placement;
            placement.SymbolBytes = pending.TagBytes;
            if (placement.CharacterId) {
                const auto found = m_dictionary.find(*placement.CharacterId);
                placement.CharacterTag = found != m_dictionary.end() ? found->second.Code : 0;
                FollowSymbol(m_movie, m_dictionary, placement);
            }
            placements.push_back(std::move(placement));
        }
        return placements;
    }

private:
    void Take(const TagRef& pTag) {
        if (pTag.Code == tag::ShowFrame) {
            ++m_iFrame;
        } else if (DefinesCharacter(pTag.Code)) {
            // The first definition of an id is the one players keep.
            m_dictionary.emplace(BodyOf(m_movie, pTag).U16("the character id"), pTag);
        } else if (pTag.Code == tag::PlaceObject || pTag.Code == tag::PlaceObject2 || pTag.Code == tag::PlaceObject3) {
            Place(pTag);
        } else if (pTag.Code == tag::RemoveObject || pTag.Code == tag::RemoveObject2) {
            Cursor body = BodyOf(m_movie, pTag);
            if (pTag.Code == tag::RemoveObject) {
                body.U16("the character id");
            }
            m_atDepth.erase(body.U16("the depth"));
        }
    }

    void Place(const TagRef& pTag) {
        const Placement placement = ReadPlacement(m_movie, pTag);
        if (placement.Character) {
            m_atDepth[placement.Depth] = *placement.Character;
        }
        if (!placement.Name) {
            return;
        }
        // A named move without a character renames what is at its depth.
        NamedPlacement named;
        named.Name = std::string(*placement.Name);
        named.Depth = placement.Depth;
        named.Frame = m_iFrame;
        const auto current = m_atDepth.find(placement.Depth);
        if (current != m_atDepth.end()) {
            named.CharacterId = current->second;
        }
        m_pending.push_back({std::move(named), pTag.End - pTag.Start});
    }

    std::span<const std::uint8_t> m_movie;
    Dictionary m_dictionary;
    std::unordered_map<std::uint16_t, std::uint16_t> m_atDepth;  // depth -> character
    std::vector<Pending> m_pending;
    std::uint32_t m_iFrame = 1;
};

MovieListing ReadListing(const MovieData& pData) {
    MovieListing listing;
    listing.Signature = pData.Signature;
    listing.Version = pData.Version;
    listing.MovieBytes = pData.DeclaredBytes;
    Cursor header(pData.Movie, 8, pData.Movie.size(), "the movie header", "the movie");
    SkipRect(header);
    header.U16("the frame rate");
    listing.FrameCount = header.U16("the frame count");
    Cursor tags(pData.Movie, header.Position(), pData.Movie.size(), "the main timeline", "the movie");
    Timeline timeline(pData.Movie);
    timeline.Read(tags);
    listing.Placements = timeline.Placements();
    return listing;
}

[[noreturn]] void Refuse(const std::string& pName, const Malformed& pFault, const char* pWhere) {
    throw Error(pName + ": byte " + std::to_string(pFault.Offset) + pWhere + ": " + pFault.What);
}

struct FileCloser {
    void operator()(std::FILE* pFile) const noexcept { std::fclose(pFile); }
};

}  // namespace

std::string_view BitmapKindText(BitmapKind pKind) {
    switch (pKind) {
    case BitmapKind::Jpeg:
        return "JPEG";
    case BitmapKind::JpegAlpha:
        return "JPEG + alpha";
    case BitmapKind::Png:
        return "PNG";
    case BitmapKind::Gif:
        return "GIF";
    case BitmapKind::Lossless:
        return "lossless";
    case BitmapKind::LosslessAlpha:
        return "lossless + alpha";
    }
    return "?";
}

std::string_view BitmapKindKey(BitmapKind pKind) {
    switch (pKind) {
    case BitmapKind::Jpeg:
        return "jpeg";
    case BitmapKind::JpegAlpha:
        return "jpeg+alpha";
    case BitmapKind::Png:
        return "png";
    case BitmapKind::Gif:
        return "gif";
    case BitmapKind::Lossless:
        return "lossless";
    case BitmapKind::LosslessAlpha:
        return "lossless+alpha";
    }
    return "?";
}

std::optional<BitmapKind> JpegBitmapKind(std::uint16_t pTagCode) {
    switch (pTagCode) {
    case tag::DefineBits:
    case tag::DefineBitsJPEG2:
        return BitmapKind::Jpeg;
    case tag::DefineBitsJPEG3:
    case tag::DefineBitsJPEG4:
        return BitmapKind::JpegAlpha;
    case tag::DefineBitsLossless:
        return BitmapKind::Lossless;
    case tag::DefineBitsLossless2:
        return BitmapKind::LosslessAlpha;
    default:
        return std::nullopt;
    }
}

MovieListing ListMovie(std::span<const std::uint8_t> pFile, const std::string& pName) {
    MovieData data;
    try {
        data = OpenMovie(pFile);
    } catch (const Malformed& fault) {
        Refuse(pName, fault, "");
    }
    try {
        MovieListing listing = ReadListing(data);
        listing.FileBytes = pFile.size();
        return listing;
    } catch (const Malformed& fault) {
        // Offsets count in the movie as a player sees it: inflated for CWS.
        Refuse(pName, fault, data.Signature == "CWS" ? " of the inflated movie" : "");
    }
}

MovieListing ListMovieFile(const std::filesystem::path& pFile) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(pFile.c_str(), "rb"));
    if (!file) {
        throw Error(pFile.string() + ": cannot read: " + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (bytes.size() + got > kMaxMovieBytes + std::uint64_t{1 << 20}) {
            throw Error(pFile.string() + ": larger than any movie this reader accepts");
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file.get())) {
        throw Error(pFile.string() + ": cannot read: " + std::strerror(errno));
    }
    return ListMovie(bytes, pFile.string());
}

}  // namespace veldrin
