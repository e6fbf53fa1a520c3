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
#include <string>

#include "main_runtime/storage_child.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_samples.h"
#include "main_runtime/write/main_clock.h"

using namespace tovera;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const std::int64_t last = std::stoll(argv[2]);

    test::MemorySecureStore store;
    auto storage = test::openChildStorage(
        file, MainStoreScope(test::sample::kPharmacyId, test::sample::kBranchId, test::sample::kTerminalId), store);
    const SystemMainClock clock;
    const test::MainFeedServices services(*storage, clock);
    const FeedApplier applier(*storage, services.owners());
    test::tellParent("open");
    for (;;) {
        const std::int64_t since = test::runTask(applier.appliedRevision()).value();
        if (since >= last) break;
        const std::int64_t count = std::min<std::int64_t>(100, last - since);
        test::runTask(applier.apply(test::lotPricePage(since, count)));
        test::tellParent("applied " + std::to_string(since + count));
    }
    test::tellParent("done");
    test::runTask(storage->close());
}
