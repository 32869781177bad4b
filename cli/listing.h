#pragma once

#include <ostream>
#include <string>

#include "reader/swf_reader.h"

namespace veldrin {

// `veldrin-pack --list`: a summary line, then one row per named placement
// (depth, sprite, frames, bitmap size, kind, bitmap bytes, the classes when
// the movie binds any, name), each written as the reader hands it on.
class TextListing : public PlacementSink {
public:
    TextListing(std::ostream& pOut, std::string pMovie) : m_out(pOut), m_strMovie(std::move(pMovie)) {}
    void Begin(const MovieFacts& pFacts) override;
    void Add(const NamedPlacement& pPlacement) override;

private:
    std::ostream& m_out;
    std::string m_strMovie;
    bool m_bClasses = false;
    int m_iClassWidth = 0;
};

// `--list --json`: the same, and every id, as the manifest spells them.
// Finish() closes the document once the reader is done.
class JsonListing : public PlacementSink {
public:
    JsonListing(std::ostream& pOut, std::string pMovie) : m_out(pOut), m_strMovie(std::move(pMovie)) {}
    void Begin(const MovieFacts& pFacts) override;
    void Add(const NamedPlacement& pPlacement) override;
    void Finish();

private:
    std::ostream& m_out;
    std::string m_strMovie;
    bool m_bAny = false;
};

}  // namespace veldrin
