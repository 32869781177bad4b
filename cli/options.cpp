/*
 * Turns the command line into Options with getopt_long and builds the help text. Parser::Parse
 * feeds each code getopt_long returns to Take. Take rejects repeated single-use options, records
 * values into the ConversionRequest, and collects image paths and lists in command-line order
 * through AddPath and AddList. Once all arguments are read, Check validates the combination for
 * listing or packing. Help and version stop the parse at once, and every problem is thrown as a
 * UsageError.
 */
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "conversion/class_names.h"

namespace veldrin {

namespace {

// The default quality and the automatic margin are the packer's, not copies.
std::string UsageText() {
    std::string text =
        "usage: veldrin-pack [OPTION]... -o OUT.swf [IMAGE|FOLDER]...\n"
        "       veldrin-pack --list [--json] MOVIE.swf\n"
        "\n"
        "Packs PNG, JPEG and GIF images into one SWF movie, each placed under its file\n"
        "name without the extension, in the order given. A folder gives its PNG, JPEG\n"
        "and GIF files (by extension, any case), recursively, in byte order of path.\n"
        "\n"
        "  -o, --output=OUT.swf     the movie to write (replaced only when packing succeeds;\n"
        "                           '-': standard output)\n"
        "  -c, --compress           zlib-compress the movie (CWS)\n"
        "  -q, --quality=N          JPEG quality, 0 to 100 (default ";
    // The default quality and the automatic margin are inserted from the packer's constants, so
    // the help text follows them.
    text += std::to_string(kDefaultJpegQuality);
    text +=
        "); above 80 the\n"
        "                           colour keeps full chroma (4:4:4)\n"
        "      --encoding=KIND      how images are stored: jpeg (JPEG colour and an alpha\n"
        "                           plane; default), lossless (exact bitmap), png (exact,\n"
        "                           one PNG), auto (per image: lossless unless it costs\n"
        "                           more than ";
    text += std::to_string(kLosslessMarginPercent);
    text +=
        "% over JPEG)\n"
        "      --keep-jpeg          store baseline JPEG files as they are (metadata\n"
        "                           dropped); others are encoded, with a warning\n"
        "      --classes            also give every image two ActionScript 3 classes, its\n"
        "                           sprite's (MovieClip) and its bitmap's (BitmapData)\n"
        "      --package=NAME       the classes' package, e.g. com.example.art (implies\n"
        "                           --classes; default: the top level)\n"
        "      --smooth             smooth the images when the host scales or turns them\n"
        "      --animate            an animated GIF becomes a sprite of all its frames\n"
        "                           (at 15 frames per second); else its first frame\n"
        "  -j, --jobs=N             images prepared at once (default: one per core)\n"
        "  -T, --files-from=LIST    read images from LIST ('-': standard input), one per\n"
        "                           line; a line NAME<TAB>PATH also gives the name\n"
        "  -0, --null               the lists are NUL-separated\n"
        "      --manifest=FILE.json describe every packed image in FILE.json\n"
        "      --strict             warnings are errors: nothing is packed\n"
        "  -v, --verbose            also note names that are not plain identifiers\n"
        "      --quiet              no progress line\n"
        "  -l, --list=MOVIE.swf     list a movie's named placements and their bitmaps\n"
        "      --json               with --list: as JSON\n"
        "  -h, --help               show this help\n"
        "  -V, --version            show the versions of Veldrin and its libraries\n"
        "\n"
        "Exit status: 0 success, 1 failure, 2 usage error.\n";
    return text;
}

}  // namespace

const std::string& Usage() {
    // The text is built on the first call and then reused.
    static const std::string text = UsageText();
    return text;
}

namespace {

// The codes start at 1000, above every character code, so they never clash with a short option.
// Spelling and BothSpellings rely on this: a code at or above kManifest has no short form.
enum LongOnly : int {
    kManifest = 1000,
    kStrict,
    kQuiet,
    kJson,
    kEncoding,
    kKeepJpeg,
    kClasses,
    kPackage,
    kSmooth,
    kAnimate
};

const option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"compress", no_argument, nullptr, 'c'},
    {"quality", required_argument, nullptr, 'q'},
    {"encoding", required_argument, nullptr, kEncoding},
    {"keep-jpeg", no_argument, nullptr, kKeepJpeg},
    {"classes", no_argument, nullptr, kClasses},
    {"package", required_argument, nullptr, kPackage},
    {"smooth", no_argument, nullptr, kSmooth},
    {"animate", no_argument, nullptr, kAnimate},
    {"jobs", required_argument, nullptr, 'j'},
    {"files-from", required_argument, nullptr, 'T'},
    {"null", no_argument, nullptr, '0'},
    {"manifest", required_argument, nullptr, kManifest},
    {"strict", no_argument, nullptr, kStrict},
    {"verbose", no_argument, nullptr, 'v'},
    {"quiet", no_argument, nullptr, kQuiet},
    // The movie may follow as --list=MOVIE or as the one operand, so that
    // "--list --json MOVIE" reads as --help shows it.
    {"list", optional_argument, nullptr, 'l'},
    {"json", no_argument, nullptr, kJson},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// '-': operands come back in place (code 1), so images and lists keep their
// order; ':': a missing value is told apart from an unknown option.
constexpr const char* kShortOptions = "-:o:cq:j:T:0vl::hV";

const option* FindLong(std::string_view pName) {
    // Exact match only; the list ends at the all-null entry.
    for (const option* o = kLongOptions; o->name != nullptr; ++o) {
        if (pName == o->name) {
            return o;
        }
    }
    return nullptr;
}

// Finds the long option that returns pCode, or nullptr when none does.
const option* ByCode(int pCode) {
    for (const option* o = kLongOptions; o->name != nullptr; ++o) {
        if (o->val == pCode) {
            return o;
        }
    }
    return nullptr;
}

// How the user wrote the option: "--quality" if the argument was long, else "-q".
std::string Spelling(int pCode, std::string_view pArgument) {
    const option* o = ByCode(pCode);
    // Long-only codes are always spelled with "--". A short code is spelled long only when the
    // argument itself began with "--".
    if (o != nullptr && (pArgument.starts_with("--") || pCode >= kManifest)) {
        return std::string("--") + o->name;
    }
    return std::string("-") + static_cast<char>(pCode);
}

// "-o/--output", or "--manifest" for an option with no short form.
std::string BothSpellings(int pCode) {
    // Every code passed here appears in kLongOptions, so ByCode finds a name.
    const std::string spelled = std::string("--") + ByCode(pCode)->name;
    return pCode < kManifest ? std::string("-") + static_cast<char>(pCode) + "/" + spelled : spelled;
}

int ParseNumber(const std::string& pOption, std::string_view pText, int pLow, int pHigh) {
    int value = 0;
    // from_chars takes no leading spaces or '+'. The whole text must be read: "85x" stops at 'x'
    // and is rejected, and "-5" parses but falls below 0.
    const auto [end, ec] = std::from_chars(pText.data(), pText.data() + pText.size(), value);
    if (ec != std::errc() || end != pText.data() + pText.size() || value < pLow || value > pHigh) {
        throw UsageError(pOption + " takes a number from " + std::to_string(pLow) + " to " + std::to_string(pHigh) +
                         ", not '" + std::string(pText) + "'");
    }
    return value;
}

// "jpeg, lossless, png or auto": every encoding's word, in kEncodings' order.
std::string EncodingWords() {
    std::string words;
    for (std::size_t i = 0; i < kEncodings.size(); ++i) {
        // The first word gets no separator, the last gets " or ", the rest ", ". With four
        // encodings, i = 3 fails i + 1 < 4 and takes " or ".
        words += i == 0 ? "" : i + 1 < kEncodings.size() ? ", " : " or ";
        words += EncodingKey(kEncodings[i]);
    }
    return words;
}

Encoding ParseEncoding(const std::string& pOption, std::string_view pText) {
    if (const std::optional<Encoding> encoding = EncodingFromKey(pText)) {
        return *encoding;
    }
    throw UsageError(pOption + " takes " + EncodingWords() + ", not '" + std::string(pText) + "'");
}

[[noreturn]] void Unknown(std::string_view pArgument, int pOptopt) {
    // For a short option, getopt has left the offending character in optopt.
    if (!pArgument.starts_with("--")) {
        throw UsageError("unknown option -" + std::string(1, static_cast<char>(pOptopt)));
    }
    // The name runs from after "--" up to '=' or to the end. With no '=', find returns npos and
    // the count covers the rest of the argument.
    const std::string_view name = pArgument.substr(2, pArgument.find('=') - 2);
    const option* o = FindLong(name);
    // A known option that takes no value but was given "=value" gets its own message rather than
    // "unknown".
    if (o != nullptr && o->has_arg == no_argument && pArgument.find('=') != std::string_view::npos) {
        throw UsageError("--" + std::string(name) + " takes no value");
    }
    std::string matches;  // getopt_long takes any unambiguous abbreviation
    for (const option* candidate = kLongOptions; candidate->name != nullptr; ++candidate) {
        // Every long option that begins with the typed name is listed, so an abbreviation that
        // getopt_long rejected can show its candidates.
        if (std::string_view(candidate->name).starts_with(name)) {
            matches += (matches.empty() ? "--" : ", --") + std::string(candidate->name);
        }
    }
    if (!matches.empty() && name.size() > 0) {
        throw UsageError("ambiguous option --" + std::string(name) + " (" + matches + ")");
    }
    throw UsageError("unknown option --" + std::string(name));
}

class Parser {
public:
    Options Parse(int pArgc, char** pArgv) {
        // Setting optind to 0 makes GNU getopt reset its internal state, so a second parse starts
        // clean.
        optind = 0;  // getopt starts afresh
        // getopt prints nothing itself; Take and Unknown build every message.
        opterr = 0;
        // before is the argv index where the current option began, starting past the program name.
        // After each call it takes optind, so the next argument seen is the one getopt read from.
        int before = 1;
        int code = 0;
        while ((code = getopt_long(pArgc, pArgv, kShortOptions, kLongOptions, nullptr)) != -1) {
            const std::string_view argument = before < pArgc ? pArgv[before] : "";
            before = optind;
            if (!Take(code, argument)) {
                // Help and version return at once; the remaining arguments are not read and Check
                // does not run.
                return m_options;
            }
        }
        for (int i = optind; i < pArgc; ++i) {  // after "--"
            AddPath(pArgv[i]);
        }
        Check();
        return m_options;
    }

private:
    // False when the parse ends here (help, version).
    bool Take(int pCode, std::string_view pArgument) {
        // Unknown never returns; it always throws.
        if (pCode == '?') {
            Unknown(pArgument, optopt);
        }
        if (pCode == ':') {
            throw UsageError(Spelling(optopt, pArgument) + " needs a value");
        }
        // Operands (code 1) need no spelling, since they are never named in a message.
        const std::string spelling = pCode == 1 ? "" : Spelling(pCode, pArgument);
        if (pCode == 'o' || pCode == 'q' || pCode == 'j' || pCode == 'l' || pCode == kManifest || pCode == kEncoding ||
            pCode == kPackage) {
            // Options with a single value may appear once. "-o a -o b" fails with "-o/--output is
            // given more than once".
            if (!m_given.insert(pCode).second) {
                throw UsageError(BothSpellings(pCode) + " is given more than once");
            }
        }
        // Any code other than an operand, --list, --json, -v or --quiet counts as a packing
        // option, which Check rejects under --list.
        m_bPackOption |= pCode != 1 && pCode != 'l' && pCode != kJson && pCode != 'v' && pCode != kQuiet;
        Options& o = m_options;
        switch (pCode) {
        case 1:
            AddPath(optarg);
            break;
        case 'o':
            o.Request.OutputPath = optarg;
            break;
        case 'c':
            o.Request.CompFlag = true;
            break;
        case 'q':
            o.Request.Options.JpegQuality = ParseNumber(spelling, optarg, 0, 100);
            break;
        case kEncoding:
            o.Request.Options.Mode = ParseEncoding(spelling, optarg);
            break;
        case kKeepJpeg:
            o.Request.Options.KeepJpeg = true;
            break;
        case kClasses:
            o.Request.Classes = true;
            break;
        case kPackage:
            // The package name is checked here so a bad one is reported with the spelling the user
            // typed.
            if (const std::optional<std::string> problem = PackageProblem(optarg)) {
                throw UsageError(spelling + ": " + *problem);
            }
            o.Request.Classes = true;
            o.Request.Package = optarg;
            break;
        case kSmooth:
            o.Request.Smooth = true;
            break;
        case kAnimate:
            o.Request.Options.Animate = true;
            break;
        case 'j':
            // 1 to 256 jobs; ParseNumber rejects anything outside that range.
            o.Request.Jobs = static_cast<unsigned>(ParseNumber(spelling, optarg, 1, 256));
            break;
        case 'T':
            AddList(spelling, optarg);
            break;
        case '0':
            o.NulSeparated = true;
            break;
        case kManifest:
            // An empty value is rejected; a manifest must name a file.
            if (*optarg == '\0') {
                throw UsageError("an empty manifest path");
            }
            o.Manifest = std::filesystem::path(optarg);
            break;
        case kStrict:
            o.Strict = true;
            break;
        case 'v':
            o.Verbose = true;
            break;
        case kQuiet:
            o.Quiet = true;
            break;
        case 'l':
            o.Command = Action::List;
            // optarg is set only when the movie is attached, as in --list=MOVIE or -lMOVIE.
            // Otherwise Check takes the single operand as the movie.
            if (optarg != nullptr) {
                SetMovie(optarg);
            }
            break;
        case kJson:
            o.Json = true;
            break;
        case 'h':
            o.Command = Action::Help;
            return false;
        case 'V':
            o.Command = Action::Version;
            return false;
        default:
            // Reached for any code the switch does not name.
            throw UsageError("unknown option " + std::string(pArgument));
        }
        return true;
    }

