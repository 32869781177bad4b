#include "conversion/conversion.h"

#include <new>
#include <utility>

#include "base/error.h"
#include "packer/output_file.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

MovieSummary Summarise(const Packer& pPacker, const std::vector<ConversionEntry>& pEntries, std::size_t pFileBytes) {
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
    pReporter.UpdateStatusLabel("convert...");
    Packer packer(pRequest.CompFlag, pRequest.JpegQuality);
    // A stop is honoured between images: nothing more is reported, nothing written.
    std::size_t done = 0;
    bool completed = false;
    try {
        completed = !pReporter.StopRequested() && AddImages(packer, pEntries, pRequest.Jobs, [&](std::size_t pDone) {
            done = pDone;
            if (pReporter.StopRequested()) {
                return false;
            }
            pReporter.UpdateProgress(static_cast<std::int32_t>(pDone));
            return true;
        });
    } catch (const Error& e) {
        // Entries fail in list order, after every one before them was added.
        throw EntryError(e.what(), done);
    }
    if (!completed || pReporter.StopRequested()) {
        return ConversionResult::Stopped;
    }
    const Bytes movie = std::move(packer).ToByte();  // spends the job; its symbols' facts stay
    MovieSummary summary = Summarise(packer, pEntries, movie.size());
    WriteFileAtomically(pRequest.OutputPath, movie);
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
    } catch (const std::bad_alloc&) {
        // Each image names itself when it does not fit; this is the movie.
        throw Error(pRequest.OutputPath.string() + ": not enough memory to build this movie");
    }
}

void WriteOutputFile(const std::filesystem::path& pTarget, std::span<const std::uint8_t> pBytes) {
    WriteFileAtomically(pTarget, pBytes);
}

}  // namespace veldrin
