/*
 * Caches encoded bitmaps under a key made of path, size, modification time and encoding options.
 * They sit in a list ordered by recency, with a map from key to list position. Find moves a hit to
 * the front. Put inserts at the front and trims from the back while the summed cost is over the
 * bound. Get looks the key up, encodes on a miss with the lock released, then calls Put. The list,
 * the map and m_iHeld are touched only under m_mutex.
 */
#include "conversion/bitmap_cache.h"

#include <functional>
#include <system_error>

#include "base/error.h"

namespace veldrin {

namespace {

// What an entry costs: its bytes plus the bookkeeping around them.
std::size_t CostOf(const EncodedBitmap& pBitmap) { return pBitmap.Body.capacity() + sizeof(EncodedBitmap) + 256; }

}  // namespace

BitmapKey CurrentBitmapKey(const std::filesystem::path& pFile, const EncodingOptions& pOptions) {
    std::error_code error;
    BitmapKey key;
    key.File = pFile;
    // A missing or unreadable file sets error here and skips the time, so a single message covers
    // both calls.
    key.FileSize = std::filesystem::file_size(pFile, error);
    if (!error) {
        key.Modified = std::filesystem::last_write_time(pFile, error);
    }
    if (error) {
        throw Error(pFile.string() + ": cannot read: " + error.message());
    }
    key.Options = pOptions;
    // A still bitmap is the same whether GIFs are animated or not: turning it
    // on or off must not encode every image again.
    key.Options.Animate = false;
    return key;
}

std::size_t BitmapCache::KeyHash::operator()(const BitmapKey& pKey) const {
    std::size_t hash = std::filesystem::hash_value(pKey.File);
    const auto mix = [&hash](std::size_t pValue) {
        // Only the path, size, time and JPEG quality are mixed in. Keys that differ only in other
        // options share a hash and are told apart by operator==.
        hash ^= pValue + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(std::hash<std::uintmax_t>{}(pKey.FileSize));
    mix(std::hash<std::int64_t>{}(pKey.Modified.time_since_epoch().count()));
    mix(std::hash<std::int32_t>{}(pKey.Options.JpegQuality));
    return hash;
}

BitmapCache::BitmapCache(std::size_t pByteBound) : m_iBound(pByteBound) {}

std::shared_ptr<const EncodedBitmap> BitmapCache::Find(const BitmapKey& pKey) {
    std::lock_guard lock(m_mutex);
    const auto found = m_mapEntries.find(pKey);
    if (found == m_mapEntries.end()) {
        return nullptr;
    }
    // splice keeps list iterators valid, so the iterator stored in the map still points at the
    // moved entry.
    m_lstRecent.splice(m_lstRecent.begin(), m_lstRecent, found->second);
    return found->second->second;
}

void BitmapCache::Put(const BitmapKey& pKey, std::shared_ptr<const EncodedBitmap> pBitmap) {
    // The cost depends only on the bitmap, so it is taken before locking.
    const std::size_t cost = CostOf(*pBitmap);
    std::lock_guard lock(m_mutex);
    if (const auto found = m_mapEntries.find(pKey); found != m_mapEntries.end()) {
        m_iHeld -= CostOf(*found->second->second);
        m_lstRecent.erase(found->second);
        m_mapEntries.erase(found);
    }
    // Any old entry for the key is already gone at this point, so a replacement that is too large
    // leaves no entry at all.
    if (cost > m_iBound) {
        return;
    }
    m_lstRecent.emplace_front(pKey, std::move(pBitmap));
    m_mapEntries.emplace(pKey, m_lstRecent.begin());
    m_iHeld += cost;
    // For example, with a bound of 1000 and 900 held, putting a cost of 300 makes 1200. Entries
    // are then dropped from the back until at most 1000 remain, and the new entry, being at the
    // front, goes last.
    DropOverBound();
}

void BitmapCache::DropOverBound() {
    while (m_iHeld > m_iBound && !m_lstRecent.empty()) {
        m_iHeld -= CostOf(*m_lstRecent.back().second);
        m_mapEntries.erase(m_lstRecent.back().first);
        m_lstRecent.pop_back();
    }
}

std::shared_ptr<const EncodedBitmap> BitmapCache::Get(const std::filesystem::path& pFile,
                                                      const EncodingOptions& pOptions, std::stop_token pStop) {
    const BitmapKey key = CurrentBitmapKey(pFile, pOptions);
    if (std::shared_ptr<const EncodedBitmap> kept = Find(key)) {
        return kept;
    }
    // Encoded with the lock released: other images are looked up meanwhile.
    auto bitmap = std::make_shared<const EncodedBitmap>(EncodeBitmap(pFile, pOptions, std::move(pStop)));
    Put(key, bitmap);
    return bitmap;
}

std::size_t BitmapCache::HeldBytes() const {
    // The lock is taken because Put and Find may change the count from other threads.
    std::lock_guard lock(m_mutex);
    return m_iHeld;
}

std::size_t BitmapCache::Count() const {
    std::lock_guard lock(m_mutex);
    return m_lstRecent.size();
}

}  // namespace veldrin
