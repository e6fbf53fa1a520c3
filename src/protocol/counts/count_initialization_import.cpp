/*
 * Checks the parts of an import request and writes them as one flat object.
 */
#include "protocol/counts/count_initialization_import.h"

#include "protocol/core/members.h"

namespace tovera {

CountInitializationImport::CountInitializationImport(std::string importId, std::string_view expectedRowVersion,
                                                     CountInitializationSource source)
    : importId_(std::move(importId)),
      expectedRowVersion_(ProtocolInt64::parse(expectedRowVersion, true)),
      source_(std::move(source)) {
    // The parameter was moved from above, so the member is what must be checked.
    requireUuidId(importId_);
}

Json CountInitializationImport::toJson() const {
    Json body = Json::object();
    body["import_id"] = importId_;
    body["expected_row_version"] = expectedRowVersion_.toWire();
    const Json source = source_.toJson();
    // Walks a named copy, because items() only refers to its object and a temporary would be gone.
    for (const auto& [key, value] : source.items()) body[key] = value;
    return body;
}

}  // namespace tovera
