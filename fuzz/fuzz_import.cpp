// Arbitrary bytes as an image file through Packer::AddImageWithAlpha into a
// movie in memory, finished as a conversion finishes its file. The import
// reads a path, so each input is written to a file of this process's own
// first. The last input byte chooses the JPEG quality and whether the movie
// is made compressed as well; image formats ignore trailing bytes, so seeds
// stay valid.
//
// Checked on every input: a failed import leaves the packer exactly as it
// was, a successful one appends one symbol, the finished file is sound, and
// compressed on the way the same contents make the same file.

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "packer/movie_sink.h"
#include "packer/packer.h"

namespace {

using veldrin::Bytes;

void Require(bool pCondition) {
    if (!pCondition) {
        std::abort();
    }
}

// Removed again when the fuzzer exits normally.
struct InputFile {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("veldrin-fuzz-import-" + std::to_string(::getpid()) + ".img");
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(Path, ignored);
    }
};

const std::filesystem::path& WriteInput(const std::uint8_t* pData, std::size_t pSize) {
    static const InputFile file;
    std::ofstream out(file.Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(pSize));
    out.close();
    Require(static_cast<bool>(out));
    return file.Path;
}

std::uint32_t Le32(const Bytes& pBytes, std::size_t pAt) {
    return static_cast<std::uint32_t>(pBytes[pAt]) | static_cast<std::uint32_t>(pBytes[pAt + 1]) << 8 |
           static_cast<std::uint32_t>(pBytes[pAt + 2]) << 16 | static_cast<std::uint32_t>(pBytes[pAt + 3]) << 24;
}

// The whole file as it would be without compression.
Bytes PlainFile(const Bytes& pFile) {
    Require(pFile.size() >= 8 && pFile[1] == 'W' && pFile[2] == 'S' && pFile[3] == 9);
    const std::uint32_t length = Le32(pFile, 4);
    if (pFile[0] == 'F') {
        Require(length == pFile.size());
        return pFile;
    }
    Require(pFile[0] == 'C' && length >= 8);
    Bytes plain(pFile.begin(), pFile.begin() + 8);
    plain.resize(length);
    uLongf size = length - 8;
    Require(uncompress(plain.data() + 8, &size, pFile.data() + 8, static_cast<uLong>(pFile.size() - 8)) == Z_OK);
    Require(size == length - 8);
    return plain;
}

void CheckFile(const Bytes& pFile, const Bytes& pContents) {
    const Bytes plain = PlainFile(pFile);
    // Header, contents, then ShowFrame and End.
    Require(plain.size() == 8 + pContents.size() + 4);
    Require(std::equal(pContents.begin(), pContents.end(), plain.begin() + 8));
    Require(plain[plain.size() - 4] == 0x40 && plain[plain.size() - 3] == 0x00);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t pSize) {
    const std::uint8_t options = pSize > 0 ? pData[pSize - 1] : 0;
    veldrin::MemorySink sink;
    veldrin::Packer packer(false, (options >> 1) % 101, sink);
    const Bytes before = sink.Contents();
    const std::filesystem::path& file = WriteInput(pData, pSize);
    try {
        packer.AddImageWithAlpha(file, u"fuzz");
        Require(packer.Count() == 4 && packer.Depth() == 2);
        const Bytes& after = sink.Contents();
        Require(after.size() > before.size());
        Require(std::equal(before.begin(), before.end(), after.begin()));
        // A DefineBitsJPEG3 in the long form opens the symbol.
        Require(after[before.size()] == 0xFF && after[before.size() + 1] == 0x08);
    } catch (const veldrin::Error&) {
        Require(packer.Count() == 1 && packer.Depth() == 1 && sink.Contents() == before);
    }
    const Bytes contents(sink.Contents().begin() + 8, sink.Contents().end());  // past the header
    const std::uint64_t size = packer.FinishStream();
    Require(size == sink.Contents().size());
    CheckFile(sink.Contents(), contents);
    if ((options & 1) != 0) {
        veldrin::MemorySink compressedSink;
        veldrin::Packer compressed(true, 80, compressedSink);
        if (contents.size() > before.size() - 8) {
            compressed.AppendImageSymbol(
                Bytes(contents.begin() + static_cast<std::ptrdiff_t>(before.size() - 8), contents.end()));
        }
        const std::uint64_t compressedSize = compressed.FinishStream();
        Require(compressedSize == compressedSink.Contents().size());
        CheckFile(compressedSink.Contents(), contents);
    }
    return 0;
}
