#include "conversion/conversion.h"

#include <new>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/stop.h"
#include "packer/image_ids.h"
#include "packer/output_file.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

// Compared as files, so that another spelling of the path or a link to the
// image counts too.
void CheckOutputIsNoInput(const std::filesystem::path& pOutput, const std::vector<ConversionEntry>& pEntries) {
    const std::optional<FileId> output = OutputFileId(pOutput);
    if (!output) {
        return;
    }
    for (std::size_t i = 0; i < pEntries.size(); ++i) {
        if (ExistingFileId(pEntries[i].FileName) == output) {
            throw EntryError(
                TargetName(pOutput) + ": cannot write: it is the input image " + pEntries[i].FileName.string(), i);
        }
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

MovieSummary Summarise(const Packer& pPacker, const std::vector<ConversionEntry>& pEntries, std::uint64_t pFileBytes) {
    MovieSummary summary;
    summary.FileBytes = pFileBytes;
    summary.Compressed = pPacker.CompFlag();
    const std::vector<SymbolFacts>& symbols = pPacker.Symbols();
    summary.Images.reserve(symbols.size());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::u16string& name = pEntries[i].InstanceName;
        summary.Images.push_back({pEntries[i].FileName, name.substr(0, name.find(u'\0')), symbols[i]});
    }
    return summary;
}

ConversionResult ConvertImages(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                               ConversionReporter& pReporter, MovieSummary& pSummary) {
    const std::stop_token stop = pReporter.StopToken();
    pReporter.UpdateStatusLabel("convert...");
    CheckOutputIsNoInput(pRequest.OutputPath, pEntries);
    CheckIdBudget(pEntries);
    // The movie goes to the output's temporary file as it grows; the target
    // sees it only once it is whole (Commit), and any way out before that
    // removes the temporary file.
    OutputStream output(pRequest.OutputPath, stop);
    Packer packer(pRequest.CompFlag, pRequest.Options, output);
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
    const std::uint64_t fileBytes = packer.FinishStream();  // spends the job; its symbols' facts stay
    // A stop while a compressed movie was finished counts too.
    if (stop.stop_requested()) {
        return ConversionResult::Stopped;
    }
    MovieSummary summary = Summarise(packer, pEntries, fileBytes);
    output.Commit();
    pSummary = std::move(summary);
    pReporter.UpdateStatusLabel("complete!!");
    pReporter.UpdateProgress(0);
    return ConversionResult::Completed;
}

}  // namespace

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
