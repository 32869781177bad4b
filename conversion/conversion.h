#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/error.h"
#include "conversion/bitmap_cache.h"
#include "packer/encoding_options.h"
#include "packer/output_file.h"  // WriteOutputFile, for a movie's companion files (a manifest) too
#include "packer/pipeline.h"

namespace veldrin {

struct MovieSummary;

// A file written with the movie that describes it (veldrin-pack's
// manifest). It is checked against the images and the movie and opened
// beside them before any image is read, filled from the summary once the
// movie is whole, and committed together with it: both change, or neither.
struct CompanionFile {
    std::filesystem::path Path;
    std::function<std::string(const MovieSummary&)> Content;  // UTF-8
};

// What one conversion is asked to do, fixed when it starts.
struct ConversionRequest {
    std::filesystem::path OutputPath;  // "-": standard output
    bool CompFlag = false;
    EncodingOptions Options;  // every image's; an entry's own encoding replaces Mode (WithOwnEncoding)
    unsigned Jobs = 0;        // image-preparation threads; 0 means one per core
    // Bitmaps encoded earlier (for a preview or a size) are taken from here
    // and what is missing is encoded and kept; the movie is byte for byte the
    // one made without it. Not owned; may be null.
    BitmapCache* Cache = nullptr;
    std::optional<CompanionFile> Companion{};
    // Each image also gets its two ActionScript classes (class_names.h), in
    // Package ("com.example.art"; "": top level), after the images; a later
    // image whose class collides is renamed and reported through Warn.
    bool Classes = false;
    std::string Package = {};
    bool Smooth = false;  // smoothed bitmap fills
};

// One list entry as the conversion sees it (FileName, InstanceName, its own
// encoding if any): a snapshot, so the list may change while a conversion runs.
using ConversionEntry = ImageEntry;

// How a conversion talks to its front end. Calls come from the converting
// thread, in order.
class ConversionReporter {
public:
    virtual ~ConversionReporter() = default;
    virtual void UpdateStatusLabel(const std::string& pStr) = 0;  // UTF-8
    virtual void UpdateProgress(std::int32_t pCount) = 0;         // entries done so far
    // One line about an image that did not get what was asked (a JPEG that
    // could not be kept as it is), after it was packed. UTF-8.
    virtual void Warn(const std::string& /*pLine*/) {}
    // The front end's way to stop a conversion at any time: once requested,
    // the images in hand are left at their next row or step (on every
    // thread), and the conversion ends without writing anything and without
    // reporting again.
    virtual std::stop_token StopToken() const { return {}; }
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

// One image as the written movie holds it.
struct ImageSummary {
    std::filesystem::path FileName;
    std::u16string InstanceName;  // as stored: up to a first NUL
    SymbolFacts Symbol;
    ImageClasses Classes = {};  // fully qualified; empty without classes
};

// What a completed conversion wrote, for a manifest: every image in movie
// order, the file's size and whether it is compressed.
struct MovieSummary {
    std::vector<ImageSummary> Images;
    std::uint64_t FileBytes = 0;
    bool Compressed = false;
};

// Whether pOutput names a SWC library rather than a movie: its extension is
// ".swc", in any letter case. A library is a zip of the movie and its
// catalog, written by the same rules as a movie, and its movie always holds
// the images' classes, since a library is how compilers reach them.
bool IsLibraryPath(const std::filesystem::path& pOutput);

// The whole road of one conversion: reports "convert...", refuses an output
// (the movie, its companion) that is one of the images or the other output,
// more images than a movie holds and a package that is not one before any image is read, warns of colliding classes,
// packs every entry in order (progress after each), streaming the movie to the output as it grows (OutputStream: by
// WriteOutputFile's rules, visible at the target only once whole), reports "complete!!" and progress 0. Memory stays
// that of the images in hand, whatever the length of the movie. Throws veldrin::Error, naming the file, on any failure
// (an EntryError when an entry failed or was refused; an output that is one of the images is the output's error, a
// plain Error); the output path is then left exactly as it was (unless writing
// in place failed part-way, which the message says).
ConversionResult Convert(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                         ConversionReporter& pReporter);
// The same, and once the movie is written, pSummary describes it (left
// untouched when the conversion stops or fails).
ConversionResult Convert(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                         ConversionReporter& pReporter, MovieSummary& pSummary);

}  // namespace veldrin
