#include "protocol/counts/count_initialization_source.h"

#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/sha256.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::size_t kCsvLimit = 10485760;

bool isList(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member != nullptr && member->is_array();
}

}  // namespace

CountInitializationSource::CountInitializationSource(std::string sourceText, std::string contentHash,
                                                     std::string kind)
    : sourceText_(std::move(sourceText)), contentHash_(std::move(contentHash)), kind_(std::move(kind)) {}

CountInitializationSource CountInitializationSource::csvText(std::string_view text) {
    if (text.empty() || text.size() > kCsvLimit) throw FormatException("Invalid CSV text size");
    const Json source = {{"source_kind", "CSV"}, {"csv", text}};
    return CountInitializationSource(WireJson::javascript(source), sha256Hex(text), "CSV");
}

Json CountInitializationSource::toJson() const { return syncObject(sourceText_); }

CountInitializationPreview::CountInitializationPreview(std::string_view rawResponse,
                                                       const CountInitializationSource& source) {
    const Json answer = syncObject(rawResponse);
    sourceHash_ = hashField(answer, "source_content_hash");
    normalizedHash_ = hashField(answer, "normalized_input_hash");
    const Json* kind = findMember(answer, "source_kind");
    if (kind == nullptr || *kind != Json(source.kind()) || sourceHash_ != source.contentHash() ||
        !isList(answer, "items") || !isList(answer, "row_mapping")) {
        throw FormatException("Initialization preview differs from original source");
    }
    executionDate_ = calendarDate(stringField(answer, "execution_business_date"));
    balanceDate_ = calendarDate(stringField(answer, "opening_balance_business_date"));
}

}  // namespace tovera
