/*
 * Orders resource items for the list's columns: text through an ICU collator that each
 * TextCollation builds once and shares with its copies through a shared pointer, and file sizes by
 * number. Building a TextCollation resolves its locale, creates the collator at tertiary strength
 * and throws if ICU cannot make one. Each comparer holds its own TextCollation by value, so a
 * default-built comparer makes a collator for the environment's collation locale. Both text
 * comparisons fall back to plain code-unit order when ICU reports an error.
 */
#include "ui/model/comparers.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/uversion.h>

#include <string>
#include <utility>

#include "base/error.h"
#include "ui/model/locale_environment.h"

namespace veldrin {

// Shared as const among copies of a TextCollation, so the collator is used only through ICU's
// const compare calls.
class CollatorHandle {
public:
    explicit CollatorHandle(std::unique_ptr<icu::Collator> pCollator) : Collator(std::move(pCollator)) {}
    std::unique_ptr<icu::Collator> Collator;
};

namespace {

std::shared_ptr<const CollatorHandle> MakeCollator(const icu::Locale& pLocale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(pLocale, status));
    if (U_FAILURE(status) || !collator) {
        throw Error(std::string("cannot create the text collation for locale ") + pLocale.getName() + ": " +
                    u_errorName(status));
    }
    // Tertiary is ICU's default; set it anyway, case must never compare equal.
    collator->setStrength(icu::Collator::TERTIARY);
    return std::make_shared<const CollatorHandle>(std::move(collator));
}

int Sign(UCollationResult pResult) { return pResult == UCOL_LESS ? -1 : (pResult == UCOL_GREATER ? 1 : 0); }

}  // namespace

TextCollation::TextCollation() : TextCollation(EnvironmentLocale("LC_COLLATE").c_str()) {}

TextCollation::TextCollation(const char* pLocale)
    : m_collator(MakeCollator(icu::Locale(IcuLocaleName(pLocale).c_str()))) {}

int TextCollation::CompareUtf16(std::u16string_view pX, std::u16string_view pY) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_collator->Collator->compare(
        pX.data(), static_cast<std::int32_t>(pX.size()), pY.data(), static_cast<std::int32_t>(pY.size()), status);
    // On an ICU error the result comes from std::u16string_view::compare, whose sign is defined
    // but not its size, so callers should test only the sign.
    return U_FAILURE(status) ? pX.compare(pY) : Sign(result);
}

int TextCollation::CompareUtf8(std::string_view pX, std::string_view pY) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        m_collator->Collator->compareUTF8(icu::StringPiece(pX.data(), static_cast<std::int32_t>(pX.size())),
                                          icu::StringPiece(pY.data(), static_cast<std::int32_t>(pY.size())), status);
    return U_FAILURE(status) ? pX.compare(pY) : Sign(result);
}

std::int32_t ComparerInstanceName::Compare(const ResourceItem& pX, const ResourceItem& pY) const {
    return m_collation.CompareUtf16(pX.InstanceName(), pY.InstanceName());
}

std::int32_t ComparerFileName::Compare(const ResourceItem& pX, const ResourceItem& pY) const {
    return m_collation.CompareUtf8(pX.FileName().native(), pY.FileName().native());
}

std::int32_t ComparerFileSize::Compare(const ResourceItem& pX, const ResourceItem& pY) const {
    if (pX.FileSize() < pY.FileSize()) {
        return -1;
    }
    return pX.FileSize() > pY.FileSize() ? 1 : 0;
}

// u_versionToString writes the dotted version into a zeroed buffer of ICU's maximum version
// length, and the returned string ends at its terminator.
std::string CollationLibraryVersion() {
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return text;
}

}  // namespace veldrin
