// A notification of the user-account session redrawing the user frame around a
// full overview, and the accounts page of 500 accounts as a table and as the
// narrow list, notified alone and read again with one account changed; each
// aims under 30 ms.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <set>

#include "screen_bench_main.h"
#include "features/auth/overview_insights.h"
#include "features/auth/user_accounts_screen.h"
#include "frames/user_frame.h"
#include "platform/preferences_store.h"
#include "ui/app_preferences.h"

namespace {

using namespace tovera;

// All the branches made below carry this one pharmacy id.
const std::string kPharmacy = "22222222-2222-4222-8222-22222222222a";

// Pads n into both ends of a UUID-shaped text: id(1) gives a0000001-0000-4000-8000-000000000001,
// 36 characters that fit the buffer with the closing null. The shape holds for n from 0 to
// 9,999,999. Branches use 1 to 6 and accounts 100 to 599, so their ids never meet.
std::string id(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "a%07d-0000-4000-8000-%012d", n, n);
    return text;
}

// Numbering starts at 1, so branches(6) yields id(1) to id(6), the same ids the accounts below
// name as their branches.
std::vector<OwnerBranch> branches(int count) {
    std::vector<OwnerBranch> list;
    for (int n = 1; n <= count; ++n) {
        list.push_back(OwnerBranch::fromJson({{"id", id(n)}, {"pharmacyId", kPharmacy}, {"code", "B"},
                                              {"name", "Branch " + std::to_string(n)}, {"locationType", "RETAIL"},
                                              {"status", "ACTIVE"}}));
    }
    return list;
}

// The daily orders add up to the summary's count: 40 * (1 + 2 + ... + 7) = 1120. Net sales are
// gross less returns: 28007.00 - 120.00 = 27887.00. Keep these in step when changing a day.
Json fullWeek() {
    Json days = Json::array(), kinds = Json::array(), recent = Json::array();
    // The day is appended after a literal zero, so the date stays valid only while d has a single
    // digit.
    for (int d = 1; d <= 7; ++d) {
        days.push_back({{"business_date", "2024-05-0" + std::to_string(d)}, {"orders_count", 40 * d},
                        {"gross_sales", std::to_string(1000 * d) + ".2500"}, {"returns_total", "0"}});
    }
    for (const char* type : {"RECEIPT_IN", "SALE_OUT", "SALE_RETURN_IN", "TRANSFER_OUT", "TRANSFER_IN", "WASTE_OUT",
                             "EXPIRY_OUT", "COUNT_ADJUSTMENT_IN", "COUNT_ADJUSTMENT_OUT", "RECALL_QUARANTINE"}) {
        kinds.push_back({{"movement_type", type}, {"transactions", 12}, {"base_quantity", "1250.500000"}});
    }
    // The product count cycles through 0, 1, 2 and 3, so the recent rows include some with no
    // products.
    for (int n = 0; n < 20; ++n) {
        recent.push_back({{"movement_type", "SALE_OUT"}, {"occurred_at", "2024-05-07T10:15:00Z"}, {"product_name", "Panadol"},
                          {"products", n % 4}, {"base_quantity", "4"}});
    }
    return {{"branch_id", nullptr}, {"from_date", "2024-05-01"}, {"to_date", "2024-05-07"},
            {"sales", {{"orders_count", 1120}, {"gross_sales", "28007.00"}, {"returns_count", 3},
                       {"returns_total", "120.00"}, {"net_sales", "27887.00"}}},
            {"sales_by_day", days}, {"inventory", kinds}, {"recent", recent}};
}

class SignedIn : public UserFrameSource {
public:
    bool signedIn() const override { return true; }
    QString userName() const override { return QStringLiteral("Amal"); }
    bool busy() const override { return false; }
    // Every section but accounting is listed.
    bool listed(UserSection section) const override { return section != UserSection::accounting; }
    bool hasClient() const override { return true; }
    UserJournals journals() const override { return {}; }
    const std::vector<OwnerBranch>& branches() const override { return branches_; }
    int inboxUnread() const override { return 7; }
    void refreshInbox() override {}
    // Lets the benchmark raise the inherited signal by hand, without any state having changed.
    void notify() { emit changed(); }

    // The leading colons are needed: inside the class the member function branches() hides the
    // free function of the same name.
    std::vector<OwnerBranch> branches_ = ::branches(6);
};

