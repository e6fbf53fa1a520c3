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

#include "main_runtime/runtime/attached_child_runtime.h"
#include "main_runtime/runtime/queued_sale.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/failure_log.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 5) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainLoginResponse login = MainLoginResponse::fromJson(Json::parse(argv[2]));
    const unsigned long long first = std::stoull(argv[3]);
    const unsigned long long sales = std::stoull(argv[4]);

    AttachedChildRuntime attached(file, login, first);
    MainRuntime& runtime = attached.runtime();
    tellParent("open");
    for (unsigned long long number = first; number < first + sales; ++number) {
        const QueuedSale sale(runtime, number);
        for (int step = 0; step < QueuedSale::kSteps; ++step) {
            const MainRuntimeSnapshot answered = runTask(sale.step(runtime, step));
            const std::string request = QueuedSale::requestId(number, step);
            tellParent(answered.error ? "failed " + request + " " + failureSummary(answered.error)
                                      : "committed " + request);
        }
    }
    runTask(runtime.close());
    tellParent("closed");
    return 0;
}
