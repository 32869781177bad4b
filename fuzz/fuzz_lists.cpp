// Arbitrary bytes as a list file (-T), line- or NUL-separated as the first
// byte says, fed in pieces of the size it also gives: every input is read or
// refused with an Error naming the list and a line; no line is longer than
// the limit; whatever was read and can be written again reads back the same.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "conversion/list_file.h"

namespace {

namespace fs = std::filesystem;

void Require(bool pCondition) {
    if (!pCondition) {
        std::abort();
    }
}

std::vector<veldrin::ListLine> Read(std::string_view pBytes, bool pNul, std::size_t pPiece) {
    veldrin::ListParser parser("fuzz.txt", fs::path("/lists"), pNul);
    for (std::size_t at = 0; at < pBytes.size(); at += pPiece) {
        parser.Feed(pBytes.substr(at, pPiece));
    }
    return std::move(parser).Finish();
}

// Written from the list's folder and read back: the same images, names and encodings.
void CheckWrittenAgain(const std::vector<veldrin::ListLine>& pLines) {
    std::vector<veldrin::ListRow> rows;
    rows.reserve(pLines.size());
    for (const veldrin::ListLine& line : pLines) {
        rows.push_back({line.Path, line.Name.value_or(u""), line.OwnEncoding});
    }
    std::string text;
    try {
        text = veldrin::WriteList(rows, "/lists");
    } catch (const veldrin::Error&) {
        return;  // a line break in a path or a name, which only -0 lists hold
    }
    const std::vector<veldrin::ListLine> again = veldrin::ParseList(text, "again.txt", fs::path("/lists"), false);
    Require(again.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Require(again[i].Path.lexically_normal() == fs::absolute(rows[i].Path).lexically_normal());
        Require(again[i].Name == rows[i].Name);
        Require(again[i].OwnEncoding == rows[i].OwnEncoding);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t pSize) {
    if (pSize == 0) {
        return 0;
    }
    const bool nul = (pData[0] & 1U) != 0;
    const std::size_t piece = 1U + (pData[0] >> 1U);
    const std::string_view bytes(reinterpret_cast<const char*>(pData + 1), pSize - 1);
    try {
        const std::vector<veldrin::ListLine> lines = Read(bytes, nul, piece);
        for (const veldrin::ListLine& line : lines) {
            Require(!line.Path.empty());
            Require(line.Path.native().size() <= veldrin::kMaxListLineBytes + 8);  // "/lists/" and the line
            Require(line.Where.starts_with("fuzz.txt:"));
        }
        CheckWrittenAgain(lines);
    } catch (const veldrin::Error& e) {
        Require(std::string_view(e.what()).starts_with("fuzz.txt:"));
    }
    return 0;
}
