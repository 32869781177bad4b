// veldrin_bench_sets OUT_DIR: writes the two benchmark sets, OUT_DIR/photos and
// OUT_DIR/icons. Every pixel comes from a fixed-seed generator, so the sets are
// the same bytes on every machine and every run.
//
// photos: 2-megapixel pictures with smooth gradients, soft shapes, thin lines
//         and grain (so that JPEG and zlib work as hard as on real photos),
//         faded out by a feathered elliptic vignette in the alpha channel.
// icons:  small RGBA pictures, 16 to 256 px, of antialiased shapes with a soft
//         shadow on a transparent ground.
//
// Made of links to those, so that they cost no time and no disk:
// large:      the photos, each under kLargeCopies names: a movie of over 500 MB
//             (the names differ, so every copy keeps its own instance name);
// photos-x10, icons-x10: each set ten times over, for the time a ten times
//             longer list takes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "c_owners.h"

namespace veldrin::bench {

namespace {

// Shown by --signature; bump it whenever the pictures change, so that cached sets are rebuilt.
constexpr const char* kSignature =
    "veldrin bench sets v3: 12 photos 1920x1080, 300 icons 16-256 px; large: photos x180; photos-x10, icons-x10";
// kSignature spells out these counts in its own text, so changing one here means editing it too.
constexpr int kPhotoCount = 12;
constexpr int kLargeCopies = 180;
constexpr int kTimesTen = 10;
constexpr int kIconCount = 300;
constexpr int kPhotoWidth = 1920;
constexpr int kPhotoHeight = 1080;

// splitmix64: tiny, and unlike <random>'s distributions the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t pSeed) : m_iState(pSeed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_iState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits times 2^-53: every value is exact in a double and 1 is never reached.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double Range(double pLow, double pHigh) { return pLow + (pHigh - pLow) * Unit(); }
    int Int(int pLow, int pHigh) {  // pLow .. pHigh inclusive
        // pHigh - pLow + 1 possible values: Int(8, 20) picks one of 13.
        return pLow + static_cast<int>(Next() % static_cast<std::uint64_t>(pHigh - pLow + 1));
    }

private:
    std::uint64_t m_iState;
};

struct Colour {
    double R = 0, G = 0, B = 0;
};

// No clamp: pT 0 gives pA and 1 gives pB, and every caller here passes a value within 0..1.
Colour Mix(Colour pA, Colour pB, double pT) {
    return {pA.R + (pB.R - pA.R) * pT, pA.G + (pB.G - pA.G) * pT, pA.B + (pB.B - pA.B) * pT};
}

Colour RandomColour(Random& pRandom) { return {pRandom.Range(0, 255), pRandom.Range(0, 255), pRandom.Range(0, 255)}; }

double Clamp01(double pValue) { return std::clamp(pValue, 0.0, 1.0); }

// Edges may run high to low: SmoothStep(1, 0.8, 0.9) has t 0.5 and returns 0.5, while anything at
// or below 0.8 gives 1.
double SmoothStep(double pEdge0, double pEdge1, double pX) {
    const double t = Clamp01((pX - pEdge0) / (pEdge1 - pEdge0));
    return t * t * (3 - 2 * t);
}

// Pixel coverage of a shape from its signed distance in pixels: a one-pixel ramp.
double Coverage(double pDistance) { return Clamp01(0.5 - pDistance); }

// Straight (not premultiplied) colour in floating point, alpha 0..1.
struct Canvas {
    int Width = 0;
    int Height = 0;
    // Colour channels are on a 0..255 scale and alpha on 0..1; values may leave these ranges until
    // ToByte clamps them.
    std::vector<float> Pixels;  // R, G, B, A per pixel

