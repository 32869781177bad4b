// Alpha plane and premultiplied colour. These passes touch every pixel of
// every image, so the common case runs sixteen pixels at a time in SSE2
// registers (every x86-64 processor has them); the scalar loop does the rest
// and every other processor, with the same arithmetic.
#include "imaging/decoders.h"
#include "imaging/imaging.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veldrin {

namespace {

// Opaque pixels come out unchanged: a = 255 gives c back exactly.
inline void PremultiplyPixel(std::uint8_t* pPixel) {
    const unsigned alpha = pPixel[3];
    pPixel[0] = MulDiv255(pPixel[0], alpha);
    pPixel[1] = MulDiv255(pPixel[1], alpha);
    pPixel[2] = MulDiv255(pPixel[2], alpha);
}

#if defined(__SSE2__)

constexpr std::size_t kBlock = 16;  // pixels per step: four registers of four

// Two pixels widened to 16-bit lanes (R G B A R G B A): each lane times its
// pixel's alpha, rounded as in MulDiv255().
inline __m128i PremultiplyWide(__m128i pWide) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pWide, 0xFF), 0xFF);
    const __m128i product = _mm_add_epi16(_mm_mullo_epi16(pWide, alpha), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8);
}

// Four RGBA pixels; the alpha bytes are put back as they were.
inline __m128i PremultiplyFour(__m128i pPixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_packus_epi16(PremultiplyWide(_mm_unpacklo_epi8(pPixels, zero)),
                                            PremultiplyWide(_mm_unpackhi_epi8(pPixels, zero)));
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(alphaBytes, colour), _mm_and_si128(alphaBytes, pPixels));
}

// The alpha bytes of sixteen pixels, in order.
inline __m128i AlphaOfSixteen(const __m128i (&pFour)[4]) {
    const __m128i low = _mm_packs_epi32(_mm_srli_epi32(pFour[0], 24), _mm_srli_epi32(pFour[1], 24));
    const __m128i high = _mm_packs_epi32(_mm_srli_epi32(pFour[2], 24), _mm_srli_epi32(pFour[3], 24));
    return _mm_packus_epi16(low, high);
}

// Whole blocks of pixels; returns how many pixels were done.
std::size_t PremultiplyBlocks(std::uint8_t* pPixels, std::uint8_t* pAlphas, std::size_t pCount) {
    std::size_t done = 0;
    for (; done + kBlock <= pCount; done += kBlock) {
        auto* block = reinterpret_cast<__m128i*>(pPixels + 4 * done);
        const __m128i four[4] = {_mm_loadu_si128(block), _mm_loadu_si128(block + 1), _mm_loadu_si128(block + 2),
                                 _mm_loadu_si128(block + 3)};
        if (pAlphas != nullptr) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pAlphas + done), AlphaOfSixteen(four));
        }
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(block + k, PremultiplyFour(four[k]));
        }
    }
    return done;
}

#else

std::size_t PremultiplyBlocks(std::uint8_t*, std::uint8_t*, std::size_t) { return 0; }

#endif

// pAlphas, when not null, receives the alpha of each of the pCount pixels.
void Premultiply(std::uint8_t* pPixels, std::uint8_t* pAlphas, std::size_t pCount) {
    for (std::size_t i = PremultiplyBlocks(pPixels, pAlphas, pCount); i < pCount; ++i) {
        if (pAlphas != nullptr) {
            pAlphas[i] = pPixels[4 * i + 3];
        }
        PremultiplyPixel(pPixels + 4 * i);
    }
}

}  // namespace

void PremultiplyAlpha(RgbaImage& pImage) { Premultiply(pImage.Pixels.data(), nullptr, pImage.Pixels.size() / 4); }

std::vector<std::uint8_t> TakeAlphaAndPremultiply(RgbaImage& pImage) {
    std::vector<std::uint8_t> plane(pImage.Pixels.size() / 4);
    Premultiply(pImage.Pixels.data(), plane.data(), plane.size());
    return plane;
}

std::vector<std::uint8_t> AlphaPlane(const RgbaImage& pImage) {
    const std::size_t count = pImage.Pixels.size() / 4;
    std::vector<std::uint8_t> plane(count);
    const std::uint8_t* pixel = pImage.Pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        plane[i] = pixel[4 * i + 3];
    }
    return plane;
}

}  // namespace veldrin
