#include "conversion/conversion.h"

#include <new>

#include "base/error.h"
#include "packer/output_file.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

ConversionResult ConvertImages(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                               ConversionReporter& pReporter) {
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
    WriteFileAtomically(pRequest.OutputPath, packer.TakeByte());
    pReporter.UpdateStatusLabel("complete!!");
    pReporter.UpdateProgress(0);
    return ConversionResult::Completed;
}

}  // namespace

ConversionResult Convert(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                         ConversionReporter& pReporter) {
    try {
        return ConvertImages(pRequest, pEntries, pReporter);
    } catch (const std::bad_alloc&) {
        // Each image names itself when it does not fit; this is the movie.
        throw Error(pRequest.OutputPath.string() + ": not enough memory to build this movie");
    }
}

}  // namespace veldrin