    Canvas(int pWidth, int pHeight)
        : Width(pWidth),
          Height(pHeight),
          Pixels(static_cast<std::size_t>(pWidth) * static_cast<std::size_t>(pHeight) * 4) {}
    float* At(int pX, int pY) {
        // Row-major, four floats per pixel, no bounds check: every caller clips its coordinates to
        // the canvas first.
        return Pixels.data() +
               (static_cast<std::size_t>(pY) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(pX)) * 4;
    }
};

// "Over" compositing of a colour with coverage pAlpha onto straight-alpha pixels.
void Blend(float* pPixel, Colour pColour, double pAlpha) {
    // Also keeps the division below defined: on a fully transparent pixel, pAlpha 0 would make out
    // 0.
    if (pAlpha <= 0) {
        return;
    }
    // below is the old pixel's share once the new layer covers pAlpha of it, and dividing by out
    // keeps the colour straight. Onto a transparent pixel, pAlpha 0.35 gives alpha 0.35 and
    // exactly pColour.
    const double below = pPixel[3] * (1 - pAlpha);
    const double out = pAlpha + below;
    pPixel[0] = static_cast<float>((pColour.R * pAlpha + pPixel[0] * below) / out);
    pPixel[1] = static_cast<float>((pColour.G * pAlpha + pPixel[1] * below) / out);
    pPixel[2] = static_cast<float>((pColour.B * pAlpha + pPixel[2] * below) / out);
    pPixel[3] = static_cast<float>(out);
}

// Smoothly interpolated random lattice: the soft structure of skies and ground.
class ValueNoise {
public:
    // m_values is sized from m_iColumns, so these fields must keep their declaration order. The
    // two spare columns and rows let At read the lattice point to the right of and below any
    // pixel: width 1920 with cell 240 gives 10 columns, and x 1919 reads columns 7 and 8.
    ValueNoise(Random& pRandom, int pWidth, int pHeight, double pCell)
        : m_dCell(pCell),
          m_iColumns(static_cast<int>(pWidth / pCell) + 2),
          m_values(static_cast<std::size_t>(m_iColumns) *
                   static_cast<std::size_t>(static_cast<int>(pHeight / pCell) + 2)) {
        for (double& value : m_values) {
            value = pRandom.Unit();
        }
    }
    double At(double pX, double pY) const {
        const double fx = pX / m_dCell;
        const double fy = pY / m_dCell;
        const int ix = static_cast<int>(fx);
        const int iy = static_cast<int>(fy);
        // Smoothing the fractions hides the grid lines; two horizontal blends are then mixed
        // vertically.
        const double tx = SmoothStep(0, 1, fx - ix);
        const double ty = SmoothStep(0, 1, fy - iy);
        const double top = Lattice(ix, iy) + (Lattice(ix + 1, iy) - Lattice(ix, iy)) * tx;
        const double bottom = Lattice(ix, iy + 1) + (Lattice(ix + 1, iy + 1) - Lattice(ix, iy + 1)) * tx;
        return top + (bottom - top) * ty;
    }

private:
    double Lattice(int pX, int pY) const {
        return m_values[static_cast<std::size_t>(pY) * static_cast<std::size_t>(m_iColumns) +
                        static_cast<std::size_t>(pX)];
    }
    double m_dCell;
    int m_iColumns;
    std::vector<double> m_values;
};

// ---- photos ---------------------------------------------------------------

void PaintLandscape(Canvas& pCanvas, Random& pRandom) {
    const Colour top = RandomColour(pRandom);
    const Colour bottom = RandomColour(pRandom);
    const Colour tint = RandomColour(pRandom);
    // Each noise draws its whole lattice from pRandom when built, so the order of these lines
    // decides every value drawn after them.
    const ValueNoise coarse(pRandom, pCanvas.Width, pCanvas.Height, 240);
    const ValueNoise middle(pRandom, pCanvas.Width, pCanvas.Height, 60);
    const ValueNoise fine(pRandom, pCanvas.Width, pCanvas.Height, 9);
    const ValueNoise hue(pRandom, pCanvas.Width, pCanvas.Height, 320);
    // Foliage-like texture, only where the mask says so: some regions stay smooth as sky.
    const ValueNoise texture(pRandom, pCanvas.Width, pCanvas.Height, 3);
    const ValueNoise mask(pRandom, pCanvas.Width, pCanvas.Height, 200);
    for (int y = 0; y < pCanvas.Height; ++y) {
        const Colour row = Mix(top, bottom, SmoothStep(0, 1, static_cast<double>(y) / pCanvas.Height));
        for (int x = 0; x < pCanvas.Width; ++x) {
            // The weights add up to 1, so n stays in 0..1 and light runs 0.45..1.55 before the
            // texture's ±0.3; channels above 255 are left to ToByte.
            const double n = 0.55 * coarse.At(x, y) + 0.3 * middle.At(x, y) + 0.15 * fine.At(x, y);
            const Colour c = Mix(row, tint, 0.6 * hue.At(x, y));
            // rough is 0 where the mask is below 0.35 and 1 above 0.65, so the fine texture shows
            // only where rough is above 0.
            const double rough = SmoothStep(0.35, 0.65, mask.At(x, y));
            const double light = 0.45 + 1.1 * n + 0.6 * rough * (texture.At(x, y) - 0.5);
            float* pixel = pCanvas.At(x, y);
            pixel[0] = static_cast<float>(c.R * light);
            pixel[1] = static_cast<float>(c.G * light);
            pixel[2] = static_cast<float>(c.B * light);
            pixel[3] = 1;
        }
    }
}

// Shaded ellipses with antialiased rims: the "objects" of the picture.
void PaintEllipse(Canvas& pCanvas, Random& pRandom) {
    const double cx = pRandom.Range(0, pCanvas.Width);
    const double cy = pRandom.Range(0, pCanvas.Height);
    const double rx = pRandom.Range(15, 220);
    const double ry = pRandom.Range(15, 220);
    const Colour colour = RandomColour(pRandom);
    const double opacity = pRandom.Range(0.5, 1);
    // The ellipse's box plus a 2-pixel margin for the rim's ramp, clipped to the canvas.
    const int x0 = std::max(0, static_cast<int>(cx - rx - 2));
    const int x1 = std::min(pCanvas.Width - 1, static_cast<int>(cx + rx + 2));
    const int y0 = std::max(0, static_cast<int>(cy - ry - 2));
    const int y1 = std::min(pCanvas.Height - 1, static_cast<int>(cy + ry + 2));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            const double r = std::sqrt(dx * dx + dy * dy);
            // 1.15 at the centre down to 0.65 at the rim: a lit dome.
            const double shade = 1.15 - 0.5 * r;
            const Colour lit{colour.R * shade, colour.G * shade, colour.B * shade};
            // r is in radii; times the smaller radius it is roughly pixels, so the rim's ramp
            // stays about one pixel wide.
            Blend(pCanvas.At(x, y), lit, opacity * Coverage((r - 1) * std::min(rx, ry)));
        }
    }
}

