// Quoting an order and allocating its lots: both must grow linearly, with
// lines (taxes and lot discounts on each) and with lots of one stock.
#include <benchmark/benchmark.h>

#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"

namespace tovera {
namespace {

using namespace test;

// The small catalogue with `lines` branch stocks of the taxed product, each
// with its own batch and a lot discount of 7.5 %.
SaleCatalogueRecords catalogueOf(int lines, std::map<std::string, std::string>& discounts) {
    SaleCatalogueRecords records;
    for (int at = 0; at < lines; ++at) {
        const std::string stock = countedId(0x5, 1000 + at);
        const std::string batch = countedId(0x3, 1000 + at);
        records.kinds["catalog.manufacturing_batches"].push_back(SaleCatalogueRecords::centralBatch(batch));
        records.kinds["inventory.branch_batch_stocks"].push_back(SaleCatalogueRecords::stock(stock, batch, "87.4500"));
        discounts[stock] = "7.5";
    }
    return records;
}

void quoteOrder(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    std::map<std::string, std::string> discounts;
    const SaleCatalogueRecords records = catalogueOf(lines, discounts);
    const ProtocolInstant instant = ProtocolInstant::parse("2024-05-01T09:30:00Z");
    for (auto _ : state) {
        // A fresh snapshot per order, as each sale step reads its own.
        const auto catalogue = records.snapshot({}, discounts);
        const MainQuoteBuilder builder(catalogue, instant);
        std::vector<QuotedSaleLine> quoted;
        for (int at = 0; at < lines; ++at) {
            const std::string stock = countedId(0x5, 1000 + at);
            const BigInteger amount = catalogue.sellingPrice("BRANCH_PRICE", stock, kStrip).units() * 3;
            const std::string lot = moneyText(lotDiscountOf(amount, *catalogue.lotDiscount(stock)));
            quoted.push_back(builder.line({.id = countedId(0x9, at + 1), .discount = lot, .saleQuantity = "3",
                                           .stockId = stock, .packagingUnitId = kStrip, .lotDiscount = lot,
                                           .lotPercent = "7.5"}));
        }
        benchmark::DoNotOptimize(builder.order(
            {.businessDate = "2024-05-01", .customerId = kCustomer, .orderId = countedId(0x7, 1), .orderType = "PICK_UP"},
            quoted));
    }
    state.SetComplexityN(lines);
}
BENCHMARK(quoteOrder)->Arg(10)->Arg(100)->Arg(400)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Lots as a branch holds them: identifiers that differ early, receipts on
// different days, expiries over five years, a third known only to the month.
std::vector<FefoLot> lotsOf(int count) {
    std::vector<FefoLot> lots;
    lots.reserve(count);
    for (int at = 0; at < count; ++at) {
        char id[40];
        std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", static_cast<unsigned>(at) * 2654435761u, at);
        char expiry[11];
        std::snprintf(expiry, sizeof expiry, "%04d-%02d-%02d", 2026 + (at * 7919 % 5), 1 + at * 31 % 12, 1 + at * 17 % 28);
        char received[21];
        std::snprintf(received, sizeof received, "%04d-%02d-%02dT08:00:00Z", 2020 + at % 5, 1 + at % 12, 1 + at % 28);
        lots.emplace_back(FefoLot::Texts{.lotId = id, .stockId = kCentralStock, .expiry = expiry, .receivedAt = received,
                                         .cost = "1.2500", .physical = "12", .onHold = "1", .quarantine = "1",
                                         .monthOnly = at % 3 == 0});
    }
    return lots;
}

void allocateLots(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<FefoLot> lots = lotsOf(count);
    const std::string half = std::to_string(count * 5);  // half the free stock
    for (auto _ : state) {
        benchmark::DoNotOptimize(Fefo::allocate(lots, "2025-06-01", half, kCentralStock));
    }
    state.SetComplexityN(count);
}
BENCHMARK(allocateLots)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(20000)->Arg(40000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovera

BENCHMARK_MAIN();
