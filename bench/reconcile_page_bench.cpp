// The reconciliation of a statement of 5,000 lines against 5,000 book lines,
// aiming under 100 ms: the sets of what is matched, kept and left are worked
// out from a fresh reading, and the page is laid out and drawn at 1280 wide
// and at a phone's 420. Nothing goes to the network.
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/banks/recon_data.h"
#include "features/accounting/banks/recon_state.h"
#include "features/accounting/banks/reconcile_screen.h"
#include "screen_bench_main.h"

namespace {

using namespace tovera;
using banks::ReconData;

// Days run from 01 to 28 and then wrap, so each date stays inside the statement's period. A zero
// is put before single digits: 8 gives 2025-03-09, 9 gives 2025-03-10, and 28 is back at
// 2025-03-01.
std::string day(int at) { return "2025-03-" + std::string(at % 28 < 9 ? "0" : "") + std::to_string(at % 28 + 1); }

std::string amount(int at) { return (at % 3 == 0 ? "-" : "") + std::to_string(100 + at * 7 % 9000) + ".50"; }

// Every other line matched to the book line of its number, one in fifty kept open.
ReconData::Read bigStatement() {
    ReconData::Read read;
    read.statement = Statement::fromJson({{"id", "s1"}, {"moneyAccount", {{"id", "bank-1"}, {"name", "Cairo Bank"}}},
                                          {"startsOn", "2025-03-01"}, {"endsOn", "2025-03-28"}, {"openingBalance", "10000.00"},
                                          {"closingBalance", "99000.00"}, {"status", "IN_PROGRESS"}, {"lineCount", 5000}});
    for (int at = 0; at < 5000; ++at) {
        const std::string id = std::to_string(at);
        const Json line = {{"id", "l" + id}, {"postedOn", day(at)}, {"description", "Transfer " + id}, {"reference", "REF-" + id},
                           {"amount", amount(at)}};
        read.lines.push_back(StatementLine::fromJson(line));
        const Json book = {{"journalLineId", "j" + id}, {"entryNumber", "JE-" + id}, {"entryDate", day(at)}, {"expectedOn", day(at)},
                           {"amount", amount(at)}, {"narration", "Payment " + id}};
        read.bookLines.push_back(BookLine::fromJson(book));
        if (at % 2 == 0) {
            // The match carries the same JSON as the two lists, so its identifiers and amounts
            // agree with theirs.
            read.matches.push_back(Match::fromJson({{"id", "m" + id}, {"kind", "BOOK"}, {"status", "MATCHED"}, {"bankLines", {line}},
                                                    {"bookLines", {book}}}));
        } else if (at % 50 == 1) {
            read.openItems.push_back(OpenItem::fromJson({{"id", "o" + id}, {"statementId", "s1"}, {"note", "later"}, {"statementLine", line}}));
        }
    }
    read.report = ReconReport::fromJson({{"endsOn", "2025-03-28"}, {"bookBalance", {{"amount", "98000.00"}}}, {"difference", "0.0000"}});
    return read;
}

void BM_ReconcilePageDrawn(benchmark::State& state) {
    const ReconData::Read read = bigStatement();
    test::OfflineWorkspace workspace{std::string("EG"), test::OfflineWorkspace::Rights::owner};
    const AccountingScope scope{workspace.workspace()};
    const int width = static_cast<int>(state.range(0));
    // The window is shown and its events are handled before the loop, so its own first showing is
    // not timed.
    QWidget holder;
    holder.resize(width, 900);
    holder.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from its own data built from the same reading, with the clock stopped
        // while it is built.
        ReconData data(read);
        state.ResumeTiming();
        auto body = std::make_unique<banks::ReconBody>(scope, AccountingLinks{.navigate = [](const QString&) {}}, data,
                                                       std::make_shared<banks::ReconFlash>(), [] {}, &holder);
        body->resize(width, 900);
        body->show();
        // Handles the layout and paint events that showing the page has queued, so their cost
        // falls inside the timed part.
        QApplication::processEvents();
        QPixmap drawn = body->grab();
        benchmark::DoNotOptimize(drawn);
        benchmark::DoNotOptimize(body->state().data().unmatched().size());
        state.PauseTiming();
        // The page is deleted here, off the clock, before the data it was built with and while its
        // parent still lives. Deleting it also takes it out of the parent's children, so the
        // window does not delete it again.
        body.reset();
        // Events left by the deletion are handled now, or the next pass would pay for them.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
// The argument is the page's width in pixels, read as range(0); the height is 900 for both.
BENCHMARK(BM_ReconcilePageDrawn)->Arg(1280)->Arg(420)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
