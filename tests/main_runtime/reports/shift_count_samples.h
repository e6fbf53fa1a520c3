#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main_runtime/write/main_clock.h"
#include "protocol/reports/closing_shift.h"

namespace tovera::test {

// A shift of 2025-03-01 whose Cash took `cash` and refunded `refunds`
// hundredths, with one payout and one supplier payment of those amounts when
// not zero. Its payouts were read live unless told.
inline ClosingShift closingShift(const std::string& from, const std::string& to, std::int64_t cash = 0,
                                 std::int64_t refunds = 0, std::int64_t payout = 0, std::int64_t supplier = 0,
                                 bool payoutsLive = true, const std::string& businessDate = "2025-03-01") {
    std::vector<ShiftMethod> methods{ShiftMethod("Cash", ReportAmount(cash), ReportAmount(refunds), ReportAmount(0),
                                                 ReportAmount(payout), ReportAmount(supplier))};
    std::vector<ShiftPayout> payouts;
    if (payout != 0) payouts.emplace_back("Owner", from, ReportAmount(payout), std::nullopt);
    std::vector<ShiftSupplierCash> suppliers;
    if (supplier != 0) {
        suppliers.emplace_back("Supplier", std::vector<ShiftSupplierCashEntry>{{ReportAmount(supplier), "R-1", from}});
    }
    return ClosingShift(businessDate, from, to, std::move(methods), std::move(payouts), payoutsLive,
                        std::move(suppliers));
}

// The clock of a pharmacy in Riyadh (always +03:00) whose day starts at `dayStart`.
inline MainPharmacyClock riyadhClock(const std::string& dayStart) {
    return MainPharmacyClock(
        Json{{"country_code", "SA"}, {"business_day_start_time", dayStart + ":00"}, {"dst_enabled", false}});
}

}  // namespace tovera::test
