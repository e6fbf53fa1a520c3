/*
 * Takes one counter order from opening to closure on a real runtime, then checks the outbox it
 * leaves behind. The order is built in a storage read, and each of its four commands then goes
 * through execute, whose snapshot must carry no failure. The commands depend on each other:
 * approval needs the opened order, payment takes its amount from the approval's envelope, and
 * payment and closure share one payment policy.
 */
#include <gtest/gtest.h>

#include <QString>

#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

class RuntimeSaleTest : public SellingRuntimeTest {
protected:
    // The catalogue snapshot and the order built from it share one read transaction. The order id
    // is countedId(0x7, 1), which the test builds again for its later commands, so the two must
    // stay equal.
    CommercialOrder boxOrder(MainStorage& storage, const MainSaleContext& context) {
        return runTask(storage.read([&](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
            const MainQuoteBuilder builder(catalogue, context.at());
            return builder.order({.businessDate = context.businessDate(), .customerId = kCustomer,
                                  .orderId = countedId(0x7, 1), .orderNumber = std::nullopt, .orderType = "PICK_UP"},
                                 {builder.line({.id = countedId(0x9, 1), .discount = "0", .saleQuantity = "1",
                                                .stockId = kCentralStock, .packagingUnitId = kBox})});
        }));
    }
};

TEST_F(RuntimeSaleTest, ACounterOrderIsOpenedApprovedPaidAndClosedThroughTheOperationQueue) {
    MainRuntime& runtime = openRuntime();
    const MainSaleContext context = runTask(runtime.mainSaleContext());
    const CommercialOrder order = boxOrder(runtime.services().storage(), context);
    const std::string orderId = countedId(0x7, 1);

    // The body captures the test's locals by reference, which holds because runTask waits for its
    // answer before they go out of scope.
    const MainRuntimeSnapshot opened = runTask(runtime.execute([&]() -> QCoro::Task<void> {
        co_await runtime.orders().open(order, context, testUuid(501));
    }));
    EXPECT_EQ(errorOf(opened), "none");
    const MainRuntimeSnapshot approved = runTask(runtime.execute([&]() -> QCoro::Task<void> {
        co_await runtime.orders().approve(context, "1", orderId, testUuid(502));
    }));
    EXPECT_EQ(errorOf(approved), "none");
    // Opening took sequence 1, so approval brings the last sequence to 2.
    EXPECT_EQ(approved.lastSequence, "2");

    // Read before the payment is queued, while the approval is still the last envelope in the
    // outbox.
    const std::string grand = runTask(runtime.services().storage().outbox())
                                  .back().payload().at("order").at("grand_total").get<std::string>();
    const EffectivePaymentPolicy policy = runTask(runtime.paymentCommands().appliedPolicy());
    const std::string version = policy.effectiveVersion().toWire();
    // The literals "1", "2" and "3" given to approve, capture and closeOrder equal the number of
    // commands already committed for this order, so adding or moving a step means renumbering
    // them.
    const MainRuntimeSnapshot paid = runTask(runtime.execute([&]() -> QCoro::Task<void> {
        std::vector<PaymentCapture> cash{PaymentCapture::cash(grand, "2025-03-01T10:00:00Z", countedId(0x1c, 1))};
        co_await runtime.orders().capture(context, "2", orderId, policy.appliedChangeId(), version, std::move(cash),
                                          testUuid(503));
    }));
    EXPECT_EQ(errorOf(paid), "none");
    const MainRuntimeSnapshot closed = runTask(runtime.execute([&]() -> QCoro::Task<void> {
        co_await runtime.orders().closeOrder(context, "3", orderId, policy.appliedChangeId(), version, testUuid(504));
    }));
    EXPECT_EQ(errorOf(closed), "none");

    // Comparing the whole list fixes the order of the operations and also fails on an extra one.
    std::vector<std::string> operations;
    for (const OperationEnvelope& envelope : runTask(runtime.services().storage().outbox())) {
        operations.push_back(envelope.operation().operationType());
    }
    EXPECT_EQ(operations, (std::vector<std::string>{"ORDER_STATE", "ORDER_APPROVAL", "ORDER_PAYMENT", "ORDER_CLOSURE"}));
    EXPECT_EQ(published_.size(), 4u);
    runTask(runtime.close());
}

}  // namespace
}  // namespace tovera::test
