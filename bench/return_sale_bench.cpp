// Loading the original sale of a return on an encrypted Main database of
// 1,000, 10,000 and 100,000 finished sales. The loader looks through the
// outbox for the Main's own returns not yet confirmed, so the history's
// length shows here.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench_files.h"
#include "finished_sales.h"
#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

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

struct SalesDatabase {
    explicit SalesDatabase(int sales) {
        storage = runTask(MainStorage::open(folder.filePath("terminal/main.sqlite"), SeededMainDatabase::scope(),
                                            MainDatabaseKeys(store)));
        const std::string last = writeFinishedSales(*storage, sales);
        runTask(storage->serialized([last](StorageTransaction& transaction) {
            SeededMainDatabase seed;
            seed.incorporatedThrough(last).installInto(transaction);
        }), kLongJob);
        addReceiptOrder(*storage);
    }

    QTemporaryDir folder;
    MemorySecureStore store;
    std::unique_ptr<MainStorage> storage;
};

DatabasesBySales<SalesDatabase> databases;

void LoadOriginalSale(benchmark::State& state) {
    const int sales = static_cast<int>(state.range(0));
    OriginalReturnSaleLoader loader(databases.storageOf(sales));
    std::string status;
    for (auto _ : state) status = runTask(loader.loadOrder(kReturnedOrder), kLongJob).status();
    if (status != "CLOSED") state.SkipWithError("wrong sale loaded");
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int status = tovera::bench::runBenchmarks(argc, argv);
    databases.close();
    return status;
}
