/*
 * Reads typed expiry dates and works out the amounts of a warehouse line. WarehouseExpiry::parse
 * normalises the text, tries the month shape and then the day shape through digitGroups, and
 * checks the numbers against the calendar before it builds the stored forms. The WarehouseLine
 * methods store no results: they compute from the typed texts on each call, and
 * openingBaseQuantity builds on receivedQuantity.
 */
#include "features/warehouse/warehouse_lines.h"

#include <vector>

#include "main_runtime/catalogue/unit_amounts.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/text.h"
#include "protocol/receiving/receipt_bonus.h"

namespace tovera {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The "/"-separated groups of digits of `text`, each within its width bounds;
// none when the text has another shape.
std::optional<std::vector<int>> digitGroups(std::string_view text, const std::vector<std::pair<int, int>>& widths) {
    std::vector<int> values;
    std::size_t at = 0;
    for (std::size_t group = 0; group < widths.size(); ++group) {
        if (group > 0) {
            if (at >= text.size() || text[at] != '/') return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        const int width = static_cast<int>(at - start);
        // The upper width, four digits at most here, keeps std::stoi in range, and the lower width
        // of one keeps it from an empty text.
        if (width < widths[group].first || width > widths[group].second) return std::nullopt;
        values.push_back(std::stoi(std::string(text.substr(start, width))));
    }
    if (at != text.size()) return std::nullopt;
    return values;
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string yearMonth(int year, int month) { return std::to_string(year) + "-" + twoDigits(month); }

// The Gregorian calendar's last day of the month.
int lastDay(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February has 29 days in 2028 and 2000 but 28 in 2100. Callers check the month first, as it
    // indexes kDays.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<WarehouseExpiry> WarehouseExpiry::parse(std::string_view text) {
    std::string normal = typedDecimal(text);
    // With dashes turned into slashes one shape check serves both, so 11-2027 reads like 11/2027.
    for (char& c : normal) {
        if (c == '-') c = '/';
    }
    normal = std::string(trimWhiteSpace(normal));
    if (const auto month = digitGroups(normal, {{1, 2}, {4, 4}})) {
        const int m = (*month)[0];
        const int y = (*month)[1];
        if (m < 1 || m > 12) return std::nullopt;
        const std::string original = yearMonth(y, m);
        return WarehouseExpiry(original + "-" + twoDigits(lastDay(y, m)), "MONTH", original);
    }
    if (const auto date = digitGroups(normal, {{1, 2}, {1, 2}, {4, 4}})) {
        const int d = (*date)[0];
        const int m = (*date)[1];
        const int y = (*date)[2];
        // The month is tested before lastDay uses it: 5/13/2027 fails on the month, 29/2/2027 on
        // the day.
        if (m < 1 || m > 12 || d < 1 || d > lastDay(y, m)) return std::nullopt;
        const std::string day = yearMonth(y, m) + "-" + twoDigits(d);
        return WarehouseExpiry(day, "DAY", day);
    }
    return std::nullopt;
}

std::string WarehouseLine::paidAmount() const { return receiptPaidAmount(quantity_, cost_); }

std::string WarehouseLine::receivedQuantity() const { return receiptReceivedQuantity(bonus_, quantity_); }

// With 10 units at 12, a bonus of 2 and a factor of 10, 120 is paid for 12 x 10 base units, so one
// costs 1.
std::string WarehouseLine::receiptCost() const {
    return receiptUnitCost(Quantity(bonus_).toWire(), unit_.factor().toWire(), Quantity(quantity_).toWire(),
                           Money(cost_).toWire());
}

std::string WarehouseLine::openingBaseQuantity() const {
    // Both at six decimals: the product has twelve, of which six are cut.
    const BigInteger product = Quantity(receivedQuantity()).units() * unit_.factor().units();
    // 4 received at a factor of 10 is 4000000 x 10000000; dividing by 1000000 leaves 40000000,
    // which is 40 in millionths.
    return Quantity::fromUnits(product / 1000000).toWire();
}

std::string WarehouseLine::baseUnitCost() const { return perUnit(cost_, unit_.factor().toWire(), "1"); }

}  // namespace tovera
