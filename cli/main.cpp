// veldrin-pack: the command-line packer for build pipelines. It takes the
// same road as the window's worker: the list in, one movie out; and it lists
// what a movie holds.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "base/error.h"
#include "base/escape.h"
#include "base/memory.h"
#include "cli/inputs.h"
#include "cli/listing.h"
#include "cli/manifest.h"
#include "cli/options.h"
#include "cli/outputs.h"
#include "cli/progress.h"
#include "conversion/conversion.h"
#include "conversion/versions.h"
#include "reader/swf_reader.h"

namespace veldrin {
namespace {

// Prints Veldrin's version, then one line per library; a library's line is marked when its version
// is the one built against.
void PrintVersions() {
    std::cout << "veldrin-pack (Veldrin) " << VeldrinVersion() << "\n";
    for (const LibraryVersion& library : LibraryVersions()) {
        std::cout << library.Name << " " << library.Version << (library.BuiltAgainst ? " (built against)" : "") << "\n";
    }
}

// Rows go out as the reader hands them on, so memory does not grow with them.
int List(const Options& pOptions) {
    const std::string name = pOptions.Movie.string();
    if (pOptions.Json) {
        JsonListing listing(std::cout, name);
        // Only the JSON listing needs closing once the reader returns; text rows are complete as
        // written.
        ReadMovieFile(pOptions.Movie, listing);
        listing.Finish();
    } else {
        TextListing listing(std::cout, name);
        ReadMovieFile(pOptions.Movie, listing);
    }
    return 0;
}

// Prints the warnings; under --strict they are errors and nothing is packed.
bool Warn(const std::vector<std::string>& pWarnings, bool pStrict) {
    for (const std::string& warning : pWarnings) {
        std::cerr << "veldrin-pack: " << (pStrict ? "error: " : "warning: ") << warning << "\n";
    }
    // Returns false only under --strict with at least one warning; without --strict, warnings
    // never stop packing.
    return !(pStrict && !pWarnings.empty());
}

int Pack(const Options& pOptions, bool pStdoutOpen) {
    // The movie goes to standard output only when that output is open and is not a terminal.
    // Otherwise Pack exits with 2, the usage-error status.
    if (pOptions.Request.OutputPath == "-" && (!pStdoutOpen || ::isatty(STDOUT_FILENO) != 0)) {
        std::cerr << "veldrin-pack: standard output is " << (pStdoutOpen ? "a terminal" : "closed")
                  << ": redirect it, or name a file with -o\n";
        return 2;
    }
    CollectedImages collected = CollectImages(pOptions.Inputs, pOptions.NulSeparated);
    // The collection warnings come first, then the name warnings, so Warn prints them in that
    // order.
    std::vector<std::string> warnings = std::move(collected.Warnings);
    for (std::string& warning : NameWarnings(collected.Images, pOptions.Verbose)) {
        warnings.push_back(std::move(warning));
    }
    if (!Warn(warnings, pOptions.Strict)) {
        return 1;
    }
    std::vector<ConversionEntry> entries;
    std::vector<std::string> paths;
    entries.reserve(collected.Images.size());
    for (InputImage& image : collected.Images) {
        // The path text is copied before Path is moved into the entry; the progress line keeps its
        // own list of the paths.
        paths.push_back(image.Path.string());
        entries.push_back({std::move(image.Path), std::move(image.Name), image.OwnEncoding});
    }
    // The progress line is drawn only when standard error is a terminal and --quiet was not given.
    ProgressLine progress(stderr, StderrIsTerminal() && !pOptions.Quiet, std::move(paths), pOptions.Strict);
    // The request is copied so the manifest can be attached without changing the parsed options.
    ConversionRequest request = pOptions.Request;
    if (pOptions.Manifest) {
        // The lambda captures pOptions by reference. It builds the manifest from the summary,
        // naming the movie by the -o path as given.
        request.Companion = CompanionFile{*pOptions.Manifest, [&pOptions](const MovieSummary& pSummary) {
                                              return ManifestJson(pOptions.Request.OutputPath, pSummary);
                                          }};
    }
    MovieSummary summary;
    Convert(request, entries, progress, summary);
    // Finishes the progress line before the verbose summary, so the two don't share a line on
    // standard error.
    progress.EndLine();
    if (pOptions.Verbose) {
        std::cerr << "veldrin-pack: wrote " << EscapeControlCharacters(pOptions.Request.OutputPath.string()) << ": "
                  << summary.Images.size() << (summary.Images.size() == 1 ? " image, " : " images, ")
                  << summary.FileBytes << " bytes\n";
    }
    return 0;
}

// What was printed has gone out only once the buffer has: a full disk, or a
// standard output that takes nothing, shows here.
int CheckStandardOutput(int pStatus) {
    // errno is cleared first, so that a value left by an earlier call is not reported as the
    // cause.
    errno = 0;
    // ferror also catches a write that failed before this flush. Either failure turns any status
    // into 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::cerr << "veldrin-pack: standard output: cannot write: "
                  << (errno != 0 ? std::strerror(errno) : "write error") << "\n";
        return 1;
    }
    return pStatus;
}

int Dispatch(const Options& pOptions, bool pStdoutOpen) {
    try {
        // Help and version end here with 0. List and Pack return their own status.
        switch (pOptions.Command) {
        case Action::Help:
            std::cout << Usage();
            return 0;
        case Action::Version:
            PrintVersions();
            return 0;
        case Action::List:
            return List(pOptions);
        case Action::Pack:
            return Pack(pOptions, pStdoutOpen);
        }
    } catch (const std::exception& e) {
        // Any std::exception from a command is printed with its control characters escaped, and
        // Dispatch returns 1.
        std::cerr << "veldrin-pack: " << EscapeControlCharacters(e.what()) << "\n";
    }
    return 1;
}

int Run(int pArgc, char** pArgv, bool pStdoutOpen) {
    Options options;
    try {
        options = ParseOptions(pArgc, pArgv);
        if (options.Command == Action::Pack) {
            // The outputs are checked against the lists only when packing, and still inside the
            // UsageError handler, so a conflict exits with status 2.
            CheckOutputsAgainstLists(options);
        }
    } catch (const UsageError& e) {
        std::cerr << "veldrin-pack: " << EscapeControlCharacters(e.what())
                  << "\nTry 'veldrin-pack --help' for more information.\n";
        return 2;
    }
    // Standard output is checked even after a failed command, so a write error is always reported.
    return CheckStandardOutput(Dispatch(options, pStdoutOpen));
}

}  // namespace
}  // namespace veldrin

int main(int argc, char** argv) {
    // Its result, whether standard output is open, is passed down to Pack's check on "-o -".
    const bool stdoutOpen = veldrin::OpenClosedStandardStreams();
    veldrin::RemoveTemporaryFilesOnSignals();
    veldrin::KeepFreedBuffersForReuse();
    return veldrin::Run(argc, argv, stdoutOpen);
}