    void SetMovie(std::string_view pMovie) {
        if (pMovie.empty()) {
            throw UsageError("--list: an empty movie path");
        }
        m_options.Movie = std::string(pMovie);
    }

    void AddPath(std::string_view pPath) {
        // After --list, an empty operand is reported as an empty movie path instead of an empty
        // image path.
        if (m_options.Command == Action::List && m_options.Movie.empty() && pPath.empty()) {
            SetMovie(pPath);
        }
        if (pPath.empty() || pPath == "-") {
            throw UsageError(pPath.empty() ? "an empty image path"
                                           : "'-' is no image: read a list from standard input with --files-from -");
        }
        m_options.Inputs.push_back({InputKind::Path, std::string(pPath)});
        m_bHaveInputs = true;
    }

    void AddList(const std::string& pSpelling, std::string_view pList) {
        if (pList.empty()) {
            throw UsageError(pSpelling + " needs a list: an empty path names no file");
        }
        // Standard input can serve as only one list; a second "-T -" is an error.
        if (pList == "-" && !m_bStdinList) {
            m_bStdinList = true;
        } else if (pList == "-") {
            throw UsageError(pSpelling + " - is given more than once: standard input is read once");
        }
        m_options.Inputs.push_back({InputKind::List, std::string(pList)});
        m_bHaveInputs = true;
    }

