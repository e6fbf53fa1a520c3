// The fixed-asset register of 2,000 assets drawn, and drawn again for a
// status filter, aiming under 50 ms each: the list as the service sends it is
// made into the key figures and the table (or the cards below 640 wide),
// laid out, and its first window painted.
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <string>

#include "screen_bench_main.h"
#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/assets/assets_list_screen.h"
#include "transport/human_cloud_client.h"

namespace {

using namespace tovera;

// Shared by the rows and the session's branch in drawRegister, so every asset belongs to a branch
// the session knows.
constexpr char kBranch[] = "11111111-1111-4111-8111-111111111111";

// The register's answer: every fifth asset paused, the others active; `status` keeps one status only.
assets::AssetsListData registerOf(int count, const std::string& status = {}) {
    Json rows = Json::array();
    for (int at = 1; at <= count; ++at) {
        const std::string shown = at % 5 == 0 ? "PAUSED" : "ACTIVE";
        // Skipping happens after the position is taken, so a kept asset has the same id and number
        // in both lists. With 2,000 assets, PAUSED keeps positions 5, 10, up to 2000: 400 rows,
        // the first being fa-5 with number FA-1005.
        if (!status.empty() && shown != status) continue;
        // The month is at % 9 + 1, which stays between 1 and 9, so the fixed "0" before it always
        // gives two digits: position 8 gives 2025-09-15 and position 9 gives 2025-01-15.
        rows.push_back({{"id", "fa-" + std::to_string(at)},
                        {"number", "FA-" + std::to_string(1000 + at)},
                        {"name", "Display fridge " + std::to_string(at)},
                        {"branch", {{"id", kBranch}, {"name", "Downtown"}}},
                        {"type", {{"id", "type-1"}, {"name", "Fridges"}, {"nameAr", "ثلاجات"}}},
                        {"purchaseDate", "2025-0" + std::to_string(at % 9 + 1) + "-15"},
                        {"cost", std::to_string(10000 + at) + ".0000"},
                        {"accumulated", std::to_string(2000 + at % 700) + ".5000"},
                        {"bookValue", std::to_string(8000 + at) + ".5000"},
                        {"status", shown},
                        {"nextCharge", {{"date", "2027-01-31"}, {"amount", "166.6700"}}}});
    }
    const Json accounts = Json::array({{{"code", "1210"}, {"name", "Equipment"}, {"register", "20000000.0000"},
                                        {"ledger", "20000000.0000"}, {"difference", "0.0000"}}});
    assets::AssetsListData data;
    data.list = AssetList::fromJson({{"rows", rows},
                                     {"totals", {{"cost", "20002001000.0000"}, {"accumulated", "4700000.0000"},
                                                 {"bookValue", "15302001000.0000"}, {"accounts", accounts}}},
                                     {"totalsBasis", "Sum of the assets shown"}});
    // Has the same id as the type inside each row, so the type list and the rows agree.
    data.types = {AssetType::fromJson({{"id", "type-1"}, {"name", "Fridges"}, {"nameAr", "ثلاجات"}})};
    data.lastMonth = assets::LastMonthDepreciation{"2026-11", "333400.0000", "2,000 charges"};
    return data;
}

// Makes the data and the session once, outside the measured drawing. The client, session,
// workspace and scope are each built on the one before, so their order matters: C++ destroys them
// in reverse, and sign-in must come before session.login() is read for the workspace.
void drawRegister(benchmark::State& state, const std::string& status) {
    const assets::AssetsListData data = registerOf(2000, status);
    const int width = static_cast<int>(state.range(0));
    HumanCloudClient client("https://127.0.0.1:9");
    test::StubAccountingSession session(&client);
    session.signIn(test::sampleLogin(true));
    session.setBranches({test::sampleBranch(kBranch, "Downtown", "EG")});
    AccountingWorkspace workspace(session, AccountingHttp(client, session.login()));
    const AccountingScope scope(workspace);
    const AccountingLinks links{.navigate = [](const QString&) {}};
    // An empty status becomes no filter at all, not a filter on an empty text. The setters do
    // nothing, so the filter stays the same for the whole run.
    const assets::AssetsListFilters filters{.status = status.empty() ? std::nullopt : std::optional(status),
                                            .setType = [](std::optional<std::string>) {},
                                            .setBranch = [](std::optional<std::string>) {},
                                            .setStatus = [](std::optional<std::string>) {}};
    state.SetLabel("goal: under 50 ms");
    // The body is made inside the callback, so building the widgets is part of each drawing the
    // helper asks for. The callback holds references to the locals above, which outlive the call.
    // Width 420 is below 640 and asks for the cards; 1280 asks for the table.
    tovera::bench::drawFirstPageEachTime(state, width, 900,
                                           [&] { return assets::assetsListBody(scope, links, data, false, filters, width < 640); });
}

// The empty braces become an empty status, so all 2,000 assets are listed.
void drawWholeRegister(benchmark::State& state) { drawRegister(state, {}); }
void drawPausedAssets(benchmark::State& state) { drawRegister(state, "PAUSED"); }
BENCHMARK(drawWholeRegister)->Arg(1280)->Arg(420)->Unit(benchmark::kMillisecond);
// Run at the wide size only, so the filtered figure compares with the 1280 run of the whole
// register.
BENCHMARK(drawPausedAssets)->Arg(1280)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
