/*
 * Runs the counter controller over the Main's own backend and storage, from the first load to a
 * closed sale, and then reads the same database through a second controller. Failures of load()
 * and perform() are kept in the controller's error(), so a step is followed by a look at failure()
 * before the next one relies on the view. Steps on an existing order pass the version the view
 * holds at that moment, which ties them to the order the step before left behind. Beside the full
 * sale, the tests cover a refused batch, an action of another frontend and a journal with an
 * unknown version.
 */
#include <gtest/gtest.h>

#include "features/counter/counter_controller.h"
#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class CounterEndToEndTest : public CounterRuntimeTest {
protected:
    // The controller works on the backend it is given by reference, so declare the backend first
    // and let it outlive the controller.
    std::unique_ptr<CounterController> controllerOver(MainCounterBackend& backend, MainRuntime& runtime) {
        return std::make_unique<CounterController>(
            backend, [this] { return nextAction(); },
            [&runtime](std::function<void()> onEvent) {
                // Connected without a context object, so the link lasts until it is disconnected
                // or the display is destroyed. Returning the connection gives the controller the
                // means to end it.
                return QObject::connect(&runtime.display(), &MainDisplayRefresh::switchesChanged, onEvent);
            });
    }
    // Turns the stored exception into its message by rethrowing it, since an exception_ptr cannot
    // be read directly. Comparing text with "none" makes a failed check print the reason itself.
    static std::string failure(const CounterController& controller) {
        if (!controller.error()) return "none";
        try {
            std::rethrow_exception(controller.error());
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    // Needs a loaded view with an order in it. Call it anew for each step, because a version kept
    // from an earlier step may no longer match the order.
    static std::optional<std::string> version(const CounterController& controller) {
        return controller.view()->order->version();
    }
};

TEST_F(CounterEndToEndTest, TheCounterSellsATwoLineSaleFromOpenToCloseThroughTheMainsOwnBackend) {
    MainRuntime& runtime = open();
    MainCounterBackend backend(counterServices(runtime));
    auto counter = controllerOver(backend, runtime);
    runTask(counter->load());
    ASSERT_EQ(failure(*counter), "none");
    EXPECT_FALSE(counter->view()->order);

    // Same stock as the box but another packaging unit, so one batch is sold through two lines.
    const CounterCartLine strip{kCentralStock, kStrip, "1", "0", std::nullopt};
    runTask(counter->perform({.kind = "OPEN", .customerId = kCustomer, .lines = {box(kCentralStock), strip},
                              .orderType = "PICK_UP"}));
    ASSERT_EQ(failure(*counter), "none");
    const std::string orderId = *counter->orderId();
    ASSERT_EQ(counter->view()->order->lines().size(), 2u);

    std::vector<CounterCartLine> edited;
    for (const CounterOrderLine& line : counter->view()->order->lines()) {
        // Both lines go to quantity 2. Passing line.id() marks them as the lines already on the
        // order, where the opening lines had no id to give.
        edited.push_back({*line.branchBatchStockId(), *line.packagingUnitId(), "2", "0", line.id()});
    }
    runTask(counter->perform({.kind = "EDIT", .customerId = kCustomer, .lines = edited,
                              .reviewedVersion = version(*counter)}));
    ASSERT_EQ(failure(*counter), "none");
    runTask(counter->perform({.kind = "APPROVE", .reviewedVersion = version(*counter)}));
    ASSERT_EQ(failure(*counter), "none");

    // Amounts are counted in whole ten-thousandths, so 1.0000 is 10000 units and the split stays
    // exact. With a total of 25.0000, that is 250000 units, the second payment is 240000 units, or
    // 24.0000. The total has to exceed 1.0000 for the second payment to be positive.
    const BigInteger total = Money(*counter->view()->order->grandTotal()).units();
    const std::vector<PaymentLine> payments{
        PaymentLine::fromJson(Json{{"method_id", countedId(3, 1)}, {"amount", "1.0000"}}),
        PaymentLine::fromJson(Json{{"method_id", countedId(3, 2)}, {"amount", moneyText(total - 10000)}})};
    runTask(counter->perform({.kind = "PAY", .payments = payments, .reviewedVersion = version(*counter)}));
    ASSERT_EQ(failure(*counter), "none");
    runTask(counter->perform({.kind = "CLOSE", .reviewedVersion = version(*counter)}));
    ASSERT_EQ(failure(*counter), "none");
    EXPECT_EQ(counter->view()->order->status(), OrderState::closed);
    EXPECT_FALSE(counter->pending());

    std::vector<std::string> operations;
    for (const OperationEnvelope& envelope : runTask(runtime.services().storage().outbox())) {
        operations.push_back(envelope.operation().operationType());
    }
    // Five steps leave five operations in the order they were made. OPEN and EDIT both go out as
    // ORDER_STATE, which is why it stands twice.
    EXPECT_EQ(operations, (std::vector<std::string>{"ORDER_STATE", "ORDER_STATE", "ORDER_APPROVAL", "ORDER_PAYMENT",
                                                    "ORDER_CLOSURE"}));

    // A new controller over the same database finds the closed order.
    MainCounterBackend again(counterServices(runtime));
    auto reopened = controllerOver(again, runtime);
    runTask(reopened->load());
    EXPECT_EQ(reopened->orderId(), orderId);
    EXPECT_EQ(reopened->view()->order->status(), OrderState::closed);
    EXPECT_EQ(reopened->history().size(), 5u);

    // A fresh sale that takes the later batch first is refused before anything is pending.
    runTask(counter->newDraft());
    runTask(counter->perform({.kind = "OPEN", .customerId = kCustomer, .lines = {box(kLaterStock)},
                              .orderType = "PICK_UP"}));
    // The sale emptied the two earliest lots of the first batch.
    EXPECT_EQ(failure(*counter), "Sell batch B-EARLY first: it expires 2026-09-30");
    // A refusal must not leave the action pending, or the counter would still have a sale to
    // finish that was never accepted.
    EXPECT_FALSE(counter->pending());

    // The Main's action never runs on a backend made for a till.
    const CounterAction mainAction(counter->history().back().at("action"));
    MainCounterBackend till(counterServices(runtime), kChild);
    // The backend is called directly here, so the refusal is thrown at the caller and not stored
    // as the controller would do. Another exception type would pass this handler and fail the
    // test.
    try {
        runTask(till.execute(mainAction));
        ADD_FAILURE() << "a till ran the Main's action";
    } catch (const StateError& refused) {
        EXPECT_STREQ(refused.what(), "Counter action belongs to another frontend");
    }
}

TEST_F(CounterEndToEndTest, AJournalOfAnotherVersionIsRefusedAndKeptAsItWas) {
    MainRuntime& runtime = open();
    MainCounterBackend backend(counterServices(runtime));
    // Apart from the version the journal is well formed and empty, so the version is the one
    // reason left to refuse it.
    const Json later{{"version", 2}, {"order_id", nullptr}, {"pending", nullptr}, {"history", Json::array()}};
    runTask(backend.saveUi(later));
    auto counter = controllerOver(backend, runtime);
    runTask(counter->load());
    EXPECT_EQ(failure(*counter), "Unsupported counter recovery");
    EXPECT_FALSE(counter->view());
    // Loading must not replace the journal it could not read with a fresh one. Both sides are
    // written out by the same function, so equal content gives equal text.
    EXPECT_EQ(WireJson::javascript(*runTask(backend.readUi())), WireJson::javascript(later));
}

}  // namespace
}  // namespace tovera::test
