/*
 * Decodes the answer to an uploaded envelope and ties it to that envelope. Both fromHttp and
 * fromHttpJson lead into decode, which checks the identifying members, the status and its fit with
 * the HTTP code, then keeps the whole body. requireMatches is a separate second step that compares
 * the kept body with the envelope, so callers must run it before acting on the receipt.
 */
#include "protocol/sync/bundle_receipt.h"

#include <array>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// A new status must be added here or decode refuses it; statusFitsHttp then ties it to 201 unless
// it is "REJECTED".
constexpr std::array<std::string_view, 5> kStatuses = {
    "RECEIVED", "APPLYING", "APPLIED", "REJECTED", "RECONCILIATION_REQUIRED",
};

bool isKnownStatus(std::string_view status) {
    return isOneOf(status, kStatuses);
}

// 201 answers every status but a rejection, which comes with 422.
bool statusFitsHttp(std::string_view status, int httpStatus) {
    // So 422 with "APPLIED", 201 with "REJECTED" and any status with 200 are all refused.
    if (httpStatus == 422) {
        return status == "REJECTED";
    }
    return httpStatus == 201 && status != "REJECTED";
}

}  // namespace

BundleReceipt::BundleReceipt(std::string status, std::optional<std::string> errorCode, Json object,
                             std::string rawText)
    : status_(std::move(status)),
      errorCode_(std::move(errorCode)),
      object_(std::move(object)),
      rawText_(std::move(rawText)) {}

BundleReceipt BundleReceipt::fromHttp(int httpStatus, std::string_view rawText) {
    return decode(httpStatus, parseJsonText(rawText), std::string(rawText));
}

BundleReceipt BundleReceipt::fromHttpJson(int httpStatus, const Json& body) {
    return decode(httpStatus, body, std::nullopt);
}

BundleReceipt BundleReceipt::decode(int httpStatus, const Json& body, std::optional<std::string> rawText) {
    if (!body.is_object()) {
        throw FormatException("Expected direct bundle receipt");
    }
    // These results are dropped because the calls serve as checks; the values stay in the body,
    // where requireMatches reads them.
    uuidField(body, "id");
    uuidField(body, "pharmacy_id");
    uuidField(body, "branch_id");
    uuidField(body, "terminal_id");
    int64Field(body, "local_sequence", true);
    std::string status = stringField(body, "status");
    if (!isKnownStatus(status) || !statusFitsHttp(status, httpStatus)) {
        throw FormatException("Unexpected bundle receipt status");
    }
    // A null revision is accepted, but one that is present must parse as a 64-bit integer.
    if (const auto revision = nullableString(body, "resulting_branch_revision")) {
        ProtocolInt64::parse(*revision);
    }
    std::optional<std::string> errorCode = nullableString(body, "error_code");
    // Received text is kept as it came; without it, the JSON is written out from the decoded body.
    std::string raw = rawText ? std::move(*rawText) : WireJson::javascript(body);
    return BundleReceipt(std::move(status), std::move(errorCode), body, std::move(raw));
}

void BundleReceipt::requireMatches(const OperationEnvelope& envelope) const {
    const SupportedOperation& operation = envelope.operation();
    // The values are owned strings, so a temporary such as the result of toWire() stays alive
    // through the loop. The sequence is compared in its wire text form.
    const std::array<std::pair<std::string_view, std::string>, 8> expected = {{
        {"id", envelope.id()},
        {"pharmacy_id", envelope.pharmacyId()},
        {"branch_id", envelope.branchId()},
        {"terminal_id", envelope.terminalId()},
        {"local_sequence", envelope.localSequence().toWire()},
        {"operation_type", operation.operationType()},
        {"schema_version", operation.schemaVersion()},
        {"payload_hash", envelope.payloadHash()},
    }};
    for (const auto& [key, value] : expected) {
        if (!memberIs(object_, key, value)) {
            throw FormatException("Bundle receipt does not match original immutable envelope");
        }
    }
}

}  // namespace tovera
