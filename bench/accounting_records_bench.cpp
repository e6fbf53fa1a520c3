// Decoding accounting answers from their wire text. Goal: a 5,000-row aged
// receivables answer under 30 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/accounting/receivables.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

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
    const Json answer = {{"on", "2026-03-31"},
                         {"rows", list},
                         {"totals", {{"balance", "863750.0000"}, {"age0_30", "602500.0000"}}},
                         {"ledgerCheck", {{"notPostedYet", "0.0000"}, {"difference", "0.0000"}, {"basis", "agrees"}}},
                         {"basis", {{"balance", "what is owed"}, {"ages", "by invoice day"}}}};
    return answer.dump();
}

void BM_AgedReceivables(benchmark::State& state) {
    const std::string text = agedReceivablesAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AgedReceivables report = AgedReceivables::fromJson(parseJsonText(text));
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AgedReceivables)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovera
