/*
 * Turns sales and customer payments read from the report source into positions on the pharmacy's
 * clock. The two reads run one after the other from the same first day, and each known time is
 * then converted by the same clock. The result is grouped by kind of movement, not sorted by time,
 * so callers must not rely on it being chronological.
 */
#include "main_runtime/reports/money_times.h"

#include "main_runtime/reports/main_report_source.h"
#include "protocol/core/calendar_months.h"

namespace tovera {

QCoro::Task<std::vector<BusinessMinute>> mainMoneyTimes(MainStorage& storage, MainPharmacyClock clock,
                                                        std::string businessDate) {
    const std::string from = plusDays(businessDate, -30);
    const MainReportSource source(storage);
    QCoro::Task<ReportSales> reading = source.sales(from);
    const ReportSales sales = co_await std::move(reading);
    QCoro::Task<std::vector<ShiftCustomerPayment>> readingPayments = source.customerPayments(from);
    const std::vector<ShiftCustomerPayment> payments = co_await std::move(readingPayments);

    // An upper bound for the reservation: payments and refunds without a time are counted here but
    // skipped below.
    std::size_t count = sales.refunds.size() + payments.size();
    for (const ReportOrder& order : sales.orders) count += order.payments.size();
    std::vector<BusinessMinute> times;
    times.reserve(count);
    const auto place = [&](const ProtocolInstant& at) {
        times.push_back({clock.businessDate(at), clock.minuteOfBusinessDay(at)});
    };
    for (const ReportOrder& order : sales.orders) {
        for (const ReportPayment& payment : order.payments) {
            if (payment.at) place(*payment.at);
        }
    }
    for (const ReportRefund& refund : sales.refunds) {
        if (refund.at) place(*refund.at);
    }
    for (const ShiftCustomerPayment& payment : payments) place(payment.at);
    co_return times;
}

}  // namespace tovera
