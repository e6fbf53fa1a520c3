// A paired till's first view after the Main opens, at 2,000, 20,000 and
// 50,000 products each sold by the box and the strip: the Main makes its
// choices as soon as it serves its tills, and a till's counter screen over a
// till backend with its state file reads its view at that very moment and
// paints it, the making on the clock; beside it the making alone, a second
// till's first view once the choices are made, the view's bytes, its bytes a
// choice and the till's answer bound.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "bench_catalogue.h"
#include "painted_counter.h"
#include "screen_bench_main.h"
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
    QCoro::Task<void> makeChoices() { return counter_->warm(); }
    // The Secondary's counter screen, as the till shows it, not yet read.
    std::unique_ptr<bench::PaintedTill> till() {
        return std::make_unique<bench::PaintedTill>(origin(), LanPairingResult{token_, kChild, identity_->fingerprint()});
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

// The Main's making of its choices, its seconds from `opened` noted when done.
QCoro::Task<void> timedMaking(CatalogueMain& main, std::chrono::steady_clock::time_point opened,
                              std::optional<double>& seconds) {
    co_await main.makeChoices();
    seconds = secondsSince(opened);
}

void FirstViewAfterTheMainOpens(benchmark::State& state) {
    const int products = static_cast<int>(state.range(0));
    std::optional<double> making;
    double reading = 0;
    double later = 0;
    std::size_t choices = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        CatalogueMain main(products);
        const auto opened = std::chrono::steady_clock::now();
        making.reset();
        QCoro::Task<void> made = timedMaking(main, opened, making);
        const std::unique_ptr<bench::PaintedTill> till = main.till();
        if (!till->load(kLong)) {
            state.SkipWithError("the till's first view did not come");
            return;
        }
        reading = secondsSince(opened);
        state.SetIterationTime(reading);
        choices = till->controller().view()->choices.size();
        runTask(std::move(made), kLong);
        // Once the choices are made: a till that reads now.
        const auto asked = std::chrono::steady_clock::now();
        const std::unique_ptr<bench::PaintedTill> second = main.till();
        if (!second->load(kLong)) {
            state.SkipWithError("the second till's first view did not come");
            return;
        }
        later = secondsSince(asked);
        bytes = main.viewBytes();
    }
    const auto choiceCount = static_cast<double>(choices);
    state.counters["choices"] = choiceCount;
    state.counters["choices_made_s"] = making.value_or(0);
    state.counters["once_made_s"] = later;
    state.counters["us_per_choice"] = choiceCount > 0 ? reading * 1e6 / choiceCount : 0;
    state.counters["view_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_choice"] = choiceCount > 0 ? static_cast<double>(bytes) / choiceCount : 0;
    state.counters["answer_limit_bytes"] = static_cast<double>(LanHttpClient::kAnswerLimit);
    state.counters["till_time_out_s"] = static_cast<double>(LanCounterBackend::kTimeOut.count());
    if (products >= 50'000) {
        state.SetLabel("goal: at most 3 s");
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

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
