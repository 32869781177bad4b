/*
 * Builds the JSON manifest of a written movie from its MovieSummary. ManifestJson opens an object
 * holding the movie's path, size and compression flag. It then appends one object per image, built
 * by ImageJson from the image's SymbolFacts and ids; Field formats each key-value pair and
 * ClassFields adds class keys only when the image has them. The commas and line breaks follow the
 * same layout as the `--list --json` output.
 */
#include "cli/manifest.h"

#include <cstdint>

#include "base/utf.h"
#include "cli/json.h"
#include "reader/swf_reader.h"

namespace veldrin {

namespace {

// pValue is inserted as given, so string values must already be quoted by JsonString.
std::string Field(const char* pKey, const std::string& pValue) { return std::string("\"") + pKey + "\": " + pValue; }

// Numbers go in bare, without quotes.
std::string Field(const char* pKey, std::uint64_t pValue) { return Field(pKey, std::to_string(pValue)); }

// Only a movie with classes has them.
std::string ClassFields(const ImageSummary& pImage) {
    // An empty sprite class means the image has no classes; then neither "class" nor
    // "bitmap_class" is written.
    if (pImage.Classes.Sprite.empty()) {
        return {};
    }
    return ", " + Field("class", JsonString(pImage.Classes.Sprite)) + ", " +
           Field("bitmap_class", JsonString(pImage.Classes.Bitmap));
}

std::string ImageJson(const ImageSummary& pImage) {
    const SymbolFacts& s = pImage.Symbol;
    // The bitmap, shape and sprite ids and the depth all come from SymbolFacts::Ids.
    const ImageIds ids = s.Ids();
    // Veldrin's DefineBitsJPEG2 always holds a PNG.
    const std::optional<BitmapKind> kind = s.BitmapTag == TagCode::DefineBitsJPEG2
                                               ? BitmapKind::Png
                                               : JpegBitmapKind(static_cast<std::uint16_t>(s.BitmapTag));
    return "{" + Field("name", JsonString(Utf8FromUtf16(pImage.InstanceName))) + ", " +
           Field("source", JsonString(pImage.FileName.string())) + ", " + Field("width", s.Width) + ", " +
           Field("height", s.Height) + ", " + Field("bitmap_id", ids.Bitmap) + ", " + Field("shape_id", ids.Shape) +
           ", " + Field("sprite_id", ids.Sprite) + ", " + Field("depth", ids.Depth) + ", " +
           Field("kind", kind ? JsonString(BitmapKindKey(*kind)) : std::string("null")) + ", " +
           Field("bitmap_bytes", s.BitmapBytes) + ", " + Field("symbol_bytes", s.SymbolBytes) + ", " +
           Field("frames", s.Frames) + ClassFields(pImage) + "}";
}

}  // namespace

std::string ManifestJson(const std::filesystem::path& pMovie, const MovieSummary& pSummary) {
    std::string json = "{\n  " + Field("movie", JsonString(pMovie.string())) + ",\n  " +
                       Field("file_bytes", pSummary.FileBytes) + ",\n  " +
                       Field("compressed", std::string(pSummary.Compressed ? "true" : "false")) + ",\n  " +
                       Field("images", std::string("["));
    for (std::size_t i = 0; i < pSummary.Images.size(); ++i) {
        // A comma and a new line go before every image but the first.
        json += (i == 0 ? "\n    " : ",\n    ") + ImageJson(pSummary.Images[i]);
    }
    // With no images the array closes right after its bracket, giving "[]".
    return json + (pSummary.Images.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace veldrin
