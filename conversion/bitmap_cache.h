#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <unordered_map>

#include "packer/packer.h"

namespace veldrin {

// An image file as it is on disk, with how it is to be encoded: equal keys
// give equal bitmaps. A file rewritten since (size or modification time
// changed) has another key.
struct BitmapKey {
    std::filesystem::path File;
    std::uintmax_t FileSize = 0;
    std::filesystem::file_time_type Modified{};
    EncodingOptions Options;
    bool operator==(const BitmapKey&) const = default;
};

// The key of pFile as it is now. Throws Error naming the file when it cannot
// be looked at.
BitmapKey CurrentBitmapKey(const std::filesystem::path& pFile, const EncodingOptions& pOptions);

// Encoded bitmaps kept for reuse, so that what was encoded for a preview or a
// size is not encoded again by a conversion. Bounded by the bytes it holds;
// the least recently used go first. Safe to use from any thread.
class BitmapCache {
public:
    // With the window's thumbnails and Qt's own, this keeps a window of 500
    // photos under 300 MB once they are sized.
    static constexpr std::size_t kDefaultBound = std::size_t{192} << 20;

    explicit BitmapCache(std::size_t pByteBound = kDefaultBound);
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // The bitmap kept for pKey, or null. A hit becomes the most recent.
    std::shared_ptr<const EncodedBitmap> Find(const BitmapKey& pKey);
    // Keeps pBitmap for pKey, dropping the least recently used past the
    // bound. A bitmap larger than the whole bound is not kept.
    void Put(const BitmapKey& pKey, std::shared_ptr<const EncodedBitmap> pBitmap);
    // The bitmap of pFile as it is now on disk, encoded (and kept) on a miss.
    // Throws as EncodeBitmap does.
    std::shared_ptr<const EncodedBitmap> Get(const std::filesystem::path& pFile, const EncodingOptions& pOptions,
                                             std::stop_token pStop = {});

    std::size_t HeldBytes() const;
    std::size_t Bound() const { return m_iBound; }
    std::size_t Count() const;

private:
    struct KeyHash {
        std::size_t operator()(const BitmapKey& pKey) const;
    };
    using Entry = std::pair<BitmapKey, std::shared_ptr<const EncodedBitmap>>;

    void DropOverBound();  // with m_mutex held

    const std::size_t m_iBound;
    mutable std::mutex m_mutex;
    std::list<Entry> m_lstRecent;  // most recent first
    std::unordered_map<BitmapKey, std::list<Entry>::iterator, KeyHash> m_mapEntries;
    std::size_t m_iHeld = 0;
};

}  // namespace veldrin
