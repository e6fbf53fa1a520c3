// Decoding accounting answers from their wire text. Goal: a 10,000-line ledger
// answer and a 5,000-row aged receivables answer under 30 ms each.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/accounting/ledger.h"
#include "protocol/accounting/receivables.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

// Builds the answer as one Json tree and dumps it to text, so the benchmark starts from text as an
// answer would arrive. Amounts are strings with four places, and the four ages of a row add up to
// its balance: 120.50 + 40.00 + 0 + 12.25 = 172.75. Rows 0, 4, 8 and so on are insurance
// companies, so both kinds get decoded.
std::string agedReceivablesAnswer(int rows) {
    Json list = Json::array();
    for (int i = 0; i < rows; ++i) {
        list.push_back({{"contactId", "c" + std::to_string(i)},
                        {"name", "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9 " + std::to_string(i)},
                        {"kind", i % 4 == 0 ? "InsuranceCompany" : "Customer"},
                        {"age0_30", "120.5000"},
                        {"age31_60", "40.0000"},
                        {"age61_90", "0.0000"},
                        {"ageOver90", "12.2500"},
                        {"paidAhead", "0.0000"},
                        {"balance", "172.7500"},
                        {"oldestDays", 95}});
    }
    // The totals are fixed text that fits 5,000 rows: 5,000 times 172.75 is 863,750 and 5,000
    // times 120.50 is 602,500. Another row count needs other figures here to stay consistent.
    const Json answer = {{"on", "2026-03-31"},
                         {"rows", list},
                         {"totals", {{"balance", "863750.0000"}, {"age0_30", "602500.0000"}}},
                         {"ledgerCheck", {{"notPostedYet", "0.0000"}, {"difference", "0.0000"}, {"basis", "agrees"}}},
                         {"basis", {{"balance", "what is owed"}, {"ages", "by invoice day"}}}};
    return answer.dump();
}

void BM_AgedReceivables(benchmark::State& state) {
    // Built once, before the loop, so the timing holds only the parsing, the conversion into the
    // record and the record's destruction.
    const std::string text = agedReceivablesAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AgedReceivables report = AgedReceivables::fromJson(parseJsonText(text));
        benchmark::DoNotOptimize(report);
    }
    // Counts rows, not passes, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("goal: under 30 ms");
}
BENCHMARK(BM_AgedReceivables)->Arg(5000)->Unit(benchmark::kMillisecond);

std::string ledgerAnswer(int lines) {
    Json list = Json::array();
    for (int i = 0; i < lines; ++i) {
        list.push_back({{"entryId", "e" + std::to_string(i)},
                        {"number", "JE-" + std::to_string(i)},
                        {"entryDate", "2026-03-15"},
                        {"referenceDate", "2026-03-15"},
                        {"sourceType", "SALE"},
                        {"narration", "Card sales of the day"},
                        {"memo", nullptr},
                        {"contact", {{"name", "\xD8\xAF\xD9\x84\xD8\xAA\xD8\xA7"}}},
                        {"debit", "250.0000"},
                        {"credit", "0.0000"},
                        {"balance", std::to_string(250 * (i + 1)) + ".0000"}});
    }
    // The total and the page size are both the line count, so page 1 holds the whole ledger.
    const Json answer = {{"account", {{"code", "1100"}, {"name", "Cash"}, {"includeSubAccounts", true}}},
                         {"from", "2026-03-01"},
                         {"to", "2026-03-31"},
                         {"opening", "0.0000"},
                         {"closing", "2500000.0000"},
                         {"totals", {{"debit", "2500000.0000"}, {"credit", "0.0000"}}},
                         {"total", lines},
                         {"page", 1},
                         {"pageSize", lines},
                         {"lines", list}};
    return answer.dump();
}

void BM_LedgerPage(benchmark::State& state) {
    const std::string text = ledgerAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Takes the raw text, so parsing is timed here as well.
        LedgerPage page = LedgerPage::fromText(text);
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("goal: under 30 ms");
}
BENCHMARK(BM_LedgerPage)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovera
