// Change-feed application: pages of 100 changes, one at a time and in runs of
// ten already fetched as the routine sync pulls them, through the Main's owner
// table, the feed router and the storage's writer on an encrypted file. A page holds
// 50 order echoes routed by their correlated outbox envelope, 25 lot price and
// 25 lot discount changes; the order echoes' owner stands in for the sale echo
// check and keeps each echo as a projection.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_pull.h"
#include "main_runtime/sync/feed_samples.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;

constexpr std::int64_t kPage = 100;
constexpr int kPages = 10;
constexpr std::int64_t kEnvelopes = 1000;

struct FeedFiles {
    QTemporaryDir folder;
    QString file = folder.filePath("terminal/main.sqlite");
    test::MemorySecureStore store;
    MainStoreScope scope{test::sample::kPharmacyId, test::sample::kBranchId, test::sample::kTerminalId};
};

FeedFiles& feedFiles() {
    static FeedFiles shared;
    return shared;
}

Json orderEcho(std::int64_t revision) {
    const std::string operation = test::testUuid(100000 + 1 + revision % kEnvelopes);
    return test::feedChange(revision, "POS_ORDER", "2", {{"id", test::entityIdAt(revision)}, {"status", "CLOSED"}},
                            operation);
}

Json lotDiscount(std::int64_t revision) {
    return test::feedChange(revision, "LOT_DISCOUNT_CHANGE", "1",
                            {{"id", test::entityIdAt(revision)},
                             {"branch_batch_stock_id", test::kCentralStock},
                             {"new_percent", "5"},
                             {"version", revision}});
}

BranchFeedPage mixedPage(std::int64_t since) {
    std::vector<Json> changes;
    for (std::int64_t revision = since + 1; revision <= since + kPage; ++revision) {
        const std::int64_t slot = revision % 4;
        changes.push_back(slot < 2 ? orderEcho(revision) : slot == 2 ? test::lotPriceFeedChange(revision)
                                                                     : lotDiscount(revision));
    }
    return test::feedPage(since, changes);
}

// The Main's owner table over the shared file; the order echoes' owner keeps
// each echo as a projection.
struct FeedBench {
    std::unique_ptr<MainStorage> storage =
        test::runTask(MainStorage::open(feedFiles().file, feedFiles().scope, MainDatabaseKeys(feedFiles().store)));
    SystemMainClock clock;
    test::MainFeedServices services{*storage, clock, echoRoutes()};
    FeedApplier applier{*storage, services.owners()};

    static MainFeedRouteOwners echoRoutes() {
        MainFeedRouteOwners routes;
        routes.saleFeeds = [](const BranchChange& change, const FeedTransaction& transaction) {
            transaction.putProjection(change.entityId(), "POS_ORDER", WireJson::javascript(change.payload()));
        };
        return routes;
    }
    std::int64_t applied() const { return test::runTask(applier.appliedRevision()).value(); }
    ~FeedBench() { test::runTask(storage->close()); }
};

// One page at a time, each in its own durable transaction.
void FeedPageOf100(benchmark::State& state) {
    const FeedBench bench;
    std::int64_t since = bench.applied();
    for (auto _ : state) {
        state.PauseTiming();
        BranchFeedPage page = mixedPage(since);
        state.ResumeTiming();
        test::runTask(bench.applier.apply(std::move(page)));
        since += kPage;
    }
    state.SetItemsProcessed(state.iterations() * kPage);
    state.SetLabel("one page per transaction");
}

// Ten pages as the routine sync pulls them: the pages waiting while one commits go in the next transaction.
void FeedRunOfTenPages(benchmark::State& state) {
    const FeedBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t since = bench.applied();
        std::vector<BranchFeedPage> pages;
        for (int page = 0; page < kPages; ++page) pages.push_back(mixedPage(since + page * kPage));
        state.ResumeTiming();
        FeedPull pull = [&pages, since](ProtocolInt64 after) -> QCoro::Task<BranchFeedPage> {
            co_return std::move(pages.at(static_cast<std::size_t>((after.value() - since) / kPage)));
        };
        const FeedPullRun run = test::runTask(pullAndApply(bench.applier, pull, kPages));
        if (run.pages != kPages) state.SkipWithError("the run stopped early");
    }
    state.SetItemsProcessed(state.iterations() * kPage * kPages);
    state.SetLabel("goal: at least 20,000 changes per s");
}

BENCHMARK(FeedPageOf100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FeedRunOfTenPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The file exists, encrypted, with the outbox the order echoes correlate with.
    FeedFiles& files = feedFiles();
    auto created = test::runTask(MainStorage::open(files.file, files.scope, MainDatabaseKeys(files.store)));
    test::runTask(created->serialized([](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
    }));
    for (std::int64_t request = 1; request <= kEnvelopes; ++request) {
        BranchWriter writer(*created);
        test::runTask(writer.commit(test::commandIntent("ORDER_CLOSURE", "3", request), test::evidenceBody(1)));
    }
    test::runTask(created->close());
    return tovera::bench::runBenchmarks(argc, argv);
}
