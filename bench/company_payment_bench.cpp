// An insurance company's payment split over its 200 sent claims: each typed
// received amount recomputes that claim's figures, every claim's problem
// check and the Save button; the aim is under 5 ms a keystroke.
#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <string>

#include "screen_bench_main.h"
#include "features/credit/company_payment_screen.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_scope.h"

namespace {

using namespace tovera;

// Answers at once from memory: the company, its 200 claims and a hint.
class MemoryCreditApi final : public CreditApi {
public:
    // These answers contain no co_await, so each task has finished by the time its call returns
    // and no waiting on a network or timer enters the figure.
    QCoro::Task<Json> accounts() override { co_return Json::object(); }
    QCoro::Task<Json> statement(std::string, std::optional<std::string>, std::optional<std::string>) override {
        co_return Json::object();
    }
    QCoro::Task<std::vector<Json>> payments(std::optional<std::string>, std::optional<std::string>,
                                            std::optional<std::string>) override {
        co_return std::vector<Json>{};
    }
    QCoro::Task<Json> recordCustomerPayment(Json) override { co_return Json::object(); }
    QCoro::Task<Json> moneyPlaces() override {
        // The braces decide the JSON shape: two pairs round a key and its value give an object,
        // while the third pair here makes "cash" a list holding one object.
        co_return Json{{"accounting", false}, {"cash", {{{"branchId", "b-1"}, {"label", "Cash"}}}}};
    }
    QCoro::Task<std::vector<Json>> paymentMethods() override { co_return std::vector<Json>{}; }
    QCoro::Task<std::vector<Json>> companies() override {
        co_return std::vector<Json>{{{"id", "ic-1"}, {"nameEn", "Nile Care"}, {"nameAr", "نايل كير"}}};
    }
    QCoro::Task<Json> addCompany(Json) override { co_return Json::object(); }
    QCoro::Task<Json> changeCompany(std::string, Json) override { co_return Json::object(); }
    // The filters are ignored: whatever is asked, the same 200 claims come back, all of company
    // ic-1, the id the screen is opened with.
    QCoro::Task<std::vector<Json>> claims(std::optional<std::string>, std::optional<std::string>, std::optional<int>) override {
        std::vector<Json> claims;
        // Even claims are PARTLY_PAID and odd ones SENT, and the open amount grows with n: cl-100
        // is CL-1100, partly paid, with "1000.25" open.
        for (int n = 0; n < 200; ++n) {
            claims.push_back({{"id", "cl-" + std::to_string(n)}, {"number", "CL-" + std::to_string(1000 + n)},
                              {"month", "2025-05-01"}, {"companyId", "ic-1"}, {"status", n % 2 ? "SENT" : "PARTLY_PAID"},
                              {"totals", {{"claimed", "1500.50"}}}, {"settled", {{"open", std::to_string(900 + n) + ".25"}}},
                              {"basis", {{"open", "claimed − paid"}}}});
        }
        co_return claims;
    }
    QCoro::Task<Json> claim(std::string) override { co_return Json::object(); }
    QCoro::Task<std::string> exportClaim(std::string) override { co_return std::string(); }
    QCoro::Task<Json> markSent(std::string, std::string) override { co_return Json::object(); }
    QCoro::Task<Json> closeClaim(std::string, std::string) override { co_return Json::object(); }
    QCoro::Task<Json> recordCompanyPayment(Json) override { co_return Json::object(); }
    QCoro::Task<Json> withholdingHint(std::string, std::string) override {
        // The hint ignores its arguments, so it stays at 9.00 whatever amount is typed.
        co_return Json{{"withheld", "9.00"}, {"basis", "1% of the amount received"}};
    }
    QCoro::Task<std::vector<std::pair<QString, QString>>> searchProducts(QString) override {
        co_return std::vector<std::pair<QString, QString>>{};
    }
    QCoro::Task<Json> marketPrice(std::string) override { co_return Json::object(); }
    QCoro::Task<Json> setMarketPrice(std::string, std::optional<std::string>) override { co_return Json::object(); }
};

void splitRecomputed(benchmark::State& state) {
    CreditScope scope;
    scope.api = std::make_shared<MemoryCreditApi>();
    CompanyPaymentScreen screen(scope, QStringLiteral("ic-1"), std::nullopt);
    screen.resize(1400, 900);
    screen.show();
    // Ten turns are a fixed allowance for the loading, not a wait for a condition; the count of
    // entries below decides whether they were enough.
    for (int turn = 0; turn < 10; ++turn) QApplication::processEvents();
    // Without all 200 claims the loop would time a smaller split and report a figure that looks
    // good, so the run is skipped instead.
    if (screen.entries().size() != 200) {
        state.SkipWithError("the claims did not load");
        return;
    }
    auto* received = screen.findChild<QLineEdit*>(QStringLiteral("pay-received-cl-100"));
    if (received == nullptr) {
        state.SkipWithError("no received field");
        return;
    }
    state.SetLabel("goal: under 5 ms");
    int typed = 0;
    for (auto _ : state) {
        // The amounts run 100.5, 101.5 up to 899.5 and then start again at 100.5. Each differs
        // from the one before it, which matters because QLineEdit does not emit textChanged when
        // the text stays the same. Even the highest stays below the 1000.25 open on cl-100.
        received->setText(QString::number(100 + typed++ % 800) + QStringLiteral(".5"));
        // Handled inside the timed loop, so that updates and repaints queued by the new text count
        // towards the keystroke.
        QApplication::processEvents();
    }
}

}  // namespace

BENCHMARK(splitRecomputed)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
