// A call-centre order sent through a journal that already holds 1,000 rows,
// against an empty journal: the row written before the order goes out and the
// outcome written after (here an answer that never came). The longer journal
// aims under 20 ms. The page has read the journal before the user sends.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "features/call_center/human_call_center_journal.h"
#include "features/journals/intent_store.h"
#include "features/journals/journal_fixture.h"
#include "features/journals/journal_scope.h"
#include "platform/clock.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/call_center_order.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;

using test::journals::kBranch;
using test::journals::kOrigin;
using test::journals::loginOf;

// Pads kind to 8 digits and n to 12, so idOf(2, 7) is "00000002-5555-4555-8555-000000000007": 36
// characters, which fit the buffer with their end mark. The kind keeps ids of different uses apart
// when they share a number.
std::string idOf(int kind, int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08d-5555-4555-8555-%012d", kind, n);
    return text;
}

Json intentOf(int n) {
    Json lines = Json::array();
    for (int line = 0; line < 3; ++line) {
        // Line ids go up in tens per order, so order 12 has 120, 121 and 122 and no two orders
        // share one. The stock and unit ids depend on the line alone and repeat in every order.
        lines.push_back({{"id", idOf(3, n * 10 + line)}, {"branch_batch_stock_id", idOf(4, line)},
                         {"packaging_unit_id", idOf(5, line)}, {"sale_quantity", "2"}});
    }
    return {{"request_id", idOf(1, n)}, {"inventory_refresh_id", idOf(6, 1)}, {"order_id", idOf(2, n)},
            {"customer_id", idOf(7, n % 50)}, {"order_type", "PICK_UP"}, {"lines", lines}};
}

// The document of a user who sent `rows` orders whose answers are still in doubt.
std::string documentOf(int rows) {
    Json requests = Json::array();
    for (int n = 0; n < rows; ++n) {
        requests.push_back({{"branch_id", kBranch}, {"intent", intentOf(n)}, {"customer_name", "Mona Adel"},
                            {"labels", Json::array({{{"medicine", "Panadol"}, {"unit", "Box"}, {"quantity", "2"}}})},
                            {"sent_at", "2025-03-05T12:00:00.000Z"}, {"state", "UNKNOWN"}, {"raw_view", nullptr},
                            {"refused_status", nullptr}});
    }
    // The scope uses the same origin and login as the key in sendOrder; change both together, or
    // the journal looks elsewhere than where the rows were put.
    return WireJson::javascript({{"version", 1}, {"scope", journalScope(kOrigin, loginOf())},
                                 {"customers", Json::array()}, {"requests", requests}});
}

void sendOrder(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string document = documentOf(rows);
    const std::string key = "call-center." + journalKey(journalScope(kOrigin, loginOf()));
    // The document holds numbers 0 to rows - 1, so the number `rows` gives request and order ids
    // that are not in it yet.
    const CallCenterOrderIntent next(intentOf(rows));
    for (auto _ : state) {
        state.PauseTiming();
        // A new store and journal for each pass: sending adds a row, and a shared store would let
        // the journal grow from pass to pass.
        test::MemorySecureStore memory;
        HumanCallCenterJournal journal(memory, kOrigin, systemClock());
        test::runTask(SecureHumanPaymentIntentStore(memory, HumanCallCenterJournal::kJournal).write(key, document));
        test::runTask(journal.requests(loginOf()));
        state.ResumeTiming();
        try {
            test::runTask(journal.send(loginOf(), kBranch, "Mona Adel", next, {{"Panadol", "Box", "2"}},
                                       [](CallCenterOrderIntent) -> QCoro::Task<CallCenterOrderView> {
                                           // Thrown before any answer, so the journal has to write
                                           // a failure as the outcome.
                                           throw ProblemFailure(ProblemDetails::fromJson(0, {{"detail", "lost"}}));
                                           // Never reached, but a co_return makes the lambda a
                                           // coroutine: the failure is then carried by the task
                                           // and comes out where it is awaited, not at the call
                                           // itself.
                                           co_return CallCenterOrderView(std::string(), kBranch);
                                       },
                                       "2025-03-05T12:00:00.000Z"));
        } catch (const ProblemFailure&) {
        }
    }
}

}  // namespace

BENCHMARK(sendOrder)->Arg(0)->Arg(1000)->ArgName("rows")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