    void Check() {
        Options& o = m_options;
        if (o.Command == Action::List) {
            // In "--list --json a.swf", a.swf first arrives as an image path. Here it becomes the
            // movie and the inputs are cleared, so the next check does not count it.
            if (o.Movie.empty() && o.Inputs.size() == 1 && o.Inputs[0].Kind == InputKind::Path) {
                o.Movie = o.Inputs[0].Text;
                o.Inputs.clear();
                m_bHaveInputs = false;
            }
            if (m_bPackOption || m_bHaveInputs) {
                throw UsageError("--list reads one movie: it takes no images and no packing options");
            }
            if (o.Movie.empty()) {
                throw UsageError("--list needs a movie: --list MOVIE.swf");
            }
            return;
        }
        // From here on the command is Pack, which needs an output and takes no --json.
        if (o.Json) {
            throw UsageError("--json goes with --list");
        }
        if (o.Request.OutputPath.empty()) {
            throw UsageError("no output file: name it with -o OUT.swf");
        }
        // The paths are compared as written, so two different spellings of the same file are not
        // caught here.
        if (o.Manifest && *o.Manifest == o.Request.OutputPath) {
            throw UsageError("the manifest and the movie are the same file: " + o.Request.OutputPath.string());
        }
    }

    Options m_options;
    // The codes of single-use options seen so far, used to reject a repeat.
    std::set<int> m_given;
    bool m_bPackOption = false;
    bool m_bHaveInputs = false;
    // Set once "-T -" has been taken, so standard input is read as only one list.
    bool m_bStdinList = false;
};

}  // namespace

Options ParseOptions(int pArgc, char** pArgv) { return Parser().Parse(pArgc, pArgv); }

}  // namespace veldrin
