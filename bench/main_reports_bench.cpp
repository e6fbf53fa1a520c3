// The Main's own reports over a long history: the closing-shift figures of
// today, the sales of the last 30 days and the money times over 100,000
// finished sales (goal under 1 s each), and the expiration report over a
// branch of 100,000 lots (goal under 500 ms).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "finished_sales.h"
#include "main_runtime/reports/main_expiration.h"
#include "main_runtime/reports/main_report_source.h"
#include "main_runtime/reports/main_reports.h"
#include "main_runtime/reports/money_times.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "worker_cpu.h"

namespace {

using namespace tovera;

constexpr int kSales = 100000;
// An upper limit on paid returns: sale n gets one when n is a multiple of 50 and n / 50 is at most
// 1,000, so they fall on sales 50 to 50,000.
constexpr int kReturns = 1000;
constexpr int kLots = 100000;
// One lot in this many expires inside the report's window.
constexpr int kLotsPerWindowLot = 5;
// A fixed day, so that the seeded dates and the reports asked for agree whenever the benchmark is
// run.
const std::string kToday = "2025-03-30";
// The 06:00 start goes with clockOf, whose earliest hour is 6, and with the from and to of the
// closing shift below.
const Json kPharmacyClock{{"country_code", "EG"}, {"business_day_start_time", "06:00:00"}, {"dst_enabled", true}};

// Spreads the sales over the hours 06 to 22 without chance, so each run seeds the same times. For
// n = 100 the hour is 6 + 15, the minute 40 and the second 700 % 60 = 40, giving 21:40:40. The
// eight characters and their terminator fit the buffer.
std::string clockOf(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", 6 + n % 17, n % 60, (n * 7) % 60);
    return text;
}

// One finished counter sale as the order service leaves its document: two
// lines, two allocations, paid in cash with change or by card with its share.
Json saleDocument(int n) {
    // The id follows from n alone, and returnDocument builds it again with the same 0x70 prefix to
    // name the sale it returns; change both together.
    const std::string id = test::countedId(0x70, static_cast<unsigned long long>(n));
    // Steps back 0 to 29 days, so the sales cover 2025-03-01 to 2025-03-30 evenly. Multiples of 30
    // fall on kToday, which makes 3,333 of 100,000 sales today's.
    const std::string day = plusDays(kToday, -(n % 30));
    const std::string at = day + "T" + clockOf(n) + "Z";
    // Each tenth sale is a delivery. The totals are written out by hand and must stay in step: 50
    // - 1 + 7 = 56 for a pick-up, and 61 with the delivery fee of 5.
    const bool delivery = n % 10 == 0;
    const Json order{{"id", id},
                     {"customer_id", test::kCustomer},
                     {"business_date", day},
                     {"order_number", "A-" + std::to_string(n)},
                     {"order_type", delivery ? "DELIVERY" : "PICK_UP"},
                     {"delivery_fee", delivery ? Json{{"price", "5.0000"}, {"tax_total", "0.0000"}} : Json()},
                     {"subtotal", "50.0000"},
                     {"discount_total", "1.0000"},
                     {"tax_total", "7.0000"},
                     {"grand_total", delivery ? "61.0000" : "56.0000"}};
    Json lines = Json::array();
    Json allocations = Json::array();
    for (unsigned long long line = 1; line <= 2; ++line) {
        // Two numbers a sale keep the line ids apart: sale 1 takes 3 and 4, sale 2 takes 5 and 6.
        // The allocation and movement ids count the same way under their own prefixes.
        const std::string lineId = test::countedId(0x71, static_cast<unsigned long long>(n) * 2 + line);
        lines.push_back({{"id", lineId},
                         {"branch_batch_stock_id", test::kCentralStock},
                         {"packaging_unit_id", test::kBox},
                         {"sale_quantity", "1.000000"},
                         {"base_unit_quantity", "20.000000"},
                         {"unit_price", "25.0000"},
                         {"discount_percent", "0"},
                         {"line_total", "28.0000"},
                         {"taxes", Json::array({{{"rule_id", test::kVatRule}, {"amount", "3.5000"}}})}});
        // Takes the line's whole 20 base units from one lot; at 1.25 each the line costs 25.
        allocations.push_back({{"id", test::countedId(0x72, static_cast<unsigned long long>(n) * 2 + line)},
                               {"order_line_id", lineId},
                               {"inventory_lot_id", test::kEarlyLot},
                               {"stock_movement_id", test::countedId(0x73, static_cast<unsigned long long>(n) * 2 + line)},
                               {"base_unit_quantity", "20.000000"},
                               {"unit_cost_snapshot", "1.2500"}});
    }
    Json payment{{"id", test::countedId(0x74, static_cast<unsigned long long>(n))}, {"captured_at", at}};
    // Each third sale is paid by card for exactly its grand total, all of it as the share. The
    // others hand over 100 in cash, which leaves 44 in change on a pick-up and 39 on a delivery.
    if (n % 3 == 0) {
        payment.update(Json{{"method", "CARD"}, {"amount", order.at("grand_total")}, {"name", "Visa"},
                            {"kind", "IMMEDIATE_DISBURSEMENT"}, {"share", order.at("grand_total")}});
    } else {
        payment.update(Json{{"method", "CASH"}, {"amount", "100.0000"}});
    }
    const Json receipt{{"order_id", id},       {"order", order},           {"lines", lines},
                       {"payments", {payment}}, {"captured_total", "100.0000"}, {"closed_at", at}};
    // The order and its lines are stored twice in different forms: as serialized text under
    // commercial, and as nested JSON inside the receipt. Both are built from the same values, so
    // they cannot disagree.
    return Json{{"order_id", id},
                {"commercial", WireJson::javascript(Json{{"order", order}, {"lines", lines}})},
                {"status", n % 50 == 0 ? "RETURNED_PARTIALLY" : "CLOSED"},
                {"version", "4"},
                {"allocations", allocations},
                {"receipt", receipt},
                {"latest_event_at", at}};
}

// Return n belongs to sale n * 50 and refunds 28, the total of one of its two lines, with that
// line's 3.50 tax. Those sales are all deliveries, since 50 is a multiple of 10, and their fee is
// not refunded.
Json returnDocument(int n) {
    const int sale = n * 50;
    // The same day arithmetic as in saleDocument, which puts the return on its sale's business
    // day: return 1 is for sale 50, 20 days back, on 2025-03-10.
    const std::string day = plusDays(kToday, -(sale % 30));
    const Json intent{{"business_date", day}, {"refund_method", "CASH"}};
    const Json payload{{"intent", intent}, {"quote", {{"delivery_fee_refund", "0.0000"}}},
                       {"confirmed_at", day + "T15:00:00Z"}};
    // The payload goes in as serialized text within the document, as commercial does in a sale.
    return Json{{"return_id", test::countedId(0x75, static_cast<unsigned long long>(n))},
                {"original_order_id", test::countedId(0x70, static_cast<unsigned long long>(sale))},
                {"refund_amount", "28.0000"},
                {"tax_total", "3.5000"},
                {"confirmed_at", day + "T15:00:00Z"},
                {"raw_payload", WireJson::javascript(payload)}};
}

// A seeded Main holding `sales` finished sales of the last 30 days with a paid return for every 50th.
class ReportMain final : public test::SeededMainTest {
public:
    // The fixture is used outside a test runner, so the constructor calls SetUp itself, the
    // destructor calls TearDown, and an empty TestBody makes the class concrete.
    explicit ReportMain(int sales) {
        SetUp();
        install();
        // Writes in batches of 5,000, each in one serialized call, so 100,000 sales take 20 of
        // them. Numbering starts at 1, and the inner loop's second bound cuts the last batch short
        // when the count is not a multiple of 5,000.
        for (int start = 1; start <= sales; start += 5000) {
            test::runTask(storage_->serialized([start, sales](StorageTransaction& transaction) {
                // One prepared statement serves the whole batch; put resets it after each run so
                // that it can be bound and run again.
                auto insert = transaction.connection().prepare(
                    "INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?)");
                const auto put = [&](const char* kind, const std::string& id, const Json& document) {
                    insert.bindText(1, kind).bindText(2, id).bindText(3, WireJson::javascript(document)).run();
                    insert.reset();
                };
                for (int n = start; n < start + 5000 && n <= sales; ++n) {
                    const Json sale = saleDocument(n);
                    put("MAIN_LOCAL_ORDER", sale.at("order_id").get<std::string>(), sale);
                    if (n % 50 == 0 && n / 50 <= kReturns) {
                        const Json returned = returnDocument(n / 50);
                        put("MAIN_LOCAL_PAID_RETURN", returned.at("return_id").get<std::string>(), returned);
                    }
                }
            }), bench::kLongJob);
        }
    }
    ~ReportMain() override { TearDown(); }
    void TestBody() override {}

    MainStorage& storage() { return *storage_; }
};

// A seeded Main whose central stock holds `lots` lots, one in kLotsPerWindowLot expiring inside the window.
class LotsMain final : public test::SeededMainTest {
public:
    explicit LotsMain(int lots) {
        // The seed is changed before SetUp and install, so that the Main is set up with these
        // lots. The seed's own lots are cleared first, leaving exactly the number asked for.
        seed.change([lots](test::SaleCatalogueRecords& records) {
            std::vector<Json>& rows = records.kinds["inventory.inventory_lots"];
            rows.clear();
            rows.reserve(static_cast<std::size_t>(lots));
            for (int n = 0; n < lots; ++n) {
                // Each fifth lot expires between 30 days before kToday and 55 days after it: n = 0
                // gives 2025-02-28, n = 85 gives 2025-05-24, and n = 90 starts over. The others
                // lie far ahead in 2027.
                const std::string expiry =
                    n % kLotsPerWindowLot == 0 ? plusDays(kToday, n % 90 - 30) : std::string("2027-01-31");
                rows.push_back(test::SeededMainDatabase::lot(test::countedId(0x76, static_cast<unsigned long long>(n)),
                                                             test::kCentralStock, expiry, "10.000000"));
            }
        });
        SetUp();
        install();
    }
    ~LotsMain() override { TearDown(); }
    void TestBody() override {}

