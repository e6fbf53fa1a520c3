#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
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
// Catalogue rows as a view lists them, read only: copies share the rows, kept
// in parts, so a view handed out again copies none of them and a changed row
// copies only its own part.
class ReceivingRows {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = const Json*;
        using reference = const Json&;

        Iterator() = default;
        Iterator(const ReceivingRows* rows, std::size_t index) : rows_(rows), index_(index) {}
        const Json& operator*() const { return (*rows_)[index_]; }
        const Json* operator->() const { return &(*rows_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const Iterator& left, const Iterator& right) { return left.index_ == right.index_; }

    private:
        const ReceivingRows* rows_ = nullptr;
        std::size_t index_ = 0;
    };

    ReceivingRows() = default;
    // Shares the rows, read only, as one part.
    ReceivingRows(std::shared_ptr<const std::vector<Json>> rows);
    ReceivingRows(std::vector<Json> rows);
    ReceivingRows(std::initializer_list<Json> rows) : ReceivingRows(std::vector<Json>(rows)) {}

    Iterator begin() const noexcept { return {this, 0}; }
    Iterator end() const noexcept { return {this, size_}; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const Json& operator[](std::size_t index) const { return (*parts_[index / partSize_])[index % partSize_]; }
    // The row of this copy alone, to change without touching the others.
    Json& edit(std::size_t index);
    std::vector<Json> toVector() const { return {begin(), end()}; }

private:
    // A part held by one copy alone is changed in place.
    std::vector<std::shared_ptr<std::vector<Json>>> parts_;
    std::size_t partSize_ = 1;
    std::size_t size_ = 0;
    // Rows shared from elsewhere, never changed in place.
    bool borrowed_ = false;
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
