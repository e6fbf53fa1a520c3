// A call-centre pass that journals, prices and approves 20 requests of one
// line each, on a Main database holding 2,000 and 20,000 products with five
// lots each. Every pass is handed 20 requests the worker has not met, each for
// a stock no earlier pass sold from; the journal of the earlier passes stays.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <unistd.h>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "main_runtime/call_center/call_center_requests.h"
#include "main_runtime/call_center/call_center_session.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kLotsPerProduct = 5;
constexpr int kRequests = 20;
const std::string kSession = countedId(0x3, 77);

struct CallCenterMain {
    explicit CallCenterMain(int products) : products(products) {
        storage = runTask(MainStorage::open(folder.filePath("main/main.sqlite"), SeededMainDatabase::scope(),
                                            MainDatabaseKeys(store)),
                          std::chrono::minutes(5));
        const SeededMainDatabase seed = bench::catalogueOf(products, kLotsPerProduct);
        runTask(storage->serialized([&seed](StorageTransaction& transaction) {
            transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
            seed.installInto(transaction);
            holdLease(transaction.connection(), kSession);
        }),
                std::chrono::minutes(5));
        // The seeded file reaches the disk now, not inside a timed commit's sync.
        ::sync();
        desk = std::make_unique<SessionCallCenter>(*storage, kSession, 1ULL << 40, [this] { return pending; }, [] {});
    }

    // The next requests, one box each of a stock not sold from yet.
    void listNext() {
        pending.clear();
        for (int n = 0; n < kRequests; ++n, ++listed) {
            const int product = listed % products + 1;
            const SaleLineRequest line{.id = countedId(0xf, listed + 1), .discount = "0", .saleQuantity = "1",
                                       .stockId = countedId(0x4, product), .packagingUnitId = countedId(0x5, product)};
            const std::string request = countedId(0xc, listed + 1);
            pending.emplace_back(WireJson::javascript(callCenterView(request, countedId(0x7, listed + 1), {line})),
                                 sample::kBranchId);
        }
    }

    int products;
    QTemporaryDir folder;
    MemorySecureStore store;
    std::unique_ptr<MainStorage> storage;
    std::vector<CallCenterOrderView> pending;
    std::unique_ptr<SessionCallCenter> desk;
    int listed = 0;
};

// Closed by main while the application still runs: a storage outliving it fails at exit.
std::map<int, std::unique_ptr<CallCenterMain>> mains;

CallCenterMain& mainOf(int products) {
    auto& found = mains[products];
    if (!found) found = std::make_unique<CallCenterMain>(products);
    return *found;
}

void PassOfTwentyRequests(benchmark::State& state) {
    CallCenterMain& main = mainOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        main.listNext();
        state.ResumeTiming();
        const CallCenterOrderPass pass = runTask(main.desk->worker().recover(), std::chrono::minutes(5));
        if (pass.decided.size() != std::size_t(kRequests)) state.SkipWithError("a request was not approved");
    }
    state.SetLabel("20 requests a pass");
}

}  // namespace

BENCHMARK(PassOfTwentyRequests)->Arg(2000)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = tovera::bench::runBenchmarks(argc, argv);
    for (auto& [products, bench] : mains) {
        bench->desk.reset();
        runTask(bench->storage->close());
    }
    mains.clear();
    return result;
}