// Thin antialiased strokes (branches, wires): sharp detail for the DCT.
void PaintLine(Canvas& pCanvas, Random& pRandom) {
    const double ax = pRandom.Range(0, pCanvas.Width);
    const double ay = pRandom.Range(0, pCanvas.Height);
    const double bx = ax + pRandom.Range(-400, 400);
    const double by = ay + pRandom.Range(-300, 300);
    const double half = pRandom.Range(0.6, 2.5);
    const Colour colour = RandomColour(pRandom);
    const double lengthSquared = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
    const int x0 = std::max(0, static_cast<int>(std::min(ax, bx) - half - 2));
    const int x1 = std::min(pCanvas.Width - 1, static_cast<int>(std::max(ax, bx) + half + 2));
    const int y0 = std::max(0, static_cast<int>(std::min(ay, by) - half - 2));
    const int y1 = std::min(pCanvas.Height - 1, static_cast<int>(std::max(ay, by) + half + 2));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - ax;
            const double py = y + 0.5 - ay;
            // t is the pixel's projection onto the segment, clamped so that pixels past either end
            // measure to that end point; Coverage gets the distance less the half width.
            const double t = Clamp01((px * (bx - ax) + py * (by - ay)) / lengthSquared);
            const double dx = px - t * (bx - ax);
            const double dy = py - t * (by - ay);
            Blend(pCanvas.At(x, y), colour, Coverage(std::sqrt(dx * dx + dy * dy) - half));
        }
    }
}

