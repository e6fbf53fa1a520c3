// A second process that applies pages of the change feed until it is killed
// or done, for the crash test of feed application.
//
//   tovera_feed_applier_child <file> <last revision>
//       opens the seeded Main's file, prints "open", then applies the pages of
//       100 lot price changes after the applied revision through the Main's
//       owner table and prints "applied <r>" once the page up to r has
//       committed; prints "done" once revision <last revision> is applied.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <string>

#include "main_runtime/main_clock.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_samples.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const std::int64_t last = std::stoll(argv[2]);

    test::MemorySecureStore store;
    store.setEntry(MainDatabaseKeys::nameFor(file), qEnvironmentVariable("TOVERA_TEST_DATABASE_KEY").toStdString());
    auto storage = test::runTask(MainStorage::open(file, MainStoreScope(test::sample::kPharmacyId, test::sample::kBranchId, test::sample::kTerminalId), MainDatabaseKeys(store)));
    const SystemMainClock clock;
    const test::MainFeedServices services(*storage, clock);
    const FeedApplier applier(*storage, services.owners());
    say("open");
    for (;;) {
        const std::int64_t since = test::runTask(applier.appliedRevision()).value();
        if (since >= last) break;
        const std::int64_t count = std::min<std::int64_t>(100, last - since);
        test::runTask(applier.apply(test::lotPricePage(since, count)));
        say("applied " + std::to_string(since + count));
    }
    say("done");
    test::runTask(storage->close());
}
