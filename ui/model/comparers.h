#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ui/model/resource_item.h"

namespace veldrin {

class CollatorHandle;  // wraps ICU's collator, kept out of this header

// Locale-aware, case-sensitive text order (tertiary strength): a lower-case
// letter sorts next to its upper-case form. Built for the collation locale of
// the environment (LC_ALL, LC_COLLATE, LANG), or for a POSIX locale name; C
// and POSIX take the root collation, linguistic as every other.
class TextCollation {
public:
    TextCollation();
    explicit TextCollation(const char* pLocale);
    int CompareUtf16(std::u16string_view pX, std::u16string_view pY) const;
    int CompareUtf8(std::string_view pX, std::string_view pY) const;  // ill-formed bytes order as U+FFFD

private:
    std::shared_ptr<const CollatorHandle> m_collator;
};

// The three orderings of the list's columns. Compare returns a negative value
// when x orders before y, zero when alike, positive when after.
class ComparerInstanceName {
public:
    ComparerInstanceName() = default;
    explicit ComparerInstanceName(TextCollation pCollation) : m_collation(std::move(pCollation)) {}
    std::int32_t Compare(const ResourceItem& pX, const ResourceItem& pY) const;

private:
    TextCollation m_collation;
};

class ComparerFileName {
public:
    ComparerFileName() = default;
    explicit ComparerFileName(TextCollation pCollation) : m_collation(std::move(pCollation)) {}
    std::int32_t Compare(const ResourceItem& pX, const ResourceItem& pY) const;

private:
    TextCollation m_collation;
};

class ComparerFileSize {
public:
    std::int32_t Compare(const ResourceItem& pX, const ResourceItem& pY) const;  // exactly -1, 0 or 1
};

// The version of ICU, the collation library, as it runs ("72.1").
std::string CollationLibraryVersion();

}  // namespace veldrin
