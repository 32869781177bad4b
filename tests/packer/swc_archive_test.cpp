/*
 * Checks the zip archive WriteSwc makes by reading its local headers by hand. The archive must
 * hold a catalog.xml member and then a library.swf member, each with its bytes and CRC. Whether
 * the movie is deflated or stored depends on its first byte, and fixed DOS dates keep the output
 * the same across time zones. SwcCatalog's XML is compared whole against expected text for sprite
 * and bitmap class scripts, with or without a package.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "packer/movie_sink.h"
#include "packer/swc_archive.h"
#include "row_name.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using test::MixedBytes;

// One file as a zip's local header gives it, read by hand, so that the
// archive's layout is checked without the library that wrote it.
struct ZipMember {
    // As written in the header, without a terminator.
    std::string Name;
    // 8 means deflated and 0 means stored, as the zip format records it.
    std::uint16_t Method = 0;
    std::uint16_t DosTime = 0;
    std::uint16_t DosDate = 0;
    // The CRC-32 of the uncompressed bytes.
    std::uint32_t Crc = 0;
    Bytes Data;  // as stored
};

// Reads pSize bytes at pAt, lowest byte first, by shifting in from the highest byte down; at()
// throws rather than read past the end. The bytes 50 4B 03 04 give 0x04034b50, the zip local
// header signature.
std::uint32_t Le(const Bytes& pBytes, std::size_t pAt, int pSize) {
    std::uint32_t value = 0;
    for (int i = pSize - 1; i >= 0; --i) {
        value = (value << 8) | pBytes.at(pAt + static_cast<std::size_t>(i));
    }
    return value;
}

// Walks local headers from offset 0 while the signature matches. The fixed part is 30 bytes with
// the name at 30, then the extra field, then the stored data. This works only because the sizes
// are in the local header, which the flag check asserts.
std::vector<ZipMember> LocalMembers(const Bytes& pZip) {
    std::vector<ZipMember> members;
    std::size_t at = 0;
    while (Le(pZip, at, 4) == 0x04034b50) {
        ZipMember m;
        // Bit 3 of the flags at offset 6 would move the sizes after the data, leaving the stored
        // size read here unusable.
        EXPECT_EQ(Le(pZip, at + 6, 2) & 0x8u, 0u) << "sizes in the local header, no data descriptor";
        m.Method = static_cast<std::uint16_t>(Le(pZip, at + 8, 2));
        m.DosTime = static_cast<std::uint16_t>(Le(pZip, at + 10, 2));
        m.DosDate = static_cast<std::uint16_t>(Le(pZip, at + 12, 2));
        m.Crc = Le(pZip, at + 14, 4);
        const std::size_t stored = Le(pZip, at + 18, 4);
        const std::size_t nameLength = Le(pZip, at + 26, 2);
        const std::size_t extraLength = Le(pZip, at + 28, 2);
        const auto name = pZip.begin() + static_cast<std::ptrdiff_t>(at + 30);
        m.Name.assign(name, name + static_cast<std::ptrdiff_t>(nameLength));
        const auto data = name + static_cast<std::ptrdiff_t>(nameLength + extraLength);
        m.Data.assign(data, data + static_cast<std::ptrdiff_t>(stored));
        // The next header follows at 30 + name + extra + stored.
        at += 30 + nameLength + extraLength + stored;
        members.push_back(std::move(m));
    }
    // The central directory signature must follow the last member, with nothing in between.
    EXPECT_EQ(Le(pZip, at, 4), 0x02014b50u) << "the central directory follows the files";
    return members;
}

Bytes InflateRaw(const Bytes& pData) {
    z_stream zs{};
    // Negative window bits mean raw deflate with no zlib header or checksum, the form zip members
    // use.
    EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
    // One Z_FINISH call into 1 MiB, which holds the members made here (the largest is 50000
    // bytes); resize keeps only what inflate wrote.
    Bytes out(1 << 20);
    zs.next_in = const_cast<Bytef*>(pData.data());
    zs.avail_in = static_cast<uInt>(pData.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

// Method 8 is deflated; any other method is taken as stored.
Bytes Contents(const ZipMember& pMember) { return pMember.Method == 8 ? InflateRaw(pMember.Data) : pMember.Data; }

std::uint32_t Crc(const Bytes& pBytes) {
    // Seeded with 0, this gives the CRC-32 that a zip header records.
    return static_cast<std::uint32_t>(crc32(0, pBytes.data(), static_cast<uInt>(pBytes.size())));
}

Bytes Swc(std::string_view pCatalog, const Bytes& pLibrary) {
    MemorySink sink;
    WriteSwc(sink, "lib.swc", pCatalog, pLibrary);
    return std::move(sink).Take();
}

Bytes Movie(char pSignature, std::size_t pSize) {
    Bytes movie = MixedBytes(pSize, 7);
    // Only the first byte is replaced, so WriteSwc can tell a plain movie ('F') from a compressed
    // one ('C') while the rest stays the same mixed bytes.
    movie[0] = static_cast<std::uint8_t>(pSignature);
    return movie;
}

TEST(WriteSwc, HoldsTheCatalogThenTheMovieWithTheirBytes) {
    const std::string catalog = SwcCatalog({});
    const Bytes movie = Movie('F', 50000);
    const std::vector<ZipMember> members = LocalMembers(Swc(catalog, movie));
    // Exactly two members, with the catalog first.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].Name, "catalog.xml");
    EXPECT_EQ(members[1].Name, "library.swf");
    EXPECT_EQ(Contents(members[0]), Bytes(catalog.begin(), catalog.end()));
    EXPECT_EQ(Contents(members[1]), movie);
    // The CRC covers the movie as given, not its stored form.
    EXPECT_EQ(members[1].Crc, Crc(movie));
}

TEST(WriteSwc, DeflatesAPlainMovieAndStoresACompressedOne) {
    const struct {
        char Signature;
        std::uint16_t Method;
    } rows[] = {{'F', 8}, {'C', 0}};
    for (const auto& row : rows) {
        const std::vector<ZipMember> members = LocalMembers(Swc(SwcCatalog({}), Movie(row.Signature, 4000)));
        ASSERT_EQ(members.size(), 2u);
        EXPECT_EQ(members[0].Method, 8u) << "catalog";
        EXPECT_EQ(members[1].Method, row.Method) << row.Signature << "WS";
    }
}

// Dates come from no clock and no time zone: the same inputs give the same
// bytes on any machine, at any time.
TEST(WriteSwc, SameInputsGiveTheSameBytesDatedAtTheFirstZipDay) {
    const std::string catalog = SwcCatalog({});
    const Bytes movie = Movie('F', 3000);
    const Bytes first = Swc(catalog, movie);
    const char* zone = std::getenv("TZ");
    const std::string saved = zone != nullptr ? zone : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    ::tzset();
    const Bytes second = Swc(catalog, movie);
    // Restores TZ as it was, unsetting it if it had been unset.
    zone != nullptr ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(first, second);
    for (const ZipMember& m : LocalMembers(first)) {
        EXPECT_EQ(m.DosTime, 0u) << m.Name;
        // A DOS date packs the day in bits 0-4, the month in bits 5-8 and the years since 1980
        // above them, so 1 | 1 << 5 | 0 = 0x21. Time 0 is midnight.
        EXPECT_EQ(m.DosDate, 0x21u) << m.Name << ": 1980-01-01";
    }
}

struct ScriptRow {
    std::string Name;
    std::string QualifiedName;
    SwcClassKind Kind;
    std::string Expected;
};
// Lets gtest print the row's name instead of its raw bytes.
void PrintTo(const ScriptRow& pRow, std::ostream* pOut) { *pOut << pRow.Name; }

class SwcCatalogTest : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(SwcCatalogTest, ListsTheScriptWithItsDefinitionAndDependencies) {
    const ScriptRow& row = GetParam();
    // One class script built from the qualified name and the kind.
    const std::string catalog = SwcCatalog(std::vector{SwcClassScript(row.QualifiedName, row.Kind)});
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<swc xmlns=\"http://www.adobe.com/flash/swccatalog/9\">\n"
        "  <versions>\n"
        "    <swc version=\"1.2\" />\n"
        "  </versions>\n"
        "  <features>\n"
        "    <feature-script-deps />\n"
        "  </features>\n"
        "  <libraries>\n"
        "    <library path=\"library.swf\">\n";
    const std::string tail =
        "    </library>\n"
        "  </libraries>\n"
        "</swc>\n";
    // Compared whole, indentation and newlines included.
    EXPECT_EQ(catalog, head + row.Expected + tail);
}

// The rows show the rules. The script name uses slashes. The def id puts a colon before the class
// name inside a package and is the bare name at top level. A sprite depends on MovieClip, and a
// bitmap on BitmapData plus int, Boolean and uint.
INSTANTIATE_TEST_SUITE_P(Scripts, SwcCatalogTest,
                         ::testing::Values(ScriptRow{"SpriteAtTopLevel", "Logo", SwcClassKind::Sprite,
                                                     "      <script name=\"Logo\" mod=\"0\">\n"
                                                     "        <def id=\"Logo\" />\n"
                                                     "        <dep id=\"flash.display:MovieClip\" type=\"i\" />\n"
                                                     "        <dep id=\"AS3\" type=\"n\" />\n"
                                                     "      </script>\n"},
                                           ScriptRow{"SpriteInAPackage", "com.example.art.Logo", SwcClassKind::Sprite,
                                                     "      <script name=\"com/example/art/Logo\" mod=\"0\">\n"
                                                     "        <def id=\"com.example.art:Logo\" />\n"
                                                     "        <dep id=\"flash.display:MovieClip\" type=\"i\" />\n"
                                                     "        <dep id=\"AS3\" type=\"n\" />\n"
                                                     "      </script>\n"},
                                           ScriptRow{"BitmapInAPackage", "art.LogoBitmapData", SwcClassKind::Bitmap,
                                                     "      <script name=\"art/LogoBitmapData\" mod=\"0\">\n"
                                                     "        <def id=\"art:LogoBitmapData\" />\n"
                                                     "        <dep id=\"flash.display:BitmapData\" type=\"i\" />\n"
                                                     "        <dep id=\"AS3\" type=\"n\" />\n"
                                                     "        <dep id=\"int\" type=\"s\" />\n"
                                                     "        <dep id=\"Boolean\" type=\"s\" />\n"
                                                     "        <dep id=\"uint\" type=\"s\" />\n"
                                                     "      </script>\n"}),
                         test::RowName{});

}  // namespace
}  // namespace veldrin
