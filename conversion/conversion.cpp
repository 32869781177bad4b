#include "conversion/conversion.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/stop.h"
#include "conversion/class_names.h"
#include "packer/image_ids.h"
#include "packer/output_file.h"
#include "packer/packer.h"
#include "packer/swc_archive.h"

namespace veldrin {

namespace {

// Compared as files, so that another spelling of the path or a link to the
// image counts too.
void CheckOutputIsNoInput(const std::filesystem::path& pOutput, const std::vector<ConversionEntry>& pEntries) {
    const std::optional<FileId> output = OutputFileId(pOutput);
    if (!output) {
        return;
    }
    for (const ConversionEntry& entry : pEntries) {
        if (ExistingFileId(entry.FileName) == output) {
            // The output's fault, not the image's: the image is fine.
            throw Error(TargetName(pOutput) + ": cannot write: it is the input image " + entry.FileName.string());
        }
    }
}

void CheckOutputs(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries) {
    CheckOutputIsNoInput(pRequest.OutputPath, pEntries);
    if (!pRequest.Companion) {
        return;
    }
    const std::filesystem::path& companion = pRequest.Companion->Path;
    CheckOutputIsNoInput(companion, pEntries);
    const std::optional<TargetId> movie = OutputTargetId(pRequest.OutputPath);
    if (movie && OutputTargetId(companion) == movie) {
        throw Error(TargetName(companion) + ": cannot write: it is the movie " + TargetName(pRequest.OutputPath));
    }
}

// The id budget, as far as it is known before any image is read: every
// image takes at least a still image's ids, so the first image past what the
// 16-bit ids allow is named, as adding it would. An animation's further ids
// are checked when it is read, before any of it is written.
void CheckIdBudget(const std::vector<ConversionEntry>& pEntries) {
    constexpr std::size_t room = RoomForImages(kFirstId);
    if (pEntries.size() > room) {
        throw EntryError(TooManyImagesMessage(pEntries[room].FileName), room);
    }
}

// The classes of every entry, collisions warned of (a reporter that takes
// warnings for errors throws, before anything is written).
std::vector<ImageClasses> ClassesOf(const ConversionRequest& pRequest, bool pLibrary,
                                    const std::vector<ConversionEntry>& pEntries, ConversionReporter& pReporter) {
    if (!pRequest.Classes && !pLibrary) {
        return {};
    }
    if (const std::optional<std::string> problem = PackageProblem(pRequest.Package)) {
        throw Error(*problem);
    }
    std::vector<std::u16string> names;
    std::vector<std::filesystem::path> files;
    for (const ConversionEntry& entry : pEntries) {
        names.push_back(entry.InstanceName.substr(0, entry.InstanceName.find(u'\0')));
        files.push_back(entry.FileName);
    }
    ClassAssignment assigned = AssignClassNames(names, files, pRequest.Package);
    for (const std::string& warning : assigned.Warnings) {
        pReporter.Warn(warning);
    }
    return std::move(assigned.Classes);
}

MovieSummary Summarise(const Packer& pPacker, const std::vector<ConversionEntry>& pEntries,
                       const std::vector<ImageClasses>& pClasses, std::uint64_t pFileBytes) {
    MovieSummary summary;
    summary.FileBytes = pFileBytes;
    summary.Compressed = pPacker.CompFlag();
    const std::vector<SymbolFacts>& symbols = pPacker.Symbols();
    summary.Images.reserve(symbols.size());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::u16string& name = pEntries[i].InstanceName;
        summary.Images.push_back({pEntries[i].FileName, name.substr(0, name.find(u'\0')), symbols[i],
                                  pClasses.empty() ? ImageClasses{} : pClasses[i]});
    }
    return summary;
}

// The SWC around the finished movie: its catalog lists the classes in the
// order of their DoABC tags (per image the sprite's, then the bitmap's). The
// summary then tells the archive's size, which is what the target holds.
void WriteLibrary(OutputStream& pOutput, const std::filesystem::path& pTarget, MovieSummary& pSummary,
                  const Bytes& pMovie) {
    std::vector<SwcScript> scripts;
    for (const ImageSummary& image : pSummary.Images) {
        scripts.push_back(SwcClassScript(image.Classes.Sprite, SwcClassKind::Sprite));
        scripts.push_back(SwcClassScript(image.Classes.Bitmap, SwcClassKind::Bitmap));
    }
    pSummary.FileBytes = WriteSwc(pOutput, TargetName(pTarget), SwcCatalog(scripts), pMovie);
}

ConversionResult ConvertImages(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                               ConversionReporter& pReporter, MovieSummary& pSummary) {
    const std::stop_token stop = pReporter.StopToken();
    pReporter.UpdateStatusLabel("convert...");
    CheckOutputs(pRequest, pEntries);
    CheckIdBudget(pEntries);
    // A library is how compilers reach classes: it always has them.
    const bool library = IsLibraryPath(pRequest.OutputPath);
    const std::vector<ImageClasses> classes = ClassesOf(pRequest, library, pEntries, pReporter);
    // The movie goes to the output's temporary file as it grows; the target
    // sees it only once it is whole (Commit), and any way out before that
    // removes the temporary file. The companion's is made now too, so that a
    // target it cannot have is known before any image is read. A library's
    // movie is zipped once whole, so it is kept in memory until then.
    OutputStream output(pRequest.OutputPath, stop);
    std::optional<OutputStream> companion;
    if (pRequest.Companion) {
        companion.emplace(pRequest.Companion->Path, stop);
    }
    MemorySink libraryMovie;
    Packer packer(pRequest.CompFlag, pRequest.Options, library ? static_cast<MovieSink&>(libraryMovie) : output);
    packer.SetSmooth(pRequest.Smooth);
    // After a stop nothing more is reported and nothing written.
    std::size_t done = 0;
    bool completed = false;
    BitmapSource fromCache;
    if (pRequest.Cache != nullptr) {
        fromCache = [&pRequest](const std::filesystem::path& pFile, const EncodingOptions& pOptions,
                                const std::stop_token& pStop) { return pRequest.Cache->Get(pFile, pOptions, pStop); };
    }
    try {
        completed = AddImages(
            packer, pEntries, pRequest.Jobs,
            [&](std::size_t pDone) {
                done = pDone;
                if (stop.stop_requested()) {
                    return false;
                }
                if (const std::string& warning = packer.Symbols().back().Warning; !warning.empty()) {
                    pReporter.Warn(warning);
                }
                pReporter.UpdateProgress(static_cast<std::int32_t>(pDone));
                return true;
            },
            stop, fromCache);
    } catch (const Error& e) {
        if (output.Failed()) {
            throw;  // the target's fault, not the entry's
        }
        // Entries fail in list order, after every one before them was added.
        throw EntryError(e.what(), done);
    }
    if (!completed) {
        return ConversionResult::Stopped;
    }
    if (pRequest.Classes || library) {
        packer.AppendClasses(classes);
    }
    const std::uint64_t fileBytes = packer.FinishStream();  // spends the job; its symbols' facts stay
    // A stop while a compressed movie was finished counts too.
    if (stop.stop_requested()) {
        return ConversionResult::Stopped;
    }
    MovieSummary summary = Summarise(packer, pEntries, classes, fileBytes);
    if (library) {
        WriteLibrary(output, pRequest.OutputPath, summary, std::move(libraryMovie).Take());
    }
    if (companion) {
        const std::string content = pRequest.Companion->Content(summary);
        companion->Append(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
        OutputStream::CommitTogether({&output, &*companion});
    } else {
        output.Commit();
    }
    pSummary = std::move(summary);
    pReporter.UpdateStatusLabel("complete!!");
    pReporter.UpdateProgress(0);
    return ConversionResult::Completed;
}

}  // namespace

bool IsLibraryPath(const std::filesystem::path& pOutput) {
    std::string extension = pOutput.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".swc";
}

ConversionResult Convert(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                         ConversionReporter& pReporter) {
    MovieSummary unused;
    return Convert(pRequest, pEntries, pReporter, unused);
}

ConversionResult Convert(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                         ConversionReporter& pReporter, MovieSummary& pSummary) {
    try {
        return ConvertImages(pRequest, pEntries, pReporter, pSummary);
    } catch (const Stopped&) {
        return ConversionResult::Stopped;
    } catch (const std::bad_alloc&) {
        // Each image names itself when it does not fit; this is the movie.
        throw Error(TargetName(pRequest.OutputPath) + ": not enough memory to build this movie");
    }
}

}  // namespace veldrin
