/*
 * Drives a real Main runtime through a cash sale and then through the preparation and
 * authorization of a return, with the cloud's side played by a fake return service. A test calls
 * sellBoxes, then draftOf, intentOf and authorized in that order, each taking what the one before
 * gave. The remaining helpers read back what storage holds.
 */
#include "main_runtime/returns/paid_return_fixture.h"

#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/return_drafts.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {
void PaidReturnTest::SetUp() {
    SellingRuntimeTest::SetUp();
    openRuntime();
    // This needs the opened runtime, whose storage gives the scope.
    returns_.emplace(cloud_, runtime_->services().storage().scope(), activeLogin().token(), kSession,
                     [this] { return UtcDateTime{std::chrono::microseconds{clock_->now().microseconds()}}; });
}

void PaidReturnTest::TearDown() {
    // The service's clock lambda uses the fixture's clock_, so the service goes before the base
    // class takes its parts down.
    returns_.reset();
    SellingRuntimeTest::TearDown();
}

// The sale number seeds every id, so each sale in a test needs its own. Sale 1 uses request ids
// 511 to 514 and sale 2 uses 521 to 524; sale 46 would reach 961, where the ids of authorized
// begin.
std::string PaidReturnTest::sellBoxes(int sale, const std::string& boxes) {
    MainRuntime& runtime = *runtime_;
    MainStorage& storage = runtime.services().storage();
    const MainSaleContext context = runTask(runtime.mainSaleContext());
    const std::string orderId = countedId(0x7, sale);
    // The catalogue is read and the order priced inside one read transaction, so the order rests
    // on a single snapshot.
    const CommercialOrder order = runTask(storage.read([&](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const MainQuoteBuilder builder(catalogue, context.at());
        return builder.order({.businessDate = context.businessDate(), .customerId = kCustomer, .orderId = orderId,
                              .orderNumber = std::nullopt, .orderType = "PICK_UP"},
                             {builder.line({.id = countedId(0x9, sale), .discount = "0", .saleQuantity = boxes,
                                            .stockId = kCentralStock, .packagingUnitId = kBox})});
    }));
    const int request = 500 + 10 * sale;
    // A failed step shows up as an error in the snapshot and is only an expectation, so the later
    // steps still run. The actions may capture locals by reference because runTask finishes each
    // one before step returns.
    const auto step = [&](std::function<QCoro::Task<void>()> action) {
        const MainRuntimeSnapshot done = runTask(runtime.execute(std::move(action)));
        EXPECT_EQ(errorOf(done), "none");
    };
    step([&]() -> QCoro::Task<void> { co_await runtime.orders().open(order, context, testUuid(request + 1)); });
    step([&]() -> QCoro::Task<void> {
        co_await runtime.orders().approve(context, "1", orderId, testUuid(request + 2));
    });
    // The total comes from the newest outbox entry, so it must be read right after the approval,
    // before another operation is recorded. The cash then pays it exactly.
    const std::string grand =
        runTask(storage.outbox()).back().payload().at("order").at("grand_total").get<std::string>();
    // Capture and close both use this one reading of the policy.
    const EffectivePaymentPolicy policy = runTask(runtime.paymentCommands().appliedPolicy());
    const std::string version = policy.effectiveVersion().toWire();
    step([&]() -> QCoro::Task<void> {
        std::vector<PaymentCapture> cash{PaymentCapture::cash(grand, "2025-03-01T10:00:00Z", countedId(0x1c, sale))};
        co_await runtime.orders().capture(context, "2", orderId, policy.appliedChangeId(), version, std::move(cash),
                                          testUuid(request + 3));
    });
    step([&]() -> QCoro::Task<void> {
        co_await runtime.orders().closeOrder(context, "3", orderId, policy.appliedChangeId(), version,
                                             testUuid(request + 4));
    });
    return orderId;
}

OriginalReturnSale PaidReturnTest::sale(const std::string& orderId) {
    return runTask(runtime_->services().returnSales().loadOrder(orderId));
}

ReturnDraft PaidReturnTest::draftOf(const std::string& orderId, const std::string& quantity, std::optional<Json> note) {
    return returnDraftOf(sale(orderId), quantity, std::move(note));
}

PaidReturnIntent PaidReturnTest::intentOf(const ReturnDraft& draft) {
    const OriginalReturnSale original = sale(draft.orderId());
    const MainSaleContext context = runTask(runtime_->mainSaleContext());
    const PaidReturnIntent intent = ReturnDraftBuilder::build(draft, context, original);
    // The lambda outlives this call and therefore keeps its own copy of the sale.
    returns_->quoteWith([original](const Json& asked) { return paidQuote(asked, original); });
    return intent;
}

std::string PaidReturnTest::authorized(const PaidReturnIntent& intent, int request) {
    PaidReturnWorkflow& workflow = runtime_->services().paidReturnWorkflow();
    runTask(workflow.prepare(intent));
    const std::string id = intent.toJson().at("id");
    // Request 1 becomes testUuid(961); a separate authorization needs another number.
    const std::string requestId = testUuid(960 + request);
    runTask(workflow.authorize(id, requestId));
    return requestId;
}

std::string PaidReturnTest::stageOf(const std::string& returnId) {
    const std::optional<StoredPaidReturn> stored =
        runTask(runtime_->services().paidReturnWorkflow().state(returnId));
    return stored ? stored->stage() : "none";
}

// Takes the intent's id and gives the kinds oldest first, or an empty list for an unknown id.
std::vector<std::string> PaidReturnTest::historyOf(const std::string& returnId) {
    return runTask(runtime_->services().storage().read([returnId](StorageTransaction& transaction) {
        auto statement = transaction.connection().prepare(
            "SELECT kind FROM local_paid_return_history WHERE preparation_id=? ORDER BY sequence");
        statement.bindText(1, returnId);
        std::vector<std::string> kinds;
        while (statement.step()) kinds.push_back(statement.text(0));
        return kinds;
    }));
}

std::vector<OperationEnvelope> PaidReturnTest::returnsInOutbox() {
    std::vector<OperationEnvelope> found;
    // The loop owns the list it was given, so moving envelopes out leaves the stored outbox as it
    // was.
    for (OperationEnvelope& envelope : runTask(runtime_->services().storage().outbox())) {
        if (envelope.operation().operationType() == "SALE_RETURN") found.push_back(std::move(envelope));
    }
    return found;
}

}  // namespace tovera::test
