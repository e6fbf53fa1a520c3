#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/banks/card_fee_check.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/accounting/money.h"

namespace tovera::banks {

// What the card-sales matching page reads for one bank line.
struct CardSalesData {
    // None when the statement's account is not among those the user may read.
    std::optional<MoneyPlace> bank;
    StatementLine line;
    // The methods waiting in transit for this bank account, not cleared by hand.
    std::vector<TransitMethod> methods;
    Statement statement;
    std::vector<CardSuggestion> suggestions;
};

// One business date of the chosen method: every branch's day of that date.
struct CardDate {
    std::string date;
    std::vector<const TransitDay*> days;
    BigInteger total;
    // Every day of the date is ticked.
    bool ticked = false;
};

// The chosen payment method and the ticked sales days of the card-sales
// match, with what they add up to. The first choice is the service's first
// suggestion; a date is ticked or unticked with all its branches' days.
class CardSalesState {
public:
    explicit CardSalesState(const CardSalesData& data);

    const CardSalesData& data() const noexcept { return data_; }
    // The chosen method, or null.
    const TransitMethod* method() const;
    // Another method, ticked with the days its suggestions propose.
    void choose(const std::string& methodId);
    // Ticks or unticks every day of a date.
    void tick(const std::string& date, bool on);

    // The chosen method's days by date, oldest first.
    std::vector<CardDate> dates() const;
    BigInteger tickedSales() const;
    // Dates whose every day is ticked.
    int tickedDates() const;
    // The ticked day ids in business-date order.
    std::vector<std::string> tickedIds() const;
    FeeCheck feeCheck() const;
    bool matchable() const { return method() != nullptr && !ticked_.empty(); }

private:
    // The chosen method's days in business-date order.
    std::vector<const TransitDay*> days() const;
    bool isTicked(const std::string& dayId) const;

    const CardSalesData& data_;
    std::optional<std::string> method_;
    std::vector<std::string> ticked_;
};

}  // namespace tovera::banks