    MainStorage& storage() { return *storage_; }
};

// Built on first use and closed by main while the application still runs.
std::unique_ptr<ReportMain> salesMain;

// The three sales benchmarks share one seeded Main, and a run that selects none of them never
// builds it. Call this before the timed loop, or the seeding lands in the first figure.
MainStorage& salesStorage() {
    if (!salesMain) salesMain = std::make_unique<ReportMain>(kSales);
    return salesMain->storage();
}

void ClosingShiftOf100000Sales(benchmark::State& state) {
    MainStorage& storage = salesStorage();
    const MainPharmacyClock clock(kPharmacyClock);
    // Read after the seeding, so that its CPU time stays out of the counter.
    const double before = bench::workerCpuMs(storage);
    for (auto _ : state) {
        // Reading the records is part of the measured work: each iteration fetches the sales,
        // refunds and customer payments again before it computes the shift.
        const MainReportSource source(storage);
        ClosingShiftInput input;
        input.businessDate = kToday;
        ReportSales sales = test::runTask(source.sales(kToday));
        input.orders = std::move(sales.orders);
        input.refunds = std::move(sales.refunds);
        input.customerPayments = test::runTask(source.customerPayments(kToday));
        input.dayStart = clock.dayStart();
        input.from = "06:00";
        input.to = "06:00";
        // Holds the clock by reference, which is sound because the clock is declared outside the
        // loop and outlives the input.
        input.slotOf = [&clock](const ProtocolInstant& at) {
            return BusinessMinute{clock.businessDate(at), clock.minuteOfBusinessDay(at)};
        };
        const ClosingShift shift = closingShift(input);
        // An empty result is reported as an error, so that a quick read of nothing does not pass
        // for a good figure.
        if (shift.methods().empty()) state.SkipWithError("no shift figures");
    }
    // The difference covers the whole loop, so it is divided by the iterations to stand beside the
    // time of one.
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(storage) - before) / double(state.iterations());
    state.counters["sales"] = kSales;
}

void SalesOf30DaysOver100000Sales(benchmark::State& state) {
    MainStorage& storage = salesStorage();
    const double before = bench::workerCpuMs(storage);
    for (auto _ : state) {
        const MainReportSource source(storage);
        const std::string first = mainFirstDay(kToday);
        const ReportSales sales = test::runTask(source.sales(first));
        const SalesReport report =
            mainSalesReport(test::sample::kBranchId, "Branch", sales.orders, sales.refunds, kToday);
        // Both checks rest on the seeding: 30 daily points, and all the sales within them because
        // saleDocument goes back at most 29 days. A wider spread there would fail here.
        if (report.series().at(0).points().size() != 30 || sales.orders.size() != kSales) {
            state.SkipWithError("sales missing");
        }
    }
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(storage) - before) / double(state.iterations());
    state.counters["sales"] = kSales;
}

void MoneyTimesOver100000Sales(benchmark::State& state) {
    MainStorage& storage = salesStorage();
    const MainPharmacyClock clock(kPharmacyClock);
    const double before = bench::workerCpuMs(storage);
    for (auto _ : state) {
        const std::vector<BusinessMinute> times = test::runTask(mainMoneyTimes(storage, clock, kToday));
        // A lower bound, not an exact count: at least one time is expected for each sale, and
        // other money movements may add more.
        if (times.size() < kSales) state.SkipWithError("money times missing");
    }
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(storage) - before) / double(state.iterations());
    state.counters["sales"] = kSales;
}

void ExpirationOver100000Lots(benchmark::State& state) {
    // Built outside the timed loop and used by this benchmark alone, so it lives in the function
    // and is torn down on return, while the application still exists.
    LotsMain main(kLots);
    const double before = bench::workerCpuMs(main.storage());
    for (auto _ : state) {
        const ExpirationReport report = test::runTask(mainExpirationReport(main.storage(), "Branch", kToday));
        if (report.lots().empty()) state.SkipWithError("expiring lots missing");
    }
    state.counters["worker_cpu_ms"] = (bench::workerCpuMs(main.storage()) - before) / double(state.iterations());
    state.counters["lots"] = kLots;
}

// Real time is measured because this thread waits in runTask for the storage's answers, and its
// own CPU time would miss work done elsewhere. The fixed count of five spares the library's trial
// runs, each of which would call the function again.
BENCHMARK(ClosingShiftOf100000Sales)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SalesOf30DaysOver100000Sales)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(MoneyTimesOver100000Sales)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ExpirationOver100000Lots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Created before the benchmarks, so that the application is there for the tasks and storage
    // they run.
    QCoreApplication application(argc, argv);
    const int result = bench::runBenchmarks(argc, argv);
    // Left to static destruction, the shared Main would be torn down after the application is
    // gone. When no sales benchmark ran the pointer is null and the reset does nothing.
    salesMain.reset();
    return result;
}
