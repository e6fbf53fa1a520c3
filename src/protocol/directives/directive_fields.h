#pragma once

#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

// Field rules shared by the retail directive records.
namespace tovera {

// uuidField, and the text must be lower case: "Canonical directive <key> required". The
// member's own text: an application's thousand effects check six ids each without a copy.
const std::string& directiveUuid(const Json& object, std::string_view key);
// directiveUuid of a member already found (nullptr when absent).
const std::string& directiveUuidValue(const Json* value, std::string_view key);

// ProtocolInstant::parse, with an offset of at most fourteen hours either way:
// "Directive offset exceeds fourteen hours".
ProtocolInstant directiveInstant(std::string_view text);

// stringField, then directiveInstant.
ProtocolInstant directiveInstantField(const Json& object, std::string_view key);

// stringField, then ServerCommandHash::parse ("Invalid supplied SHA-256"). The text.
std::string directiveHash(const Json& object, std::string_view key);

// "pharmacy_id", "branch_id", "main_terminal_id" as lower-case UUIDs equal to
// the Main's own; else "Foreign directive scope".
void directiveScopeCheck(const Json& object, const MainStoreScope& scope);

// "RECALL", "EXPIRY_SWEEP", "EXPIRY_MANUAL" or "SUPPLIER_RETURN".
bool isDirectiveKind(std::string_view kind);

// "PENDING", "SENT", "FAILED" or "ACKNOWLEDGED".
bool isDirectiveDeliveryState(std::string_view state);

// "APPLIED", "NO_STOCK_EFFECT" or "DECLINED_BEFORE_COMMIT".
bool isDirectiveOutcome(std::string_view outcome);

// Equal texts or equal JSON integers; a float equals nothing.
bool sameTextOrInteger(const Json& left, const Json& right);

}  // namespace tovera
