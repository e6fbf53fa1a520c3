// Reading the sale catalogue and one stock's lots, and an order's open, edit
// and approval, on a Main database holding 2,000 and 20,000 products with
// five lots each.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int lotsPerProduct = 5;

// The seed with `products` more adopted central products, each initialized on
// the branch and sold by the box from one branch stock with five lots.
SeededMainDatabase catalogueOf(int products) {
    SeededMainDatabase seed;
    for (int n = 1; n <= products; ++n) {
        const std::string central = countedId(0x1, n);
        const std::string adoption = countedId(0x2, n);
        const std::string batch = countedId(0x3, n);
        const std::string stock = countedId(0x4, n);
        Json product = seed.records().kinds.at("catalog.central_products").front();
        product["id"] = central;
        Json pharmacyProduct = seed.records().kinds.at("catalog.pharmacy_products").front();
        pharmacyProduct["id"] = adoption;
        pharmacyProduct["product_id"] = central;
        Json unit = SaleCatalogueRecords::centralUnit(countedId(0x5, n), "BOX", "20", true);
        unit["product_id"] = central;
        Json manufacturing = SaleCatalogueRecords::centralBatch(batch);
        manufacturing["product_id"] = central;
        seed.with("catalog.central_products", product)
            .with("catalog.pharmacy_products", pharmacyProduct)
            .with("catalog.packaging_units", unit)
            .with("catalog.manufacturing_batches", manufacturing)
            .with("inventory.branch_batch_stocks", SaleCatalogueRecords::stock(stock, batch, "30.0000"))
            .with("inventory.item_initializations", SaleCatalogueRecords::initialization(adoption, 100 + n));
        for (int lot = 0; lot < lotsPerProduct; ++lot) {
            const std::string expiry = "2027-0" + std::to_string(lot + 1) + "-28";
            seed.with("inventory.inventory_lots",
                      SeededMainDatabase::lot(countedId(0x6, n * lotsPerProduct + lot), stock, expiry, "10.000000"));
        }
    }
    return seed;
}

struct BenchMain {
    explicit BenchMain(int products) {
        storage = runTask(MainStorage::open(folder.filePath("main/main.sqlite"), SeededMainDatabase::scope(),
                                            MainDatabaseKeys(store)),
                          std::chrono::minutes(5));
        const SeededMainDatabase seed = catalogueOf(products);
        runTask(storage->serialized([&seed](StorageTransaction& transaction) { seed.installInto(transaction); }),
                std::chrono::minutes(5));
    }

    QTemporaryDir folder;
    MemorySecureStore store;
    std::unique_ptr<MainStorage> storage;
};

// Closed and removed while the application object still lives.
std::map<int, std::unique_ptr<BenchMain>> mains;

BenchMain& mainOf(int products) {
    auto& found = mains[products];
    if (!found) found = std::make_unique<BenchMain>(products);
    return *found;
}

void SnapshotInTransaction(benchmark::State& state) {
    MainStorage& storage = *mainOf(int(state.range(0))).storage;
    const LocalSaleCatalogue catalogue(storage);
    for (auto _ : state) {
        runTask(storage.read([&catalogue](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot snapshot = catalogue.snapshotInTransaction(transaction);
            benchmark::DoNotOptimize(snapshot.checkpointId());
        }));
    }
}

// What an approval reads per stock: the lot rows of the Main, then one stock's lots.
void SaleLotsOfOneStock(benchmark::State& state) {
    const int products = int(state.range(0));
    MainStorage& storage = *mainOf(products).storage;
    const MainSaleLots saleLots(storage);
    const std::string stock = countedId(0x4, products / 2);
    for (auto _ : state) {
        runTask(storage.read([&](StorageTransaction& transaction) {
            benchmark::DoNotOptimize(saleLots.loadFrom(transaction, MainSaleLots::rows(transaction), stock));
        }));
    }
}

// One counter order: opened with one line, edited to ten lines of ten
// stocks, then approved; each pass sells from ten stocks not sold from yet.
// Orders of ten lines, each on a stock that no earlier order sold from, with
// the first line alone as the order first opened.
struct BenchOrder {
    CommercialOrder opened;
    CommercialOrder edited;
};

std::vector<BenchOrder> ordersOf(MainStorage& storage, int products, int count, unsigned long long& issued) {
    return runTask(storage.read([&](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const MainQuoteBuilder builder(catalogue, ProtocolInstant::parse("2025-03-01T09:00:00Z"));
        std::vector<BenchOrder> orders;
        for (int order = 0; order < count; ++order) {
            std::vector<QuotedSaleLine> lines;
            for (int line = 0; line < 10; ++line) {
                const int product = (order * 10 + line) % products + 1;
                lines.push_back(builder.line({.id = countedId(0xa, ++issued), .discount = "0", .saleQuantity = "1",
                                              .stockId = countedId(0x4, product),
                                              .packagingUnitId = countedId(0x5, product)}));
            }
            const SaleOrderRequest header{.businessDate = "2025-03-01", .customerId = kCustomer,
                                          .orderId = countedId(0x9, ++issued), .orderType = "PICK_UP"};
            orders.push_back({builder.order(header, {lines.front()}), builder.order(header, lines)});
        }
        return orders;
    }), std::chrono::minutes(5));
}

// One counter order opened with one line, edited to ten lines, then approved.
void OpenEditApprove(benchmark::State& state) {
    const int products = int(state.range(0));
    MainStorage& storage = *mainOf(products).storage;
    const MainSaleContext context("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1), sample::kTerminalId,
                                  "2025-03-01", countedId(0x7, 1), "2025-03-01",
                                  ProtocolInstant::parse("2025-03-01T09:30:00Z"));
    static unsigned long long issued = 0;
    MainOrderService service(
        storage, [] { return countedId(0x8, ++issued); },
        [&storage](const StorageTransaction& transaction, const MainSaleContext& at, const CommercialOrder& order) {
            MainCatalogueAuthority(storage).verifyInTransaction(transaction, order, at.at());
        },
        LeaseCheck{});
    runTask(storage.serialized([](StorageTransaction& transaction) {
        // A boundary at 0 as the seeded tests have; the other passes read only.
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1 AND last_sequence IS NULL");
    }));
    const std::vector<BenchOrder> orders = ordersOf(storage, products, int(state.max_iterations), issued);
    auto next = orders.begin();
    for (auto _ : state) {
        const BenchOrder& order = *next++;
        runTask(service.open(order.opened, context, countedId(0xb, ++issued)));
        runTask(service.edit(order.edited, context, "1", countedId(0xb, ++issued)));
        benchmark::DoNotOptimize(runTask(service.approve(context, "2", order.opened.id(), countedId(0xb, ++issued))));
    }
}

BENCHMARK(SnapshotInTransaction)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaleLotsOfOneStock)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Twenty orders of ten lines sell one box from each of 200 stocks.
BENCHMARK(OpenEditApprove)->Arg(2000)->Arg(20000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& [products, main] : mains) runTask(main->storage->close());
    mains.clear();
    return 0;
}