// Sensor grain on the colour, then the feathered elliptic fade-out in alpha.
void FinishPhoto(Canvas& pCanvas, Random& pRandom) {
    const double cx = pCanvas.Width * pRandom.Range(0.45, 0.55);
    const double cy = pCanvas.Height * pRandom.Range(0.45, 0.55);
    const double rx = pCanvas.Width * pRandom.Range(0.42, 0.5);
    const double ry = pCanvas.Height * pRandom.Range(0.4, 0.5);
    const double feather = pRandom.Range(0.12, 0.25);
    for (int y = 0; y < pCanvas.Height; ++y) {
        for (int x = 0; x < pCanvas.Width; ++x) {
            float* pixel = pCanvas.At(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                // The sum of two uniforms minus 1 is triangular in (-1, 1): grain of up to 7
                // levels either way, three draws per pixel.
                pixel[channel] += static_cast<float>((pRandom.Unit() + pRandom.Unit() - 1) * 7);
            }
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            // Overwrites whatever alpha the landscape and shapes left: 1 within r = 1 - feather,
            // measured in ellipse radii from the centre, falling to 0 at r = 1 and beyond.
            pixel[3] = static_cast<float>(SmoothStep(1, 1 - feather, std::sqrt(dx * dx + dy * dy)));
        }
    }
}

Canvas MakePhoto(Random& pRandom) {
    Canvas canvas(kPhotoWidth, kPhotoHeight);
    PaintLandscape(canvas, pRandom);
    // The counts come from the same stream as the shapes, in this order, so they too are fixed per
    // seed.
    const int ellipses = pRandom.Int(8, 20);
    for (int i = 0; i < ellipses; ++i) {
        PaintEllipse(canvas, pRandom);
    }
    const int lines = pRandom.Int(15, 40);
    for (int i = 0; i < lines; ++i) {
        PaintLine(canvas, pRandom);
    }
    FinishPhoto(canvas, pRandom);
    return canvas;
}

// ---- icons ----------------------------------------------------------------

enum class ShapeKind { Circle, RoundedBox, Ring, Diamond };

struct Shape {
    ShapeKind Kind = ShapeKind::Circle;
    double Cx = 0, Cy = 0, Radius = 0, Corner = 0, Thickness = 0;

    // Signed distance in pixels: negative inside.
    double Distance(double pX, double pY) const {
        const double dx = pX - Cx;
        const double dy = pY - Cy;
        switch (Kind) {
        case ShapeKind::Circle:
            return std::sqrt(dx * dx + dy * dy) - Radius;
        case ShapeKind::Ring:
            // The distance to the circle of Radius, less Thickness on each side, so the ring is 2
            // x Thickness wide.
            return std::abs(std::sqrt(dx * dx + dy * dy) - Radius) - Thickness;
        case ShapeKind::Diamond:
            // |dx| + |dy| measures along the axes; times the square root of one half it becomes
            // the distance to the diamond's sloped edges.
            return (std::abs(dx) + std::abs(dy) - Radius) * 0.70710678;
        case ShapeKind::RoundedBox:
            break;
        }
        // A box of half-size Radius with corners of radius Corner; qx and qy are how far the point
        // lies past the inner box whose corners are sharp.
        const double qx = std::max(std::abs(dx) - Radius + Corner, 0.0);
        const double qy = std::max(std::abs(dy) - Radius + Corner, 0.0);
        return std::sqrt(qx * qx + qy * qy) - Corner;
    }
};

