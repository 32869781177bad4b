// The command line as GNU tools take it: every spelling of an option, and
// the usage errors, each with its exit status and message.
#include "cli_fixture.h"
#include "row_name.h"

namespace veldrin {
namespace {

using namespace veldrin::test;
using Bytes = std::vector<std::uint8_t>;

// One row of the option table: the arguments, the expected exit status, the first line of standard
// error, and the instance names lib.swf must hold. Compressed picks the first byte lib.swf must
// start with: 'C' when true, 'F' when false.
struct OptionCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string ErrLine;                  // the first line of standard error
    std::vector<std::string> MovieNames;  // what lib.swf holds; empty: no movie
    // Checked only when lib.swf exists, so it has no effect on rows that stop with a usage error.
    bool Compressed = false;
};

// Lets gtest print a row in its failure messages as its arguments, each followed by a space, so
// {"-q50", "-olib.swf", "red.png"} prints as "-q50 -olib.swf red.png ".
void PrintTo(const OptionCase& pCase, std::ostream* pOut) {
    for (const std::string& arg : pCase.Args) {
        *pOut << arg << ' ';
    }
}

// Each row runs in a fresh PackFolder that holds these three images before the arguments are
// given.
class OptionForms : public PackFolder, public ::testing::WithParamInterface<OptionCase> {
protected:
    void SetUp() override {
        Image("red.png", "pngsuite/basn2c08.png");
        // The name with two dots shows that only the last extension is dropped: the instance is
        // 'logo.final'.
        Image("logo.final.png");
        // A file name that starts with a dash can only be given after "--", as the
        // DoubleDashEndsOptions row does.
        Image("-dash.png");
    }
};

// Every row is checked for its status and the first line of standard error. Only rows with status
// 2 are also held to a fixed second line.
TEST_P(OptionForms, ExitStatusMessageAndMovie) {
    const OptionCase& c = GetParam();
    const PackRun run = Pack(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_EQ(run.ErrLine(), c.ErrLine);
    if (c.Status == 2) {
        // Everything after the first newline must equal the help pointer exactly, so a usage error
        // gives two lines and no more.
        EXPECT_EQ(run.Err.substr(run.Err.find('\n') + 1), "Try 'veldrin-pack --help' for more information.\n");
    }
    // A movie must exist when the row expects names, and also when it succeeds with none.
    // NoImagesGivesAnEmptyMovie therefore needs an empty lib.swf. ASSERT stops the row here, so
    // Names is never called on a missing file.
    ASSERT_EQ(Exists("lib.swf"), !c.MovieNames.empty() || c.Status == 0);
    if (Exists("lib.swf")) {
        EXPECT_EQ(Names("lib.swf"), c.MovieNames);
        // SWF files start with 'F' when uncompressed and 'C' when zlib-compressed, so the first
        // byte shows whether -c took effect.
        EXPECT_EQ(ReadFile(m_dir / "lib.swf")[0], c.Compressed ? 'C' : 'F');
    }
}

// The names of a movie packed from red.png alone, with the extension dropped.
const std::vector<std::string> kRed = {"red"};

// The rows cover value spellings, bundles such as -cj1 (-c, then -j with 1 attached), and options
// placed after the images. They also show that --comp is a unique abbreviation of --compress while
// --qu is ambiguous between --quality and --quiet, and that a repeated path is packed once.
INSTANTIATE_TEST_SUITE_P(
    Cli, OptionForms,
    ::testing::Values(
        // Values attached, separate, long with '=' or a space, bundled.
        OptionCase{"ValuesAttached", {"-q50", "-olib.swf", "red.png"}, 0, "", kRed},
        OptionCase{"ValuesSeparate", {"-q", "50", "-o", "lib.swf", "red.png"}, 0, "", kRed},
        OptionCase{"LongWithEquals", {"--quality=50", "--output=lib.swf", "red.png"}, 0, "", kRed},
        OptionCase{"LongWithSpace", {"--quality", "50", "--output", "lib.swf", "red.png"}, 0, "", kRed},
        OptionCase{"CompressBundledWithQuality", {"-cq", "50", "-o", "lib.swf", "red.png"}, 0, "", kRed, true},
        OptionCase{"CompressBundledWithJobs", {"-cj1", "-q50", "-o", "lib.swf", "red.png"}, 0, "", kRed, true},
        // Options after the images; a unique abbreviation; "--" ends options.
        OptionCase{"OptionsAfterTheImagesAbbreviated", {"red.png", "-o", "lib.swf", "--comp"}, 0, "", kRed, true},
        OptionCase{"DoubleDashEndsOptions", {"-o", "lib.swf", "--", "-dash.png", "red.png"}, 0, "", {"-dash", "red"}},
        OptionCase{"SameImageTwiceTakenOnce",
                   {"-o", "lib.swf", "logo.final.png", "red.png", "logo.final.png"},
                   0,
                   "",
                   {"logo.final", "red"}},
        OptionCase{"NoImagesGivesAnEmptyMovie", {"-o", "lib.swf"}, 0, "", {}},
        // Usage errors: status 2, one line saying what is wrong.
        OptionCase{"NoOutput", {}, 2, "veldrin-pack: no output file: name it with -o OUT.swf", {}},
        OptionCase{"OutputTwice",
                   {"-o", "lib.swf", "-o", "b.swf", "red.png"},
                   2,
                   "veldrin-pack: -o/--output is given more than once",
                   {}},
        OptionCase{"QualityTwice",
                   {"--quality=5", "-q6", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: -q/--quality is given more than once",
                   {}},
        OptionCase{"ManifestTwice",
                   {"--manifest=a.json", "--manifest", "b.json", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: --manifest is given more than once",
                   {}},
        OptionCase{"UnknownLongOption", {"--bogus", "-o", "lib.swf"}, 2, "veldrin-pack: unknown option --bogus", {}},
        OptionCase{"UnknownBundledOption", {"-cZ", "-o", "lib.swf"}, 2, "veldrin-pack: unknown option -Z", {}},
        OptionCase{"AmbiguousAbbreviation",
                   {"--qu=5", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: ambiguous option --qu (--quality, --quiet)",
                   {}},
        OptionCase{
            "FlagGivenAValue", {"--compress=yes", "-o", "lib.swf"}, 2, "veldrin-pack: --compress takes no value", {}},
        OptionCase{"ShortOptionWithoutItsValue", {"-o"}, 2, "veldrin-pack: -o needs a value", {}},
        OptionCase{"LongOptionWithoutItsValue", {"red.png", "--output"}, 2, "veldrin-pack: --output needs a value", {}},
        OptionCase{"QualityAbove100",
                   {"-q101", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: -q takes a number from 0 to 100, not '101'",
                   {}},
        OptionCase{"JobsZero",
                   {"--jobs=0", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: --jobs takes a number from 1 to 256, not '0'",
                   {}},
        OptionCase{"DashAsAnImage",
                   {"-o", "lib.swf", "-"},
                   2,
                   "veldrin-pack: '-' is no image: read a list from standard input with --files-from -",
                   {}},
        OptionCase{"StandardInputListedTwice",
                   {"-T", "-", "--files-from=-", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: --files-from - is given more than once: standard input is read once",
                   {}},
        OptionCase{"JsonWithoutList", {"--json", "-o", "lib.swf"}, 2, "veldrin-pack: --json goes with --list", {}},
        OptionCase{"ListWithImages",
                   {"--list", "x.swf", "red.png"},
                   2,
                   "veldrin-pack: --list reads one movie: it takes no images and no packing options",
                   {}},
        OptionCase{"ListWithPackingOption",
                   {"-l", "x.swf", "-c"},
                   2,
                   "veldrin-pack: --list reads one movie: it takes no images and no packing options",
                   {}},
        OptionCase{"PackagePartUpperCase",
                   {"--package=com.Example.art", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: --package: part \"Example\" of package com.Example.art is not a name that starts "
                   "with a lower-case letter (a-z, then ASCII letters, digits or '_'; no reserved word)",
                   {}},
        OptionCase{"PackageEmptyPart",
                   {"--package", "com..art", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: --package: part \"\" of package com..art is not a name that starts with a "
                   "lower-case letter (a-z, then ASCII letters, digits or '_'; no reserved word)",
                   {}},
        OptionCase{"PackageTwice",
                   {"--package=a", "--package=b", "-o", "lib.swf"},
                   2,
                   "veldrin-pack: --package is given more than once",
                   {}},
        OptionCase{"ManifestIsTheMovie",
                   {"-o", "lib.swf", "--manifest", "lib.swf"},
                   2,
                   "veldrin-pack: the manifest and the movie are the same file: lib.swf",
                   {}}),
    RowName());

// The four spellings of one value give the same movie.
TEST_F(PackFolder, EverySpellingOfAValueGivesTheSameMovie) {
    // Each spelling packs the same image into its own file, so the outputs can be compared byte
    // for byte.
    Image("red.png", "pngsuite/basn2c08.png");
    // e.swf bundles -c, so its bytes are compressed. It is compared through PlainMovie rather than
    // byte for byte.
    const std::vector<std::vector<std::string>> forms = {{"-q50", "-o", "a.swf"},
                                                         {"-q", "50", "-o", "b.swf"},
                                                         {"--quality=50", "-o", "c.swf"},
                                                         {"--quality", "50", "-o", "d.swf"},
                                                         {"-cq50", "-o", "e.swf"}};
    // The loop takes each form by value, so appending the image leaves forms unchanged.
    for (std::vector<std::string> form : forms) {
        form.emplace_back("red.png");
        ASSERT_EQ(Pack(form).Status, 0);
    }
    // This is packed without -q. It must differ from a.swf, so quality 50 has a visible effect and
    // the reference is not the default.
    ASSERT_EQ(Pack({"-o", "default.swf", "red.png"}).Status, 0);
    const Bytes a = ReadFile(m_dir / "a.swf");
    // a.swf, packed from "-q50", is the reference the other plain spellings must match.
    for (const char* other : {"b.swf", "c.swf", "d.swf"}) {
        EXPECT_EQ(ReadFile(m_dir / other), a) << other;
    }
    EXPECT_EQ(PlainMovie("e.swf"), a) << "-cq50 is -c and -q 50";
    EXPECT_NE(ReadFile(m_dir / "default.swf"), a) << "quality 80 by default";
}

TEST_F(PackFolder, HelpAndVersionGoToStandardOutput) {
    // Help wins over the unknown --bogus that follows it: status 0 and nothing on standard error.
    // "--he" checks that an abbreviation of --help works too.
    for (const char* help : {"-h", "--help", "--he"}) {
        const PackRun run = Pack({help, "--bogus"});
        EXPECT_EQ(run.Status, 0) << help;
        // rfind from position 0 returns 0 only when the output starts with this usage line.
        EXPECT_EQ(run.Out.rfind("usage: veldrin-pack [OPTION]... -o OUT.swf [IMAGE|FOLDER]...\n", 0), 0u) << help;
        EXPECT_NE(run.Out.find("Exit status: 0 success, 1 failure, 2 usage error."), std::string::npos);
        EXPECT_EQ(run.Err, "");
    }
    const PackRun version = Pack({"--version"});
    EXPECT_EQ(version.Status, 0);
    // The first line gives the program and its version; the next line must start with the zlib
    // version.
    EXPECT_EQ(version.Out.rfind("veldrin-pack (Veldrin) 0.9.0\nzlib 1.", 0), 0u) << version.Out;
    // Each library name is searched with a newline before it, so it must begin a line of the
    // version output.
    for (const char* library : {"\nlibpng 1.", "\nTurboJPEG ", "\ngiflib ", "\nLittle CMS 2."}) {
        EXPECT_NE(version.Out.find(library), std::string::npos) << library;
    }
    // At least one line of the version output ends with this marker.
    EXPECT_NE(version.Out.find(" (built against)\n"), std::string::npos);
}

}  // namespace
}  // namespace veldrin
