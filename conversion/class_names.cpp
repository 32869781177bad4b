/*
 * Turns image instance names into ActionScript class names and checks package names. ClassNameOf
 * copies pure ASCII directly; other text goes through a shared ICU transliterator that is cloned
 * for each call. ClassNameOfAscii then joins runs of letters and digits into capitalised words and
 * guards against a leading digit or a top-level class name. AssignClassNames applies this to each
 * image in order, reserves each name together with its bitmap name, numbers repeats and collects
 * warnings. PackageProblem checks a dotted package name one part at a time.
 */
#include "conversion/class_names.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "base/utf.h"
#include "packer/packer.h"  // SymbolFacts

namespace veldrin {

namespace {

// Made once (ICU builds the rule set from its data, which takes a while);
// each call transliterates with its own clone, as a transliterator is not
// to be shared between threads.
const icu::Transliterator* ToAscii() {
    // A static local is built once even when threads race here. If creation fails it stays null,
    // and every name then skips transliteration.
    static const std::unique_ptr<icu::Transliterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return prototype.get();
}

std::string Transliterated(const icu::UnicodeString& pText) {
    icu::UnicodeString text(pText);
    if (const icu::Transliterator* prototype = ToAscii()) {
        const std::unique_ptr<icu::Transliterator> own(prototype->clone());
        // transliterate rewrites text in place.
        own->transliterate(text);
    }
    std::string ascii;
    // Without a transliterator, non-ASCII bytes pass through here and JoinedWords treats them as
    // separators. With ICU, "été" becomes "Ete"; without it, it becomes "T".
    text.toUTF8String(ascii);
    return ascii;
}

bool IsAsciiLetter(char pChar) { return (pChar >= 'a' && pChar <= 'z') || (pChar >= 'A' && pChar <= 'Z'); }
bool IsAsciiDigit(char pChar) { return pChar >= '0' && pChar <= '9'; }
char Upper(char pChar) { return pChar >= 'a' && pChar <= 'z' ? static_cast<char>(pChar - 'a' + 'A') : pChar; }

// The classes of ActionScript's top level, which a class of the same name
// at top level would hide.
bool IsTopLevelClass(std::string_view pName) {
    static constexpr std::array<std::string_view, 25> kTopLevel = {
        "ArgumentError", "Array",     "Boolean",     "Class",      "Date",           "DefinitionError",
        "Error",         "EvalError", "Function",    "JSON",       "Math",           "Namespace",
        "Number",        "Object",    "QName",       "RangeError", "ReferenceError", "RegExp",
        "SecurityError", "String",    "SyntaxError", "TypeError",  "URIError",       "UninitializedError",
        "VerifyError"};
    static constexpr std::array<std::string_view, 3> kMore = {"Vector", "XML", "XMLList"};
    return std::find(kTopLevel.begin(), kTopLevel.end(), pName) != kTopLevel.end() ||
           std::find(kMore.begin(), kMore.end(), pName) != kMore.end();
}

std::string JoinedWords(std::string_view pAscii) {
    std::string name;
    bool wordStart = true;
    // Only the first character of each word is raised and the rest keep their case, so "iPhone
    // shot-2" gives "IPhoneShot2".
    for (const char c : pAscii) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? Upper(c) : c;
        wordStart = false;
    }
    return name;
}

std::string ClassNameOfAscii(std::string_view pAscii) {
    const std::string name = JoinedWords(pAscii);
    // For example, "3 cats" gives "3Cats" and then "Image3Cats"; "---" gives "" and then "Image";
    // "array" gives "Array" and then "ArrayImage".
    if (name.empty() || IsAsciiDigit(name.front())) {
        return "Image" + name;
    }
    return IsTopLevelClass(name) ? name + "Image" : name;
}

// ASCII is its own transliteration, and most names are ASCII: ICU (about
// 0.1 ms a name) is left out for them.
bool IsAscii(std::string_view pText) {
    return std::all_of(pText.begin(), pText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view pText) {
    return std::all_of(pText.begin(), pText.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

std::string ClassNameOf(std::string_view pInstanceName) {
    if (IsAscii(pInstanceName)) {
        return ClassNameOfAscii(pInstanceName);
    }
    // ICU takes the length as int32, hence the cast.
    return ClassNameOfAscii(Transliterated(icu::UnicodeString::fromUTF8(
        icu::StringPiece(pInstanceName.data(), static_cast<std::int32_t>(pInstanceName.size())))));
}

std::string ClassNameOf(std::u16string_view pInstanceName) {
    if (IsAscii(pInstanceName)) {
        std::string ascii;
        // Every unit is below 0x80, so narrowing to char keeps each character.
        ascii.reserve(pInstanceName.size());
        for (const char16_t c : pInstanceName) {
            ascii.push_back(static_cast<char>(c));
        }
        return ClassNameOfAscii(ascii);
    }
    return ClassNameOfAscii(
        Transliterated(icu::UnicodeString(pInstanceName.data(), static_cast<std::int32_t>(pInstanceName.size()))));
}

namespace {

bool IsReservedWord(std::string_view pWord) {
    static constexpr std::array<std::string_view, 45> kReserved = {
        "as",      "break",   "case",       "catch",     "class",    "const", "continue", "default", "delete",
        "do",      "else",    "extends",    "false",     "finally",  "for",   "function", "if",      "implements",
        "import",  "in",      "instanceof", "interface", "internal", "is",    "native",   "new",     "null",
        "package", "private", "protected",  "public",    "return",   "super", "switch",   "this",    "throw",
        "to",      "true",    "try",        "typeof",    "use",      "var",   "void",     "while",   "with"};
    return std::find(kReserved.begin(), kReserved.end(), pWord) != kReserved.end();
}

bool IsPackagePart(std::string_view pPart) {
    // The first character must be a-z, so parts such as "Com", "_x" or "2d" fail here.
    return !pPart.empty() && pPart.front() >= 'a' && pPart.front() <= 'z' &&
           std::all_of(pPart.begin(), pPart.end(),
                       [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }) &&
           !IsReservedWord(pPart);
}

}  // namespace

std::optional<std::string> PackageProblem(std::string_view pPackage) {
    // An empty package means top level and is accepted.
    if (pPackage.empty()) {
        return std::nullopt;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = pPackage.find('.', start);
        // With npos as the count, the part runs to the end. An empty part, from "a..b" or from a
        // leading or trailing dot, fails because it has no first letter. In "com.example.Foo",
        // "com" and "example" pass and "Foo" fails.
        const std::string_view part = pPackage.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!IsPackagePart(part)) {
            return "part \"" + std::string(part) + "\" of package " + std::string(pPackage) +
                   " is not a name that starts with a lower-case letter (a-z, then ASCII letters, digits or '_'; "
                   "no reserved word)";
        }
        if (dot == std::string_view::npos) {
            return std::nullopt;
        }
        start = dot + 1;
    }
}

std::string QualifiedClassName(std::string_view pPackage, std::string_view pClass) {
    // For example, "com.x" and "Cat" give "com.x.Cat".
    return pPackage.empty() ? std::string(pClass) : std::string(pPackage) + "." + std::string(pClass);
}

namespace {

std::string CollisionWarning(const std::filesystem::path& pFile, const std::string& pWanted,
                             const std::filesystem::path& pOwner, const std::string& pGiven) {
    std::string warning = pFile.string();
    warning += ": class ";
    warning += pWanted;
    warning += " is already ";
    warning += pOwner.string();
    warning += "'s; this image's class is ";
    warning += pGiven;
    return warning;
}

}  // namespace

ClassAssignment AssignClassNames(std::span<const std::u16string> pInstanceNames,
                                 std::span<const std::filesystem::path> pFiles, std::string_view pPackage) {
    ClassAssignment result;
    result.Classes.reserve(pInstanceNames.size());
    // Every class name given so far (sprite and bitmap), with its image.
    std::unordered_map<std::string, std::size_t> taken;
    // The next number to try per wanted name, so that many images of one
    // name do not try every number again.
    std::unordered_map<std::string, unsigned> nextNumber;
    // Each image takes two class names, so a candidate is free only when neither it nor its bitmap
    // name is taken. A name equal to another image's bitmap class would otherwise be handed out
    // twice.
    const auto isFree = [&taken](const std::string& pName) {
        return !taken.contains(pName) && !taken.contains(pName + std::string(kBitmapClassSuffix));
    };
    for (std::size_t i = 0; i < pInstanceNames.size(); ++i) {
        const std::string wanted = ClassNameOf(pInstanceNames[i]);
        std::string name = wanted;
        if (!isFree(name)) {
            // Numbers start at 2 and are remembered per wanted name. Three images wanting Cat get
            // Cat, Cat2 and Cat3, and the third starts at 3 rather than trying 2 again.
            unsigned& number = nextNumber.try_emplace(wanted, 2).first->second;
            do {
                name = wanted + std::to_string(number++);
            } while (!isFree(name));
        }
        if (name != wanted) {
            // wanted was not free, so either it or its bitmap name is in taken, and the lookup
            // finds an owner.
            const auto clash = taken.find(taken.contains(wanted) ? wanted : wanted + std::string(kBitmapClassSuffix));
            // pFiles is indexed by i, so it needs at least as many entries as pInstanceNames.
            result.Warnings.push_back(CollisionWarning(pFiles[i], wanted, pFiles[clash->second], name));
            // This keeps the index of the first image that had to be renamed; later collisions
            // only add warnings.
            if (!result.FirstCollision) {
                result.FirstCollision = i;
            }
        }
        const std::string bitmap = name + std::string(kBitmapClassSuffix);
        // emplace never overwrites an entry, and the chosen name and its bitmap name were checked
        // free just above.
        taken.emplace(name, i);
        taken.emplace(bitmap, i);
        result.Classes.push_back({QualifiedClassName(pPackage, name), QualifiedClassName(pPackage, bitmap)});
    }
    return result;
}

std::uint64_t ClassTagBytes(std::span<const ImageClasses> pClasses) {
    // Empty input gives 0 without building any tags.
    if (pClasses.empty()) {
        return 0;
    }
    // One default SymbolFacts is made per class, and only the byte size of the resulting tags is
    // returned.
    const std::vector<SymbolFacts> symbols(pClasses.size());
    return ClassTags(symbols, pClasses).size();
}

}  // namespace veldrin
