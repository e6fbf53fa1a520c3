/*
 * Decodes the answer to an import and compares it with the request, throwing on the first failure,
 * so an object that exists has matched. Only the import id and the new version are kept; the rest
 * is read for checking.
 */
#include "protocol/counts/count_initialization_import_result.h"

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

CountInitializationImportResult::CountInitializationImportResult(std::string_view rawResponse,
                                                                 std::string_view countId,
                                                                 const CountInitializationImport& import)
    : importId_(), version_(ProtocolInt64::fromValue(0)) {
    const Json answer = syncObject(rawResponse);
    importId_ = uuidField(answer, "import_id");
    version_ = int64Field(answer, "row_version", true);
    // The answer must name the same import, count, source kind and content hash. The three lists
    // need only be lists; their entries are not read here.
    const bool same = sameIdText(importId_, import.importId()) && sameIdText(uuidField(answer, "count_id"), countId) &&
                      memberIs(answer, "source_kind", import.source().kind()) &&
                      memberIs(answer, "source_content_hash", import.source().contentHash()) &&
                      isList(answer, "entry_ids") && isList(answer, "zero_witnesses") && isList(answer, "row_mapping");
    if (!same) throw FormatException("Initialization import result differs from original request");
    // Called for its check alone; the hash is not kept.
    hashField(answer, "normalized_input_hash");
    // Strictly greater: an import sent at version 7 accepts 8 or 12 and refuses 7.
    if (version_.value() <= import.expectedRowVersion().value()) {
        throw FormatException("Import did not advance its Count version");
    }
}

}  // namespace tovera
