#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// Keyed texts in the order they were entered.
using OrderedTexts = std::vector<std::pair<std::string, std::string>>;

// What the user entered for one transfer receipt.
struct TransferReceivingDraft {
    // The receipt number, trimmed.
    std::string number;
    // Allocation id to the base quantity received now, in the order of the view's lines.
    OrderedTexts portions;
    // Pharmacy product id to the BOX price typed for a product never stocked here, trimmed.
    OrderedTexts boxPrices;

    friend bool operator==(const TransferReceivingDraft&, const TransferReceivingDraft&) = default;
};

// One prepared transfer receipt, kept as the wire writer's JSON text:
// id, schema_version, raw_payload, context, review.
class TransferReceiptAction {
public:
    explicit TransferReceiptAction(std::string text) : text_(std::move(text)) {}

    const std::string& text() const noexcept { return text_; }
    // Fails with "Expected direct Full Sync object" for a text that is no object.
    Json toJson() const;
    std::string id() const;

    friend bool operator==(const TransferReceiptAction&, const TransferReceiptAction&) = default;

private:
    std::string text_;
};

// One incoming transfer as the receiving screen shows it.
struct TransferReceivingView {
    std::string id;
    // "" when the transfer has no request number.
    std::string number;
    std::string source;
    std::string destination;
    std::string status;
    // One object per allocation, in the transfer's order: the allocation's keys, then
    // the unit keys when known, name, name_ar when known, batch, product_id,
    // initialized and blocked.
    std::vector<Json> lines;
    // "MAIN_BLOCKED" or "TRANSFER_NOT_RECEIVABLE" when the transfer cannot be received.
    std::optional<std::string> blocked;
};

}  // namespace tovera
