// A second process that sells through the counter controller over the Main's
// own backend until it is killed, for the crash test of the counter journal.
//
//   tovera_counter_journal_child <file> <sign-in answer> <first sale> <sales>
//       attaches a runtime to the file for the sign-in answer (its JSON
//       text), prints "open", loads the counter and sells the sales numbered
//       <first sale> onwards, each opened, edited, approved, paid and closed,
//       printing "done <kind> <order id>" after each step and
//       "failed <kind> <failure>" for a step that failed, then closes the
//       runtime and prints "closed".
//   tovera_counter_journal_child <file> <sign-in answer> <first sale> <sales> screen
//       the same with the counter screen shown over the controller: each
//       payment goes through the screen's pay-and-close, which closes the
//       order when it is covered and prints "done PAY" and "done CLOSE".
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QApplication>

#include <memory>
#include <string>

#include "features/counter/counter_child_steps.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_screen.h"
#include "main_runtime/counter/main_counter_backend.h"
#include "main_runtime/runtime/attached_child_runtime.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/exact_values.h"
#include "support/manual_scheduler.h"

using namespace tovera;
using namespace tovera::test;

namespace {

// PAY and CLOSE as the screen's payment step confirms them.
bool payThroughTheScreen(CounterScreen& screen, CounterController& counter, PaymentLine payment) {
    runTask(screen.payments().payAndClose(*counter.view()->order, {std::move(payment)}));
    if (counter.error()) {
        tellParent("failed PAY " + failureOf(counter.error()));
        return false;
    }
    tellParent("done PAY " + *counter.orderId());
    if (counter.view()->order->status() != OrderState::closed) {
        tellParent("failed CLOSE the order stayed open");
        return false;
    }
    tellParent("done CLOSE " + *counter.orderId());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 5) return 64;
    const bool throughScreen = argc > 5 && std::string(argv[5]) == "screen";
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainLoginResponse login = MainLoginResponse::fromJson(Json::parse(argv[2]));
    const unsigned long long first = std::stoull(argv[3]);
    const unsigned long long sales = std::stoull(argv[4]);

    AttachedChildRuntime attached(file, login, first);
    MainRuntime& runtime = attached.runtime();
    tellParent("open");

    MainCounterBackend backend(counterServices(runtime));
    unsigned long long actions = first * 1000;
    CounterController counter(
        backend, [&actions] { return countedId(0x4, ++actions); },
        [](std::function<void()>) { return QMetaObject::Connection(); });
    ManualClock clock;
    ManualScheduler scheduler(clock);
    std::unique_ptr<CounterScreen> screen;
    if (throughScreen) {
        CounterScreenConfig config;
        config.controller = &counter;
        config.onOrders = [] {};
        screen = std::make_unique<CounterScreen>(std::move(config), scheduler);
        screen->resize(1280, 860);
        screen->show();
    }
    runTask(counter.load());
    const std::string cash = countedId(3, 1);
    for (unsigned long long sale = first; sale < first + sales; ++sale) {
        runTask(counter.newDraft());
        const CounterCartLine box{kCentralStock, kBox, "1", "0", std::nullopt};
        if (!step(counter, {.kind = "OPEN", .customerId = kCustomer, .lines = {box}, .orderType = "PICK_UP"})) break;
        CounterCartLine two = box;
        two.quantity = "2";
        two.lineId = counter.view()->order->lines().front().id();
        if (!step(counter, {.kind = "EDIT", .customerId = kCustomer, .lines = {two},
                            .reviewedVersion = counter.view()->order->version()})) {
            break;
        }
        if (!step(counter, {.kind = "APPROVE", .reviewedVersion = counter.view()->order->version()})) break;
        const std::string total = *counter.view()->order->grandTotal();
        const PaymentLine payment = PaymentLine::fromJson(Json{{"method_id", cash}, {"amount", total}});
        if (screen) {
            if (!payThroughTheScreen(*screen, counter, payment)) break;
            continue;
        }
        if (!step(counter, {.kind = "PAY", .payments = {payment}, .reviewedVersion = counter.view()->order->version()})) {
            break;
        }
        if (!step(counter, {.kind = "CLOSE", .reviewedVersion = counter.view()->order->version()})) break;
    }
    screen.reset();
    counter.dispose();
    runTask(runtime.close());
    tellParent("closed");
    return 0;
}
