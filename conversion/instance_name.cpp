/*
 * Derives the name an image is placed under from its file path, and tests such names. Paths are
 * split on '\\', '/' or ':' for the file-name part and extension, repeated names are mapped to
 * their first occurrence, and UTF-16 names are checked against ActionScript's identifier rules.
 */
#include "conversion/instance_name.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "base/utf.h"

namespace veldrin {

std::string_view FileNamePart(std::string_view pPath) {
    // Because ':' counts as a separator, "C:logo.png" gives "logo.png". A path ending in a
    // separator gives an empty part.
    const auto slash = pPath.find_last_of("\\/:");
    return slash == std::string_view::npos ? pPath : pPath.substr(slash + 1);
}

std::u16string DeriveInstanceName(std::string_view pPath) {
    std::string_view name = FileNamePart(pPath);
    // Only the file-name part is searched, so a dot in a folder name is ignored. "a.tar.gz" gives
    // "a.tar", and ".hidden" gives an empty name.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return Utf16FromUtf8(name);
}

std::string_view ExtensionOf(std::string_view pPath) {
    const std::string_view name = FileNamePart(pPath);
    const auto dot = name.rfind('.');
    // "logo." has no extension, while ".png" keeps its whole name as the extension.
    if (dot == std::string_view::npos || dot + 1 == name.size()) {
        return {};
    }
    return name.substr(dot);
}

std::vector<std::size_t> FirstWithSameName(std::span<const std::u16string_view> pNames) {
    // emplace never overwrites, so every repeat points at the first occurrence: {"a","b","a","a"}
    // gives {kUnique, kUnique, 0, 0}.
    std::vector<std::size_t> first(pNames.size(), kUnique);
    std::unordered_map<std::u16string_view, std::size_t> seen;
    seen.reserve(pNames.size());
    for (std::size_t i = 0; i < pNames.size(); ++i) {
        const auto [at, inserted] = seen.emplace(pNames[i], i);
        if (!inserted) {
            first[i] = at->second;
        }
    }
    return first;
}

namespace {

bool IsIdentifierStart(char16_t pChar) {
    // Letters beyond ASCII are identifier characters too.
    return (pChar >= u'a' && pChar <= u'z') || (pChar >= u'A' && pChar <= u'Z') || pChar == u'_' || pChar == u'$' ||
           pChar >= 0x80;
}

bool IsIdentifierPart(char16_t pChar) { return IsIdentifierStart(pChar) || (pChar >= u'0' && pChar <= u'9'); }

bool IsReservedWord(std::u16string_view pName) {
    static constexpr std::array<std::u16string_view, 45> kReserved = {
        u"as",     u"break",      u"case",   u"catch",   u"class",      u"const",     u"continue", u"default",
        u"delete", u"do",         u"else",   u"extends", u"false",      u"finally",   u"for",      u"function",
        u"if",     u"implements", u"import", u"in",      u"instanceof", u"interface", u"internal", u"is",
        u"native", u"new",        u"null",   u"package", u"private",    u"protected", u"public",   u"return",
        u"super",  u"switch",     u"this",   u"throw",   u"to",         u"true",      u"try",      u"typeof",
        u"use",    u"var",        u"void",   u"while",   u"with"};
    // This is an exact, case-sensitive match, so "Class" is not reserved while "class" is.
    return std::find(kReserved.begin(), kReserved.end(), pName) != kReserved.end();
}

}  // namespace

bool IsPlainIdentifier(std::u16string_view pName) {
    // The empty test comes first, so front() is never read on an empty view.
    return !pName.empty() && IsIdentifierStart(pName.front()) &&
           std::all_of(pName.begin() + 1, pName.end(), IsIdentifierPart) && !IsReservedWord(pName);
}

}  // namespace veldrin
