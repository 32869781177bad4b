// SWC libraries: the catalog a compiler's library path reads, and the zip
// that carries it with the movie, written by libzip in memory with fixed
// dates and order.
#include "packer/swc_archive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "base/error.h"

namespace veldrin {

namespace {

constexpr std::string_view kCatalogName = "catalog.xml";
constexpr std::string_view kLibraryName = "library.swf";
// 1980-01-01 00:00, the first moment a zip's MS-DOS date can hold.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0u << 9) | (1u << 5) | 1u;

// Frees a source only while no archive has taken it, so the owner must let go once an archive
// does.
struct ZipSourceFree {
    void operator()(zip_source_t* pSource) const noexcept { zip_source_free(pSource); }
};
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

// An archive not closed is discarded: nothing of it is written.
struct ZipDiscard {
    void operator()(zip_t* pArchive) const noexcept { zip_discard(pArchive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

// zip_error_t owns a message buffer once strerror has been asked for.
class ZipError {
public:
    // Each init is paired with a fini, and copying is deleted so that one message buffer is never
    // freed twice.
    ZipError() { zip_error_init(&m_error); }
    ~ZipError() { zip_error_fini(&m_error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
    zip_error_t* Get() { return &m_error; }

private:
    zip_error_t m_error{};
};

[[noreturn]] void Fail(std::string_view pTargetName, zip_error_t* pError) {
    throw Error(std::string(pTargetName) + ": cannot write: " + zip_error_strerror(pError));
}

// Only the double quote among quote characters is escaped: every value goes into a double-quoted
// attribute, where a single quote is harmless, e.g. a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
std::string EscapeXml(std::string_view pText) {
    std::string out;
    for (const char c : pText) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void AppendScript(std::string& pOut, const SwcScript& pScript) {
    pOut += "      <script name=\"" + EscapeXml(pScript.Name) + "\" mod=\"0\">\n";
    pOut += "        <def id=\"" + EscapeXml(pScript.Definition) + "\" />\n";
    for (const SwcDependency& dep : pScript.Dependencies) {
        // The type is a single character such as 'i', 'n' or 's' from SwcClassScript and is
        // written as it is.
        pOut += "        <dep id=\"" + EscapeXml(dep.Id) + "\" type=\"" + dep.Type + "\" />\n";
    }
    pOut += "      </script>\n";
}

// One file of the archive, its bytes borrowed until the archive is closed.
void AddFile(zip_t* pArchive, std::string_view pTargetName, std::string_view pName,
             std::span<const std::uint8_t> pBytes, zip_int32_t pMethod) {
    // A freep of 0 means the archive never frees these bytes.
    ZipSource source(zip_source_buffer(pArchive, pBytes.data(), pBytes.size(), 0));
    if (!source) {
        Fail(pTargetName, zip_get_error(pArchive));
    }
    const zip_int64_t index = zip_file_add(pArchive, std::string(pName).c_str(), source.get(), 0);
    if (index < 0) {
        Fail(pTargetName, zip_get_error(pArchive));
    }
    // Released only once zip_file_add has succeeded; before that the source is still ours and the
    // unique_ptr frees it on a throw.
    static_cast<void>(source.release());  // the archive's now
    const auto entry = static_cast<zip_uint64_t>(index);
    // The fixed method and date per entry make two runs over the same input give identical
    // archives.
    if (zip_set_file_compression(pArchive, entry, pMethod, 0) != 0 ||
        zip_file_set_dostime(pArchive, entry, kDosTime, kDosDate, 0) != 0) {
        Fail(pTargetName, zip_get_error(pArchive));
    }
}

// The closed archive's bytes, from the buffer it was written to.
std::uint64_t CopyOut(zip_source_t* pBuffer, MovieSink& pTarget, std::string_view pTargetName) {
    if (zip_source_open(pBuffer) != 0) {
        Fail(pTargetName, zip_source_error(pBuffer));
    }
    // The archive is copied to the sink in 64 KiB pieces, so no second whole copy of it is held.
    std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
    std::uint64_t size = 0;
    zip_int64_t got = 0;
    while ((got = zip_source_read(pBuffer, chunk.data(), chunk.size())) > 0) {
        pTarget.Append(std::span(chunk).first(static_cast<std::size_t>(got)));
        size += static_cast<std::uint64_t>(got);
    }
    // Closed before the read result is checked, so the source is closed on a failed read too.
    zip_source_close(pBuffer);
    if (got < 0) {
        Fail(pTargetName, zip_source_error(pBuffer));
    }
    return size;
}

}  // namespace

// For "a.b.C" the script name becomes "a/b/C" and the definition "a.b:C"; a name without a dot
// stays unchanged in both.
SwcScript SwcClassScript(std::string_view pQualifiedName, SwcClassKind pKind) {
    SwcScript script;
    script.Name = std::string(pQualifiedName);
    std::replace(script.Name.begin(), script.Name.end(), '.', '/');
    script.Definition = std::string(pQualifiedName);
    if (const std::size_t dot = script.Definition.rfind('.'); dot != std::string::npos) {
        script.Definition[dot] = ':';
    }
    // Each kind gets its own fixed dependency list, typed 'i', 'n' or 's'.
    if (pKind == SwcClassKind::Sprite) {
        script.Dependencies = {{"flash.display:MovieClip", 'i'}, {"AS3", 'n'}};
    } else {
        script.Dependencies = {
            {"flash.display:BitmapData", 'i'}, {"AS3", 'n'}, {"int", 's'}, {"Boolean", 's'}, {"uint", 's'}};
    }
    return script;
}

std::string SwcCatalog(std::span<const SwcScript> pScripts) {
    // The library path here must match kLibraryName, the entry WriteSwc stores the movie under.
    std::string out =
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
    for (const SwcScript& script : pScripts) {
        AppendScript(out, script);
    }
    out +=
        "    </library>\n"
        "  </libraries>\n"
        "</swc>\n";
    return out;
}

std::uint64_t WriteSwc(MovieSink& pTarget, std::string_view pTargetName, std::string_view pCatalog,
                       std::span<const std::uint8_t> pLibrary) {
    ZipError error;
    // An empty growable buffer; ZIP_TRUNCATE then starts a fresh archive in it.
    ZipSource buffer(zip_source_buffer_create(nullptr, 0, 0, error.Get()));
    if (!buffer) {
        Fail(pTargetName, error.Get());
    }
    ZipArchive archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, error.Get()));
    if (!archive) {
        Fail(pTargetName, error.Get());
    }
    // zip_close frees the source the archive holds, so this extra reference keeps the buffer alive
    // for CopyOut after the close.
    zip_source_keep(buffer.get());  // the archive holds one reference, this owner the other
    // A movie starting with 'C' is already zlib-compressed, so it is stored rather than deflated
    // again; an empty library is deflated.
    const bool compressed = !pLibrary.empty() && pLibrary[0] == 'C';
    const std::span catalog(reinterpret_cast<const std::uint8_t*>(pCatalog.data()), pCatalog.size());
    // Catalog first, then library: the fixed order keeps the archive's layout the same on every
    // run.
    AddFile(archive.get(), pTargetName, kCatalogName, catalog, ZIP_CM_DEFLATE);
    AddFile(archive.get(), pTargetName, kLibraryName, pLibrary, compressed ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
    if (zip_close(archive.get()) != 0) {
        Fail(pTargetName, zip_get_error(archive.get()));
    }
    // After a successful zip_close the archive is already freed, so zip_discard must not run on
    // it; if the close fails, the unique_ptr still discards it.
    static_cast<void>(archive.release());  // closed, and freed by zip_close
    return CopyOut(buffer.get(), pTarget, pTargetName);
}

}  // namespace veldrin
