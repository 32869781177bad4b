#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace veldrin {

// Largest movie inflated. The length field allows 4 GiB; fuzzing builds
// lower the cap so that small inputs claiming huge movies stay cheap.
#ifdef VELDRIN_FUZZ_MAX_MOVIE_BYTES
constexpr std::uint64_t kMaxMovieBytes = VELDRIN_FUZZ_MAX_MOVIE_BYTES;
#else
constexpr std::uint64_t kMaxMovieBytes = 0xFFFFFFFFu;
#endif

// A movie's bytes as a player sees them: the 8-byte header, then the body,
// inflated for CWS, up to the length the header declares.
struct MovieData {
    MovieData() = default;
    MovieData(MovieData&&) = default;  // Movie keeps pointing into the moved buffer
    MovieData& operator=(MovieData&&) = default;
    MovieData(const MovieData&) = delete;
    MovieData& operator=(const MovieData&) = delete;

    std::string Signature;
    std::uint8_t Version = 0;
    std::uint32_t DeclaredBytes = 0;
    std::vector<std::uint8_t> Inflated;   // CWS only: the whole movie, header included
    std::span<const std::uint8_t> Movie;  // into the file (FWS) or into Inflated (CWS)
};

// Throws Malformed with an offset into pFile.
MovieData OpenMovie(std::span<const std::uint8_t> pFile);

}  // namespace veldrin
