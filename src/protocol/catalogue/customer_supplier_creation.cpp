/*
 * Builds the JSON bodies that create a customer or a supplier, and checks the service's answers to
 * them. Each request constructor passes its arguments through a helper that validates them and
 * returns the object for FrozenRecord, so a request that exists has passed those checks. An answer
 * is tested in two steps: its constructor looks at id, pharmacy and status, and verifyRequest then
 * compares it with the body that was sent. The constructors do not call verifyRequest, so a caller
 * that wants both checks has to make the second call itself.
 */
#include "protocol/catalogue/customer_supplier_creation.h"

#include <string_view>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// An absent value leaves its key out instead of writing null. Only the optional is tested, so an
// empty string is still written.
void putIfGiven(Json& object, const char* key, const std::optional<std::string>& value) {
    if (value) {
        object[key] = *value;
    }
}

Json customerObject(const std::string& name, const std::string& pharmacyId, const std::optional<std::string>& phone,
                    const CustomerCreateDetails& details) {
    requireUuidId(pharmacyId);
    if (details.requestId) {
        requireUuidId(*details.requestId);
    }
    // The blank test does not change the name: spaces around it go into the body and are part of
    // what verifyRequest compares.
    if (isBlank(name)) {
        throw FormatException("Actual customer name required");
    }
    Json request = {{"pharmacy_id", pharmacyId}, {"name", name}};
    putIfGiven(request, "phone_normalized", phone);
    putIfGiven(request, "email_normalized", details.email);
    putIfGiven(request, "id_number", details.idNumber);
    putIfGiven(request, "request_id", details.requestId);
    return request;
}

Json supplierObject(const std::string& code, const std::optional<std::string>& displayName,
                    const std::string& legalName, const std::string& pharmacyId) {
    requireUuidId(pharmacyId);
    if (isBlank(code) || isBlank(legalName)) {
        throw FormatException("Supplier identity required");
    }
    Json request = {{"pharmacy_id", pharmacyId}, {"code", code}, {"legal_name", legalName}};
    putIfGiven(request, "display_name", displayName);
    return request;
}

// The same text on both sides; a missing key counts as null.
bool sameText(const Json& answer, const Json& request, std::string_view key) {
    const Json answered = memberOrNull(answer, key);
    // The answer must hold text or null here, so a number, list or object fails at once. When the
    // request has no phone_normalized, an answer that omits it or gives null passes, while one
    // that gives "" fails.
    return (answered.is_string() || answered.is_null()) && answered == memberOrNull(request, key);
}

}  // namespace

CustomerCreateRequest::CustomerCreateRequest(const std::string& name, const std::string& pharmacyId,
                                             const std::optional<std::string>& phone,
                                             const CustomerCreateDetails& details)
    : FrozenRecord(customerObject(name, pharmacyId, phone, details)) {}

SupplierCreateRequest::SupplierCreateRequest(const std::string& code, const std::optional<std::string>& displayName,
                                             const std::string& legalName, const std::string& pharmacyId)
    : FrozenRecord(supplierObject(code, displayName, legalName, pharmacyId)) {}

CreatedCustomer::CreatedCustomer(const Json& answer, const std::string& pharmacyId)
    : FrozenRecord(answer), id_(uuidField(answer, "id")) {
    const std::string answeredPharmacy = uuidField(answer, "pharmacy_id");
    if (answeredPharmacy != pharmacyId || !memberIs(answer, "status", "ACTIVE") ||
        isBlank(stringField(answer, "name"))) {
        throw FormatException("Foreign or unsupported customer response");
    }
    // Read for its check alone; the result is not kept.
    optionalOf(answer, "created_at", responseInstantField);
}

void CreatedCustomer::verifyRequest(const CustomerCreateRequest& request) const {
    const Json answer = toJson();
    const Json asked = request.toJson();
    // Without a request_id the answer may carry any id; with one, the answer's id must equal it
    // exactly, letter case included.
    const Json* requestId = findMember(asked, "request_id");
    const bool same = sameText(answer, asked, "pharmacy_id") &&
                      (requestId == nullptr || memberOrNull(answer, "id") == *requestId) &&
                      sameText(answer, asked, "name") && sameText(answer, asked, "phone_normalized") &&
                      sameText(answer, asked, "email_normalized");
    if (!same) {
        throw FormatException("Customer response differs from original name/contact request");
    }
}

CreatedSupplier::CreatedSupplier(const Json& answer, const std::string& pharmacyId)
    : FrozenRecord(answer), id_(uuidField(answer, "id")) {
    if (!memberIs(answer, "pharmacy_id", pharmacyId) || !memberIs(answer, "status", "ACTIVE")) {
        throw FormatException("Created supplier scope/status differs");
    }
    checkResponseInstantWhenPresent(answer, "created_at");
    checkResponseInstantWhenPresent(answer, "updated_at");
}

void CreatedSupplier::verifyRequest(const SupplierCreateRequest& request) const {
    const Json answer = toJson();
    const Json asked = request.toJson();
    const Json displayName = memberOrNull(asked, "display_name");
    // An absent or empty display name is expected to come back as the legal name: legal_name "L"
    // with display_name "" must be answered with "L". A display name of one space is not empty, so
    // it must come back unchanged.
    const Json expectedDisplayName =
        displayName.is_string() && !displayName.get_ref<const std::string&>().empty() ? displayName
                                                                                      : asked.at("legal_name");
    const bool same = sameText(answer, asked, "pharmacy_id") && sameText(answer, asked, "code") &&
                      sameText(answer, asked, "legal_name") &&
                      memberOrNull(answer, "display_name") == expectedDisplayName;
    if (!same) {
        throw FormatException("Supplier response differs from original request");
    }
}

}  // namespace tovera
