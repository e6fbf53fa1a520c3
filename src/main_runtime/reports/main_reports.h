#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/reports/main_report_source.h"
#include "protocol/reports/closing_shift.h"
#include "protocol/reports/sales_reports.h"

namespace tovera {

// A moment placed on the pharmacy's clock: its business date and the minute
// of that business day counted from the day start (0 to 1439).
struct BusinessMinute {
    std::string date;
    int minute = 0;
};

// What one shift's figures are worked out from.
struct ClosingShiftInput {
    std::string businessDate;
    std::vector<ShiftCustomerPayment> customerPayments;
    // "HH:MM" at which the business day starts.
    std::string dayStart;
    // "HH:MM": the shift's first minute and the first minute after it.
    std::string from;
    std::vector<ReportOrder> orders;
    std::vector<ShiftManagementPayout> payouts;
    bool payoutsLive = false;
    std::vector<ReportRefund> refunds;
    std::vector<ShiftSupplierPayment> supplierCash;
    std::function<BusinessMinute(const ProtocolInstant&)> slotOf;
    std::string to;
};

// The money the shift moved, per payment method, with its payouts and supplier
// cash. A shift from and to the same minute of the business day fails with
// "From must be before To", except from and to both at the day start: the whole day.
ClosingShift closingShift(const ClosingShiftInput& input);

// Minutes from the wall-clock time `base` forward to `time` ("HH:MM" both), 0 to 1439.
int shiftMinute(std::string_view time, std::string_view base);

// "HH:MM" of a minute of the clock, 0 to 1439.
std::string clockText(int minutes);

// The first of the 30 business days that end with `today`.
std::string mainFirstDay(std::string_view today);

// The sales of the 30 business days that end with `today`, for one branch, in
// the shape of the cloud service's sales report.
SalesReport mainSalesReport(const std::string& branchId, const std::string& branchName,
                            const std::vector<ReportOrder>& orders, const std::vector<ReportRefund>& refunds,
                            const std::string& today);

}  // namespace tovera
