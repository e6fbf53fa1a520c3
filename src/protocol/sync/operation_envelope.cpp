/*
 * Creates operation envelopes and reads them back under the same rules. create writes the header,
 * appends the payload's text and hashes that text; restore parses the bytes, checks the key set
 * and the payload hash, then reads the header fields. Both end in an OperationEnvelope that holds
 * the bytes and the checked values side by side. A change to what one side accepts must be made on
 * the other too, or create could write bytes that restore refuses.
 */
#include "protocol/sync/operation_envelope.h"

#include <algorithm>
#include <array>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/members.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/restored_envelope.h"

namespace tovera {

namespace {

// Type and version are matched as one text, so a known type with an unlisted version is refused:
// SALE_RETURN/3 passes, SALE_RETURN/4 does not. The array size has to change along with the
// entries.
constexpr std::array<std::string_view, 23> kSupportedPairs = {
    "ORDER_STATE/2",
    "ORDER_APPROVAL/2",
    "ORDER_PAYMENT/2",
    "ORDER_PAYMENT/3",
    "ORDER_PAYMENT/4",
    "ORDER_CLOSURE/2",
    "ORDER_CLOSURE/3",
    "SALE_RETURN/2",
    "SALE_RETURN/3",
    "CUSTOMER_PAYMENT/1",
    "PURCHASE_RECEIPT/2",
    "PURCHASE_RECEIPT/3",
    "PURCHASE_RECEIPT/4",
    "PURCHASE_RECEIPT/5",
    "PURCHASE_RECEIPT/6",
    "TRANSFER_RECEIPT/2",
    "TRANSFER_RECEIPT/3",
    // Accepted on restore; no command of this system creates it.
    "ZERO_ITEM_INITIALIZATION/1",
    "MAIN_COMMAND_APPLICATION/1",
    "RETAIL_DIRECTIVE_APPLICATION/1",
    "CALL_CENTER_ORDER_REJECTION/1",
    "SUPPLIER_RETURN/1",
    "SHIFT_COUNT/2",
};

// The nine keys, in the order create writes them.
constexpr std::array<std::string_view, 9> kEnvelopeKeys = {
    "id",
    "pharmacy_id",
    "branch_id",
    "terminal_id",
    "local_sequence",
    "operation_type",
    "schema_version",
    "payload_hash",
    "payload",
};

// Equal size plus every expected key present rules out extras: nine members that include all nine
// keys leave no place for another. The caller has already made sure that the value is an object.
bool hasExactlyEnvelopeKeys(const Json& envelope) {
    if (envelope.size() != kEnvelopeKeys.size()) {
        return false;
    }
    return std::all_of(kEnvelopeKeys.begin(), kEnvelopeKeys.end(),
                       [&](std::string_view key) { return envelope.contains(key); });
}

// Whether the value nests lists and objects more than `room` deep.
bool deeperThan(const Json& value, int room) {
    if (!value.is_structured()) return false;
    // Even an empty list or object counts as a level. For [[1]] with room 1, the outer list passes
    // room 0 to the inner one, which is too deep; with room 2 only the scalar 1 is left and the
    // result is false. create passes one less than the depth limit because the envelope itself
    // takes a level. Recursion stops when the room runs out, however deep the value is.
    if (room == 0) return true;
    return std::any_of(value.begin(), value.end(), [room](const Json& item) { return deeperThan(item, room - 1); });
}

}  // namespace

SupportedOperation SupportedOperation::parse(std::string_view operationType, std::string_view schemaVersion) {
    std::string pair(operationType);
    pair += '/';
    pair += schemaVersion;
    if (std::find(kSupportedPairs.begin(), kSupportedPairs.end(), pair) == kSupportedPairs.end()) {
        throw FormatException("Unsupported operation/schema pair");
    }
    return SupportedOperation(std::string(operationType), std::string(schemaVersion));
}

ServerCommandHash ServerCommandHash::parse(std::string_view text) {
    requireSuppliedHash(text);
    return ServerCommandHash(std::string(text));
}

OperationEnvelope::OperationEnvelope(std::string bytes, std::string id, std::string pharmacyId, std::string branchId,
                                     std::string terminalId, std::string payloadHash, ProtocolInt64 localSequence,
                                     SupportedOperation operation)
    : bytes_(std::move(bytes)),
      id_(std::move(id)),
      pharmacyId_(std::move(pharmacyId)),
      branchId_(std::move(branchId)),
      terminalId_(std::move(terminalId)),
      payloadHash_(std::move(payloadHash)),
      localSequence_(localSequence),
      operation_(std::move(operation)) {}

OperationEnvelope OperationEnvelope::create(std::string id, std::string pharmacyId, std::string branchId,
                                            std::string terminalId, const ProtocolInt64& localSequence,
                                            const SupportedOperation& operation, const Json& payload,
                                            std::optional<std::string_view> writtenPayload) {
    // The payload is written and hashed once; the envelope's text is its header's
    // text with the payload's appended, which is what writing the whole would give.
    const std::string written = writtenPayload ? std::string() : WireJson::javascript(payload);
    // Views either the local text or the caller's buffer, which must stay alive during the call. A
    // supplied text must be the text of this very payload: the hash and bytes come from the text,
    // while the depth and object checks look at the payload, and nothing here compares the two.
    const std::string_view payloadText = writtenPayload ? *writtenPayload : std::string_view(written);
    Json header = Json::object();
    header["id"] = std::move(id);
    header["pharmacy_id"] = std::move(pharmacyId);
    header["branch_id"] = std::move(branchId);
    header["terminal_id"] = std::move(terminalId);
    header["local_sequence"] = localSequence.toWire();
    header["operation_type"] = operation.operationType();
    header["schema_version"] = operation.schemaVersion();
    // Hashed over the same text that is appended below. restore computes its hash from the parsed
    // payload and has to arrive at this value.
    header["payload_hash"] = sha256Hex(payloadText);
    std::string bytes = WireJson::javascript(header);
    // Drops the header's closing brace so that the payload can follow as its last member; the
    // brace is added back at the end.
    bytes.pop_back();
    // The 12 extra bytes are the 11 characters of the payload key with its comma, quotes and
    // colon, plus the closing brace.
    bytes.reserve(bytes.size() + payloadText.size() + 12);
    bytes += R"(,"payload":)";
    bytes += payloadText;
    bytes += '}';

    // What restore would refuse of these bytes, in its order, without reading them back.
    if (deeperThan(payload, kMaxJsonDepth - 1)) throw FormatException("Invalid JSON text: nested too deeply");
    if (!payload.is_object()) throw FormatException("Expected object payload");
    // The header goes through the same field readers as in restore, so a bad id or sequence is
    // refused here in the same way. The operation needs no second check, as a SupportedOperation
    // is made by parse.
    std::string checkedId = uuidField(header, "id");
    std::string checkedPharmacy = uuidField(header, "pharmacy_id");
    std::string checkedBranch = uuidField(header, "branch_id");
    std::string checkedTerminal = uuidField(header, "terminal_id");
    const ProtocolInt64 sequence = int64Field(header, "local_sequence", true);
    return OperationEnvelope(std::move(bytes), std::move(checkedId), std::move(checkedPharmacy),
                             std::move(checkedBranch), std::move(checkedTerminal),
                             stringField(header, "payload_hash"), sequence, operation);
}

RestoredEnvelope RestoredEnvelope::restore(std::string_view bytes) {
    // The strict reader refuses malformed UTF-8 along with malformed JSON.
    Json envelope = parseJsonText(bytes);
    if (!envelope.is_object()) {
        throw FormatException("Expected envelope object");
    }
    if (!hasExactlyEnvelopeKeys(envelope)) {
        throw FormatException("Unexpected envelope keys");
    }
    std::string payloadHash = hashField(envelope, "payload_hash");
    // The hash is taken over the payload re-written, so white space between
    // tokens does not matter but member order and every value do.
    if (WireJson::bundleHash(objectField(envelope, "payload")) != payloadHash) {
        throw FormatException("Envelope integrity mismatch");
    }
    // The hash covers the payload alone, so each header field is validated on its own.
    std::string id = uuidField(envelope, "id");
    std::string pharmacyId = uuidField(envelope, "pharmacy_id");
    std::string branchId = uuidField(envelope, "branch_id");
    std::string terminalId = uuidField(envelope, "terminal_id");
    const ProtocolInt64 localSequence = int64Field(envelope, "local_sequence", true);
    const std::string operationType = stringField(envelope, "operation_type");
    const std::string schemaVersion = stringField(envelope, "schema_version");
    SupportedOperation operation = SupportedOperation::parse(operationType, schemaVersion);
    // Keeps the input bytes as they came, not a re-written form, so wireBytes returns exactly what
    // was restored. The payload can be moved out because nothing reads the parsed envelope
    // afterwards.
    return {OperationEnvelope(std::string(bytes), std::move(id), std::move(pharmacyId), std::move(branchId),
                              std::move(terminalId), std::move(payloadHash), localSequence, std::move(operation)),
            std::move(envelope["payload"])};
}

// Throws away the payload that was already parsed; a caller that needs both should use
// RestoredEnvelope::restore.
OperationEnvelope OperationEnvelope::restore(std::string_view bytes) { return RestoredEnvelope::restore(bytes).envelope; }

// Parses the whole envelope again on each call, so keep the result when using it repeatedly. Both
// factories guarantee that the key is there.
Json OperationEnvelope::payload() const { return parseJsonText(bytes_).at("payload"); }

}  // namespace tovera
