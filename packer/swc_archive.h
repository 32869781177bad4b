#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packer/movie_sink.h"

namespace veldrin {

// A SWC library is a zip of two files: "library.swf", the movie with its
// classes, and "catalog.xml", which tells a compiler's library path which
// script of the movie defines which class and what each one needs, so that
// it links only the classes a program uses. libzip stays inside the packer:
// no header includes zip.h.

// What one script of the catalog needs: a class it extends ('i'), a
// namespace it opens ('n'), a type its signatures name ('s') or one its code
// uses ('e'). Ids are qualified as compilers write them: "flash.display:MovieClip",
// "int", "AS3".
struct SwcDependency {
    std::string Id;
    char Type = 'i';
    bool operator==(const SwcDependency&) const = default;
};

// One script of the movie: Name is its DoABC tag's name ("com/example/art/Logo"),
// Definition the class it defines ("com.example.art:Logo", or "Logo" in the
// top-level package).
struct SwcScript {
    std::string Name;
    std::string Definition;
    std::vector<SwcDependency> Dependencies;
};

// The script of one image's class, named by its qualified name with dots
// ("com.example.art.Logo"): the sprite's class extends
// flash.display.MovieClip; the bitmap's extends flash.display.BitmapData,
// whose constructor names int, Boolean and uint.
enum class SwcClassKind { Sprite, Bitmap };
SwcScript SwcClassScript(std::string_view pQualifiedName, SwcClassKind pKind);

// catalog.xml for a movie whose DoABC tags are pScripts, in that order.
// The modification times are 0, so that the same classes give the same bytes.
std::string SwcCatalog(std::span<const SwcScript> pScripts);

// The whole SWC: catalog.xml then library.swf, each dated 1980-01-01 00:00,
// so that the same catalog and movie always give the same bytes. A movie
// compressed already ("CWS") is stored as it is, a plain one deflated.
// Appends the archive to pTarget and returns its size. Throws veldrin::Error "<pTargetName>:
// cannot write: <libzip's reason>" when libzip fails (memory), and what the
// sink throws.
std::uint64_t WriteSwc(MovieSink& pTarget, std::string_view pTargetName, std::string_view pCatalog,
                       std::span<const std::uint8_t> pLibrary);

}  // namespace veldrin
