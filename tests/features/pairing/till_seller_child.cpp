// A Secondary till in a process of its own that pairs with a Main over
// loopback and sells through it until it is killed, for the crash test of
// the till's journal.
//
//   tovera_till_seller_child <Main origin> <pairing code> <folder> <first sale> <sales>
//       pairs as the Secondary terminal and prints "paired", loads the
//       counter from its journal under <folder> ("loaded <order id>" when the
//       journal was on an order), settles the action it finds
//       pending ("recovered <order id>" when it had committed, "discarded"
//       when it had not), then sells the sales numbered <first sale> onwards,
//       each opened, approved, paid and closed, printing "done <kind> <order id>"
//       after each step, and ends with "closed". A step that fails prints
//       "failed <kind> <failure>" and ends the child.

#include <QCoreApplication>
#include <QUrl>

#include <chrono>
#include <memory>
#include <string>

#include "features/counter/counter_child_steps.h"
#include "features/counter/counter_controller.h"
#include "features/pairing/till_host.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/exact_values.h"
#include "protocol/identity/lan_pairing_proof.h"
#include "transport/lan_counter_client.h"

using namespace tovera;
using namespace tovera::test;

namespace {

// Settles the action the journal holds; false when that failed.
bool settlePending(CounterController& counter, CounterBackend& backend) {
    if (!counter.pending()) return true;
    const CounterAction doubtful = *counter.pending();
    if (runTask(backend.committed(doubtful))) {
        runTask(counter.recover());
        if (counter.error()) {
            tellParent("failed RECOVER " + failureOf(counter.error()));
            return false;
        }
        tellParent("recovered " + counter.orderId().value_or(""));
        return true;
    }
    runTask(counter.discardUncommitted());
    if (counter.error()) {
        tellParent("failed DISCARD " + failureOf(counter.error()));
        return false;
    }
    tellParent("discarded");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    const QUrl origin(QString::fromLocal8Bit(argv[1]));
    const std::string code = argv[2];
    const QString folder = QString::fromLocal8Bit(argv[3]);
    const unsigned long long first = std::stoull(argv[4]);
    const unsigned long long sales = std::stoull(argv[5]);
    const LanDevice device{.platform = "windows", .appVersion = "1.4.0", .deviceName = "Till 1"};

    // The Main answers slowly when the machine is loaded: the test's own timeout, not
    // the till's, ends a child that hangs.
    const std::chrono::minutes patience{30};
    std::unique_ptr<CounterBackend> backend;
    try {
        const LanPairingResult pairing = runTask(LanCounterBackend::pairWithMain(
            origin, code, "SECONDARY",
            {.device = device, .iterations = LanPairingKey::kMinimumIterations, .timeout = patience}));
        backend = runTask(openTillBackend(origin, pairing, folder, device, patience));
    } catch (const std::exception& failure) {
        tellParent(std::string("failed PAIR ") + failure.what());
        return 1;
    }
    tellParent("paired");

    unsigned long long actions = first * 1000;
    CounterController counter(
        *backend, [&actions] { return countedId(0x4, ++actions); },
        [](std::function<void()>) { return QMetaObject::Connection(); });
    runTask(counter.load());
    if (counter.error()) {
        tellParent("failed LOAD " + failureOf(counter.error()));
        return 1;
    }
    // The order the journal was on, whose answer the kill may have taken before it was told.
    if (counter.orderId()) tellParent("loaded " + *counter.orderId());
    if (!settlePending(counter, *backend)) return 1;
    const std::string cash = countedId(3, 1);
    for (unsigned long long sale = first; sale < first + sales; ++sale) {
        runTask(counter.newDraft());
        const CounterCartLine box{kCentralStock, kBox, "1", "0", std::nullopt};
        if (!step(counter, {.kind = "OPEN", .customerId = kCustomer, .lines = {box}, .orderType = "PICK_UP"})) return 1;
        if (!step(counter, {.kind = "APPROVE", .reviewedVersion = counter.view()->order->version()})) return 1;
        const std::string total = *counter.view()->order->grandTotal();
        if (!step(counter, {.kind = "PAY",
                            .payments = {PaymentLine::fromJson(Json{{"method_id", cash}, {"amount", total}})},
                            .reviewedVersion = counter.view()->order->version()})) {
            return 1;
        }
        if (!step(counter, {.kind = "CLOSE", .reviewedVersion = counter.view()->order->version()})) return 1;
    }
    counter.dispose();
    tellParent("closed");
    return 0;
}