class Accounts final : public UserAccountsBackend {
public:
    // Each call builds 500 new accounts and marks one display name, at index reads % 500. With
    // reads at 0 that is Person 0, and at 508 it is Person 8.
    QCoro::Task<std::vector<UserAccount>> accounts() override {
        std::vector<UserAccount> list;
        for (int n = 0; n < 500; ++n) {
            list.push_back(UserAccount::fromJson({{"id", id(100 + n)}, {"username", "user" + std::to_string(n)},
                                                  {"displayName", "Person " + std::to_string(n) + (n == reads % 500 ? " (changed)" : "")},
                                                  {"status", n % 7 ? "ACTIVE" : "DISABLED"},
                                                  {"isOwner", n == 0},
                                                  {"sections", {"overview", "reports", "report_sales", "transfers", "accounting_post"}},
                                                  {"branchIds", {id(1 + n % 6)}}}));
        }
        // Counted after the list is built, so the first read uses 0 and the next read marks
        // another person.
        ++reads;
        co_return list;
    }
    // Neither this nor change() is a coroutine, having no co_return, so a call throws at once
    // instead of handing back a task that fails.
    QCoro::Task<UserAccount> add(std::string, std::string, std::string, std::vector<std::string>,
                                 std::vector<std::string>) override {
        throw std::logic_error("not in this benchmark");
    }
    QCoro::Task<UserAccount> change(std::string, std::optional<std::string>, std::optional<std::string>,
                                    std::vector<std::string>, std::vector<std::string>, std::optional<bool>) override {
        throw std::logic_error("not in this benchmark");
    }

    int reads = 0;
};

// Loaded on the first call and shared from then on. The path keeps the run off the preferences
// file of whoever starts it.
AppPreferences& preferences() {
    static std::unique_ptr<AppPreferences> kept =
        AppPreferences::load(std::make_unique<PreferencesStore>(QStringLiteral("/nonexistent/tovera-bench.json")));
    return *kept;
}

// The frame rebuilds its shell and the overview page draws its week again.
void frameWithOverview(benchmark::State& state) {
    // Declared before the frame, so it is destroyed after the frame that was given it.
    SignedIn source;
    UserFrame frame(source, preferences(), [](const QString&) {}, [] {});
    auto* overview = new OverviewInsights(OverviewInsightsSetup{
        .title = QStringLiteral("Overview"),
        .subtitle = QStringLiteral("Amal · Owner"),
        .loader = [](std::optional<std::string>) -> QCoro::Task<OverviewReport> { co_return OverviewReport::fromJson(fullWeek()); },
        .branches = source.branches_,
        .owner = true});
    frame.present(QStringLiteral("overview"), overview);
    frame.resize(1440, 900);
    frame.show();
    // The first layout and painting happen here, before the loop, and stay out of the timings.
    QApplication::processEvents();
    for (auto _ : state) {
        source.notify();
        overview->refresh();
        QApplication::processEvents();
        // repaint() draws at once, where update() would only queue the drawing and could leave it
        // out of this iteration.
        frame.repaint();
    }
}

// A notification of the accounts controller with nothing changed.
void accountsPage(benchmark::State& state) {
    UserAccountsController controller(std::make_unique<Accounts>());
    UserAccountsPage page(controller, branches(6));
    // The argument is the page width in pixels, 1280 or 480 as registered below.
    page.resize(static_cast<int>(state.range(0)), 900);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        emit controller.changed();
        QApplication::processEvents();
        page.repaint();
    }
}

}  // namespace

// The list is read again and one account in it differs from the last read.
void accountsPageOneChanged(benchmark::State& state) {
    auto backend = std::make_unique<Accounts>();
    // Taken before the move, which empties the local pointer but leaves the object where it is. It
    // is usable only while the controller keeps the backend.
    Accounts* accounts = backend.get();
    UserAccountsController controller(std::move(backend));
    UserAccountsPage page(controller, branches(6));
    page.resize(static_cast<int>(state.range(0)), 900);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // With one read per load the mark moves on by 8: a read at 0 leaves 1, adding 7 gives 8,
        // so Person 0 loses the suffix and Person 8 gains it.
        accounts->reads += 7;
        controller.load();
        QApplication::processEvents();
        page.repaint();
    }
}

BENCHMARK(frameWithOverview)->Unit(benchmark::kMillisecond);
BENCHMARK(accountsPage)->Arg(1280)->Arg(480)->Unit(benchmark::kMillisecond);
BENCHMARK(accountsPageOneChanged)->Arg(1280)->Arg(480)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
