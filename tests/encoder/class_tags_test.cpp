#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "encoder/abc.h"
#include "encoder/tag_maker.h"
#include "hex.h"
#include "row_name.h"

namespace veldrin {
namespace {

using test::Hex;
using test::SameBytes;

const TagMaker& Tags() { return TagMaker::Instance(); }

struct StructureCase {
    const char* Name;
    std::function<Bytes()> Build;
    const char* Expected;
};

void PrintTo(const StructureCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

template <typename Write>
std::function<Bytes()> Written(Write pWrite) {
    return [pWrite] {
        ByteWriter out;
        pWrite(out);
        return std::move(out).Take();
    };
}

std::function<Bytes()> U30(std::uint32_t pValue) {
    return Written([pValue](ByteWriter& pOut) { AbcU30(pOut, pValue); });
}

class AbcStructureTable : public ::testing::TestWithParam<StructureCase> {};

TEST_P(AbcStructureTable, Bytes) { EXPECT_TRUE(SameBytes(GetParam().Build(), Hex(GetParam().Expected))); }

INSTANTIATE_TEST_SUITE_P(VariableLengthIntegers, AbcStructureTable,
                         ::testing::Values(StructureCase{"Zero", U30(0), "00"},
                                           StructureCase{"LargestOneByte", U30(0x7F), "7F"},
                                           StructureCase{"SmallestTwoBytes", U30(0x80), "80 01"},
                                           StructureCase{"LargestTwoBytes", U30(0x3FFF), "FF 7F"},
                                           StructureCase{"SmallestThreeBytes", U30(0x4000), "80 80 01"},
                                           StructureCase{"AllOnesTakesFive", U30(0xFFFFFFFF), "FF FF FF FF 0F"}),
                         test::RowName());

INSTANTIATE_TEST_SUITE_P(
    Structures, AbcStructureTable,
    ::testing::Values(
        StructureCase{"EmptyConstantPool", Written([](ByteWriter& pOut) { AbcConstantPool().Write(pOut); }),
                      "00 00 00 00 00 00 00"},
        // int, uint, double, string, namespace, ns set, multiname counts, each
        // one more than the entries (entry 0 is implied).
        StructureCase{"ConstantPoolOfQNameAndUInt", Written([](ByteWriter& pOut) {
                          AbcConstantPool pool;
                          EXPECT_EQ(pool.QName("", "Object"), 1u);
                          EXPECT_EQ(pool.UInt(0xFFFFFFFF), 1u);
                          EXPECT_EQ(pool.QName("", "Object"), 1u);  // added once
                          EXPECT_EQ(pool.QName("a", "Object"), 2u);
                          pool.Write(pOut);
                      }),
                      "00  02 FF FF FF FF 0F  00  04 00 06 4F 62 6A 65 63 74 01 61"
                      "  03 16 01 16 03  00  03 07 01 02 07 02 02"},
        StructureCase{"MethodWithoutParameters", Written([](ByteWriter& pOut) { AbcMethodInfo(pOut, {}); }),
                      "00 00 00 00"},
        // param_count, return_type, param types, name, HAS_OPTIONAL, option_count, (val, kind)...
        StructureCase{"MethodWithTwoOptionalParameters", Written([](ByteWriter& pOut) {
                          AbcMethodInfo(pOut, {{1, 1, 2, 3}, {{0x0B, AbcConstant::True}, {1, AbcConstant::UInt}}});
                      }),
                      "04 00 01 01 02 03 00 08 02 0B 0B 01 04"},
        // name, super_name, flags (sealed), intrf_count, iinit, trait_count
        StructureCase{"SealedInstance", Written([](ByteWriter& pOut) {
                          AbcInstanceInfo(pOut, {1, 2, 0});
                      }),
                      "01 02 01 00 00 00"},
        StructureCase{"ClassWithoutTraits", Written([](ByteWriter& pOut) { AbcClassInfo(pOut, 1); }), "01 00"},
        // init, trait_count, name, kind (class), slot_id, classi
        StructureCase{"ScriptOfOneClass", Written([](ByteWriter& pOut) { AbcScriptInfo(pOut, 2, 1, 0); }),
                      "02 01 01 04 01 00"},
        // method, max_stack, local_count, init and max scope depth, code length, code, no exceptions or traits
        StructureCase{"MethodBody", Written([](ByteWriter& pOut) {
                          AbcMethodBodyInfo(pOut, {1, 1, 1, 9, 10, {0xD0, 0x30, 0x47}});
                      }),
                      "01 01 01 09 0A 03 D0 30 47 00 00"}),
    test::RowName());

INSTANTIATE_TEST_SUITE_P(
    Tags, AbcStructureTable,
    ::testing::Values(
        // Long header (82), Flags, Name and its zero byte, the ABC as it is.
        StructureCase{"DoAbcLazy", [] { return Tags().GetDoABC(kDoAbcLazyInitialize, "a/B", Hex("10 00 2E 00")); },
                      "BF 14 0C 00 00 00 01 00 00 00 61 2F 42 00 10 00 2E 00"},
        // Long header (76), NumSymbols, then each character id and class name.
        StructureCase{"SymbolClassOfTwo",
                      [] {
                          const std::vector<SymbolClassLink> links = {{3, "a.B"}, {1, "a.BBitmapData"}};
                          return Tags().GetSymbolClass(links);
                      },
                      "3F 13 18 00 00 00 02 00 03 00 61 2E 42 00 01 00 61 2E 42 42 69 74 6D 61 70 44 61 74 61 00"},
        StructureCase{"SymbolClassEmpty", [] { return Tags().GetSymbolClass({}); }, "3F 13 02 00 00 00 00 00"},
        // The smoothed clipped fill (41) where the default has 43; nothing else moves.
        StructureCase{"SmoothedShape", [] { return Tags().GetDefineShape(2, 1, 2, 3, true); },
                      "BF 00 2A 00 00 00 02 00 80 00 00 01 40 00 00 01 E0 01 41 01 00 D9 40 00 05 00 00 00 00 10"
                      "15 C0 14 00 01 F9 00 3C F0 FF 63 E7 FF 13 C0 02 80 00"}),
    test::RowName());

INSTANTIATE_TEST_SUITE_P(
    Classes, AbcStructureTable,
    ::testing::Values(
        // 46.16; pool: the uint FFFFFFFF, strings "", Pic, flash.display, BitmapData, int, Boolean, uint, Object,
        // package namespaces "" and flash.display, their QNames; the constructor (int, int, Boolean = true,
        // uint = FFFFFFFF), the class and script initialisers; a sealed class; one script; three bodies:
        // constructor (stack 5, locals 5, scopes 4 to 5: getlocal0..4, constructsuper 4), class init
        // (scopes 3 to 4), script init (stack 2, scopes 1 to 4: global, Object, BitmapData pushed, newclass).
        StructureCase{"TopLevelBitmapDataClass", [] { return Tags().GetClassAbc("", "Pic", PlayerClass::BitmapData); },
                      "10 00 2E 00 00 02 FF FF FF FF 0F 00 09 00 03 50 69 63 0D 66 6C 61 73 68 2E 64 69 73 70 6C 61"
                      "79 0A 42 69 74 6D 61 70 44 61 74 61 03 69 6E 74 07 42 6F 6F 6C 65 61 6E 04 75 69 6E 74 06 4F"
                      "62 6A 65 63 74 03 16 01 16 03 00 07 07 01 02 07 02 04 07 01 05 07 01 06 07 01 07 07 01 08 03"
                      "04 00 03 03 04 05 00 08 02 0B 0B 01 04 00 00 00 00 00 00 00 00 00 01 01 02 01 00 00 00 01 00"
                      "01 02 01 01 04 01 00 03 00 05 05 04 05 0B D0 30 D0 D1 D2 D3 62 04 49 04 47 00 00 01 01 01 03"
                      "04 03 D0 30 47 00 00 02 02 01 01 04 13 D0 30 65 00 60 06 30 60 02 30 60 02 58 00 1D 1D 68 01"
                      "47 00 00"},
        // The seven ancestors pushed and popped; the constructor calls super with no arguments, scopes 9 to 10.
        StructureCase{"TopLevelMovieClipClass", [] { return Tags().GetClassAbc("", "Pic", PlayerClass::MovieClip); },
                      "10 00 2E 00 00 00 00 0C 00 03 50 69 63 0D 66 6C 61 73 68 2E 64 69 73 70 6C 61 79 09 4D 6F 76"
                      "69 65 43 6C 69 70 06 4F 62 6A 65 63 74 0C 66 6C 61 73 68 2E 65 76 65 6E 74 73 0F 45 76 65 6E"
                      "74 44 69 73 70 61 74 63 68 65 72 0D 44 69 73 70 6C 61 79 4F 62 6A 65 63 74 11 49 6E 74 65 72"
                      "61 63 74 69 76 65 4F 62 6A 65 63 74 16 44 69 73 70 6C 61 79 4F 62 6A 65 63 74 43 6F 6E 74 61"
                      "69 6E 65 72 06 53 70 72 69 74 65 04 16 01 16 03 16 06 00 09 07 01 02 07 02 04 07 01 05 07 03"
                      "07 07 02 08 07 02 09 07 02 0A 07 02 0B 03 00 00 00 00 00 00 00 00 00 00 00 00 00 01 01 02 01"
                      "00 00 00 01 00 01 02 01 01 04 01 00 03 00 01 01 09 0A 06 D0 30 D0 49 00 47 00 00 01 01 01 08"
                      "09 03 D0 30 47 00 00 02 02 01 01 09 27 D0 30 65 00 60 03 30 60 04 30 60 05 30 60 06 30 60 07"
                      "30 60 08 30 60 02 30 60 02 58 00 1D 1D 1D 1D 1D 1D 1D 68 01 47 00 00"}),
    test::RowName());

}  // namespace
}  // namespace veldrin
