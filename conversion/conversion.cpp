#include "conversion/conversion.h"

#include <new>

#include "base/error.h"
#include "base/stop.h"
#include "packer/output_file.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

ConversionResult ConvertImages(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                               ConversionReporter& pReporter) {
    const std::stop_token stop = pReporter.StopToken();
    pReporter.UpdateStatusLabel("convert...");
    Packer packer(pRequest.CompFlag, pRequest.JpegQuality);
    // After a stop nothing more is reported and nothing written.
    const bool completed = AddImages(
        packer, pEntries, pRequest.Jobs,
        [&](std::size_t pDone) {
            if (stop.stop_requested()) {
                return false;
            }
            pReporter.UpdateProgress(static_cast<std::int32_t>(pDone));
            return true;
        },
        stop);
    if (!completed) {
        return ConversionResult::Stopped;
    }
    const Bytes movie = packer.TakeByte();
    if (stop.stop_requested()) {  // finishing a compressed movie takes a moment too
        return ConversionResult::Stopped;
    }
    WriteFileAtomically(pRequest.OutputPath, movie);
    pReporter.UpdateStatusLabel("complete!!");
    pReporter.UpdateProgress(0);
    return ConversionResult::Completed;
}

}  // namespace

ConversionResult Convert(const ConversionRequest& pRequest, const std::vector<ConversionEntry>& pEntries,
                         ConversionReporter& pReporter) {
    try {
        return ConvertImages(pRequest, pEntries, pReporter);
    } catch (const Stopped&) {
        return ConversionResult::Stopped;
    } catch (const std::bad_alloc&) {
        // Each image names itself when it does not fit; this is the movie.
        throw Error(pRequest.OutputPath.string() + ": not enough memory to build this movie");
    }
}

}  // namespace veldrin
