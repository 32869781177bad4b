#pragma once

// The ActionScript classes of a library's images: each image's sprite gets a
// MovieClip subclass, its bitmap a BitmapData subclass. The movie carries
// them after every image symbol: per image the sprite class's DoABC tag, then
// the bitmap class's (one tag per class, lazily initialised, named as
// ClassScriptName gives), then one SymbolClass tag linking every sprite and
// bitmap id to its class.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/byte_writer.h"

namespace veldrin {

struct SymbolFacts;

// One image's two classes, fully qualified with dots ("com.example.art.Logo").
struct ImageClasses {
    std::string Sprite;  // extends flash.display.MovieClip
    std::string Bitmap;  // extends flash.display.BitmapData
    bool operator==(const ImageClasses&) const = default;
};

// The name of the DoABC tag that defines a class, which a SWC catalog's
// script names too: the qualified name with '/' for '.' ("com/example/art/Logo").
std::string ClassScriptName(std::string_view pQualifiedClass);

// The tags that define pClasses and link them to pSymbols (one entry each, in
// movie order): what follows the image symbols in a movie with classes.
Bytes ClassTags(std::span<const SymbolFacts> pSymbols, std::span<const ImageClasses> pClasses);

}  // namespace veldrin
