#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

struct RestoredEnvelope;

// One of the operation type and schema version pairs the service accepts.
class SupportedOperation {
public:
    // "Unsupported operation/schema pair" for any other pair; the match is exact.
    static SupportedOperation parse(std::string_view operationType, std::string_view schemaVersion);

    const std::string& operationType() const noexcept { return operationType_; }
    const std::string& schemaVersion() const noexcept { return schemaVersion_; }

private:
    SupportedOperation(std::string operationType, std::string schemaVersion)
        : operationType_(std::move(operationType)), schemaVersion_(std::move(schemaVersion)) {}

    std::string operationType_;
    std::string schemaVersion_;
};

// A SHA-256 as the protocol writes it: 64 lower-case hexadecimal digits.
class ServerCommandHash {
public:
    // "Invalid supplied SHA-256" for any other text.
    static ServerCommandHash parse(std::string_view text);

    const std::string& text() const noexcept { return text_; }

private:
    explicit ServerCommandHash(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The unit of upload: one local command's operation. Its bytes are made once
// and never rewritten; whatever reads them back goes through restore, which
// checks them again.
class OperationEnvelope {
public:
    // Writes the envelope; refuses exactly what restoring its bytes would refuse.
    // `writtenPayload`, when given, is the payload as WireJson::javascript
    // writes it, so that a caller that has written it already does not write it again.
    static OperationEnvelope create(std::string id, std::string pharmacyId, std::string branchId,
                                    std::string terminalId, const ProtocolInt64& localSequence,
                                    const SupportedOperation& operation, const Json& payload,
                                    std::optional<std::string_view> writtenPayload = std::nullopt);
    static OperationEnvelope restore(std::string_view bytes);

    // The UTF-8 envelope text exactly as restored: what the outbox stores and
    // what is uploaded.
    std::string wireBytes() const { return bytes_; }
    // The payload, read from the bytes.
    Json payload() const;

    const std::string& id() const noexcept { return id_; }
    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& terminalId() const noexcept { return terminalId_; }
    const std::string& payloadHash() const noexcept { return payloadHash_; }
    const ProtocolInt64& localSequence() const noexcept { return localSequence_; }
    const SupportedOperation& operation() const noexcept { return operation_; }

private:
    friend struct RestoredEnvelope;
    OperationEnvelope(std::string bytes, std::string id, std::string pharmacyId, std::string branchId,
                      std::string terminalId, std::string payloadHash, ProtocolInt64 localSequence,
                      SupportedOperation operation);

    std::string bytes_;
    std::string id_;
    std::string pharmacyId_;
    std::string branchId_;
    std::string terminalId_;
    std::string payloadHash_;
    ProtocolInt64 localSequence_;
    SupportedOperation operation_;
};

}  // namespace tovera
