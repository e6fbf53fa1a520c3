/*
 * Keeps which payment method is chosen and which of its sales days are ticked, and derives totals
 * from them on demand. Only the method id and the ticked day ids are stored; dates(),
 * tickedSales() and tickedIds() walk the sorted days afresh, so they agree after every choose() or
 * tick(). feeCheck() then sets the ticked sales against the bank line's amount.
 */
#include "features/accounting/banks/card_sales_state.h"

#include <QString>

#include <algorithm>

#include "protocol/accounting/withholding.h"

namespace tovera::banks {
namespace {

std::optional<QString> qtext(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return QString::fromStdString(*value);
}

}  // namespace

// Holds a reference, not a copy: the data must outlive this object and the day and method pointers
// it hands out. With no suggestion the first method is chosen and nothing is ticked.
CardSalesState::CardSalesState(const CardSalesData& data) : data_(data) {
    if (!data_.suggestions.empty()) {
        method_ = data_.suggestions.front().methodId;
        for (const TransitDayRef& day : data_.suggestions.front().days) ticked_.push_back(day.id);
    } else if (!data_.methods.empty()) {
        method_ = data_.methods.front().id;
    }
}

// Also null when the chosen id is not among the methods, which leaves days() empty.
const TransitMethod* CardSalesState::method() const {
    if (!method_) return nullptr;
    const auto found = std::ranges::find(data_.methods, *method_, &TransitMethod::id);
    return found == data_.methods.end() ? nullptr : &*found;
}

void CardSalesState::choose(const std::string& methodId) {
    method_ = methodId;
    // Ticks belong to one method, so the old ones go first. Days from several suggestions for the
    // new method are gathered together.
    ticked_.clear();
    for (const CardSuggestion& suggestion : data_.suggestions) {
        if (suggestion.methodId != methodId) continue;
        for (const TransitDayRef& day : suggestion.days) ticked_.push_back(day.id);
    }
}

std::vector<const TransitDay*> CardSalesState::days() const {
    std::vector<const TransitDay*> sorted;
    if (const TransitMethod* chosen = method()) {
        for (const TransitDay& day : chosen->days) sorted.push_back(&day);
    }
    // Puts a date's days side by side, as dates() needs to group them; days of one date keep their
    // listed order.
    std::ranges::stable_sort(sorted, {}, &TransitDay::businessDate);
    return sorted;
}

bool CardSalesState::isTicked(const std::string& dayId) const { return std::ranges::find(ticked_, dayId) != ticked_.end(); }

void CardSalesState::tick(const std::string& date, bool on) {
    for (const TransitDay* day : days()) {
        if (day->businessDate != date) continue;
        // Erasing first keeps an id from being listed twice when a ticked date is ticked again.
        std::erase(ticked_, day->id);
        if (on) ticked_.push_back(day->id);
    }
}

std::vector<CardDate> CardSalesState::dates() const {
    std::vector<CardDate> grouped;
    for (const TransitDay* day : days()) {
        if (grouped.empty() || grouped.back().date != day->businessDate) grouped.push_back({day->businessDate, {}, 0, true});
        CardDate& date = grouped.back();
        date.days.push_back(day);
        date.total += amountUnits(day->amount);
        // One unticked day unticks the whole date. With branches of 600 and 400 and only the first
        // ticked, total is 1,000 and ticked is false, yet tickedSales() counts the 600.
        date.ticked = date.ticked && isTicked(day->id);
    }
    return grouped;
}

BigInteger CardSalesState::tickedSales() const {
    BigInteger sales = 0;
    for (const TransitDay* day : days()) {
        if (isTicked(day->id)) sales += amountUnits(day->amount);
    }
    return sales;
}

int CardSalesState::tickedDates() const {
    const std::vector<CardDate> all = dates();
    return static_cast<int>(std::ranges::count_if(all, &CardDate::ticked));
}

std::vector<std::string> CardSalesState::tickedIds() const {
    std::vector<std::string> ids;
    for (const TransitDay* day : days()) {
        if (isTicked(day->id)) ids.push_back(day->id);
    }
    return ids;
}

FeeCheck CardSalesState::feeCheck() const {
    const TransitMethod* chosen = method();
    // With no method there are no days either, so sales and the expected fee are 0 and the fee is
    // minus the received amount.
    return FeeCheck(amountUnits(data_.line.amount), chosen ? qtext(chosen->feeFixed) : std::nullopt,
                    chosen ? qtext(chosen->feePercent) : std::nullopt, tickedSales());
}

}  // namespace tovera::banks
