/*
 * MemorySink keeps the movie in one growing byte vector: Append adds bytes at the end, and
 * Overwrite replaces bytes already written.
 */
#include "packer/movie_sink.h"

#include <algorithm>
#include <stdexcept>

namespace veldrin {

void MemorySink::Append(std::span<const std::uint8_t> pBytes) {
    m_lstBytes.insert(m_lstBytes.end(), pBytes.begin(), pBytes.end());
}

void MemorySink::Overwrite(std::uint64_t pOffset, std::span<const std::uint8_t> pBytes) {
    // The subtraction cannot overflow as pOffset + size could. Four bytes at size - 2 throw.
    if (pOffset > m_lstBytes.size() || pBytes.size() > m_lstBytes.size() - pOffset) {
        throw std::logic_error("a movie overwrites only bytes it has written");
    }
    std::copy(pBytes.begin(), pBytes.end(), m_lstBytes.begin() + static_cast<std::ptrdiff_t>(pOffset));
}

}  // namespace veldrin
