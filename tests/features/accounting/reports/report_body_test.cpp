/*
 * Checks the body that report screens share, using one sample report opened at the balance sheet's
 * address. The fixture answers the reads from a prepared table and can hold or refuse a reply, so
 * the tests can look at the page while it loads, after a failure and after a change of login.
 * Filters are set on the body itself, and the requests counted show whether it read again.
 * Printing ends in a recorder put in place of the device's printer. The last tests call the small
 * helpers for chips, queries and file names without opening a page.
 */
#include "features/accounting/reports/report_body.h"

#include <QComboBox>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/reports/report_filters.h"
#include "features/accounting/reports/report_samples.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// The path by which replies are held or refused and requests counted; a recorded target carries
// /api/v1/accounting in front of it.
constexpr const char* kReadPath = "/reports/balance-sheet";

class ReportBodyTest : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.setReport("balance-sheet", salesByBranch());
        // The slip is recorded before the failure is thrown, so a print that fails still adds to
        // slips_. The lambda is a coroutine, so the error reaches the caller when it awaits the
        // task, not when it calls.
        device_.printSlip = [this](PrintedSlip slip) -> QCoro::Task<std::optional<bool>> {
            slips_.push_back(slip);
            if (printFails_) throw StateError("The printer is out of paper");
            co_return printed_;
        };
    }
    // The sample's screens are put in place before the address is opened, because that address has
    // to lead to them.
    void openReport() {
        reportScreens_ = report_.screens();
        open(QStringLiteral("/accounting/reports/balance-sheet"));
    }
    // Tests change its settings before opening the page, and reach the body on the page through
    // shown.
    SampleReport report_;
    std::vector<PrintedSlip> slips_;
    // Three answers in one value: empty for a device without a printer service, false when no
    // printer is chosen, true when the slip was sent.
    std::optional<bool> printed_;
    // Wins over printed_, since the throw comes before the return.
    bool printFails_ = false;
};

TEST_F(ReportBodyTest, ABranchRefusalShowsTheEveryBranchPanelOnlyForAReportOfEveryBranch) {
    for (const bool every : {true, false}) {
        SCOPED_TRACE(every ? "covers every branch" : "one branch at a time");
        // Set before the page opens, so each pass builds its page with its own value.
        report_.coversEveryBranch = every;
        // Only the next read is refused, so Try again in the second pass gets the prepared table.
        accounting_.refuseNext(kReadPath, 400, "BRANCH_REQUIRED");
        signInOwner();
        openReport();
        if (every) {
            ASSERT_TRUE(waitFor(QStringLiteral("report-every-branch")));
            EXPECT_EQ(textOf(QStringLiteral("accounting-state-title")), u"Balance sheet needs access to every branch");
            // The panel takes the place of the whole report, and its export and print buttons go
            // with it; a plain refusal below keeps the print button.
            EXPECT_EQ(find(QStringLiteral("report-export-balance-sheet")), nullptr);
            EXPECT_EQ(find(QStringLiteral("report-print-balance-sheet")), nullptr);
        } else {
            ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
            EXPECT_EQ(find(QStringLiteral("report-every-branch")), nullptr);
            EXPECT_TRUE(shows(QStringLiteral("report-print-balance-sheet")));
            click(QStringLiteral("accounting-retry"));
            EXPECT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));
        }
        // Leaves the report, so that the next pass opens it anew with the other setting.
        open(QStringLiteral("/accounting"));
    }
}

TEST_F(ReportBodyTest, PickersChangeTheQueryAndOnlyAnotherQueryReadsAgain) {
    signInOwner();
    openReport();
    ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));
    ASSERT_EQ(accounting_.requestsTo(kReadPath).size(), 1u);
    // The same entries in another order ask for the same report.
    report_.shown->setFilters({}, {report_.query[1], report_.query[0]});
    // Lets a wrongly started read go out before the requests are counted.
    settle();
    EXPECT_EQ(accounting_.requestsTo(kReadPath).size(), 1u);

    // A screen's filters: each pick sets the filters anew from the period and the branch.
    const AccountingScope scope(*report_.workspace);
    const QString today = QStringLiteral("2025-05-20");
    accounting::ReportPeriod period = accounting::ReportPeriod::monthToDate(today);
    std::optional<std::string> branch;
    // Declared apart from its value because the pickers built inside it call it again. The period
    // and the branch live outside it, so a pick of one keeps the other.
    std::function<void()> apply;
    apply = [&] {
        report_.shown->setFilters(
            {accounting::periodPick(scope, today, period, [&](const accounting::ReportPeriod& p) { period = p; apply(); }),
             accounting::branchPick(scope, branch, [&](const std::optional<std::string>& b) { branch = b; apply(); })},
            accounting::cleanQuery({{"from", period.from.toStdString()}, {"to", period.to.toStdString()}, {"branchId", branch}}));
    };
    apply();
    settle();
    // Month to date on 20 May 2025 gives 1 to 20 May, which the sample already asked for, and the
    // empty branch is dropped by cleanQuery.
    EXPECT_EQ(accounting_.requestsTo(kReadPath).size(), 1u) << "the same query as before";
    auto* branches = find<QComboBox>(QStringLiteral("report-branch"));
    ASSERT_NE(branches, nullptr);
    // Selecting an entry from code does not emit activated, so the signal is sent by hand. The
    // last entry is the last branch, whose id is expected below.
    emit branches->activated(branches->count() - 1);
    settle();
    // Looked up only after the branch pick, because that pick set new filters and with them new
    // pickers.
    auto* periods = find<QComboBox>(QStringLiteral("report-period"));
    ASSERT_NE(periods, nullptr);
    EXPECT_EQ(periods->currentText(), u"1 – 20 May 2025");
    // Without a books start the second choice is the quarter so far.
    emit periods->activated(1);
    // Three reads: the first one, the branch and the quarter. 20 May lies in the quarter from
    // April to June, hence from=2025-04-01, and the branch picked before is still in the query.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo(kReadPath).size() == 3; }));
    const std::string id = humans_.branches().back().id;
    EXPECT_EQ(accounting_.requestsTo(kReadPath)[1].target,
              "/api/v1/accounting/reports/balance-sheet?from=2025-05-01&to=2025-05-20&branchId=" + id);
    EXPECT_EQ(accounting_.requestsTo(kReadPath)[2].target,
              "/api/v1/accounting/reports/balance-sheet?from=2025-04-01&to=2025-05-20&branchId=" + id);
    ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));
}

TEST_F(ReportBodyTest, PrintSendsTheShownReportsSlipAndSaysWhatHappened) {
    signInOwner();
    // Keeps the page loading, so the print button can be pressed while there is no report yet.
    accounting_.holdNextReply(kReadPath);
    openReport();
    ASSERT_TRUE(waitFor(QStringLiteral("report-print-balance-sheet")));
    // Before the first report shows there is nothing to print.
    click(QStringLiteral("report-print-balance-sheet"));
    EXPECT_TRUE(slips_.empty());
    EXPECT_FALSE(shows(QStringLiteral("report-print-note")));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));

    struct Case {
        const char* name;
        // What the device answers; the case that fails throws before this value is used.
        std::optional<bool> printed;
        bool fails;
        const char16_t* note;
    };
    const Case cases[] = {
        {"no receipt printer service", std::nullopt, false, u"This device prints no receipts."},
        {"no printer chosen", false, false, u"Choose a receipt printer in Settings first."},
        {"sent", true, false, u"Sent to the printer."},
        {"the printer fails", true, true, u"The report could not be printed. Use Print again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed_ = c.printed;
        printFails_ = c.fails;
        // A new capture for each case, so the entries counted belong to this print alone.
        FailureLogCapture log;
        click(QStringLiteral("report-print-balance-sheet"));
        // The note of the case before is still on the page, so waiting for any note would end at
        // once; the exact words are awaited.
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("report-print-note")) &&
                                           textOf(QStringLiteral("report-print-note")) == QString::fromUtf16(c.note); }));
        const std::vector<FailureLogEntry> entries = log.entries();
        // Only a print that throws is logged. A device without a printer, or without one chosen,
        // is an answer and not a failure.
        ASSERT_EQ(entries.size(), c.fails ? 1u : 0u);
        if (c.fails) {
            EXPECT_EQ(entries[0].channel, "tovera.report_parts");
        }
    }
    // One slip for each case, the failed one included, and none from the click made before the
    // report had loaded.
    ASSERT_EQ(slips_.size(), 4u);
    const PrintedSlip& slip = slips_.back();
    EXPECT_FALSE(slip.arabic);
    EXPECT_EQ(slip.title, u"Balance sheet");
    EXPECT_EQ(slip.subtitle, u"1 – 20 May 2025");
    // The blank between the currency and the amount is a no-break space, so a plain blank would
    // not match.
    EXPECT_EQ(slip.rows, (accounting::ReportBody::SlipRows{{QStringLiteral("Net"), QStringLiteral("EGP\u00A01,050.00")}}));
    EXPECT_EQ(slip.footer, QString::fromStdString(session_.login()->user().displayName()));
}

TEST_F(ReportBodyTest, PrintTakesTheReportOnShowUnderThePeriodItWasReadFor) {
    signInOwner();
    printed_ = true;
    openReport();
    ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));
    // Counts the slips first and waits for one more, so the subtitle is that of this print and not
    // of an earlier one. The text given when none comes makes the comparison fail with a readable
    // reason.
    const auto print = [this] {
        const std::size_t before = slips_.size();
        click(QStringLiteral("report-print-balance-sheet"));
        return waitUntil([this, before] { return slips_.size() > before; }) ? slips_.back().subtitle : QStringLiteral("<nothing printed>");
    };

    // While the new period loads, the page still shows the old figures: those are printed, under their period.
    accounting_.holdNextReply(kReadPath);
    // The third argument is the period's name, which the slip takes as its subtitle once this
    // query's report is on show.
    report_.shown->setFilters({}, {{"from", "2025-04-01"}, {"to", "2025-04-30"}}, QStringLiteral("April 2025"));
    // The request has gone out but its reply is held, so the page is now between two periods.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo(kReadPath).size() == 2; }));
    EXPECT_EQ(print(), u"1 – 20 May 2025");
    cloud_.releaseHeld();
    // The sample table's rows have the same names for both periods, so the end of loading is
    // awaited and not a row.
    ASSERT_TRUE(waitUntil([this] { return !report_.shown->findChild<accounting::LoadedBody*>()->busy(); }));
    EXPECT_EQ(print(), u"April 2025");

    // A reload that failed shows its panel: nothing of the report before it is printed.
    accounting_.refuseNext(kReadPath, 500, "INTERNAL_SERVER_ERROR");
    report_.shown->setFilters({}, {{"from", "2025-03-01"}, {"to", "2025-03-31"}}, QStringLiteral("March 2025"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-refused")));
    const std::size_t before = slips_.size();
    click(QStringLiteral("report-print-balance-sheet"));
    // Gives a print started by mistake the time to reach the recorder before the count is
    // compared.
    settle();
    EXPECT_EQ(slips_.size(), before);
}

TEST_F(ReportBodyTest, TheTableTurnsIntoCardsInAPhoneWideWindow) {
    signInOwner();
    openReport();
    ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));
    EXPECT_EQ(drawnAsCard(QStringLiteral("sales-row-Cairo")), false);
    // 639 is the widest window with cards and 640 the narrowest with a table, so the two sizes pin
    // the limit from both sides.
    view_->resize(639, 800);
    settle();
    ASSERT_EQ(drawnAsCard(QStringLiteral("sales-row-Cairo")), true);
    // Name, the middle cells but the empty one under their column titles, the last cell at the end.
    EXPECT_EQ(textsUnder(QStringLiteral("sales-row-Cairo")),
              (std::vector<QString>{QStringLiteral("Cairo"), QStringLiteral("Sales 1,200.00"), QStringLiteral("300.00")}));
    EXPECT_TRUE(shows(QStringLiteral("report-export-balance-sheet")));
    view_->resize(640, 800);
    settle();
    EXPECT_EQ(drawnAsCard(QStringLiteral("sales-row-Cairo")), false);
}

