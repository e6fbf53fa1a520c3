// Loading the original sale of a return, and the return screen's one read of
// the returnable sales and local returns with one sale opened, on an encrypted
// Main database of 1,000, 10,000 and 100,000 finished sales. The loader looks
// through the outbox for the Main's own returns not yet confirmed and the read
// lists every kept sale, so the history's length shows in both.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

#include "bench_files.h"
#include "features/returns/main_paid_return_backend.h"
#include "finished_sales.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/open_main_runtime.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "transport/main_cloud_client.h"

namespace {

using namespace tovera;
using namespace tovera::bench;
using namespace tovera::test;

const std::string kReturnedOrder = countedId(0x7, 1);

// The finished sale's receipt as the closure leaves it carries its order.
void addReceiptOrder(MainStorage& storage) {
    runTask(storage.serialized([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        auto read = db.prepare("SELECT raw_json FROM local_documents WHERE kind='MAIN_LOCAL_ORDER' AND id=?");
        read.bindText(1, kReturnedOrder);
        if (!read.step()) throw std::runtime_error("no sale to return");
        Json document = Json::parse(read.text(0));
        document["receipt"]["order"] = Json{{"id", kReturnedOrder}, {"grand_total", "12.5000"}};
        auto write = db.prepare("UPDATE local_documents SET raw_json=? WHERE kind='MAIN_LOCAL_ORDER' AND id=?");
        write.bindText(1, WireJson::javascript(document)).bindText(2, kReturnedOrder).run();
    }), kLongJob);
}

// The sales written, then a Main runtime open over them, never started: nothing is asked of the cloud.
struct SalesRuntime {
    explicit SalesRuntime(int sales) {
        const QString file = folder.filePath("terminal/main.sqlite");
        std::unique_ptr<MainStorage> storage =
            runTask(MainStorage::open(file, SeededMainDatabase::scope(), MainDatabaseKeys(store)));
        const std::string last = writeFinishedSales(*storage, sales);
        runTask(storage->serialized([last](StorageTransaction& transaction) {
            SeededMainDatabase seed;
            seed.incorporatedThrough(last).installInto(transaction);
        }), kLongJob);
        addReceiptOrder(*storage);
        runTask(storage->close());
        runtime = runTask(openMainRuntime(file, activeMainLogin(SeededMainDatabase::scope()), client, stagingSchemas(),
                                          MainDatabaseKeys(store)),
                          kLongJob);
    }
    QCoro::Task<void> close() { return runtime->close(); }

    QTemporaryDir folder;
    MemorySecureStore store;
    MainCloudClient client{"https://127.0.0.1:9"};
    std::unique_ptr<MainRuntime> runtime;
};

DatabasesBySales<SalesRuntime> databases;

void LoadOriginalSale(benchmark::State& state) {
    const int sales = static_cast<int>(state.range(0));
    OriginalReturnSaleLoader loader(databases.of(sales).runtime->services().storage());
    std::string status;
    for (auto _ : state) status = runTask(loader.loadOrder(kReturnedOrder), kLongJob).status();
    if (status != "CLOSED") state.SkipWithError("wrong sale loaded");
    state.SetComplexityN(sales);
}

void ReadReturnable(benchmark::State& state) {
    const int sales = static_cast<int>(state.range(0));
    MainPaidReturnBackend backend(*databases.of(sales).runtime);
    std::optional<PaidReturnView> view;
    for (auto _ : state) view = runTask(backend.read(kReturnedOrder), kLongJob);
    if (view->sales().size() != static_cast<std::size_t>(sales)) state.SkipWithError("not every finished sale listed");
    if (!view->sales().back().contains("lines")) state.SkipWithError("the opened sale not read in full");
    state.SetComplexityN(sales);
}

BENCHMARK(LoadOriginalSale)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

BENCHMARK(ReadReturnable)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int status = tovera::bench::runBenchmarks(argc, argv);
    databases.close();
    return status;
}
