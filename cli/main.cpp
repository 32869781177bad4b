// veldrin-pack: the command-line packer for build pipelines. It takes the
// same road as the window's worker: the list in, one movie out.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/escape.h"
#include "base/memory.h"
#include "conversion/conversion.h"
#include "conversion/instance_name.h"

namespace veldrin {
namespace {

constexpr const char* kUsage =
    "usage: veldrin-pack [-c|--compress] [-q|--quality N] [-j|--jobs N] -o OUT.swf [IMAGE...]\n"
    "\n"
    "Packs PNG, JPEG and GIF images into one SWF movie. Each image is placed under\n"
    "its file name without the extension, in the order given.\n"
    "\n"
    "  -o, --output OUT.swf  the movie to write (replaced only when packing succeeds;\n"
    "                        - for standard output)\n"
    "  -c, --compress        zlib-compress the movie (CWS)\n"
    "  -q, --quality N       JPEG quality, 0 to 100 (default 80)\n"
    "  -j, --jobs N          images prepared at once (default: one per core)\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n";

struct Options {
    ConversionRequest Request;
    bool HaveOutput = false;
    std::vector<ConversionEntry> Entries;
};

class UsageError : public Error {
public:
    using Error::Error;
};

int ParseNumber(std::string_view pOption, std::string_view pText, int pLow, int pHigh) {
    int value = 0;
    const auto [end, ec] = std::from_chars(pText.data(), pText.data() + pText.size(), value);
    if (ec != std::errc() || end != pText.data() + pText.size() || value < pLow || value > pHigh) {
        throw UsageError(std::string(pOption) + " takes a number from " + std::to_string(pLow) + " to " +
                         std::to_string(pHigh) + ", not '" + std::string(pText) + "'");
    }
    return value;
}

void AddImage(Options& pOptions, std::string_view pPath) {
    // A path given twice is packed once; the comparison is exact.
    const bool known = std::any_of(pOptions.Entries.begin(), pOptions.Entries.end(),
                                   [&](const ConversionEntry& e) { return e.FileName.native() == pPath; });
    if (!known) {
        pOptions.Entries.push_back({std::filesystem::path(pPath), DeriveInstanceName(pPath)});
    }
}

// Returns nothing when help or the version was printed.
std::optional<Options> Parse(int pArgc, char** pArgv) {
    Options options;
    bool onlyImages = false;
    for (int i = 1; i < pArgc; ++i) {
        const std::string_view arg = pArgv[i];
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= pArgc) {
                throw UsageError(std::string(arg) + " needs a value");
            }
            return pArgv[++i];
        };
        if (onlyImages || arg.empty() || arg[0] != '-' || arg == "-") {
            AddImage(options, arg);
        } else if (arg == "--") {
            onlyImages = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return std::nullopt;
        } else if (arg == "--version") {
            std::cout << "veldrin-pack 0.9.0\n";
            return std::nullopt;
        } else if (arg == "-c" || arg == "--compress") {
            options.Request.CompFlag = true;
        } else if (arg == "-q" || arg == "--quality") {
            options.Request.JpegQuality = ParseNumber(arg, value(), 0, 100);
        } else if (arg == "-j" || arg == "--jobs") {
            options.Request.Jobs = static_cast<unsigned>(ParseNumber(arg, value(), 1, 256));
        } else if (arg == "-o" || arg == "--output") {
            options.Request.OutputPath = std::string(value());
            options.HaveOutput = true;
        } else {
            throw UsageError("unknown option " + std::string(arg));
        }
    }
    if (!options.HaveOutput || options.Request.OutputPath.empty()) {
        throw UsageError("no output file: name it with -o OUT.swf");
    }
    return options;
}

// A progress line on stderr, only when a person is watching it.
class TerminalReporter : public ConversionReporter {
public:
    explicit TerminalReporter(std::size_t pTotal) : m_iTotal(pTotal), m_bTerminal(::isatty(STDERR_FILENO) != 0) {}
    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t pCount) override {
        if (m_bTerminal && pCount > 0) {
            std::fprintf(stderr, "\rveldrin-pack: %d/%zu images", pCount, m_iTotal);
            m_bLineOpen = static_cast<std::size_t>(pCount) != m_iTotal;
            if (!m_bLineOpen) {
                std::fputc('\n', stderr);
            }
        }
    }
    void EndLine() {
        if (m_bLineOpen) {
            std::fputc('\n', stderr);
            m_bLineOpen = false;
        }
    }

private:
    std::size_t m_iTotal;
    bool m_bTerminal;
    bool m_bLineOpen = false;
};

int Run(int pArgc, char** pArgv) {
    std::optional<Options> options;
    try {
        options = Parse(pArgc, pArgv);
    } catch (const UsageError& e) {
        std::cerr << "veldrin-pack: " << EscapeControlCharacters(e.what()) << "\n" << kUsage;
        return 2;
    }
    if (!options) {
        return 0;
    }
    if (options->Request.OutputPath == "-" && ::isatty(STDOUT_FILENO) != 0) {
        std::cerr << "veldrin-pack: standard output is a terminal: redirect it, or name a file with -o\n";
        return 2;
    }
    TerminalReporter reporter(options->Entries.size());
    try {
        Convert(options->Request, options->Entries, reporter);
    } catch (const std::exception& e) {
        reporter.EndLine();
        std::cerr << "veldrin-pack: " << EscapeControlCharacters(e.what()) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace veldrin

int main(int argc, char** argv) {
    veldrin::KeepFreedBuffersForReuse();
    return veldrin::Run(argc, argv);
}