Shape RandomShape(Random& pRandom, double pSize) {
    Shape shape;
    // Int(0, 3) follows the enumerators' order: 0 Circle, 1 RoundedBox, 2 Ring, 3 Diamond.
    shape.Kind = static_cast<ShapeKind>(pRandom.Int(0, 3));
    shape.Cx = pSize * pRandom.Range(0.35, 0.65);
    shape.Cy = pSize * pRandom.Range(0.35, 0.65);
    shape.Radius = pSize * pRandom.Range(0.15, 0.34);
    shape.Corner = shape.Radius * pRandom.Range(0.1, 0.5);
    // At least one pixel, so even a ring on a 16-pixel icon is two pixels wide.
    shape.Thickness = std::max(1.0, shape.Radius * pRandom.Range(0.1, 0.3));
    return shape;
}

void PaintShape(Canvas& pCanvas, const Shape& pShape, Random& pRandom, bool pShadow) {
    const Colour from = RandomColour(pRandom);
    const Colour to = RandomColour(pRandom);
    const double opacity = pRandom.Range(0.7, 1);
    const double scale = std::min(pCanvas.Width, pCanvas.Height);
    // Scaled by the icon's smaller side: a 16-pixel icon gets offset and blur 1, a 256-pixel one
    // offset 8 and blur 12.8.
    const double offset = std::max(1.0, scale / 32);
    const double blur = std::max(1.0, scale / 20);
    for (int y = 0; y < pCanvas.Height; ++y) {
        for (int x = 0; x < pCanvas.Width; ++x) {
            float* pixel = pCanvas.At(x, y);
            const double px = x + 0.5;
            const double py = y + 0.5;
            if (pShadow) {
                const double d = pShape.Distance(px - offset, py - offset);
                // Shadow first, shifted down and right, so that the fill is composited over it;
                // its ramp spans -blur..blur around the shape's edge and peaks at 0.35 inside.
                Blend(pixel, Colour{}, 0.35 * SmoothStep(blur, -blur, d));
            }
            const Colour fill = Mix(from, to, Clamp01(py / pCanvas.Height));
            Blend(pixel, fill, opacity * Coverage(pShape.Distance(px, py)));
        }
    }
}

Canvas MakeIcon(Random& pRandom) {
    static constexpr int kUsualSizes[] = {16, 24, 32, 48, 64, 96, 128, 256};
    int width = 0;
    int height = 0;
    // 60% of icons are square at a usual size; the rest have width 16..256 and height 0.7 to 1.3
    // times that, clamped to 16..256.
    if (pRandom.Unit() < 0.6) {
        width = height = kUsualSizes[pRandom.Int(0, 7)];
    } else {
        width = pRandom.Int(16, 256);
        height = std::clamp(static_cast<int>(width * pRandom.Range(0.7, 1.3)), 16, 256);
    }
    Canvas canvas(width, height);
    const int shapes = pRandom.Int(1, 3);
    for (int i = 0; i < shapes; ++i) {
        // Only the first shape casts a shadow.
        PaintShape(canvas, RandomShape(pRandom, std::min(width, height)), pRandom, i == 0);
    }
    return canvas;
}

// ---- output ---------------------------------------------------------------

std::uint8_t ToByte(double pValue) { return static_cast<std::uint8_t>(std::lround(std::clamp(pValue, 0.0, 255.0))); }

