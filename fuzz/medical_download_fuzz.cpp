// Arbitrary bytes as the medical download: the manifest, and a part of it,
// plain or gzip, as the part its first byte names. Only the project's own
// failures may come out, and a part that reads is the part asked for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "own_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/medical/medical_knowledge.h"

namespace {

using namespace tovera;
using fuzz::ownFailuresOnly;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<std::string_view, 8> kParts{
        "PRODUCTS", "INGREDIENTS", "EFFECTS", "USAGE_TYPES", "INTERACTIONS", "ENZYME_ROLES", "EFFECT_TAGS", "DOSES"};
    if (size == 0) return 0;
    const std::string_view part = kParts[data[0] % kParts.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ownFailuresOnly([&] {
        const MedicalPartRows rows = decodeMedicalPart(bytes, part, "v3");
        if (rows.part != part || rows.version != "v3" || rows.skippedRows < 0) std::abort();
        for (const auto& row : rows.rows) row->key();
    });
    ownFailuresOnly([&] { MedicalManifest::fromJson(parseJsonText(bytes)); });
    return 0;
}
