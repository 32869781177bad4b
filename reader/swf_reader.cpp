// The main timeline's named placements and what each one shows.
#include "reader/swf_reader.h"

#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "base/error.h"
#include "reader/movie_file.h"
#include "reader/movie_stream.h"
#include "reader/tags.h"

namespace veldrin {

namespace {

// More references from sprites and shapes to other characters than this are
// refused: each costs a little memory, and no real movie comes near.
constexpr std::size_t kMaxReferences = std::size_t{1} << 24;
// Class names kept at most, in bytes.
constexpr std::size_t kMaxClassBytes = std::size_t{16} << 20;

// A definition as it was read where it stands: what it draws on, never its
// bytes.
struct Definition {
    std::uint16_t Code = 0;
    std::uint64_t Bytes = 0;
    std::vector<std::uint16_t> Children;  // a sprite's placed characters, a shape's bitmaps
    std::optional<BitmapInfo> Bitmap;
    std::uint16_t Frames = 0;
    // A fault in its body: raised only when a placement draws on it, as a
    // player reads a definition only when it is shown.
    std::optional<Malformed> Fault;
};

// What a placed character draws on, found once per character.
struct Resolved {
    std::uint16_t CharacterTag = 0;
    std::optional<std::uint16_t> ShapeId;
    std::optional<BitmapInfo> Bitmap;
    std::uint64_t Bytes = 0;
    std::optional<std::uint16_t> Frames;
    bool Complete = true;  // every character it names is defined: it cannot change
};

class Dictionary {
public:
    bool Has(std::uint16_t pId) const { return m_definitions.contains(pId); }

    void Add(std::uint16_t pId, Definition pDefinition, std::size_t pAt) {
        m_iReferences += pDefinition.Children.size();
        if (m_iReferences > kMaxReferences) {
            throw Malformed{pAt, "more than " + std::to_string(kMaxReferences) +
                                     " references between characters, more than this reader follows"};
        }
        m_definitions.emplace(pId, std::move(pDefinition));
    }

    const Resolved& Resolve(std::uint16_t pId) {
        if (const auto known = m_resolved.find(pId); known != m_resolved.end()) {
            return known->second;
        }
        Resolved resolved = Follow(pId);
        if (!resolved.Complete) {
            m_incomplete = resolved;
            return m_incomplete;
        }
        return m_resolved.emplace(pId, resolved).first->second;
    }

private:
    // Walks from the placed character through what it draws on: sprites
    // place characters, shapes fill with bitmaps. Each definition is counted
    // once, so cycles end and shared pieces are not counted twice.
    Resolved Follow(std::uint16_t pId) const {
        Resolved resolved;
        std::vector<std::uint16_t> queue = {pId};
        std::unordered_set<std::uint16_t> seen = {pId};
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const auto found = m_definitions.find(queue[i]);
            if (found == m_definitions.end()) {
                resolved.Complete = false;  // never defined (yet): players draw nothing for it
                continue;
            }
            const Definition& definition = found->second;
            if (i == 0) {
                resolved.CharacterTag = definition.Code;
                if (definition.Code == tag::DefineSprite) {
                    resolved.Frames = definition.Frames;
                }
            }
            resolved.Bytes += definition.Bytes;
            if (IsBitmap(definition.Code) && resolved.Bitmap) {
                continue;  // only the first bitmap is read
            }
            if (definition.Fault) {
                throw *definition.Fault;
            }
            if (IsShape(definition.Code)) {
                resolved.ShapeId = resolved.ShapeId.value_or(queue[i]);
            } else if (IsBitmap(definition.Code)) {
                resolved.Bitmap = definition.Bitmap;
            }
            for (const std::uint16_t id : definition.Children) {
                if (seen.insert(id).second) {
                    queue.push_back(id);
                }
            }
        }
        return resolved;
    }

