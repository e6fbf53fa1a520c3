// Arbitrary scanner text through the scanned-code reader: it never fails, its
// text never grows beyond the input, and narrowing to any batch it offers
// keeps a reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "features/scanning/scanned_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const tovera::ScannedCode code = tovera::ScannedCode::parse(text);
        if (code.text().size() > text.size()) std::abort();
        for (const std::string& batch : code.batches()) {
            if (code.withBatch(batch).candidates().empty()) std::abort();
        }
        code.matches({std::string(text)});
    } catch (...) {
        std::abort();
    }
    return 0;
}
