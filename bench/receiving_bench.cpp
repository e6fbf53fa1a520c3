// Purchase receiving on an encrypted Main database: a 100-line receipt verified
// and committed over 2,000 and 20,000 products; its echoes applied in pages of
// 100 through the owner table and the receipt owner; and one BRANCH_BATCH_STOCK
// echo, which reads only its own stock's lots, over 1,000 and 100,000 installed
// lots. Each line opens a new batch and stock of its own product.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <unistd.h>

#include "bench_catalogue.h"
#include "bench_files.h"
#include "worker_cpu.h"
#include "main_runtime/receiving/purchase_receipt_service.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/receiving/receipt_samples.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_samples.h"
#include "main_runtime/write/main_clock.h"
#include "support/fake_cloud.h"
#include "support/fake_receiving_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kLines = 100;
constexpr std::int64_t kPage = 100;
// Seeded as an active supplier and named by each receipt, so both sides must use this one
// constant.
const std::string kSupplier = countedId(0x61, 1);
const std::string kOpening = countedId(0x4, 1);
// Built from kOpening, so it has to stay below it: constants in one file are initialised in the
// order they are written.
const MainSaleContext kReceiving("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1), sample::kTerminalId,
                                 "2025-03-01", kOpening, "2025-03-01", ProtocolInstant::parse("2025-03-01T10:00:00Z"));

