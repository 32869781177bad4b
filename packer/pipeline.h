#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "packer/packer.h"

namespace veldrin {

struct ImageEntry {
    std::filesystem::path FileName;
    std::u16string InstanceName;
    // This image's own encoding, replacing the packer's (WithOwnEncoding);
    // its quality and keeping of JPEG files stay the packer's.
    std::optional<Encoding> OwnEncoding = std::nullopt;
};

// Adds every entry to pPacker in list order. Up to pJobs images are prepared
// at once (0: one per core), by pJobs - 1 helper threads and the calling
// thread; their symbols are appended
// strictly in order with the ids and depths that one-by-one adding gives, so
// the movie is the same whatever the number of jobs. pAfterEach(done) runs on
// the calling thread after each image; returning false stops there.
// Returns false when stopped. An error is thrown for the first failing entry
// in list order, with the images before it added, as one-by-one adding leaves them.
// Once pStop is requested, every thread leaves the image in hand at its next
// row or step and veldrin::Stopped is thrown, the images before it added.
// Each entry's bitmap comes from pSource (say, a cache of bitmaps encoded
// earlier, which encodes what it lacks), called from any of the threads with
// the entry's file and its options (the packer's, with the entry's own
// encoding in their place); the symbols are assembled here. Without one, each
// bitmap is encoded here (EncodeBitmap).
using BitmapSource = std::function<std::shared_ptr<const EncodedBitmap>(
    const std::filesystem::path&, const EncodingOptions&, const std::stop_token&)>;
bool AddImages(Packer& pPacker, std::span<const ImageEntry> pEntries, unsigned pJobs,
               const std::function<bool(std::size_t)>& pAfterEach, std::stop_token pStop = {},
               const BitmapSource& pSource = {});

unsigned DefaultJobs();

}  // namespace veldrin
