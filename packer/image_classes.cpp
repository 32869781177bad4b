/*
 * Builds the ActionScript class tags for a library's images. ClassTag splits a dotted name at its
 * last dot into package and class, then wraps the class's ABC in a lazily initialised DoABC tag
 * named by ClassScriptName. ClassTags writes each image's sprite class tag and then its bitmap
 * class tag. It ends with one SymbolClass tag linking each sprite and bitmap id to its class.
 */
#include "packer/image_classes.h"

#include <algorithm>
#include <stdexcept>

#include "encoder/tag_maker.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

// One class's tag: "com.example.art.Logo" is the class Logo in the package
// com.example.art.
Bytes ClassTag(std::string_view pQualifiedClass, PlayerClass pBase) {
    // A name without a dot gets an empty package: "Logo" is the class Logo at top level.
    const std::size_t dot = pQualifiedClass.rfind('.');
    const std::string_view package =
        dot == std::string_view::npos ? std::string_view() : pQualifiedClass.substr(0, dot);
    const std::string_view name = dot == std::string_view::npos ? pQualifiedClass : pQualifiedClass.substr(dot + 1);
    const TagMaker& tags = TagMaker::Instance();
    return tags.GetDoABC(kDoAbcLazyInitialize, ClassScriptName(pQualifiedClass),
                         tags.GetClassAbc(package, name, pBase));
}

}  // namespace

std::string ClassScriptName(std::string_view pQualifiedClass) {
    std::string name(pQualifiedClass);
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

Bytes ClassTags(std::span<const SymbolFacts> pSymbols, std::span<const ImageClasses> pClasses) {
    // Symbols and classes are paired by index.
    if (pSymbols.size() != pClasses.size()) {
        throw std::logic_error("every image symbol needs its classes");
    }
    ByteWriter out;
    std::vector<SymbolClassLink> links;
    // Each image adds two links, its sprite's and its bitmap's.
    links.reserve(2 * pClasses.size());
    for (std::size_t i = 0; i < pClasses.size(); ++i) {
        out.Raw(ClassTag(pClasses[i].Sprite, PlayerClass::MovieClip));
        out.Raw(ClassTag(pClasses[i].Bitmap, PlayerClass::BitmapData));
        links.push_back({pSymbols[i].Ids().Sprite, pClasses[i].Sprite});
        links.push_back({pSymbols[i].Ids().Bitmap, pClasses[i].Bitmap});
    }
    out.Raw(TagMaker::Instance().GetSymbolClass(links));
    return std::move(out).Take();
}

}  // namespace veldrin
