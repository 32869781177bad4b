#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "packer/pipeline.h"

namespace veldrin {

// What one conversion is asked to do, fixed when it starts.
struct ConversionRequest {
    std::filesystem::path OutputPath;
    bool CompFlag = false;
    std::int32_t JpegQuality = 80;
    unsigned Jobs = 0;  // image-preparation threads; 0 means one per core
};

// One list entry as the conversion sees it (FileName, InstanceName): a
// snapshot, so the list may change while a conversion runs.
using ConversionEntry = ImageEntry;

// How a conversion talks to its front end. Calls come from the converting
// thread, in order.
class ConversionReporter {
public:
    virtual ~ConversionReporter() = default;
    virtual void UpdateStatusLabel(const std::string& pStr) = 0;  // UTF-8
    virtual void UpdateProgress(std::int32_t pCount) = 0;         // entries done so far
    // Asked between images; once true, the conversion ends without writing
    // anything and without reporting again.
    virtual bool StopRequested() { return false; }
};

enum class ConversionResult { Completed, Stopped };

// A conversion that failed at one of its entries. The message is the entry's
// own error, word for word; Entry() is the entry's position in the list given
// to Convert, so that a front end can point at it.
class EntryError : public Error {
public:
    EntryError(const std::string& pMessage, std::size_t pEntry) : Error(pMessage), m_iEntry(pEntry) {}
    std::size_t Entry() const { return m_iEntry; }

private:
    std::size_t m_iEntry;
};

// The whole road of one conversion: reports "convert...", packs every entry
// in order (progress after each), writes the movie atomically, reports
// "complete!!" and progress 0. Throws veldrin::Error, naming the file, on
// any failure (an EntryError when an entry failed); the output path is then
// left exactly as it was.
ConversionResult Convert(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                         ConversionReporter& pReporter);

}  // namespace veldrin
