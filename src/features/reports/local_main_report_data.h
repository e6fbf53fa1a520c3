#pragma once

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/reports/counted_cash_data.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/shift_to_close.h"
#include "protocol/reports/sales_reports.h"
#include "protocol/reports/stock_reports.h"

namespace tovera {

class MainReportSource;
class MainRuntime;
class ReceiptPrinter;

// The one way the Main's report screens reach the Main's own data, for one
// runtime: the 30-day sales, the expiration report and a shift's closing
// figures worked out locally, the business days, the count of a shift and
// its save, and the closing-shift slip. Nothing is cached but the last
// management payouts read online. Once the runtime is gone every operation
// fails with "Runtime closed".
class LocalMainReportData final : public CountedCashData {
    Q_OBJECT
public:
    using Printer = std::function<QCoro::Task<ReceiptPrinter*>()>;

    // `printer` gives this device's receipt printer, or none where it has no printer service.
    LocalMainReportData(MainRuntime& runtime, Printer printer, QObject* parent = nullptr);
    ~LocalMainReportData() override;

    QCoro::Task<SalesReport> sales();
    QCoro::Task<ExpirationReport> expiration();
    // "From must be before To" (a format error) for equal times other than both at the day start.
    QCoro::Task<ClosingShift> closingShift(std::string businessDate, std::string from, std::string to);
    // Today and every business date with a sale or a refund in the last 30 days, newest first.
    QCoro::Task<std::vector<std::string>> shiftDays();
    // "HH:MM".
    QCoro::Task<std::string> dayStart();
    QCoro::Task<std::optional<ShiftToClose>> shiftToCloseNow();
    QCoro::Task<CountedCashStatus> status(ClosingShift shift) override;
    // A kept count starts the automatic new day, without waiting for it.
    QCoro::Task<CountSaveResult> save(ClosingShift shift, std::string counted) override;
    // True once sent, false while no printer is chosen, none without a printer service.
    QCoro::Task<std::optional<bool>> print(ClosingShift shift, bool arabic, std::optional<ReportAmount> counted);

private:
    struct Names {
        std::string branch;
        int branches = 0;
        std::optional<std::string> pharmacy;
    };
    struct Payouts {
        std::vector<ShiftManagementPayout> entries;
        bool online = false;
    };

    MainRuntime& live() const;
    QCoro::Task<MainPharmacyClock> clock();
    QCoro::Task<std::string> today();
    QCoro::Task<Names> names();
    QCoro::Task<std::vector<ShiftSupplierPayment>> supplierCash();
    QCoro::Task<Payouts> payouts(UtcDateTime since);
    MainReportSource& source();
    MainShiftCounts& counts();

    QPointer<MainRuntime> runtime_;
    Printer printer_;
    std::unique_ptr<MainReportSource> source_;
    std::unique_ptr<MainShiftCounts> counts_;
};

}  // namespace tovera
