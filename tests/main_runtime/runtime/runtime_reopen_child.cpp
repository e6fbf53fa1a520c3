// A second process that sells through a Main runtime until it is killed, for
// the crash test of reopening the runtime.
//
//   tovera_runtime_reopen_child <file> <sign-in answer> <first sale> <sales>
//       attaches a runtime to the file for the sign-in answer (its JSON
//       text), prints "open", sells the sales numbered <first sale> onwards
//       through the runtime's queue, printing "committed <request>" once a
//       step's snapshot shows no failure and "failed <request> <failure>"
//       otherwise, then closes the runtime and prints "closed".
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <memory>
#include <string>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/runtime/queued_sale.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/failure_log.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/memory_secure_store.h"
#include "transport/main_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 5) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainLoginResponse login = MainLoginResponse::fromJson(Json::parse(argv[2]));
    const unsigned long long first = std::stoull(argv[3]);
    const unsigned long long sales = std::stoull(argv[4]);

    const MainTerminal& terminal = login.terminal();
    MemorySecureStore store;
    std::shared_ptr<MainStorage> storage =
        openChildStorage(file, MainStoreScope(terminal.pharmacyId(), terminal.branchId(), terminal.id()), store);
    // Never called: the runtime is attached, not started.
    MainCloudClient client("https://127.0.0.1:9");
    ManualClock utc;
    ManualScheduler scheduler(utc);
    unsigned long long made = first * 1000;
    MainRuntimeEnvironment environment{
        .clock = std::make_shared<SetMainClock>("2025-03-01T10:00:00Z"),
        .utcClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &utc),
        .scheduler = std::shared_ptr<Scheduler>(std::shared_ptr<Scheduler>{}, &scheduler),
        .newId = [&made] { return countedId(0x5, ++made); }};
    std::unique_ptr<MainRuntime> runtime =
        runTask(MainRuntime::attach(storage, login, client, stagingSchemas(), std::move(environment)));
    tellParent("open");
    for (unsigned long long number = first; number < first + sales; ++number) {
        const QueuedSale sale(*runtime, number);
        for (int step = 0; step < QueuedSale::kSteps; ++step) {
            const MainRuntimeSnapshot answered = runTask(sale.step(*runtime, step));
            const std::string request = QueuedSale::requestId(number, step);
            tellParent(answered.error ? "failed " + request + " " + failureSummary(answered.error)
                                      : "committed " + request);
        }
    }
    runTask(runtime->close());
    tellParent("closed");
    return 0;
}
