#pragma once

#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera::test {

// The service's receipt opens by echoing the envelope's identity, then its status;
// callers append whatever else their case needs.
inline Json receiptEchoing(const OperationEnvelope& envelope, const std::string& status) {
    return {{"id", envelope.id()},
            {"pharmacy_id", envelope.pharmacyId()},
            {"branch_id", envelope.branchId()},
            {"terminal_id", envelope.terminalId()},
            {"local_sequence", envelope.localSequence().toWire()},
            {"operation_type", envelope.operation().operationType()},
            {"schema_version", envelope.operation().schemaVersion()},
            {"payload_hash", envelope.payloadHash()},
            {"status", status}};
}

}  // namespace tovera::test
