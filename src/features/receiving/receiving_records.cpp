#include "features/receiving/receiving_records.h"

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/receiving/receipt_bonus.h"

namespace tovera {

const std::vector<Json>& ReceivingRows::rows() const noexcept {
    static const std::vector<Json> kNone;
    return rows_ ? *rows_ : kNone;
}

std::vector<Json>& ReceivingRows::edit() {
    auto own = std::make_shared<std::vector<Json>>(rows());
    std::vector<Json>& rows = *own;
    rows_ = std::move(own);
    return rows;
}

Json ReceivingAction::toJson() const { return syncObject(text_); }

std::string ReceivingAction::id() const { return stringField(toJson(), "id"); }

std::optional<std::string> receivingLinesTotal(const std::vector<ReceivingLineDraft>& lines) {
    BigInteger total = 0;
    try {
        for (const ReceivingLineDraft& line : lines) {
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
