// Switching kinds on the user-account report screen with a loaded report,
// aiming under 50 ms a switch: from the loyalty report, the kind button clears
// the shown report and the measured kind's report (sales, profitability of
// 5,000 products and 365 periods, expiration, loyalty) takes its place. The screen has no branches, so nothing goes to the
// network: the reports are handed to its controller as a read would.
#include <QAbstractButton>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <any>

#include "screen_bench_main.h"
#include "features/reports/cloud_report_source.h"
#include "features/reports/report_controller.h"
#include "features/reports/report_screen.h"
#include "support/report_answers.h"
#include "transport/human_cloud_client.h"

namespace {

using namespace tovera;
namespace answers = tovera::test::report_answers;

constexpr char kBranch[] = "11111111-1111-4111-8111-111111111111";

HumanLoginResponse benchLogin() {
    return HumanLoginResponse::fromJson(Json{
        {"token", "bench"},
        {"user",
         {{"id", "22222222-2222-4222-8222-222222222222"}, {"pharmacyId", "33333333-3333-4333-8333-333333333333"},
          {"displayName", "Owner"}, {"usernameNormalized", "owner"}, {"status", "ACTIVE"},
          {"emailNormalized", nullptr}, {"phoneNormalized", nullptr}, {"createdAt", "2024-01-01T00:00:00Z"},
          {"updatedAt", "2024-01-01T00:00:00Z"}, {"lastLoginAt", nullptr}, {"isOwner", true}}}});
}

ProfitabilityReport bigProfitability() {
    Json series = Json::array();
    for (int day = 0; day < 365; ++day) {
        series.push_back(answers::profitPoint("2024-" + std::to_string(1 + day / 31 % 12) + "-01", 1000 + day, 400 + day,
                                              "28.5"));
    }
    Json products = Json::array();
    for (int i = 0; i < 5000; ++i) products.push_back(answers::profitProduct("Product " + std::to_string(i), 10000 + i, 1400, 6000));
    return ProfitabilityReport::fromJson(answers::profitability(std::move(series), std::move(products)));
}

struct Loaded {
    UserReport kind;
    std::any report;
};

QCoro::Task<std::any> ready(std::any report) { co_return report; }

void switchKinds(benchmark::State& state) {
    HumanCloudClient client("https://127.0.0.1:9");
    ReportController controller([] { return true; });
    ReportScreen screen(ReportScreenInputs{
        .controller = controller,
        .source = CloudReportSource(client, benchLogin()),
        .pickDates = [](QWidget*, std::optional<DayRange>) -> QCoro::Task<std::optional<DayRange>> { co_return std::nullopt; },
    });
    screen.resize(static_cast<int>(state.range(0)), 1000);
    screen.show();
    QApplication::processEvents();
    const std::vector<Loaded> kinds = {
        {UserReport::sales, SalesReport::fromJson(answers::sales(kBranch))},
        {UserReport::profitability, bigProfitability()},
        {UserReport::expiration, ExpirationReport::fromJson(answers::expiration())},
        {UserReport::loyalty, LoyaltyReport::fromJson(answers::loyalty())},
    };
    const auto show = [&](const Loaded& loaded) {
        screen.findChild<QAbstractButton*>(QStringLiteral("report-kind-") + ReportScreen::kindKey(loaded.kind))->click();
        QCoro::Task<void> loading = controller.load([report = loaded.report] { return ready(report); });
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // From the loyalty report to the kind measured.
    const Loaded& from = kinds.back();
    const Loaded& to = kinds[static_cast<std::size_t>(state.range(1))];
    for (auto _ : state) {
        state.PauseTiming();
        show(from);
        state.ResumeTiming();
        show(to);
        benchmark::DoNotOptimize(controller.hasReport());
    }
    state.SetLabel(ReportScreen::kindKey(to.kind).toStdString());
}

}  // namespace

BENCHMARK(switchKinds)->ArgsProduct({{1280, 480}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
