// The Main's LAN host: the counter view of a ten-line order fetched by a
// paired terminal over kept-alive TLS beside the same read on the Main's
// counter backend (the difference is what the host adds per request), and a
// pairing check against 1 and 10 open codes with the event loop's longest
// stall while the keys are derived.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "bench_catalogue.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/lan/lan_host.h"
#include "main_runtime/lan/lan_identity.h"
#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_problem.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/run_task.h"
#include "transport/lan_http_client.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kProducts = 2000;
constexpr int kLines = 10;

// The selling Main serving its LAN host on loopback, with one ten-line order.
class LanMain final : public CounterRuntimeTest {
public:
    LanMain() {
        CounterRuntimeTest::SetUp(bench::catalogueOf(kProducts, 50));
        MainRuntime& runtime = open();
        std::vector<CounterCartLine> cart;
        for (int line = 1; line <= kLines; ++line) {
            const int product = line * (kProducts / kLines);
            cart.push_back({countedId(0x4, product), countedId(0x5, product), "1", "0", std::nullopt});
        }
        MainCounterBackend backend(counterServices(runtime));
        const CounterAction opened = runTask(backend.prepare(
            {.kind = "OPEN", .actionId = nextAction(), .customerId = kCustomer, .lines = cart, .orderType = "PICK_UP"}),
                                             std::chrono::minutes(5));
        orderId = runTask(backend.execute(opened)).orderId;
        identity.emplace(LanIdentity::generate(utc_));
        host = std::make_unique<MainLanHost>(MainLanHost::Parts{lanCounterService(runtime, [] { return true; }),
                                                                runtime.services().lanSessionTable(),
                                                                lanPairing(runtime), scheduler_});
        host->start(QHostAddress(QHostAddress::LocalHost), 0, identity->securityContext());
        token = runtime.services().lanSessionTable().open({kChild, "SECONDARY"});
        client.setPin(std::make_shared<CertificatePin>(CertificatePin::exact(identity->fingerprint())));
    }
    ~LanMain() override {
        client.closeNow();
        host.reset();
        TearDown();
    }
    void TestBody() override {}
    MainRuntime& runtime() const { return *runtime_; }

    LanRequest view() const {
        return LanRequest{.verb = "GET",
                          .url = QUrl(QStringLiteral("https://127.0.0.1:%1/local/v1/view?order_id=%2")
                                          .arg(host->port())
                                          .arg(QString::fromStdString(orderId))),
                          .headers = {{"authorization", "Bearer " + token}}};
    }

    std::string orderId;
    std::optional<LanIdentity> identity;
    std::unique_ptr<MainLanHost> host;
    std::string token;
    LanHttpClient client;
};

std::unique_ptr<LanMain> lanMain;

LanMain& mainForRun() {
    if (!lanMain) lanMain = std::make_unique<LanMain>();
    return *lanMain;
}

void TenLineViewOverTheLan(benchmark::State& state) {
    LanMain& main = mainForRun();
    if (runTask(main.client.exchange(main.view(), std::chrono::seconds(30))).status != 200) {
        state.SkipWithError("the host did not serve the view");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(runTask(main.client.exchange(main.view(), std::chrono::seconds(30))));
}

void TenLineViewOnTheMainBackend(benchmark::State& state) {
    LanMain& main = mainForRun();
    MainCounterBackend backend(counterServices(main.runtime()), kChild);
    for (auto _ : state) benchmark::DoNotOptimize(runTask(backend.read(main.orderId)));
}

// A wrong proof, so every open code is derived and the check ends refused;
// each attempt comes from an address of its own, so none is blocked.
void PairingCheck(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    LanSessionTable sessions(std::make_shared<PublishedLanSessions>(), clock);
    auto pairing = std::make_shared<MainLanPairing>(
        sessions, [](std::string) -> QCoro::Task<std::string> { co_return std::string("SECONDARY"); }, clock);
    pairing->setFingerprint(std::string(64, 'a'));
    for (int terminal = 0; terminal < state.range(0); ++terminal) runTask(pairing->issue(testUuid(100 + terminal)));
    const Json wrong{{"role", "SECONDARY"}, {"nonce", std::string(32, '0')}, {"proof", std::string(64, '0')}};

    qint64 longestStallMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, sinceTick.restart());
    });
    int attempt = 0;
    for (auto _ : state) {
        sinceTick.start();
        ticker.start();
        try {
            runTask(pairing->pair(wrong, "10.0." + std::to_string(attempt / 250) + "." + std::to_string(attempt % 250)));
        } catch (const LanProblem&) {
        }
        ticker.stop();
        ++attempt;
    }
    state.counters["longest_stall_ms"] = double(longestStallMs);
}

BENCHMARK(TenLineViewOverTheLan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TenLineViewOnTheMainBackend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PairingCheck)->Arg(1)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lanMain.reset();
    return 0;
}
