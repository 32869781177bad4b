#pragma once

// veldrin-pack's command line, parsed with getopt_long (GNU forms: -q50,
// -q 50, --quality=50, --quality 50, bundled short options, -- ends options).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "conversion/conversion.h"

namespace veldrin {

// A wrong command line: exit status 2.
class UsageError : public Error {
public:
    using Error::Error;
};

// An image or folder given on the command line, or a list of them
// (--files-from), in the order given.
enum class InputKind { Path, List };
struct InputArgument {
    InputKind Kind = InputKind::Path;
    std::string Text;
};

enum class Action { Pack, List, Help, Version };

struct Options {
    Action Command = Action::Pack;
    ConversionRequest Request;
    std::vector<InputArgument> Inputs;
    bool NulSeparated = false;
    std::optional<std::filesystem::path> Manifest;
    std::filesystem::path Movie;  // for --list
    bool Json = false;
    bool Strict = false;
    bool Verbose = false;
    bool Quiet = false;
};

// Throws UsageError. Stops at --help or --version.
Options ParseOptions(int pArgc, char** pArgv);

// What --help prints.
const std::string& Usage();

}  // namespace veldrin
