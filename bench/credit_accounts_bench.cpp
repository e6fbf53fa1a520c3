// The customer accounts tab of a pharmacy with 5,000 customers on account:
// the page drawn from its answer, and one keystroke's search drawn; both aim
// under 50 ms.
#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <string>

#include "screen_bench_main.h"
#include "features/credit/credit_scope.h"
#include "features/credit/customer_accounts_tab.h"
#include "ui/design/tovera_look.h"

namespace {

using namespace tovera;

Json accounts() {
    Json customers = Json::array();
    for (int n = 0; n < 5'000; ++n) {
        const std::string balance = std::to_string(n % 700) + ".25";
        customers.push_back({{"customerId", "c-" + std::to_string(n)},
                             {"name", "Customer " + std::to_string(n)},
                             {"phone", "010" + std::to_string(10'000'000 + n)},
                             {"creditLimit", "1000"},
                             {"balance", balance},
                             {"available", "300"},
                             {"ages", {{"d0_30", balance}, {"d31_60", "0"}, {"d61_90", "5"}, {"over90", "0"}, {"oldestDays", n % 120}}},
                             {"basis", {{"balance", "sales on account − payments"}}}});
    }
    return {{"customers", customers}, {"companies", Json::array({{{"balance", "100"}}})}};
}

// Wide (a table) and narrow (phone cards), each opened with nothing of its
// rows measured yet, as on the first visit.
void accountsDrawn(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const Json answer = accounts();
    const CreditScope scope;
    state.SetLabel("goal: under 50 ms");
    for (auto _ : state) {
        state.PauseTiming();
        // A change of look forgets every measured and drawn row.
        emit ToveraLook::instance().changed();
        state.ResumeTiming();
        {
            CustomerAccountsView view(scope, answer, [] { return QCoro::Task<void>(); });
            view.resize(width, 900);
            view.show();
            QApplication::processEvents();
            view.repaint();
        }
        state.PauseTiming();
        // What the view left queued goes, so no iteration pays for the ones before it.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void accountsSearched(benchmark::State& state) {
    const CreditScope scope;
    CustomerAccountsView view(scope, accounts(), [] { return QCoro::Task<void>(); });
    view.resize(1400, 900);
    view.show();
    QApplication::processEvents();
    auto* search = view.findChild<QLineEdit*>(QStringLiteral("credit-accounts-search"));
    if (search == nullptr) {
        state.SkipWithError("no search field");
        return;
    }
    state.SetLabel("goal: under 50 ms");
    int key = 0;
    for (auto _ : state) {
        // Each search narrows to another set of rows, so every one is drawn anew.
        search->setText(QStringLiteral("customer 1%1").arg(key++ % 10));
        view.repaint();
    }
}

}  // namespace

BENCHMARK(accountsDrawn)->Arg(1400)->Arg(420)->Unit(benchmark::kMillisecond);
BENCHMARK(accountsSearched)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
