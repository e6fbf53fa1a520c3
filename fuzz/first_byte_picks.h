#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tovera::fuzz {

using Reader = void (*)(std::string_view bytes);

// One fuzz input for the reader its first byte names, the rest its bytes.
// These readers refuse by what they return, so any throw at all ends the run.
template <std::size_t N>
int readByFirstByte(const std::uint8_t* data, std::size_t size, const std::array<Reader, N>& readers) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        readers[data[0] % N](bytes);
    } catch (...) {
        std::abort();
    }
    return 0;
}

}  // namespace tovera::fuzz
