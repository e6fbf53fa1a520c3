#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// One line of a supplier invoice as entered; quantities are decimal texts with
// at most 6 decimals, money texts at most 4, digits already ASCII.
struct ReceivingLineDraft {
    std::string productId;
    // The receiving unit, in which the quantities and the paid cost are counted.
    std::string packagingUnitId;
    std::string paidQuantity;
    // The net cost of one base unit after the bonus.
    std::string unitCost;
    // "0" when the field was left empty.
    std::string bonusQuantity = "0";
    std::string paidUnitCost;
    // The cost exactly as typed, in the cost unit.
    std::string typedCost;
    std::string costUnitId;
    std::optional<std::string> batchNumber;
    std::optional<std::string> expiry;
    std::optional<std::string> boxSellingPrice;
    std::optional<std::string> purchaseOrderLineId;

    friend bool operator==(const ReceivingLineDraft&, const ReceivingLineDraft&) = default;
};

// The receipt as the user confirmed it.
struct ReceivingDraft {
    std::string invoiceNumber;
    std::string supplierId;
    std::vector<ReceivingLineDraft> lines;
    std::optional<std::string> purchaseOrderId;
    // Money texts with exactly 4 decimals; cash paid only above 0.
    std::optional<std::string> invoiceTotal;
    std::optional<std::string> cashPaid;
};

// One prepared receipt command, kept as the writer's JSON text.
class ReceivingAction {
public:
    explicit ReceivingAction(std::string text) : text_(std::move(text)) {}

    const std::string& text() const noexcept { return text_; }
    // Fails with "Expected direct Full Sync object" for a text that is no object.
    Json toJson() const;
    std::string id() const;

    friend bool operator==(const ReceivingAction&, const ReceivingAction&) = default;

private:
    std::string text_;
};

// What the receiving screen shows of the Main, read in one transaction.
// Catalogue rows as a view lists them, read only: copies share one list, so a
// view handed out again copies none of its rows.
class ReceivingRows {
public:
    ReceivingRows() = default;
    ReceivingRows(std::shared_ptr<const std::vector<Json>> rows) : rows_(std::move(rows)) {}
    ReceivingRows(std::vector<Json> rows) : rows_(std::make_shared<const std::vector<Json>>(std::move(rows))) {}
    ReceivingRows(std::initializer_list<Json> rows) : ReceivingRows(std::vector<Json>(rows)) {}

    operator const std::vector<Json>&() const noexcept { return rows(); }
    const std::vector<Json>& rows() const noexcept;
    std::vector<Json>::const_iterator begin() const noexcept { return rows().begin(); }
    std::vector<Json>::const_iterator end() const noexcept { return rows().end(); }
    std::size_t size() const noexcept { return rows().size(); }
    bool empty() const noexcept { return rows().empty(); }
    const Json& operator[](std::size_t index) const { return rows()[index]; }
    // The rows of this copy alone, to change without touching the others.
    std::vector<Json>& edit();

private:
    std::shared_ptr<const std::vector<Json>> rows_;
};

struct ReceivingView {
    std::vector<Json> suppliers;
    ReceivingRows products;
    ReceivingRows units;
    std::vector<Json> orders;
    // Newest first, each with its "sync_state".
    std::vector<Json> receipts;
    // "MAIN_BLOCKED" while the Main's execution context cannot be established.
    std::optional<std::string> blocked;
    ReceivingRows orderLines;
};

// The unfinished receipt of one Main runtime, kept in memory between visits.
struct ReceivingPageDraft {
    std::optional<std::string> supplierId;
    std::optional<std::string> purchaseOrderId;
    std::string invoiceNumber;
    std::string invoiceTotal;
    std::string cashPaid;
    std::vector<ReceivingLineDraft> lines;
};

// The sum of the lines' paid amounts as money text with 4 decimals, or none
// when a line's numbers cannot be read.
std::optional<std::string> receivingLinesTotal(const std::vector<ReceivingLineDraft>& lines);

}  // namespace tovera
