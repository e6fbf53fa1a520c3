// A second process that decides call-centre requests on a seeded Main until
// it is killed, for the crash tests of the call-centre worker.
//
//   tovera_call_center_child <file> <session> <first request> [hold]
//       opens the file, prints "open", then runs passes of the session's
//       worker, the service listing request <first request>, then the next,
//       ...; prints "decided <n>" once request n's decision is recorded.
//       With "hold" it stops for good inside its first decision, after the
//       commit and before the decision document, printing "committed".
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>
#include <QThread>

#include <string>

#include "main_runtime/call_center/call_center_session.h"
#include "main_runtime/storage_child.h"
#include "support/memory_secure_store.h"
#include "support/seeded_main_database.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 4) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const std::string session = argv[2];
    unsigned long long next = std::stoull(argv[3]);
    const bool hold = argc > 4 && std::string(argv[4]) == "hold";

    MemorySecureStore store;
    auto storage = openChildStorage(file, SeededMainDatabase::scope(), store);
    SessionCallCenter desk(
        *storage, session, next * 100, [&next] { return std::vector<CallCenterOrderView>{numberedRequest(next)}; },
        [hold] {
            if (!hold) return;
            tellParent("committed");
            for (;;) QThread::sleep(60);
        });
    tellParent("open");
    for (;; ++next) {
        const CallCenterOrderPass pass = runTask(desk.worker().recover());
        if (!pass.failures.empty() || !pass.deferred.empty()) {
            tellParent("undecided " + std::to_string(next));
            return 1;
        }
        tellParent("decided " + std::to_string(next));
    }
}
