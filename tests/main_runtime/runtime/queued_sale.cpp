/*
 * Prices the order of a counter sale once, then runs its open, approve and cash payment steps as
 * actions on a runtime's queue. Each queued step gets its own copy of the order, while all steps
 * share one holder for the total: the approval fills it and the payment reads it, so step 1 must
 * have ended before step 2 runs. Request ids follow from the sale number and the step.
 */
#include "main_runtime/runtime/queued_sale.h"

#include <utility>
#include <vector>

#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/seeded_orders.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera::test {

QueuedSale::QueuedSale(const MainRuntime& runtime, unsigned long long number)
    : number_(number),
      order_(quoteOn(runtime.services().storage(), {boxes(1, "1")}, std::nullopt, orderId(number))) {}

std::string QueuedSale::orderId(unsigned long long number) { return countedId(0x7, number); }

std::string QueuedSale::requestId(unsigned long long number, int step) {
    // Sale 2 takes the counts 6, 7 and 8 and sale 3 starts at 9, so no two steps share a request
    // while step stays below kSteps.
    return countedId(0x3, number * kSteps + static_cast<unsigned long long>(step));
}

QCoro::Task<MainRuntimeSnapshot> QueuedSale::step(MainRuntime& runtime, int step) const {
    // The runtime is held by pointer and must outlive the queued action; the rest is copied, so
    // the QueuedSale may go first.
    MainRuntime::Action action = [runtime = &runtime, number = number_, order = order_, total = total_, step] {
        return perform(runtime, number, order, total, step);
    };
    return runtime.execute(std::move(action));
}

QCoro::Task<void> QueuedSale::perform(MainRuntime* runtime, unsigned long long number, CommercialOrder order,
                                      std::shared_ptr<std::optional<std::string>> total, int step) {
    QCoro::Task<MainSaleContext> reading = runtime->mainSaleContext();
    const MainSaleContext context = co_await std::move(reading);
    MainOrderService& orders = runtime->orders();
    const std::string request = requestId(number, step);
    if (step == 0) {
        QCoro::Task<StoredLocalResult> opening = orders.open(order, context, request);
        co_await std::move(opening);
    } else if (step == 1) {
        QCoro::Task<StoredLocalResult> approving = orders.approve(context, "1", order.id(), request);
        const StoredLocalResult approved = co_await std::move(approving);
        // The approval fixes the total.
        *total = approved.envelope().payload().at("order").at("grand_total").get<std::string>();
    } else {
        // The total is kept in memory, so a fresh QueuedSale of the same number cannot pay an
        // order another one approved.
        if (!*total) throw StateError("Sale " + std::to_string(number) + " was not approved");
        QCoro::Task<EffectivePaymentPolicy> policing = runtime->paymentCommands().appliedPolicy();
        const EffectivePaymentPolicy policy = co_await std::move(policing);
        std::vector<PaymentCapture> cash{
            PaymentCapture::cash(**total, "2025-03-01T10:00:00Z", countedId(0x1c, number))};
        QCoro::Task<StoredLocalResult> capturing =
            orders.capture(context, "2", order.id(), policy.appliedChangeId(), policy.effectiveVersion().toWire(),
                           std::move(cash), request);
        co_await std::move(capturing);
    }
}

}  // namespace tovera::test