void WritePng(const std::filesystem::path& pFile, const Canvas& pCanvas) {
    std::vector<std::uint8_t> rgba(pCanvas.Pixels.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // Alpha is scaled from 0..1 to bytes; colour is already on 0..255.
        rgba[i] = ToByte(i % 4 == 3 ? pCanvas.Pixels[i] * 255.0 : pCanvas.Pixels[i]);
    }
    PngImage image;
    image->width = static_cast<png_uint_32>(pCanvas.Width);
    image->height = static_cast<png_uint_32>(pCanvas.Height);
    image->format = PNG_FORMAT_RGBA;
    // libpng's simplified API: row stride 0 means rows packed one after another, with no colour
    // map. It returns 0 on failure and leaves the reason in message.
    if (png_image_write_to_file(image.Get(), pFile.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(pFile.string() + ": cannot write PNG: " + image->message);
    }
}

std::string Numbered(std::string_view pStem, int pNumber, int pDigits) {
    std::string digits = std::to_string(pNumber);
    // Zero-pads to pDigits but never cuts: Numbered("photo_", 7, 2) is photo_07.png, and 1234 with
    // 3 digits stays 1234.
    digits.insert(0, static_cast<std::size_t>(std::max(0, pDigits - static_cast<int>(digits.size()))), '0');
    return std::string(pStem) + digits + ".png";
}

// pFolder/pName holding every file of pFolder/pSet under pCopies names (links).
void WriteCopies(const std::filesystem::path& pFolder, const std::string& pSet, const std::string& pName, int pCopies) {
    const std::filesystem::path copies = pFolder / pName;
    std::filesystem::create_directories(copies);
    std::vector<std::filesystem::path> originals;
    for (const auto& entry : std::filesystem::directory_iterator(pFolder / pSet)) {
        originals.push_back(entry.path().filename());
    }
    // directory_iterator's order is unspecified; sorting fixes the order in which the links are
    // made.
    std::sort(originals.begin(), originals.end());
    for (int copy = 1; copy <= pCopies; ++copy) {
        for (const std::filesystem::path& original : originals) {
            // The third copy of photo_01.png becomes photo_01_003.png, so every copy has its own
            // name.
            const std::string name = Numbered(original.stem().string() + "_", copy, 3);
            // The target is relative, resolved from inside pFolder/pName, so the links still work
            // when the whole folder moves. create_symlink throws where the name already exists, so
            // copies go into a folder that does not hold them yet.
            std::filesystem::create_symlink(std::filesystem::path("..") / pSet / original, copies / name);
        }
    }
}

void WriteSets(const std::filesystem::path& pFolder) {
    std::filesystem::create_directories(pFolder / "photos");
    std::filesystem::create_directories(pFolder / "icons");
    for (int i = 1; i <= kPhotoCount; ++i) {
        // Each picture gets its own generator seeded by its number, so its pixels do not depend on
        // the pictures before it.
        Random random(0x5EED0000u + static_cast<std::uint64_t>(i));
        WritePng(pFolder / "photos" / Numbered("photo_", i, 2), MakePhoto(random));
    }
    for (int i = 1; i <= kIconCount; ++i) {
        Random random(0x1C0A0000u + static_cast<std::uint64_t>(i));
        WritePng(pFolder / "icons" / Numbered("icon_", i, 3), MakeIcon(random));
    }
    // WriteCopies lists pFolder/photos and pFolder/icons, so both sets must be written before it
    // runs.
    WriteCopies(pFolder, "photos", "large", kLargeCopies);
    WriteCopies(pFolder, "photos", "photos-x10", kTimesTen);
    WriteCopies(pFolder, "icons", "icons-x10", kTimesTen);
}

}  // namespace

}  // namespace veldrin::bench

int main(int argc, char** argv) {
    // --signature answers without touching the disk.
    if (argc == 2 && std::string_view(argv[1]) == "--signature") {
        std::cout << veldrin::bench::kSignature << "\n";
        return 0;
    }
    if (argc != 2) {
        std::cerr << "usage: veldrin_bench_sets OUT_DIR | --signature\n";
        return 2;
    }
    try {
        veldrin::bench::WriteSets(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "veldrin_bench_sets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