// A Main of `products` products with `lotsPerProduct` lots each, and an active supplier.
struct ReceivingMain {
    ReceivingMain(int products, int lotsPerProduct) {
        SeededMainDatabase seed = bench::catalogueOf(products, lotsPerProduct);
        seed.with("inventory.suppliers", {{"id", kSupplier}, {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"}});
        // The lambda holds the seed by reference, which holds good because runTask waits for the
        // transaction to end. The sync after it flushes the seeded data, so that its write-back
        // does not fall into the timed passes.
        runTask(storage->serialized([&seed](StorageTransaction& transaction) {
                    transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
                    seed.installInto(transaction);
                }),
                std::chrono::minutes(5));
        ::sync();
    }

    // Receipt n: one new batch and stock of each of `lines` products, 2 boxes each.
    static PurchaseReceiptPayload receipt(unsigned n, int lines, int products) {
        std::vector<Json> received;
        for (int line = 0; line < lines; ++line) {
            const unsigned id = n * 1000 + line;
            // Consecutive receipts walk through the catalogue and wrap at its end. With 100 lines
            // over 2,000 products, receipt 1 takes products 101 to 200 and receipt 20 takes 1 to
            // 100. A receipt names no product twice as long as it has no more lines than there are
            // products.
            const int product = 1 + static_cast<int>((n * lines + line) % products);
            received.push_back(receipt_samples::purchaseLine(
                id, {.product = countedId(0x1, product), .batch = countedId(0x71, id),
                     .batchNumber = "B-" + std::to_string(id), .stock = countedId(0x72, id),
                     .unit = countedId(0x5, product)}));
        }
        return PurchaseReceiptPayload(receipt_samples::purchasePayload(n, received, kSupplier, kOpening), "4");
    }

    // All ids come from n, so a caller passes a number not yet used on this Main. Building the
    // payload happens in here too and counts towards the time of a caller that times this call.
    StoredLocalResult receive(unsigned n, int lines, int products) {
        return runTask(service.receive(kReceiving, receipt(n, lines, products), countedId(0x3, n)),
                       std::chrono::minutes(5));
    }

    QTemporaryDir folder;
    MemorySecureStore store;
    // Opened from the folder and the store, so both are declared above it; members go in reverse
    // order, which ends the storage before its folder is deleted.
    std::unique_ptr<MainStorage> storage = runTask(
        MainStorage::open(folder.filePath("main/main.sqlite"), SeededMainDatabase::scope(), MainDatabaseKeys(store)),
        std::chrono::minutes(5));
    unsigned long long issued = 0;
    // The id lambda captures this and counts up issued, so the struct must stay where it was
    // built.
    MainPurchaseReceiptService service{*storage, [this] { return countedId(0xf, ++issued); },
                                       [](const auto&, const auto&, const auto&) {}};
};

// The service's echoes of committed receipts as feed changes from `since`.
struct Echoes {
    Echoes() : service(cloud, SeededMainDatabase::scope(), "token") {}

    // `revision` is the last number given out and is moved on for each change. Passing the same
    // variable for several receipts numbers their changes without a gap: from 0, the first change
    // gets 1.
    std::vector<Json> of(const OperationEnvelope& envelope, std::int64_t& revision) {
        std::vector<Json> changes;
        for (const Json& echo : service.changes(envelope)) {
            Json change = feedChange(++revision, echo.at("entity_type").get<std::string>(),
                                     echo.at("schema_version").get<std::string>(), echo.at("payload"), envelope.id());
            // feedChange is not given the entity id, so it is copied from the echo here.
            change["entity_id"] = echo.at("entity_id");
            changes.push_back(std::move(change));
        }
        return changes;
    }

    FakeCloud cloud;
    FakeReceivingService service;
};

// Applies pages through the owner table with the receipt owner behind the router.
struct ReceiptFeeds {
    // routes() runs while the members are still being built. It reads none of them and only
    // captures this, but the clock and the owner must come before the services, and the object
    // must not move afterwards.
    explicit ReceiptFeeds(MainStorage& storage)
        : owner(storage), services(storage, clock, routes()), applier(storage, services.owners()) {}

    MainFeedRouteOwners routes() const {
        MainFeedRouteOwners routes;
        // Only the receipt route is set; the others keep their default.
        routes.receiptFeeds = [this](const BranchChange& change, const FeedTransaction& transaction) {
            owner.apply(change, transaction);
        };
        return routes;
    }

    SystemMainClock clock;
    MainReceiptFeedOwner owner;
    MainFeedServices services;
    FeedApplier applier;
};

void PurchaseReceiptOf100Lines(benchmark::State& state) {
    const int products = static_cast<int>(state.range(0));
    ReceivingMain main(products, 1);
    unsigned n = 0;
    // Each pass commits a new receipt, so the database gains 100 batches and stocks per pass as
    // the run goes on.
    for (auto _ : state) main.receive(++n, kLines, products);
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetLabel("verify and commit; report growth from 2,000 to 20,000 products");
    runTask(main.storage->close());
}

void ReceiptEchoPageOf100(benchmark::State& state) {
    constexpr int products = 2000;
    ReceivingMain main(products, 1);
    Echoes echoes;
    std::vector<Json> changes;
    std::int64_t revision = 0;
    // The receipts are committed and their echoes collected before timing starts. The 40
    // registered passes use 4,000 changes, so each of the ten receipts has to yield at least 400,
    // or four per line.
    for (unsigned n = 1; n <= 10; ++n) {
        for (Json& change : echoes.of(main.receive(n, kLines, products).envelope(), revision)) {
            changes.push_back(std::move(change));
        }
    }
    const ReceiptFeeds feeds(*main.storage);
    // Serves both as index into the changes and as the revision reached: numbering began at 0, so
    // changes[k] has revision k + 1 and a page from `since` follows directly on the one before.
    std::int64_t since = 0;
    double workerMs = 0;
    for (auto _ : state) {
        if (since + kPage > static_cast<std::int64_t>(changes.size())) {
            state.SkipWithError("out of prepared echoes");
            break;
        }
        // Copying the page and reading the worker's CPU time are left out of the timing, which
        // covers only the apply.
        state.PauseTiming();
        const std::vector<Json> page(changes.begin() + since, changes.begin() + since + kPage);
        BranchFeedPage fed = feedPage(since, page);
        const double workerBefore = bench::workerCpuMs(*main.storage);
        state.ResumeTiming();
        runTask(feeds.applier.apply(std::move(fed)));
        state.PauseTiming();
        workerMs += bench::workerCpuMs(*main.storage) - workerBefore;
        state.ResumeTiming();
        since += kPage;
    }
    state.SetItemsProcessed(state.iterations() * kPage);
    // The disk's commit time varies with the machine's load; the worker's CPU time per page does not.
    state.counters["worker_cpu_ms_per_page"] = workerMs / static_cast<double>(state.iterations());
    state.SetLabel("goal: at least 5,000 changes per s");
    runTask(main.storage->close());
}

void StockEchoOverInstalledLots(benchmark::State& state) {
    constexpr int lotsPerProduct = 5;
    // The argument counts lots, so 1,000 lots make 200 products and 100,000 make 20,000.
    const int products = static_cast<int>(state.range(0)) / lotsPerProduct;
    ReceivingMain main(products, lotsPerProduct);
    Echoes echoes;
    std::int64_t revision = 0;
    Json stock;
    // One receipt of a single line gives the echoes; only the stock change is kept and the rest
    // are dropped.
    for (Json& change : echoes.of(main.receive(1, 1, products).envelope(), revision)) {
        if (change.at("entity_type") == "BRANCH_BATCH_STOCK") stock = std::move(change);
    }
    const ReceiptFeeds feeds(*main.storage);
    std::int64_t since = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The same stock echo is sent on each pass under the next revision and a new change id, so
        // it arrives as a new change while its payload stays the same. The first pass sends
        // revision 1 on a page from 0.
        stock["branch_revision"] = std::to_string(since + 1);
        stock["id"] = changeIdAt(since + 1);
        BranchFeedPage fed = feedPage(since, {stock});
        state.ResumeTiming();
        runTask(feeds.applier.apply(std::move(fed)));
        ++since;
    }
    state.SetLabel("reads its stock's lots only; should not grow from 1,000 to 100,000 lots");
    runTask(main.storage->close());
}

// Real time is reported because the storage does its work on a worker, whose time the calling
// thread's CPU clock would not show.
BENCHMARK(PurchaseReceiptOf100Lines)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The pass count is fixed because the prepared echoes are finite.
BENCHMARK(ReceiptEchoPageOf100)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StockEchoOverInstalledLots)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Created before the benchmarks run and alive until they have returned, as their tasks are
    // waited for under Qt.
    QCoreApplication application(argc, argv);
    return tovera::bench::runBenchmarks(argc, argv);
}
