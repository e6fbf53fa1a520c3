#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// Checks that purchase and transfer receipts make alike of their lines.
namespace tovera {

class InitializationManifest;
class LotExpiry;

// The line's optional "recall_companion", checked against the line's base
// quantity (`quantityMessage` when it differs). Only its "recall_id",
// "line_id" and "movement_id" are returned, for the payload's identity check;
// none without a companion.
std::vector<std::string> readRecallCompanion(const Json& line, const Quantity& baseQuantity,
                                             std::string_view quantityMessage);

// One set of identifiers for a whole payload; a repeat fails with the message.
class PayloadIdentities {
public:
    explicit PayloadIdentities(std::string_view reusedMessage) : reusedMessage_(reusedMessage) {}
    void add(const std::string& id);
    void add(const std::vector<std::string>& ids);

private:
    std::string_view reusedMessage_;
    std::unordered_set<std::string> seen_;
};

// What a manifest lot must agree with on the receipt line that brought it in.
struct InboundLine {
    std::string_view id;
    std::string_view stockId;
    std::string_view batchId;
    std::string_view lotId;
    std::string_view inMovementId;
    const Quantity* quantity;
    const Money* cost;
    const LotExpiry* expiry;
    // Purchase lines only: the product authority and identifier the item must match.
    std::optional<std::string_view> kind;
    std::string_view productId;
};

struct InboundMessages {
    std::string_view sourceLineMissing;
    std::string_view differs;
};

// Every lot of every item names one of the lines and agrees with it.
void requireInitializationFromLines(const InitializationManifest& manifest, const std::vector<InboundLine>& lines,
                                    const InboundMessages& messages);

struct ReceiptTimes {
    ProtocolInstant receivedAt;
    ProtocolInstant confirmedAt;
};

// "received_at", then "confirmed_at" of the receipt object; the goods may not
// arrive after the confirmation, else `message`.
ReceiptTimes readReceiptTimes(const Json& receipt, std::string_view message);

}  // namespace tovera
