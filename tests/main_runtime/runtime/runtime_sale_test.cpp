#include <gtest/gtest.h>

#include <QString>

#include "main_runtime/runtime/runtime_fixture.h"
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

// The Main of the authority fixture carrying the seeded catalogue and lots under its own scope.
class RuntimeSaleTest : public MainRuntimeTest {
protected:
    void SetUp() override {
        MainRuntimeTest::SetUp();
        const SeededMainDatabase seed;
        for (const auto& [kind, rows] : seed.records().kinds) {
            // The fixture's own principal rows stand.
            if (kind.rfind("identity.", 0) == 0) continue;
            for (const Json& row : rows) {
                const Json scoped = Json::parse(inScope(WireJson::javascript(row)));
                addReplicaRow(kCheckpoint, kind, scoped, replicaKeyOf(scoped));
            }
        }
        // The payment frontend is found by its id key, as a downloaded checkpoint keys it.
        exec("DELETE FROM local_replica_rows WHERE kind='identity.terminals'");
        const Json main = terminalRow(scope().terminalId(), "MAIN", nullptr);
        addReplicaRow(kCheckpoint, "identity.terminals", main, replicaKeyOf(main));
        // Payments on this Main run under the installed policy without a payment terminal.
        addReplicaRow(kCheckpoint, "pos.branch_payment_policy",
                      Json{{"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()}, {"enabled", false},
                           {"payment_terminal_id", nullptr}, {"applied_change_id", nullptr},
                           {"effective_version", "0"}},
                      replicaKeyOf(Json{{"id", scope().branchId()}}));
        exec("INSERT INTO stock_baselines(lot_id,quantity) SELECT json_extract(raw_json,'$.id'),"
             "json_extract(raw_json,'$.physical_on_hand_projection') FROM local_replica_rows "
             "WHERE kind='inventory.inventory_lots'");
    }

    std::string inScope(std::string text) const {
        for (const auto& [from, to] : {std::pair{sample::kPharmacyId, scope().pharmacyId()},
                                       std::pair{sample::kBranchId, scope().branchId()},
                                       std::pair{sample::kTerminalId, scope().terminalId()}}) {
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
                text.replace(at, from.size(), to);
            }
        }
        return text;
    }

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

    const MainRuntimeSnapshot opened = runTask(runtime.execute([&]() -> QCoro::Task<void> {
        co_await runtime.orders().open(order, context, testUuid(501));
    }));
    EXPECT_EQ(errorOf(opened), "none");
    const MainRuntimeSnapshot approved = runTask(runtime.execute([&]() -> QCoro::Task<void> {
        co_await runtime.orders().approve(context, "1", orderId, testUuid(502));
    }));
    EXPECT_EQ(errorOf(approved), "none");
    EXPECT_EQ(approved.lastSequence, "2");

    const std::string grand = runTask(runtime.services().storage().outbox())
                                  .back().payload().at("order").at("grand_total").get<std::string>();
    const EffectivePaymentPolicy policy = runTask(runtime.paymentCommands().appliedPolicy());
    const std::string version = policy.effectiveVersion().toWire();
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
