// Arbitrary bytes as a movie through ListMovie, the reader of outside files.
// Every input is either listed or refused with an Error that names the file
// and a byte offset; what is listed must lie within the movie.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "base/error.h"
#include "reader/swf_reader.h"

namespace {

void Require(bool pCondition) {
    if (!pCondition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t pSize) {
    try {
        const veldrin::MovieListing listing = veldrin::ListMovie(std::span(pData, pSize), "fuzz.swf");
        Require(listing.FileBytes == pSize);
        Require(listing.Signature == "FWS" || listing.Signature == "CWS");
        for (const veldrin::NamedPlacement& placement : listing.Placements) {
            // Definitions are counted once each: together they fit the movie.
            Require(placement.SymbolBytes <= listing.MovieBytes);
            Require(!placement.Bitmap || placement.Bitmap->Bytes <= placement.SymbolBytes);
        }
    } catch (const veldrin::Error& e) {
        Require(std::string_view(e.what()).starts_with("fuzz.swf: byte "));
    }
    return 0;
}
