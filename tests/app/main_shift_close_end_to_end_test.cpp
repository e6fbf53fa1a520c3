#include <QDateTime>
#include <QLineEdit>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>

#include "app/main_sale_window_fixture.h"
#include "features/printing/closing_shift_slip.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/receipt_document.h"
#include "features/reports/local_main_report_data.h"
#include "features/reports/main_report_screen.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/new_id.h"
#include "protocol/core/utc_text.h"
#include "protocol/reports/closing_shift.h"
#include "protocol/sync/operation_envelope.h"
#include "router/router.h"
#include "support/fake_main_payouts.h"
#include "support/fake_shift_count_service.h"
#include "support/run_task.h"
#include "support/seeded_pharmacy.h"
#include "support/tickable_scheduler.h"

namespace tovera::test {
namespace {

using namespace std::chrono;

// The computer's time moved by what the test sets, as the Main and the fakes read it.
class ShiftedMainClock final : public MainClock {
public:
    ProtocolInstant now() const override { return ProtocolInstant::parse(utcIsoText(at())); }
    UtcDateTime at() const { return floor<microseconds>(system_clock::now()) + microseconds(offset.load()); }
    // Moves the clock so that it reads `instant` now.
    void set(UtcDateTime instant) {
        offset = duration_cast<microseconds>(instant - floor<microseconds>(system_clock::now())).count();
    }
    std::atomic<std::int64_t> offset = 0;
};

// A Main sells for cash, an owner draws a payout, and the day turns: the Main
// holds the new day until the shift is counted on its reports page, then
// prints the slip and opens the new day once.
class MainShiftCloseEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    // The test's world runs on the shifted clock, which starts 20 minutes before
    // the pharmacy's next day start (06:00 in UTC+2, 04:00 UTC), so the day turns
    // when the test says and at no other time of the computer's day. The Main's
    // periodic wake, which notices the turn, comes when the test says as well.
    void SetUp() override {
        const auto now = floor<microseconds>(system_clock::now());
        nextDayStart_ = floor<days>(now - hours(4)) + days(1) + hours(4);
        clock_->set(nextDayStart_ - minutes(20));
        mainEnvironment_.clock = clock_;
        mainEnvironment_.scheduler = mainTimers_;
        MainFirstSaleEndToEndTest::SetUp();
        login_.issueAt([clock = clock_] { return system_clock::time_point(clock->at()); });
        fullSync_.completeAt(utcIsoText(clock_->at()));
        branch_.serveBy([clock = clock_] { return utcIsoText(clock->at()); });
        fullSync_.checkpointContent([this](CheckpointPages& pages) {
            const QDateTime now = QDateTime::fromMSecsSinceEpoch(
                duration_cast<milliseconds>(clock_->at().time_since_epoch()).count(), QTimeZone::utc());
            pages = pharmacyCheckpoint(capturedContext(scope_, pages), seed_, branch_.revision(), tills_,
                                       paymentTerminal_, now);
        });
        branch_.judgeWith([this](const OperationEnvelope& envelope) { return counts_.refusal(envelope); });
        branch_.echoWith([this](const OperationEnvelope& envelope) { return counts_.changes(envelope); });
    }

    MainRuntime& runtime() const { return *main().runtime(); }

    // One box sold and paid in cash through the order service, as the counter does it.
    void sellOneBoxForCash() {
        MainRuntime& main = runtime();
        const MainSaleContext context = runTask(main.mainSaleContext());
        MainStorage& storage = main.services().storage();
        const std::string orderId = newId();
        const CommercialOrder order = runTask(storage.read([&](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
            const MainQuoteBuilder builder(catalogue, context.at());
            return builder.order({.businessDate = context.businessDate(), .customerId = kCustomer, .orderId = orderId,
                                  .orderNumber = std::nullopt, .orderType = "PICK_UP"},
                                 {builder.line({.id = newId(), .discount = "0", .saleQuantity = "1",
                                                .stockId = kCentralStock, .packagingUnitId = kBox})});
        }));
        auto step = [&](std::function<QCoro::Task<void>()> action) {
            const MainRuntimeSnapshot after = runTask(main.execute(std::move(action)));
            ASSERT_EQ(after.error, nullptr);
        };
        step([&]() -> QCoro::Task<void> { co_await main.orders().open(order, context, newId()); });
        step([&]() -> QCoro::Task<void> { co_await main.orders().approve(context, "1", orderId, newId()); });
        std::string grand;
        for (const OperationEnvelope& envelope : runTask(storage.outbox())) {
            if (envelope.operation().operationType() == "ORDER_APPROVAL" &&
                envelope.payload().at("order").at("id").get<std::string>() == orderId) {
                grand = envelope.payload().at("order").at("grand_total").get<std::string>();
            }
        }
        ASSERT_FALSE(grand.empty());
        cashTaken_ = cashTaken_ + ReportAmount::parse(grand);
        const EffectivePaymentPolicy policy = runTask(main.paymentCommands().appliedPolicy());
        const std::string version = policy.effectiveVersion().toWire();
        step([&]() -> QCoro::Task<void> {
            std::vector<PaymentCapture> cash{PaymentCapture::cash(grand, context.at().text(), newId())};
            co_await main.orders().capture(context, "2", orderId, policy.appliedChangeId(), version, std::move(cash),
                                           newId());
        });
        step([&]() -> QCoro::Task<void> {
            co_await main.orders().closeOrder(context, "3", orderId, policy.appliedChangeId(), version, newId());
        });
    }

    // "05/03/2025 09:07": the test's clock on the pharmacy's, two hours ahead of UTC all year, whatever
    // zone the computer is set to; `ahead` later.
    QString pharmacyNow(seconds ahead = seconds(0)) const {
        return QDateTime::fromMSecsSinceEpoch(
                   duration_cast<milliseconds>((clock_->at() + ahead).time_since_epoch()).count(),
                   QTimeZone(2 * 3600))
            .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }

    // Whether the printed page is the slip of `shift` printed at one of `printedAt`.
    static bool printedSlip(const QImage& paper, const ClosingShift& shift, std::optional<ReportAmount> counted,
                            std::initializer_list<QString> printedAt) {
        for (const QString& at : printedAt) {
            const ReceiptPicture picture = runTask(renderPrintable(
                [&](double width) {
                    return closingShiftSlip(shift, false, counted,
                                            ReceiptHeader{QStringLiteral("Tovera Pharmacy"), QStringLiteral("Downtown"),
                                                          std::nullopt, 1},
                                            at, width);
                },
                384));
            const QImage rendered = printedDots(picture);
            if (paper.size() == rendered.size() && paper == rendered.convertToFormat(paper.format())) return true;
        }
        return false;
    }

    // Moves the clock a minute past the next day start.
    void turnTheDay() { clock_->set(nextDayStart_ + minutes(1)); }

    // The runs the Main asked for to open a new day; a request names no run, the calls after it do.
    int newDayRuns() const {
        std::set<std::string> runs;
        for (const FakeFullSyncService::Call& call : fullSync_.calls()) {
            if (!call.runId) continue;
            const std::optional<FullSyncRun> run = fullSync_.run(*call.runId);
            if (run && run->reason() == FullSyncReason::newDay) runs.insert(*call.runId);
        }
        return static_cast<int>(runs.size());
    }

    // The logged failures from `first` on, as "channel: summary" lines.
    std::string loggedSince(std::size_t first) const {
        const std::vector<FailureLogEntry> entries = failures_.entries();
        std::string lines;
        for (std::size_t at = first; at < entries.size(); ++at) {
            lines += "\n  " + entries[at].channel + ": " + entries[at].summary;
        }
        return lines.empty() ? "none" : lines;
    }

    // A failure the new day meets on its way is logged, not shown: the last wait names them.
    FailureLogCapture failures_;
    std::shared_ptr<ShiftedMainClock> clock_ = std::make_shared<ShiftedMainClock>();
    std::shared_ptr<TickableScheduler> mainTimers_ = std::make_shared<TickableScheduler>();
    UtcDateTime nextDayStart_;
    FakeShiftCountService counts_{cloud_, scope_, FakeMainLogin::kToken};
    FakeMainPayouts payouts_{cloud_, scope_, FakeMainLogin::kToken};
    ReportAmount cashTaken_ = ReportAmount::zero();
};

TEST_F(MainShiftCloseEndToEndTest, AnUncountedShiftHoldsTheNewDayUntilItsCashIsCounted) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(choosePrinter());
    ASSERT_NO_FATAL_FAILURE(sellOneBoxForCash());
    ASSERT_NO_FATAL_FAILURE(sellOneBoxForCash());
    const std::string businessDate = runTask(runtime().mainSaleContext()).businessDate();
    const std::string drawnAt = utcIsoText(clock_->at() - seconds(30));
    payouts_.draw(newId(), "25.00", drawnAt, "Owner", std::string("Petty cash"));
    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")); }));

    // The day turns and the Main's wake comes (a sync hint wakes only routine sync): the new-day pass finds
    // money after the last count and holds the day.
    turnTheDay();
    ASSERT_EQ(mainTimers_->tick(MainRuntime::kWakePeriod), 1);
    ASSERT_TRUE(waitUntil([this] { return main().snapshot() && main().snapshot()->shiftToClose; }))
        << "no shift was required";
    EXPECT_EQ(main().snapshot()->shiftToClose->businessDate, businessDate);
    EXPECT_EQ(main().snapshot()->shiftToClose->from, "06:00");
    EXPECT_EQ(main().snapshot()->shiftToClose->to, "06:00");
    EXPECT_EQ(newDayRuns(), 0);

    // The app moves to the reports page; a selling page shows the shift-close page instead.
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == QStringLiteral("/main/reports"); }));
    app_->router().go(QStringLiteral("/main/orders"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("shift-close-page")); }));
    click(QStringLiteral("shift-close-open"));
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == QStringLiteral("/main/reports"); }));

    // The reports page opens on the required shift and works it out without a press on Show.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("shift-close-notice")) && shown(QStringLiteral("count-field")); }))
        << textOf(QStringLiteral("report-failure")).toStdString();
    EXPECT_TRUE(visible<QAbstractButton>(QStringLiteral("report-kind-closingShift"))->isChecked());
    const ReportAmount expected = cashTaken_ - ReportAmount::parse("25.00");
    EXPECT_TRUE(textOf(QStringLiteral("count-expected")).startsWith(
        QStringLiteral("Expected cash EGP ") + QString::fromStdString(expected.show())))
        << textOf(QStringLiteral("count-expected")).toStdString();
    saveLooks(QStringLiteral("main-reports-required-shift"));
    // The figures the page shows, worked out the same way, for the slip below.
    LocalMainReportData data(runtime(), []() -> QCoro::Task<ReceiptPrinter*> { co_return nullptr; });
    const ClosingShift shown = runTask(data.closingShift(businessDate, "06:00", "06:00"));
    EXPECT_EQ(shown.expectedCash(), expected);

    // The cashier types what the drawer holds and sees the difference.
    typeInto(QStringLiteral("count-field"), QStringLiteral("15,870.5"));
    const ReportAmount counted = ReportAmount::parse("15870.50");
    const ReportAmount over = counted - expected;
    EXPECT_EQ(textOf(QStringLiteral("count-chip")), QStringLiteral("Over EGP ") + QString::fromStdString(over.show()));
    saveLooks(QStringLiteral("main-reports-counting"));

    const QString printedBefore = pharmacyNow();
    const std::size_t failuresBeforeSave = failures_.entries().size();
    click(QStringLiteral("count-save"));
    ASSERT_TRUE(waitUntil([this] { return counts_.applied().size() == 1 && printer_.jobs().size() == 1; }))
        << "the count was not uploaded and printed";
    const QString printedAfter = pharmacyNow();
    const Json& applied = counts_.applied().front();
    EXPECT_EQ(applied.at("counted_cash"), "15870.50");
    EXPECT_EQ(applied.at("expected_cash"), expected.toWire());
    EXPECT_EQ(applied.at("shift_id"), businessDate + "/06:00-06:00");
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("count-state")).startsWith(QStringLiteral("Saved · ")); }))
        << textOf(QStringLiteral("count-state")).toStdString();
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("count-print-note")) == QStringLiteral("Sent to the printer."); }));

    // The slip on the paper is the counted shift's, printed at the pharmacy's time.
    EXPECT_TRUE(printedSlip(FakePrinter::printedPage(printer_.jobs().front()), shown, counted, {printedBefore, printedAfter}))
        << "the paper is not the counted shift's slip";

    // The requirement clears and the new day starts once.
    ASSERT_TRUE(waitUntil([this] { return main().snapshot() && !main().snapshot()->shiftToClose && newDayRuns() == 1; }))
        << "the new day did not start: " << newDayRuns() << " new-day runs, a shift to close "
        << (main().snapshot() && main().snapshot()->shiftToClose) << ", the Main busy " << main().busy()
        << ", its error " << (main().snapshot() && main().snapshot()->error ? failureSummary(main().snapshot()->error) : "none")
        << ", failures logged since the save: " << loggedSince(failuresBeforeSave);
    EXPECT_EQ(newDayRuns(), 1);
}

// A sale twenty minutes before the pharmacy's next day start is in the small hours of its business day
// (05:40 at the pharmacy, 03:40 UTC): the page first offers the day start to 15:00, and a shift of 05:00-05:45
// chosen on the pharmacy's clock holds the sale, which that shift on the computer's clock would not, and its
// slip is printed at the pharmacy's time.
TEST_F(MainShiftCloseEndToEndTest, AShiftChosenOnThePharmacysClockHoldsItsPaymentsAndItsSlipReadsThatClock) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(choosePrinter());
    clock_->set(nextDayStart_ - minutes(20));
    ASSERT_NO_FATAL_FAILURE(sellOneBoxForCash());
    const std::string businessDate = runTask(runtime().mainSaleContext()).businessDate();
    app_->router().go(QStringLiteral("/main/reports"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("report-kind-closingShift")); }));
    click(QStringLiteral("report-kind-closingShift"));
    auto* screen = app_->window()->findChild<MainReportScreen*>();
    ASSERT_NE(screen, nullptr);
    // The From and To the page offers are the day start's once its days are read.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("shift-show")) && !screen->days().empty(); }));
    EXPECT_EQ(screen->from(), "06:00");
    EXPECT_EQ(screen->to(), "15:00");
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("shift-from"), QTime(5, 0)));
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("shift-to"), QTime(5, 45)));
    click(QStringLiteral("shift-show"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("count-field")); }))
        << textOf(QStringLiteral("report-failure")).toStdString();
    EXPECT_FALSE(shown(QStringLiteral("shift-empty"))) << "the day's sale is outside the chosen shift";
    EXPECT_TRUE(textOf(QStringLiteral("count-expected")).startsWith(
        QStringLiteral("Expected cash EGP ") + QString::fromStdString(cashTaken_.show())))
        << textOf(QStringLiteral("count-expected")).toStdString();
    saveLooks(QStringLiteral("main-reports-closing-shift-small-hours"));

    const QString printedBefore = pharmacyNow();
    click(QStringLiteral("shift-print"));
    ASSERT_TRUE(waitUntil([this] { return printer_.jobs().size() == 1; })) << "nothing was printed";
    const QString printedAfter = pharmacyNow();
    LocalMainReportData data(runtime(), []() -> QCoro::Task<ReceiptPrinter*> { co_return nullptr; });
    const ClosingShift chosen = runTask(data.closingShift(businessDate, "05:00", "05:45"));
    EXPECT_EQ(chosen.expectedCash(), cashTaken_);
    EXPECT_TRUE(printedSlip(FakePrinter::printedPage(printer_.jobs().front()), chosen, std::nullopt,
                            {printedBefore, printedAfter}))
        << "the paper is not the chosen shift's slip printed at the pharmacy's time";
}

}  // namespace
}  // namespace tovera::test