TEST_F(ReportBodyTest, ALateAnswerAfterTheLoginChangesIsDropped) {
    signInOwner();
    // This reply belongs to the first login and is let go only after the second login's report is
    // on show.
    accounting_.holdNextReply(kReadPath);
    openReport();
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo(kReadPath).size() == 1; }));
    // A QPointer turns null when its widget is deleted, so the comparison further down cannot be
    // misled by a new body at the old address.
    const QPointer<accounting::ReportBody> first = report_.shown;
    // Another row name for the second read, so the row on the page tells which answer was drawn.
    accounting_.setReport("balance-sheet", {{"rows", Json::array({Json::array({"Maadi", "1.00", "", "1.00"})})}});
    session_.signIn(login(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    settle();
    ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Maadi")));
    EXPECT_NE(report_.shown, first);
    cloud_.releaseHeld();
    settle();
    // The released reply must neither replace the new login's rows nor add its own.
    EXPECT_TRUE(shows(QStringLiteral("sales-row-Maadi")));
    EXPECT_EQ(find(QStringLiteral("sales-row-Cairo")), nullptr);
}

// Checks parts that need a workspace for their words and money but no page or server. scope_ is
// built from workspace_ and so has to stay declared after it.
class ReportParts : public ::testing::Test {
protected:
    OfflineWorkspace workspace_{std::string("EG")};
    AccountingScope scope_{workspace_.workspace()};
};

TEST_F(ReportParts, TheBooksCheckIsOkOnlyForAZeroDifference) {
    struct Case {
        const char* difference;
        std::optional<QString> label;
        QString chip;
        TvTone tone;
    };
    // An empty difference counts as zero. With a zero difference a given label replaces the usual
    // words, and the amount still follows. The last case builds its amount with money(), so it
    // checks the words and the tone and leaves the format to that function.
    const Case cases[] = {
        {"0.0000", std::nullopt, QStringLiteral("Checked against the books · difference 0.00"), TvTone::ok},
        {"", std::nullopt, QStringLiteral("Checked against the books · difference 0.00"), TvTone::ok},
        {"0", QStringLiteral("Matches account 1130"), QStringLiteral("Matches account 1130 · difference 0.00"), TvTone::ok},
        {"-12.5", std::nullopt,
         QStringLiteral("Difference from the books ") + accounting::money(scope_, QStringLiteral("-12.5")), TvTone::warn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difference);
        // The check has no parent here, so the pointer owns it; the chip is its child and goes
        // with it.
        std::unique_ptr<QWidget> check(accounting::booksCheck(scope_, QString::fromLatin1(c.difference),
                                                              QStringLiteral("From the ledger."), c.label));
        auto* chip = check->findChild<StatusChip*>(QStringLiteral("report-books-check"));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->label()->text(), c.chip);
        EXPECT_EQ(chip->tone(), c.tone);
    }
}

TEST(ReportHelpers, QueriesNamesAndPercents) {
    // An entry without a value and one with an empty value are both dropped, so no empty parameter
    // reaches the address.
    EXPECT_EQ(accounting::cleanQuery({{"from", "2025-01-01"}, {"branchId", std::nullopt}, {"companyId", ""}}),
              (AccountingQuery{{"from", "2025-01-01"}}));
    // The key ignores the order of the entries, which is how a body can tell that a reordered
    // query asks for the same report.
    EXPECT_EQ(accounting::queryKey({{"to", "b"}, {"from", "a"}}), accounting::queryKey({{"from", "a"}, {"to", "b"}}));
    EXPECT_EQ(accounting::reportFileName(QStringLiteral("Balance sheet"), QStringLiteral("2025-03-31")),
              u"Balance sheet 2025-03-31");
    // A period that starts and ends on the same day is named by that day once.
    EXPECT_EQ(accounting::reportFileName(QStringLiteral("Balance sheet"), QStringLiteral("2025-03-31"), QStringLiteral("2025-03-31")),
              u"Balance sheet 2025-03-31");
    EXPECT_EQ(accounting::reportFileName(QStringLiteral("Insurance claims"), QStringLiteral("2025-01-01"), QStringLiteral("2025-03-31")),
              u"Insurance claims 2025-01-01 to 2025-03-31");
    EXPECT_EQ(accounting::pctText(std::nullopt), u"—");
    EXPECT_EQ(accounting::pctText(QStringLiteral("12.5")), u"12.5%");
    // Text that is no number counts as zero. The smallest step of a four-decimal amount does not,
    // though it would show as 0.00.
    EXPECT_TRUE(accounting::isZero(QStringLiteral("abc")));
    EXPECT_FALSE(accounting::isZero(QStringLiteral("0.0001")));
}

}  // namespace
}  // namespace tovera::test
