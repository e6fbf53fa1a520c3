/*
 * Reads a preview answer in three steps: both hashes, then the comparison with the source, then
 * the two dates. An answer for another source is thus refused before its dates are looked at.
 */
#include "protocol/counts/count_initialization_preview.h"

#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

bool isList(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member != nullptr && member->is_array();
}

}  // namespace

CountInitializationPreview::CountInitializationPreview(std::string_view rawResponse,
                                                       const CountInitializationSource& source) {
    const Json answer = syncObject(rawResponse);
    sourceHash_ = hashField(answer, "source_content_hash");
    // Kept but not compared, since the source is asked only for its kind and content hash.
    normalizedHash_ = hashField(answer, "normalized_input_hash");
    const Json* kind = findMember(answer, "source_kind");
    // The null test must come first, as a missing kind has nothing to dereference.
    if (kind == nullptr || *kind != Json(source.kind()) || sourceHash_ != source.contentHash() ||
        !isList(answer, "items") || !isList(answer, "row_mapping")) {
        throw FormatException("Initialization preview differs from original source");
    }
    executionDate_ = calendarDate(stringField(answer, "execution_business_date"));
    balanceDate_ = calendarDate(stringField(answer, "opening_balance_business_date"));
}

}  // namespace tovera
