// A paired till's first view after the Main opens, at 2,000, 20,000 and
// 50,000 products each sold by the box and the strip: the Main makes its
// choices as soon as it serves its tills (their time a counter of its own),
// then a till reads the view with every choice and takes it in. Beside it
// the view's bytes, its bytes a choice and the till's answer bound.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "support/run_task.h"
#include "transport/lan_counter_client.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// Far longer than a till waits, so that a slow figure is still measured.
constexpr std::chrono::minutes kLong{10};

// The counter's selling Main with the catalogue, serving its host to a paired Secondary.
class CatalogueMain final : public LanHostTest {
public:
    explicit CatalogueMain(int products) {
        LanHostTest::SetUp(bench::catalogueOf(products, 1, true));
        token_ = secondaryToken();
    }
    ~CatalogueMain() override { TearDown(); }
    void TestBody() override {}

    // As the Main's LAN controller does once the host serves.
    void makeChoices() { runTask(counter_->warm(), kLong); }
    LanCounterBackend till() {
        return LanCounterBackend(origin(), token_, {.fingerprint = identity_->fingerprint(), .timeout = kLong});
    }
    // The bytes of the view a till that holds no choices is sent.
    std::size_t viewBytes() {
        LanRequest request{.verb = "GET",
                           .url = QUrl(origin().toString() + QStringLiteral("/local/v1/view")),
                           .headers = {{"authorization", "Bearer " + token_}}};
        return runTask(client_->exchange(std::move(request), kLong), kLong).body.size();
    }

private:
    std::string token_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FirstViewAfterTheMainOpens(benchmark::State& state) {
    const int products = static_cast<int>(state.range(0));
    double making = 0;
    double reading = 0;
    std::size_t choices = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        CatalogueMain main(products);
        auto started = std::chrono::steady_clock::now();
        main.makeChoices();
        making = secondsSince(started);
        LanCounterBackend till = main.till();
        started = std::chrono::steady_clock::now();
        choices = runTask(till.read(std::nullopt), kLong).choices.size();
        reading = secondsSince(started);
        state.SetIterationTime(reading);
        bytes = main.viewBytes();
    }
    const auto choiceCount = static_cast<double>(choices);
    state.counters["choices"] = choiceCount;
    state.counters["choices_made_s"] = making;
    state.counters["us_per_choice"] = choiceCount > 0 ? reading * 1e6 / choiceCount : 0;
    state.counters["view_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_choice"] = choiceCount > 0 ? static_cast<double>(bytes) / choiceCount : 0;
    state.counters["answer_limit_bytes"] = static_cast<double>(LanHttpClient::kAnswerLimit);
    state.counters["till_time_out_s"] = static_cast<double>(LanCounterBackend::kTimeOut.count());
    if (products >= 50'000) {
        state.SetLabel("goal: well inside the till's 10 s");
    } else if (products >= 20'000) {
        state.SetLabel("goal: at most 1 s");
    }
}

BENCHMARK(FirstViewAfterTheMainOpens)
    ->Arg(2'000)
    ->Arg(20'000)
    ->Arg(50'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
