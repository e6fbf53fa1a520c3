/*
 * Keeps catalogue rows in parts that copies share, and sums the paid amounts of receipt lines. A
 * row is found by dividing its index by partSize_, so each part but the last must be full. Copies
 * point to the same parts until edit() gives one of them a part of its own.
 */
#include "features/receiving/receiving_records.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/receiving/receipt_bonus.h"

namespace tovera {

namespace {

// Rows a changed row copies with it.
constexpr std::size_t kPartRows = 128;

}  // namespace

ReceivingRows::ReceivingRows(std::shared_ptr<const std::vector<Json>> rows) {
    if (!rows || rows->empty()) return;
    size_ = rows->size();
    partSize_ = size_;
    parts_.push_back(std::const_pointer_cast<std::vector<Json>>(std::move(rows)));
    borrowed_ = true;
}

ReceivingRows::ReceivingRows(std::vector<Json> rows) : partSize_(kPartRows), size_(rows.size()) {
    for (std::size_t first = 0; first < rows.size(); first += kPartRows) {
        const auto from = rows.begin() + std::ptrdiff_t(first);
        const auto to = rows.begin() + std::ptrdiff_t(std::min(rows.size(), first + kPartRows));
        parts_.push_back(
            std::make_shared<std::vector<Json>>(std::make_move_iterator(from), std::make_move_iterator(to)));
    }
}

Json& ReceivingRows::edit(std::size_t index) {
    // Rows taken over as one shared part are first copied into parts of 128, which also clears
    // borrowed_. Row 300 then lies in part 2 at place 44.
    if (borrowed_) *this = ReceivingRows(toVector());
    std::shared_ptr<std::vector<Json>>& part = parts_.at(index / partSize_);
    // Another copy holding the part keeps it as it was.
    if (part.use_count() > 1) part = std::make_shared<std::vector<Json>>(*part);
    return part->at(index % partSize_);
}

Json ReceivingAction::toJson() const { return syncObject(text_); }

std::string ReceivingAction::id() const { return stringField(toJson(), "id"); }

std::optional<std::string> receivingLinesTotal(const std::vector<ReceivingLineDraft>& lines) {
    BigInteger total = 0;
    try {
        for (const ReceivingLineDraft& line : lines) {
            // Built just to check the texts: one that throws FormatException makes the whole total
            // none, not a smaller sum.
            Quantity(line.paidQuantity);
            Money(line.paidUnitCost);
            total += Money(receiptPaidAmount(line.paidQuantity, line.paidUnitCost)).units();
        }
        return Money::fromUnits(total).toWire();
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

}  // namespace tovera
