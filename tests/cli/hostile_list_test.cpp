// --list against movies made to hurt: bombs, endless devices, huge files
// that are no movie, names that would steer a terminal. Each row asserts the
// exit status, the message and that no file changed; where memory was the
// fault, the child's peak is held to a bound an order of magnitude above
// what the listing needs (a fault check, not a measurement: the figures are
// in bench/).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "cli_fixture.h"
#include "row_name.h"
#include "sanitized.h"

namespace veldrin {
namespace {

using namespace veldrin::test;
using Bytes = std::vector<std::uint8_t>;

void Append16(Bytes& pOut, unsigned pValue) {
    pOut.push_back(static_cast<std::uint8_t>(pValue));
    pOut.push_back(static_cast<std::uint8_t>(pValue >> 8));
}

void Append32(Bytes& pOut, std::uint32_t pValue) {
    Append16(pOut, pValue & 0xFFFFu);
    Append16(pOut, pValue >> 16);
}

Bytes Joined(Bytes pFirst, const Bytes& pSecond) {
    pFirst.insert(pFirst.end(), pSecond.begin(), pSecond.end());
    return pFirst;
}

// A tag in the short form, or the long one from 63 bytes on.
Bytes Tag(unsigned pCode, const Bytes& pBody) {
    Bytes tag;
    if (pBody.size() < 63) {
        Append16(tag, pCode << 6 | static_cast<unsigned>(pBody.size()));
    } else {
        Append16(tag, pCode << 6 | 63);
        Append32(tag, static_cast<std::uint32_t>(pBody.size()));
    }
    tag.insert(tag.end(), pBody.begin(), pBody.end());
    return tag;
}

// The stage RECT (5 zero bits), frame rate and count: what follows the header.
const Bytes kMovieStart = {0x00, 0x00, 0x18, 0x01, 0x00};
const Bytes kEnd = {0x00, 0x00};

// PlaceObject2: a character placed (when pCharacter) and a name.
Bytes Place(std::uint16_t pDepth, std::optional<std::uint16_t> pCharacter, const std::string& pName) {
    Bytes body = {static_cast<std::uint8_t>(pCharacter ? 0x22 : 0x21)};
    Append16(body, pDepth);
    if (pCharacter) {
        Append16(body, *pCharacter);
    }
    body.insert(body.end(), pName.begin(), pName.end());
    body.push_back(0);
    return Tag(26, body);
}

// A one-frame sprite placing character pShape pPlacements times (shape id
// 1 need not exist: what matters is how much the sprite holds to read).
Bytes Sprite(std::uint16_t pId, std::size_t pPlacements) {
    Bytes body;
    Append16(body, pId);
    Append16(body, 1);
    for (std::size_t i = 0; i < pPlacements; ++i) {
        const Bytes inner = Tag(26, {0x02, 0x01, 0x00, 0x01, 0x00});
        body.insert(body.end(), inner.begin(), inner.end());
    }
    body.push_back(0x40);  // ShowFrame
    body.push_back(0x00);
    body.insert(body.end(), kEnd.begin(), kEnd.end());
    return Tag(39, body);
}

// Deflates into a file. Zeros by the MiB cost one block's compression: the
// block that codes a MiB of zeros after zeros is written again for each
// further MiB (raw deflate, so the zlib header and checksum are this
// writer's own).
class ZlibFileWriter {
public:
    explicit ZlibFileWriter(std::ofstream& pOut) : m_out(pOut) {
        deflateInit2(&m_zlib, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        m_out.write("\x78\xDA", 2);
    }
    ~ZlibFileWriter() { deflateEnd(&m_zlib); }
    ZlibFileWriter(const ZlibFileWriter&) = delete;
    ZlibFileWriter& operator=(const ZlibFileWriter&) = delete;

    void Write(const Bytes& pPiece, int pFlush = Z_NO_FLUSH) {
        if (!pPiece.empty()) {  // adler32 starts afresh when given no buffer
            m_iAdler = adler32(m_iAdler, pPiece.data(), static_cast<uInt>(pPiece.size()));
        }
        Out(Deflate(pPiece, pFlush));
    }
    void Zeros(std::uint64_t pCount) {
        const Bytes mib(1 << 20, 0);
        const uLong mibAdler = adler32(adler32(0, nullptr, 0), mib.data(), static_cast<uInt>(mib.size()));
        Bytes block;
        for (; pCount >= mib.size(); pCount -= mib.size()) {
            if (block.empty()) {
                Write(mib, Z_SYNC_FLUSH);  // now the window holds zeros alone
                block = Deflate(mib, Z_SYNC_FLUSH);
                pCount -= mib.size();
                if (pCount < mib.size()) {
                    m_iAdler = adler32_combine(m_iAdler, mibAdler, static_cast<z_off_t>(mib.size()));
                    Out(block);
                    break;
                }
            }
            m_iAdler = adler32_combine(m_iAdler, mibAdler, static_cast<z_off_t>(mib.size()));
            Out(block);
        }
        Write(Bytes(static_cast<std::size_t>(pCount), 0));
    }
    void Finish() {
        Out(Deflate({}, Z_FINISH));
        const char trailer[] = {static_cast<char>(m_iAdler >> 24), static_cast<char>(m_iAdler >> 16),
                                static_cast<char>(m_iAdler >> 8), static_cast<char>(m_iAdler)};
        m_out.write(trailer, 4);
    }

private:
    Bytes Deflate(const Bytes& pPiece, int pFlush) {
        Bytes packed;
        Bytes buffer(1 << 16);
        m_zlib.next_in = const_cast<Bytef*>(pPiece.data());
        m_zlib.avail_in = static_cast<uInt>(pPiece.size());
        do {
            m_zlib.next_out = buffer.data();
            m_zlib.avail_out = static_cast<uInt>(buffer.size());
            deflate(&m_zlib, pFlush);
            packed.insert(packed.end(), buffer.begin(), buffer.end() - m_zlib.avail_out);
        } while (m_zlib.avail_out == 0);
        return packed;
    }
    void Out(const Bytes& pBytes) {
        m_out.write(reinterpret_cast<const char*>(pBytes.data()), static_cast<std::streamsize>(pBytes.size()));
    }

    std::ofstream& m_out;
    z_stream m_zlib{};
    uLong m_iAdler = adler32(0, nullptr, 0);
};

// Writes a movie whose body is pParts, pZeros zero bytes after pParts[0];
// compressed as one zlib stream when pCompressed. pDeclared: the header's
// length (the real one when 0).
void WriteMovie(const std::filesystem::path& pFile, const std::vector<Bytes>& pParts, std::uint64_t pZeros,
                bool pCompressed, std::uint32_t pDeclared = 0) {
    std::uint64_t bodyBytes = pZeros;
    for (const Bytes& part : pParts) {
        bodyBytes += part.size();
    }
    Bytes header = {static_cast<std::uint8_t>(pCompressed ? 'C' : 'F'), 'W', 'S', 10};
    Append32(header, pDeclared != 0 ? pDeclared : static_cast<std::uint32_t>(8 + bodyBytes));
    std::ofstream out(pFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    if (!pCompressed) {
        for (std::size_t i = 0; i < pParts.size(); ++i) {
            out.write(reinterpret_cast<const char*>(pParts[i].data()), static_cast<std::streamsize>(pParts[i].size()));
            const std::string zeros(1 << 20, '\0');
            for (std::uint64_t left = i == 0 ? pZeros : 0; left > 0;) {
                const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
                out.write(zeros.data(), static_cast<std::streamsize>(piece));
                left -= piece;
            }
        }
        return;
    }
    ZlibFileWriter zlib(out);
    for (std::size_t i = 0; i < pParts.size(); ++i) {
        zlib.Write(pParts[i]);
        if (i == 0) {
            zlib.Zeros(pZeros);
        }
    }
    zlib.Finish();
}

// A movie of one unknown tag holding pBytes zero bytes, then a named placement.
std::vector<Bytes> HugeTagThenPlacement(std::uint64_t pBytes) {
    Bytes start = kMovieStart;
    Append16(start, 200u << 6 | 63);
    Append32(start, static_cast<std::uint32_t>(pBytes));
    return {start, Joined(Place(1, 1, "after"), kEnd)};
}

struct ChildRun {
    int Status = -1;
    std::string Err;
    std::uint64_t PeakBytes = 0;  // resident, from getrusage
    std::size_t OutLines = 0;
};

// veldrin-pack in a child whose standard output goes to a file (or is
// counted and dropped), its peak memory taken from wait4.
// pAddressLimit: the child's address space, in bytes (0: as it is).
ChildRun RunMeasured(const std::vector<std::string>& pArgs, const std::filesystem::path& pCwd,
                     std::uint64_t pAddressLimit) {
    const TempDir io;
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit = {pAddressLimit, pAddressLimit};
        if (pAddressLimit != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(124);
        }
        const int out = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(125);
        }
        ExecPack(pArgs, pCwd);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    run.Err = Slurp(io / "err");
    std::ifstream out(io / "out", std::ios::binary);
    for (std::string line; std::getline(out, line);) {
        ++run.OutLines;
    }
    return run;
}

// Every file in the folder: its size and a hash of its first 16 MiB (the
// large ones are sparse or generated; a change to them shows in their size
// or start).
std::map<std::string, std::pair<std::uintmax_t, std::size_t>> Snapshot(const std::filesystem::path& pFolder) {
    std::map<std::string, std::pair<std::uintmax_t, std::size_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pFolder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string start(16 << 20, '\0');
            in.read(start.data(), static_cast<std::streamsize>(start.size()));
            start.resize(static_cast<std::size_t>(in.gcount()));
            files[entry.path().string()] = {entry.file_size(), std::hash<std::string>()(start)};
        }
    }
    return files;
}

constexpr std::uint64_t kMiB = 1 << 20;

struct HostileCase {
    const char* Name;
    std::function<void(const std::filesystem::path&)> Make;  // writes what the row lists into the folder
    std::vector<std::string> Args;
    int Status;
    std::string Err;  // a regular expression for all of standard error
    std::size_t OutLines;
    std::uint64_t PeakBound;  // bytes
    // The child's address space (0: as it is): a reader that needed the
    // memory a bomb inflates to would fail for want of it.
    std::uint64_t AddressLimit = 0;
};

void PrintTo(const HostileCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class HostileList : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileList, RefusedOrListedInBoundedMemory) {
    const HostileCase& c = GetParam();
    const TempDir dir;
    c.Make(dir.Path());
    const auto before = Snapshot(dir.Path());
    if (c.AddressLimit != 0 && kSanitized) {
        GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
    }
    const ChildRun run = RunMeasured(c.Args, dir.Path(), c.AddressLimit);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_TRUE(std::regex_match(run.Err, std::regex(c.Err))) << run.Err;
    EXPECT_EQ(run.OutLines, c.OutLines);
    if (!kSanitized) {  // else its shadow memory would be measured with the movie's
        EXPECT_LT(run.PeakBytes, c.PeakBound) << "peak " << run.PeakBytes / kMiB << " MiB";
    }
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// 10,000 named moves of one depth where a sprite of 5,000 placements stands:
// its symbol is read once, not once per move.
void OneSpriteMovedUnderManyNames(const std::filesystem::path& pDir) {
    Bytes tags = Joined(Joined(kMovieStart, Sprite(2, 5000)), Place(1, 2, "first"));
    for (int i = 0; i < 10000; ++i) {
        const Bytes move = Place(1, std::nullopt, "n" + std::to_string(i));
        tags.insert(tags.end(), move.begin(), move.end());
    }
    WriteMovie(pDir / "moves.swf", {Joined(tags, kEnd)}, 0, true);
}

// A quarter of a million named moves: rows go out as they are read, so
// memory stays what one row needs (held all at once they took 80 MB).
void ManyNamedPlacements(const std::filesystem::path& pDir) {
    const Bytes move = Place(1, std::nullopt, "a");
    Bytes tags = Joined(kMovieStart, Place(1, 7, "a"));
    tags.reserve(tags.size() + 250000 * move.size() + 2);
    for (int i = 0; i < 250000; ++i) {
        tags.insert(tags.end(), move.begin(), move.end());
    }
    WriteMovie(pDir / "many.swf", {Joined(tags, kEnd)}, 0, true);
}

// A file that is no movie, far larger than memory allows reading whole:
// sparse, so it costs no disk.
void LargeFileOfNoMovie(const std::filesystem::path& pDir) {
    std::ofstream(pDir / "noise.bin", std::ios::binary) << "\x9E\x31\xC7 random start";
    std::filesystem::resize_file(pDir / "noise.bin", std::uint64_t{8} << 30);
}

void MovieThroughAPipe(const std::filesystem::path& pDir) {
    ASSERT_EQ(::mkfifo((pDir / "pipe.swf").c_str(), 0600), 0);
    WriteMovie(pDir / "source.swf", HugeTagThenPlacement(64 * kMiB), 64 * kMiB, true);
    // The writer opens the pipe once the child opens it to read.
    std::thread([path = pDir] {
        const Bytes movie = ReadFile(path / "source.swf");
        std::ofstream(path / "pipe.swf", std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    }).detach();
}

std::vector<HostileCase> Cases() {
    return {
        {"OneSpritePlacedUnderTenThousandNames",
         OneSpriteMovedUnderManyNames,
         {"--list", "moves.swf"},
         0,
         "",
         10001 + 2,
         128 * kMiB},
        {"BombOf1GiBDeclaring4GiB",
         [](const std::filesystem::path& pDir) {
             WriteMovie(pDir / "bomb.swf", {kMovieStart}, 1024 * kMiB - kMovieStart.size(), true, 0xFFFFFFFFu);
         },
         {"--list", "bomb.swf"},
         1,
         "veldrin-pack: bomb\\.swf: byte \\d+: the compressed body inflates to 1073741824 bytes, fewer than the "
         "4294967287 the header declares\n",
         0,
         256 * kMiB},
        {"BombOf1GiBListed",
         [](const std::filesystem::path& pDir) {
             WriteMovie(pDir / "bomb.swf", HugeTagThenPlacement(1024 * kMiB), 1024 * kMiB, true);
         },
         {"--list", "--json", "bomb.swf"},
         0,
         "",
         12,
         256 * kMiB},
        {"BombOf1GiBListedIn768MiBOfAddressSpace",
         [](const std::filesystem::path& pDir) {
             WriteMovie(pDir / "bomb.swf", HugeTagThenPlacement(1024 * kMiB), 1024 * kMiB, true);
         },
         {"--list", "--json", "bomb.swf"},
         0,
         "",
         12,
         256 * kMiB,
         768 * kMiB},
        {"QuarterMillionNamedPlacementsAsJson",
         ManyNamedPlacements,
         {"--list", "--json", "many.swf"},
         0,
         "",
         250001 + 11,
         64 * kMiB},
        {"EightGiBOfNoMovie",
         LargeFileOfNoMovie,
         {"--list", "noise.bin"},
         1,
         "veldrin-pack: noise\\.bin: byte 0: not a SWF movie: it starts with 9E 31 C7, not FWS or CWS\n",
         0,
         128 * kMiB},
        {"DevZero",
         [](const std::filesystem::path&) {},
         {"--list", "/dev/zero"},
         1,
         "veldrin-pack: /dev/zero: byte 0: not a SWF movie: it starts with 00 00 00, not FWS or CWS\n",
         0,
         128 * kMiB},
        {"FolderGivenAsMovie",
         [](const std::filesystem::path& pDir) { std::filesystem::create_directory(pDir / "f.swf"); },
         {"--list", "f.swf"},
         1,
         "veldrin-pack: f\\.swf: cannot read: Is a directory\n",
         0,
         128 * kMiB},
        {"MovieThroughAPipe", MovieThroughAPipe, {"--list", "pipe.swf"}, 0, "", 3, 128 * kMiB},
    };
}

INSTANTIATE_TEST_SUITE_P(Cli, HostileList, ::testing::ValuesIn(Cases()), RowName());

// A raw 0x9B (the 8-bit CSI) and U+202E (right-to-left override) in names:
// escaped in the text listing like the other controls; the JSON keeps the
// override as text and makes the stray byte U+FFFD.
TEST_F(PackFolder, NamesThatSteerATerminalAreEscapedInTheListing) {
    const Bytes tags = Joined(Joined(kMovieStart, Place(1, std::nullopt,
                                                        "csi\x9B"
                                                        "31mred")),
                              Joined(Place(2, std::nullopt, "evil\xE2\x80\xAEgnp.exe"), kEnd));
    WriteMovie(m_dir / "names.swf", {tags}, 0, false);
    const auto before = Snapshot(m_dir.Path());
    const PackRun text = Pack({"--list", "names.swf"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_NE(text.Out.find("  csi\\x9b31mred\n"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("  evil\\u202egnp.exe\n"), std::string::npos) << text.Out;
    EXPECT_EQ(text.Out.find('\x9B'), std::string::npos);
    EXPECT_EQ(text.Out.find("\xE2\x80\xAE"), std::string::npos);
    const PackRun json = Pack({"--list", "--json", "names.swf"});
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(json.Out.find("\"csi\xEF\xBF\xBD"
                            "31mred\""),
              std::string::npos)
        << json.Out;
    EXPECT_NE(json.Out.find("\"evil\xE2\x80\xAEgnp.exe\""), std::string::npos) << json.Out;
    EXPECT_EQ(Snapshot(m_dir.Path()), before);
}

// Classes bound by SymbolClass (after the placement, as class libraries
// write it) and the sprite's frames, in the text listing and in JSON.
TEST_F(PackFolder, ListShowsClassesAndFrames) {
    const auto text = [](const std::string& pText) {
        Bytes bytes(pText.begin(), pText.end());
        bytes.push_back(0);
        return bytes;
    };
    Bytes bitmap = {1, 0, 5, 4, 0, 4, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};  // 4x4, lossless
    Bytes shape = {2, 0, 0x00, 0x01, 0x41, 1, 0, 0x00, 0x00, 0x00};
    Bytes sprite = {3, 0, 2, 0};  // two frames
    sprite = Joined(Joined(Joined(sprite, Tag(26, {0x02, 1, 0, 2, 0})), Joined({0x40, 0x00}, {0x40, 0x00})), kEnd);
    Bytes classes = {2, 0, 3, 0};
    classes = Joined(Joined(Joined(classes, text("com.example.Logo")), {1, 0}), text("com.example.LogoBitmapData"));
    const Bytes tags = Joined(Joined(Joined(kMovieStart, Tag(36, bitmap)), Joined(Tag(32, shape), Tag(39, sprite))),
                              Joined(Joined(Place(1, 3, "logo"), Tag(76, classes)), kEnd));
    WriteMovie(m_dir / "lib.swf", {tags}, 0, false);
    const PackRun run = Pack({"--list", "lib.swf"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    char header[200];
    char row[200];
    std::snprintf(header, sizeof header, "%6s %7s %6s %13s  %-16s %10s  %-26s  %-26s  %s\n", "depth", "sprite",
                  "frames", "size", "kind", "bytes", "class", "bitmap class", "name");
    std::snprintf(row, sizeof row, "%6s %7s %6s %13s  %-16s %10s  %-26s  %-26s  %s\n", "1", "3", "2", "4x4",
                  "lossless + alpha", "17", "com.example.Logo", "com.example.LogoBitmapData", "logo");
    EXPECT_EQ(run.Out, "lib.swf: FWS version 10, " + std::to_string(8 + tags.size()) +
                           " bytes, 1 frame, 1 named placement\n" + header + row);
    const PackRun json = Pack({"--list", "--json", "lib.swf"});
    EXPECT_NE(
        json.Out.find(R"("frames": 2, "class": "com.example.Logo", "bitmap_class": "com.example.LogoBitmapData"})"),
        std::string::npos)
        << json.Out;
}

}  // namespace
}  // namespace veldrin