    std::unordered_map<std::uint16_t, Definition> m_definitions;
    std::unordered_map<std::uint16_t, Resolved> m_resolved;
    Resolved m_incomplete;
    std::size_t m_iReferences = 0;
};

// Reads one definition's body where it stands. A fault in it is kept with
// the definition; one in the file (cut short, damaged) ends the reading.
Definition ReadDefinition(MovieStream& pStream, const TagRef& pTag) {
    Definition definition;
    definition.Code = pTag.Code;
    definition.Bytes = pTag.End - pTag.Start;
    try {
        if (pTag.Code == tag::DefineSprite) {
            SpriteContents sprite = ReadSprite(pStream, pTag);
            definition.Frames = sprite.Frames;
            definition.Children = std::move(sprite.Characters);
        } else if (IsShape(pTag.Code)) {
            definition.Children = ShapeBitmaps(PeekBody(pStream, pTag));
        } else if (IsBitmap(pTag.Code)) {
            definition.Bitmap = ReadBitmap(PeekBody(pStream, pTag));
        }
    } catch (const Malformed& fault) {
        if (fault.InFile) {
            throw;
        }
        definition.Fault = fault;
    }
    return definition;
}

// One reading of the main timeline. The first (Checking) reads everything,
// gathers the classes and raises any fault; the second hands each named
// placement to the sink as it comes.
class Timeline {
public:
    Timeline(MovieStream& pStream, MovieFacts& pFacts, PlacementSink* pSink)
        : m_stream(pStream), m_facts(pFacts), m_sink(pSink) {}

    void Read() {
        while (m_stream.Position() < m_stream.End()) {
            const TagRef tag = ReadTag(m_stream, m_stream.End(), "the main timeline", "the movie");
            if (tag.Code == tag::End) {
                break;
            }
            Take(tag);
            m_stream.Skip(tag.End - m_stream.Position());
        }
        if (m_sink == nullptr) {
            m_stream.Finish();
            if (m_placementFault) {
                throw *m_placementFault;
            }
        }
    }

private:
    void Take(const TagRef& pTag) {
        if (pTag.Code == tag::ShowFrame) {
            ++m_iFrame;
        } else if (DefinesCharacter(pTag.Code)) {
            const std::uint16_t id = BodyOf(PeekBody(m_stream, pTag, 2)).U16("the character id");
            if (!m_dictionary.Has(id)) {  // the first definition of an id is the one players keep
                m_dictionary.Add(id, ReadDefinition(m_stream, pTag), pTag.Start);
            }
        } else if (pTag.Code == tag::PlaceObject || pTag.Code == tag::PlaceObject2 || pTag.Code == tag::PlaceObject3) {
            Place(pTag);
        } else if (pTag.Code == tag::RemoveObject || pTag.Code == tag::RemoveObject2) {
            Cursor body = BodyOf(PeekBody(m_stream, pTag, 4));
            if (pTag.Code == tag::RemoveObject) {
                body.U16("the character id");
            }
            m_atDepth.erase(body.U16("the depth"));
        } else if (pTag.Code == tag::SymbolClass && m_sink == nullptr) {
            AddClasses(pTag);
        }
    }

    void AddClasses(const TagRef& pTag) {
        for (auto& [id, name] : ReadSymbolClasses(PeekBody(m_stream, pTag))) {
            if (m_facts.Classes.contains(id)) {
                continue;
            }
            m_iClassBytes += name.size();
            if (m_iClassBytes > kMaxClassBytes) {
                throw Malformed{pTag.Start, "the class names take more than " + std::to_string(kMaxClassBytes) +
                                                " bytes, more than this reader keeps"};
            }
            m_facts.Classes.emplace(id, std::move(name));
        }
    }

    void Place(const TagRef& pTag) {
        const Placement placement = ReadPlacement(PeekBody(m_stream, pTag));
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
        named.SymbolBytes = pTag.End - pTag.Start;
        const auto current = m_atDepth.find(placement.Depth);
        if (current != m_atDepth.end()) {
            named.CharacterId = current->second;
        }
        if (m_sink == nullptr) {
            ++m_facts.NamedPlacements;
            Check(named);
        } else {
            Describe(named);
            m_sink->Add(named);
        }
    }

    // The first fault of a placement's symbol is raised once the whole
    // timeline has been read: a fault in the timeline itself comes first.
    void Check(const NamedPlacement& pNamed) {
        if (!pNamed.CharacterId || m_placementFault) {
            return;
        }
        try {
            m_dictionary.Resolve(*pNamed.CharacterId);
        } catch (const Malformed& fault) {
            m_placementFault = fault;
        }
    }

