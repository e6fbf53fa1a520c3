// The counter view a paired till reads over the LAN host, at 20,000 and
// 50,000 products each sold by the box and the strip: its bytes and its bytes
// a choice beside the till's answer bound, and the time one read takes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "protocol/core/decode.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// The counter's selling Main with the catalogue, serving its host to a paired Secondary.
class CatalogueMain final : public LanHostTest {
public:
    explicit CatalogueMain(int products) {
        LanHostTest::SetUp(bench::catalogueOf(products, 1, true));
        token_ = secondaryToken();
    }
    ~CatalogueMain() override { TearDown(); }
    void TestBody() override {}

    // A view this large takes the Main longer than a test's call waits.
    LanAnswer view() {
        LanRequest request{.verb = "GET",
                           .url = QUrl(origin().toString() + QStringLiteral("/local/v1/view")),
                           .headers = {{"authorization", "Bearer " + token_}}};
        return runTask(client_->exchange(std::move(request), std::chrono::minutes(5)), std::chrono::minutes(10));
    }

private:
    std::string token_;
};

void ViewOfCatalogue(benchmark::State& state) {
    CatalogueMain main(static_cast<int>(state.range(0)));
    LanAnswer answer;
    for (auto _ : state) {
        answer = main.view();
        if (answer.status != 200) {
            state.SkipWithError("the view was refused");
            break;
        }
    }
    if (answer.status != 200) return;
    const double choices = static_cast<double>(parseJsonText(answer.body).at("choices").size());
    const auto bytes = static_cast<double>(answer.body.size());
    state.counters["choices"] = choices;
    state.counters["view_bytes"] = bytes;
    state.counters["bytes_per_choice"] = choices > 0 ? bytes / choices : 0;
    state.counters["answer_limit_bytes"] = static_cast<double>(LanHttpClient::kAnswerLimit);
}

BENCHMARK(ViewOfCatalogue)->Arg(20'000)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
