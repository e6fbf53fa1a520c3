#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/reports/closing_shift.h"
#include "protocol/reports/report_amount.h"

namespace tovera {

class MainStorage;
class StorageTransaction;

// One payment's part of a closed sale, change given back left out.
struct ReportPayment {
    std::string id;
    // The payment method's name, else "Cash" or "Other payment".
    std::string name;
    ReportAmount share;
    // None when the capture time cannot be read: the payment then falls in no time window.
    std::optional<ProtocolInstant> at;
};

// One closed sale of the Main.
struct ReportOrder {
    std::string id;
    std::string businessDate;
    std::string orderType;
    ReportAmount grandTotal;
    ReportAmount taxTotal;
    ReportAmount discountTotal;
    // What the stock sold cost.
    ReportAmount cost;
    ReportAmount deliveryFee;
    std::vector<ReportPayment> payments;
};

// How part of a refund was paid out.
struct ReportRefundLine {
    std::string methodName;
    ReportAmount amount;
};

// One confirmed paid return.
struct ReportRefund {
    std::string originalOrderId;
    std::string businessDate;
    std::optional<ProtocolInstant> at;
    // What came back, at the return's grand total; `lines` hold the money paid out.
    ReportAmount amount;
    ReportAmount taxTotal;
    ReportAmount deliveryFeeRefund;
    std::vector<ReportRefundLine> lines;
};

// The closed sales of a period with the confirmed paid returns of its dates.
struct ReportSales {
    std::vector<ReportOrder> orders;
    std::vector<ReportRefund> refunds;
};

// A text as it is, any other JSON value as its JSON text.
std::string reportText(const Json& value);

// Exact hundredths as a report amount; beyond the 64-bit range an ArgumentError.
ReportAmount reportCents(const BigInteger& hundredths);

// The one reader of the Main's closed sales, confirmed paid returns and
// customer payments for its own reports: the local documents first, then what
// the installed checkpoint holds that the Main did not record itself. Each call
// is one read job; nothing is kept between calls.
class MainReportSource {
public:
    explicit MainReportSource(MainStorage& storage) : storage_(storage) {}

    // Closed, partly or fully returned sales of business date `from` or later,
    // each once, with the confirmed paid returns of those dates, in one read
    // job: the orders name the payment methods refunds went back to.
    QCoro::Task<ReportSales> sales(std::string from) const;
    // The Main's customer-account payments of business date `from` or later.
    QCoro::Task<std::vector<ShiftCustomerPayment>> customerPayments(std::string from) const;

    // Payments as shares of `grandTotal`: change comes out of the cash payments
    // first, in order, and what they cannot absorb is dropped. Named "Cash" or
    // "Other payment" only.
    static std::vector<ReportPayment> sharesOf(ReportAmount grandTotal, std::vector<ShiftPaymentShare> payments);
    // `name` when given, else "Cash" for the "CASH" method and "Other payment" otherwise.
    static std::string methodOf(const std::optional<std::string>& name, std::string_view method);

private:
    static std::vector<ReportOrder> ordersIn(const StorageTransaction& transaction, const std::string& from);
    static std::vector<ReportRefund> refundsIn(const StorageTransaction& transaction, const std::string& from,
                                               const std::vector<ReportOrder>& orders);
    static std::vector<Json> documents(const StorageTransaction& transaction, std::string_view kind);
    // The installed checkpoint's rows of each kind, in the order asked.
    static std::vector<std::pair<std::string, std::vector<Json>>> replica(const StorageTransaction& transaction,
                                                                          const std::vector<std::string>& kinds);
    static ReportAmount cost(const Json* allocations);
    // The same from (quantity, unit cost) pairs.
    static ReportAmount costOf(const Json& pairs);
    // A readable time, or none (logged) for text that is no instant.
    static std::optional<ProtocolInstant> instant(const Json& value);

    MainStorage& storage_;
};

}  // namespace tovera
