// veldrin_animated_gif FRAMES OUT.gif: a long animated GIF for the benchmark
// of --animate. A 320 x 240 screen with a 256-colour gradient, then a ball
// that moves over it, each frame only its 64 x 64 square with a transparent
// surround, the disposals taking turns (keep, clear, restore), 4 hundredths
// of a second each. Fixed, so every run packs the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kBall = 64;
constexpr unsigned kClear = 256;  // 8-bit codes: a clear code every few literals keeps them 9 bits wide
constexpr std::uint8_t kTransparent = 255;

void U16(std::vector<std::uint8_t>& pOut, int pValue) {
    pOut.push_back(static_cast<std::uint8_t>(pValue & 0xFF));
    pOut.push_back(static_cast<std::uint8_t>(pValue >> 8));
}

// Writes pIndices as GIF LZW data with minimum code size 8, using only clear codes and literals,
// so codes stay 9 bits wide and no string is ever matched.
void Lzw(std::vector<std::uint8_t>& pOut, const std::vector<std::uint8_t>& pIndices) {
    std::vector<std::uint8_t> packed;
    unsigned value = 0;
    unsigned count = 0;
    // Codes are packed least significant bit first: each 9-bit code goes above the bits still
    // pending and whole bytes leave from the bottom, so at most 16 bits are ever pending.
    const auto put = [&](unsigned pCode) {
        value |= pCode << count;
        count += 9;
        while (count >= 8) {
            packed.push_back(static_cast<std::uint8_t>(value & 0xFF));
            value >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < pIndices.size(); ++i) {
        // A clear code before every 253 literals: a decoder adds a table entry per code after the
        // first, and 258 + 252 = 510 stays under 512, where codes would widen to 10 bits.
        if (i % (kClear - 3) == 0) {
            put(kClear);
        }
        put(pIndices[i]);
    }
    // The end-of-information code, then any partial last byte padded with zeros.
    put(kClear + 1);
    if (count > 0) {
        packed.push_back(static_cast<std::uint8_t>(value));
    }
    pOut.push_back(8);
    // Sub-blocks of at most 255 bytes, each led by its length, closed by an empty block.
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        pOut.push_back(static_cast<std::uint8_t>(length));
        pOut.insert(pOut.end(), packed.begin() + static_cast<long>(at),
                    packed.begin() + static_cast<long>(at + length));
    }
    pOut.push_back(0);
}

void Frame(std::vector<std::uint8_t>& pOut, int pLeft, int pTop, int pWidth, int pHeight, int pDisposal,
           const std::vector<std::uint8_t>& pIndices) {
    // Graphic Control Extension: disposal in bits 2 to 4, transparency flag set, a delay of 4
    // hundredths, transparent index 255.
    pOut.insert(pOut.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(pDisposal << 2 | 1), 4, 0, kTransparent, 0});
    pOut.push_back(0x2C);
    U16(pOut, pLeft);
    U16(pOut, pTop);
    U16(pOut, pWidth);
    U16(pOut, pHeight);
    // No local colour table and no interlace, so the global palette applies.
    pOut.push_back(0);
    Lzw(pOut, pIndices);
}

std::vector<std::uint8_t> Ball(int pFrame) {
    std::vector<std::uint8_t> indices(std::size_t{kBall} * kBall, kTransparent);
    for (int y = 0; y < kBall; ++y) {
        for (int x = 0; x < kBall; ++x) {
            constexpr double kCentre = kBall / 2.0 - 0.5;
            const double r = std::hypot(x - kCentre, y - kCentre);
            if (r < kBall / 2.0 - 2) {
                // (pFrame * 7 + x + y) % 255 stays within 0..254, so no ball pixel takes the
                // transparent index; outside the disc the square stays transparent.
                indices[static_cast<std::size_t>(y) * kBall + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>((pFrame * 7 + x + y) % 255);
            }
        }
    }
    return indices;
}

}  // namespace

int main(int pArgc, char** pArgv) {
    if (pArgc != 3) {
        std::fprintf(stderr, "usage: veldrin_animated_gif FRAMES OUT.gif\n");
        return 2;
    }
    // A count below 2 writes only the background frame.
    const int frames = std::atoi(pArgv[1]);
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    U16(gif, kWidth);
    U16(gif, kHeight);
    // Packed screen fields: a global table of 256 colours with 8-bit resolution, then background
    // index 0 and aspect ratio 0.
    gif.insert(gif.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i) {
        gif.insert(gif.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i * 3 % 256)});
    }
    std::vector<std::uint8_t> background(std::size_t{kWidth} * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            background[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((x + y) * 254 / (kWidth + kHeight));
        }
    }
    // Disposal 1 leaves the full background in place under the frames after it.
    Frame(gif, 0, 0, kWidth, kHeight, 1, background);
    for (int k = 1; k < frames; ++k) {
        // left runs 0..255 and top 0..176, so the 64-pixel square always lies inside the 320 x 240
        // screen.
        const int left = (k * 9) % (kWidth - kBall);
        const int top = static_cast<int>((std::sin(k / 10.0) + 1) / 2 * (kHeight - kBall));
        // 1 + k % 3 cycles 2, 3, 1 from k = 1.
        Frame(gif, left, top, kBall, kBall, 1 + k % 3, Ball(k));
    }
    // The GIF trailer closes the stream.
    gif.push_back(0x3B);
    std::ofstream(pArgv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
    return 0;
}
