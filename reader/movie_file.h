#pragma once

#include <filesystem>
#include <memory>

#include "reader/movie_stream.h"

namespace veldrin {

// A movie file opened for reading in pieces. Its 8-byte header is checked
// before anything else is read, so what is no movie (an image, random
// bytes, /dev/zero) is refused at once. A file that cannot be read twice (a
// pipe, a device) is copied into an unnamed temporary file, up to the
// largest movie read. Throws Error naming the file.
std::unique_ptr<ByteSource> OpenMovieFile(const std::filesystem::path& pFile);

}  // namespace veldrin