    void Describe(NamedPlacement& pNamed) {
        if (!pNamed.CharacterId) {
            return;
        }
        const Resolved& resolved = m_dictionary.Resolve(*pNamed.CharacterId);
        pNamed.CharacterTag = resolved.CharacterTag;
        pNamed.ShapeId = resolved.ShapeId;
        pNamed.Bitmap = resolved.Bitmap;
        pNamed.SymbolBytes += resolved.Bytes;
        pNamed.Frames = resolved.Frames;
        pNamed.Class = ClassOf(*pNamed.CharacterId);
        if (pNamed.Bitmap) {
            pNamed.BitmapClass = ClassOf(pNamed.Bitmap->Id);
        }
    }

    std::optional<std::string> ClassOf(std::uint16_t pId) const {
        const auto found = m_facts.Classes.find(pId);
        return found != m_facts.Classes.end() ? std::optional(found->second) : std::nullopt;
    }

    MovieStream& m_stream;
    MovieFacts& m_facts;
    PlacementSink* m_sink;
    Dictionary m_dictionary;
    std::unordered_map<std::uint16_t, std::uint16_t> m_atDepth;  // depth -> character
    std::uint32_t m_iFrame = 1;
    std::size_t m_iClassBytes = 0;
    std::optional<Malformed> m_placementFault;
};

// The stage RECT, the frame rate and the frame count.
std::uint16_t ReadFrameCount(MovieStream& pStream) {
    Cursor header(pStream.Peek(21), kMovieHeaderBytes, "the movie header", "the movie");
    SkipRect(header);
    header.U16("the frame rate");
    const std::uint16_t frames = header.U16("the frame count");
    pStream.Skip(header.Position() - kMovieHeaderBytes);
    return frames;
}

// One reading; pSink null: the checking one.
void ReadOnce(const ByteSource& pFile, const MovieHeader& pHeader, MovieFacts& pFacts, PlacementSink* pSink) {
    MovieStream stream(pFile, pHeader);
    pFacts.FrameCount = ReadFrameCount(stream);
    if (pSink != nullptr) {
        pSink->Begin(pFacts);
    }
    Timeline(stream, pFacts, pSink).Read();
}

[[noreturn]] void Refuse(const std::string& pName, const Malformed& pFault, bool pInflated) {
    // Offsets count in the movie as a player sees it: inflated for CWS.
    throw Error(pName + ": byte " + std::to_string(pFault.Offset) +
                (pInflated && !pFault.InFile ? " of the inflated movie" : "") + ": " + pFault.What);
}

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

namespace {

void ReadMovieFrom(const ByteSource& pFile, const std::string& pName, PlacementSink& pSink) {
    MovieHeader header;
    MovieFacts facts;
    try {
        header = ReadMovieHeader(pFile);
        facts.Signature = header.Signature;
        facts.Version = header.Version;
        facts.MovieBytes = header.DeclaredBytes;
        facts.FileBytes = pFile.Size();
        ReadOnce(pFile, header, facts, nullptr);
        ReadOnce(pFile, header, facts, &pSink);
    } catch (const Malformed& fault) {
        Refuse(pName, fault, header.Signature == "CWS");
    } catch (const std::bad_alloc&) {
        throw Error(pName + ": not enough memory to read the movie");
    }
}

}  // namespace

void ReadMovie(std::span<const std::uint8_t> pFile, const std::string& pName, PlacementSink& pSink) {
    ReadMovieFrom(SpanSource(pFile), pName, pSink);
}

void ReadMovieFile(const std::filesystem::path& pFile, PlacementSink& pSink) {
    const std::unique_ptr<ByteSource> source = OpenMovieFile(pFile);
    ReadMovieFrom(*source, pFile.string(), pSink);
}

namespace {

class Collector : public PlacementSink {
public:
    void Begin(const MovieFacts& pFacts) override { static_cast<MovieFacts&>(m_listing) = pFacts; }
    void Add(const NamedPlacement& pPlacement) override { m_listing.Placements.push_back(pPlacement); }
    MovieListing Take() { return std::move(m_listing); }

private:
    MovieListing m_listing;
};

}  // namespace

MovieListing ListMovie(std::span<const std::uint8_t> pFile, const std::string& pName) {
    Collector collector;
    ReadMovie(pFile, pName, collector);
    return collector.Take();
}

MovieListing ListMovieFile(const std::filesystem::path& pFile) {
    Collector collector;
    ReadMovieFile(pFile, collector);
    return collector.Take();
}

}  // namespace veldrin
