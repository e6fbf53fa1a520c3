/*
 * Builds the two requests of a waste cancellation and checks the answers to them.
 * WasteCancelRequest carries an id and a reason, and WasteCancellation accepts an answer only if
 * it repeats both for the expected user, branch, pharmacy and waste record.
 * WasteCancellationReceiptRequest then reports a final outcome with the hashes of the two
 * commands, and WasteCancellationReceipt compares the answer with that same request. The
 * constructors do the checking and throw on a mismatch, so the request object must be kept until
 * its answer has been read.
 */
#include "protocol/waste/waste_cancellation.h"

#include <array>
#include <utility>

#include "protocol/core/members.h"
#include "protocol/waste/waste_fields.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxReasonUnits = 2000;

// The proof ties the cancellation to the command it cancels. The five members are counted as a
// group, so a key added here also needs its own format check in checkCommandProof().
constexpr std::array<std::string_view, 5> kProofKeys{"original_operation_id", "cancellation_operation_id",
                                                     "terminal_id", "original_payload_hash",
                                                     "cancellation_payload_hash"};

// Accepts all five members or none, and none just for VOIDED. Three of five fail under any status,
// and a PENDING or EXECUTED answer without proof fails too. A member that is present but null
// counts as not given.
void checkCommandProof(const Json& cancellation, std::string_view status) {
    std::size_t given = 0;
    for (const std::string_view key : kProofKeys) {
        const Json* value = findMember(cancellation, key);
        given += value != nullptr && !value->is_null() ? 1 : 0;
    }
    if ((given > 0 && given < kProofKeys.size()) || (given == 0 && status != "VOIDED")) {
        throw FormatException("Incomplete Waste cancellation command proof");
    }
    if (given == kProofKeys.size()) {
        uuidField(cancellation, "original_operation_id");
        uuidField(cancellation, "cancellation_operation_id");
        uuidField(cancellation, "terminal_id");
        hashField(cancellation, "original_payload_hash");
        hashField(cancellation, "cancellation_payload_hash");
    }
}

}  // namespace

WasteCancelRequest::WasteCancelRequest(std::string requestId, std::string reason)
    : requestId_(std::move(requestId)), reason_(std::move(reason)) {
    // The checks run on the JSON that toJson() produces, so what is verified is what gets sent.
    // The members must be initialised first, which the initialiser list ensures.
    const Json request = toJson();
    uuidField(request, "request_id");
    wasteText(request, "reason", kMaxReasonUnits);
}

Json WasteCancelRequest::toJson() const { return Json{{"request_id", requestId_}, {"reason", reason_}}; }

WasteCancellation::WasteCancellation(const Json& object, std::string_view userId, std::string_view branchId,
                                     std::string_view pharmacyId, const WasteCancelRequest& request,
                                     std::string_view wasteId)
    : PlainJsonRecord(plainJsonText(object)), fields_(read(object, userId, branchId, pharmacyId, request, wasteId)) {}

WasteCancellation::Fields WasteCancellation::read(const Json& object, std::string_view userId,
                                                  std::string_view branchId, std::string_view pharmacyId,
                                                  const WasteCancelRequest& request, std::string_view wasteId) {
    Fields fields;
    // Scope is settled before the content: an answer meant for another user, branch, pharmacy,
    // request or waste record is refused before its status is looked at.
    wasteDecisionScope(object, userId, branchId, pharmacyId, request.requestId(), wasteId);
    // The reason must come back unchanged, so an answer to the same request id with a different
    // reason is not taken as this one's.
    if (!memberIs(object, "reason", request.reason())) {
        throw FormatException("Waste cancellation reason differs");
    }
    responseInstantField(object, "created_at");
    const Json* status = findMember(object, "status");
    if (!isOneOf(status, {"PENDING", "VOIDED", "EXECUTED"})) {
        throw FormatException("Unknown Waste cancellation status");
    }
    // Read after the list check above, which this dereference relies on. It is the one value the
    // record keeps in its fields.
    fields.status = status->get<std::string>();
    checkCommandProof(object, fields.status);
    const std::optional<std::string> resolvedAt = nullableString(object, "resolved_at");
    // Throws when both sides are equal: a PENDING answer with a resolution time, or a VOIDED or
    // EXECUTED one without it. In other words, resolved_at is present exactly when the
    // cancellation is no longer pending.
    if (resolvedAt.has_value() == (fields.status == "PENDING")) {
        throw FormatException("Waste cancellation resolution differs");
    }
    if (resolvedAt) {
        ProtocolInstant::parseResponse(*resolvedAt);
    }
    return fields;
}

WasteCancellationReceiptRequest::WasteCancellationReceiptRequest(std::string operationId, std::string payloadHash,
                                                                 std::string originalPayloadHash, std::string outcome)
    : operationId_(std::move(operationId)),
      payloadHash_(std::move(payloadHash)),
      originalPayloadHash_(std::move(originalPayloadHash)),
      outcome_(std::move(outcome)) {
    // uuidField reads a member of an object, so the bare id is wrapped in a one-member object to
    // go through the same check as ids in answers.
    uuidField(Json{{"operation_id", operationId_}}, "operation_id");
    // The parsed hashes are dropped and the original text is kept, because the receipt is later
    // compared with that text.
    ServerCommandHash::parse(payloadHash_);
    ServerCommandHash::parse(originalPayloadHash_);
    // PENDING is left out on purpose of the check: a receipt reports how the cancellation ended,
    // so just the two final statuses are valid.
    if (!isOneOf(outcome_, {"VOIDED", "EXECUTED"})) {
        throw FormatException("Waste cancellation requires known local outcome");
    }
}

Json WasteCancellationReceiptRequest::toJson() const {
    return Json{
        {"operation_id", operationId_},
        {"payload_version", 2},
        {"payload_hash", payloadHash_},
        {"original_payload_hash", originalPayloadHash_},
        {"outcome", outcome_},
    };
}

WasteCancellationReceipt::WasteCancellationReceipt(const Json& object, std::string_view cancellationId,
                                                   std::string_view terminalId,
                                                   const WasteCancellationReceiptRequest& request)
    : PlainJsonRecord(plainJsonText(object)) {
    // Only what the request writes is compared, and exactly.
    const Json sent = request.toJson();
    // The two ids may differ in letter case, while outcome and hashes must match exactly. Mind the
    // change of name: what the request sends as payload_hash comes back as
    // cancellation_payload_hash, and original_payload_hash keeps its name. Swapping the two hashes
    // would make a correct receipt fail.
    const bool same = sameIdIgnoringCase(Json(uuidField(object, "cancellation_id")), cancellationId) &&
                      sameIdIgnoringCase(Json(uuidField(object, "terminal_id")), terminalId) &&
                      memberIs(object, "outcome", sent.at("outcome").get<std::string>()) &&
                      memberIs(object, "original_payload_hash", sent.at("original_payload_hash").get<std::string>()) &&
                      memberIs(object, "cancellation_payload_hash", sent.at("payload_hash").get<std::string>());
    if (!same) {
        throw FormatException("Waste cancellation receipt differs");
    }
    // Checked for its format after the match; the parsed instant is not stored.
    responseInstantField(object, "recorded_at");
}

}  // namespace tovera
