#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class MainSaleContext;
class OriginalReturnSale;
class PaidReturnIntent;

// One chosen piece of a return: a quantity, in the line's sale unit, of one
// lot allocation of one original line.
struct ReturnDraftPortion {
    std::string orderLineId;
    std::string saleAllocationId;
    std::string quantity;
};

// What the cashier chose to take back from one sale.
class ReturnDraft {
public:
    ReturnDraft(bool toAccount, std::string orderId, std::string createdByUserId,
                std::vector<ReturnDraftPortion> portions, std::optional<Json> returnNote = std::nullopt)
        : toAccount_(toAccount), orderId_(std::move(orderId)), createdByUserId_(std::move(createdByUserId)),
          portions_(std::move(portions)), returnNote_(std::move(returnNote)) {}

    bool toAccount() const noexcept { return toAccount_; }
    const std::string& orderId() const noexcept { return orderId_; }
    const std::string& createdByUserId() const noexcept { return createdByUserId_; }
    const std::vector<ReturnDraftPortion>& portions() const noexcept { return portions_; }
    const std::optional<Json>& returnNote() const noexcept { return returnNote_; }

private:
    bool toAccount_;
    std::string orderId_;
    std::string createdByUserId_;
    std::vector<ReturnDraftPortion> portions_;
    std::optional<Json> returnNote_;
};

// One returned line as the refund split sees it.
struct ReturnedLineRecord {
    BigInteger base;  // base-unit millionths returned now
    std::string lineId;
    BigInteger refund;  // ten-thousandths of the line's gross refund
};

// Where a refund goes, in ten-thousandths.
struct CreditRefund {
    BigInteger account;
    BigInteger insurance;
    BigInteger money;
};

// Turns a draft into the intent the Main stores and sends for preparation:
// exact base quantities, cumulative prices, the fee of a whole return, the
// refund cap, and where the money goes back. Every identity is fresh.
class ReturnDraftBuilder {
public:
    static PaidReturnIntent build(const ReturnDraft& draft, const MainSaleContext& context,
                                  const OriginalReturnSale& sale);

    // The refund back over the sale's payments, only when the whole untouched
    // sale comes back and its payments can take it.
    static std::optional<Json> refundSplit(const OriginalReturnSale& sale,
                                           const std::map<std::string, BigInteger>& returnedByLine,
                                           const BigInteger& refundTotal, const std::string& refundId);
    static CreditRefund creditRefund(const OriginalReturnSale& sale, const BigInteger& refundTotal,
                                     const std::vector<ReturnedLineRecord>& records, bool toAccount);
    // The insurer's part of the returned lines, which stays with the insurer.
    static BigInteger insuranceReturnShare(const OriginalReturnSale& sale,
                                           const std::vector<ReturnedLineRecord>& records,
                                           const std::string& copayPercent, const std::string& discountPercent);
};

}  // namespace tovera
