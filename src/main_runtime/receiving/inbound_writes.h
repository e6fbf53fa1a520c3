#pragma once

#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class InitializationItem;
class MainStoreScope;
class MainTransaction;

// One received line as the new lot it opens, from a purchase or a transfer receipt.
struct InboundLine {
    const Json& json;  // the line's object, for its expiry texts and recall companion
    const std::string& batchId;
    const std::string& stockId;
    const std::string& lotId;
    const std::string& inMovementId;
    const std::string& precision;
    const Quantity& quantity;
    const Money& cost;
    const ProtocolInstant& lotReceivedAt;
};

// The provisional batch, stock and lot rows, the inbound stock effect and, for a
// line with a recall companion, its zero effect and "MAIN_LOCAL_RECEIPT_RECALL"
// document; the lot then starts wholly in quarantine.
void writeInboundLine(const MainTransaction& transaction, const InboundLine& line, const Json& batch,
                      const Json& stock);

// The record a receipt writes when it first establishes a product here.
Json establishmentRecord(const MainStoreScope& scope, const std::string& receiptId, const std::string& businessDate,
                         std::string_view sourceKind, const std::string& appliedAt, const InitializationItem& item);

// The receipt's result completed with the products it established here and
// its local state, kept with its raw payload and confirmation time as the
// `documentKind` document of the receipt.
Json keepReceiptResult(const MainTransaction& transaction, std::string_view documentKind, const std::string& receiptId,
                       Json result, Json established, const std::string& rawPayload, const std::string& confirmedAt);

}  // namespace tovera
