#include "protocol/sync/operation_envelope.h"

#include <algorithm>
#include <array>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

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

bool hasExactlyEnvelopeKeys(const Json& envelope) {
    if (envelope.size() != kEnvelopeKeys.size()) {
        return false;
    }
    return std::all_of(kEnvelopeKeys.begin(), kEnvelopeKeys.end(),
                       [&](std::string_view key) { return envelope.contains(key); });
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
                                            const SupportedOperation& operation, const Json& payload) {
    Json envelope = Json::object();
    envelope["id"] = std::move(id);
    envelope["pharmacy_id"] = std::move(pharmacyId);
    envelope["branch_id"] = std::move(branchId);
    envelope["terminal_id"] = std::move(terminalId);
    envelope["local_sequence"] = localSequence.toWire();
    envelope["operation_type"] = operation.operationType();
    envelope["schema_version"] = operation.schemaVersion();
    envelope["payload_hash"] = WireJson::bundleHash(payload);
    envelope["payload"] = payload;
    return restore(WireJson::javascript(envelope));
}

OperationEnvelope OperationEnvelope::restore(std::string_view bytes) {
    // The strict reader refuses malformed UTF-8 along with malformed JSON.
    const Json envelope = parseJsonText(bytes);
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
    std::string id = uuidField(envelope, "id");
    std::string pharmacyId = uuidField(envelope, "pharmacy_id");
    std::string branchId = uuidField(envelope, "branch_id");
    std::string terminalId = uuidField(envelope, "terminal_id");
    const ProtocolInt64 localSequence = int64Field(envelope, "local_sequence", true);
    const std::string operationType = stringField(envelope, "operation_type");
    const std::string schemaVersion = stringField(envelope, "schema_version");
    SupportedOperation operation = SupportedOperation::parse(operationType, schemaVersion);
    return OperationEnvelope(std::string(bytes), std::move(id), std::move(pharmacyId), std::move(branchId),
                             std::move(terminalId), std::move(payloadHash), localSequence, std::move(operation));
}

Json OperationEnvelope::payload() const { return parseJsonText(bytes_).at("payload"); }

}  // namespace tovera
