/*
 * Takes the owner through the reports in one pass: compare periods, drill into a ledger, print a
 * slip, save a spreadsheet, then check the trial balance and a customer's statement. The figures
 * come from the seeded reports fake, and the requests recorded by the accounting fake show what
 * each choice on the page asked for. Most table rows here are drawn and not widgets, so the
 * helpers look in the tables as well as among the controls.
 */
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "app/human_window_fixture.h"
#include "features/printing/printer_choice.h"
#include "features/printing/printer_settings.h"
#include "support/fake_accounting_journal.h"
#include "support/fake_accounting_reports.h"
#include "support/fake_accounting_service.h"
#include "support/fake_printer.h"
#include "support/run_task.h"
#include "support/rows_table_parts.h"

namespace tovera::test {
namespace {

// The owner reads the books' reports in the real window against the seeded
// reports of the fake accounting service.
class AccountingReportsEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        reports_.seed();
        reports_.setSheet("profit-and-loss", "PK-income-statement");
        accounting_.addFamily(reports_);
        accounting_.addFamily(journal_);
        // Links the report line to its ledger: the line is keyed by code 4100, while the route
        // needs the id acc-4100 and the side CREDIT given here.
        journal_.setAccounts(Json::array({{{"id", "acc-4100"}, {"code", "4100"}, {"name", "Medicine sales"}, {"type", "REVENUE"},
                                           {"normalSide", "CREDIT"}, {"level", 3}, {"balance", "0"}, {"children", Json::array()}}}));
    }
    // The control, or the drawn row, keyed `key` on screen.
    void waitShown(const QString& key) {
        ASSERT_TRUE(waitUntil([this, key] { return shown(key) || tableDrawingRow(*app_->window(), key) != nullptr; })) << key.toStdString();
    }
    // Finds the table that draws the row and clicks inside it; a missing table fails with the key
    // before it is dereferenced.
    void tapRow(const QString& key) {
        TvRowsTable* table = tableDrawingRow(*app_->window(), key);
        ASSERT_NE(table, nullptr) << key.toStdString();
        ASSERT_TRUE(clickRow(*table, key));
    }
    void choose(const QString& key, int index) {
        auto* box = visible<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        // Sends the signal a person's pick would send, with the index; the page acts on that
        // signal, so the box itself is not moved.
        emit box->activated(index);
        dropReplacedPages();
    }
    // Gives the full target of the newest read, query included, or an empty text when there was
    // none.
    std::string lastRead(const std::string& path) const {
        const std::vector<RecordedRequest> reads = accounting_.requestsTo(path);
        return reads.empty() ? std::string() : reads.back().target;
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingReports reports_;
    FakeAccountingJournal journal_;
    FakePrinter printer_;
};

TEST_F(AccountingReportsEndToEndTest, TheOwnerReadsComparesDrillsPrintsAndExportsTheReports) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    go("/accounting/reports");
    waitShown("report-card-profit-and-loss");
    click("report-card-profit-and-loss");
    waitShown("pl-net-profit");
    // The first read already asks for a period to compare with, before anything is chosen.
    EXPECT_NE(lastRead("/reports/profit-and-loss").find("&compareFrom="), std::string::npos);

    // Another period, compared with the same days a year before.
    choose("report-period", 1);
    // The counts go from 1 to 2 to 3, one read for each choice. Waiting for the second before the
    // next choice keeps the two apart.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/reports/profit-and-loss").size() == 2; }));
    choose("report-compare", 2);
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/reports/profit-and-loss").size() == 3; }));
    waitShown("pl-net-profit");
    EXPECT_TRUE(showsText(QStringLiteral("EGP\u00A014,700.00")));

    // Down to the ledger of a line and back.
    tapRow(QStringLiteral("pl-line-4100"));
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == u"/accounting/chart/acc-4100/ledger?side=CREDIT"; }));
    go("/accounting/reports/profit-and-loss");
    waitShown("pl-net-profit");

    // The slip on this computer's receipt printer.
    PrinterChoice choice{.name = QStringLiteral("Front desk"), .address = printer_.address(), .kind = PrinterKind::lan};
    // The settings are loaded from the window's own store, so the printer chosen here is the one
    // the page finds. It has to be chosen before the print button is clicked.
    const std::shared_ptr<PrinterSettings> printers = runTask(PrinterSettings::load(preferences_->store()));
    runTask(printers->choose(choice));
    click("report-print-profit-and-loss");
    // The job reaching the printer and the note on the page come from different sides, so both are
    // waited for.
    ASSERT_TRUE(waitUntil([this] { return printer_.jobs().size() == 1 && shown("report-print-note"); }));
    EXPECT_TRUE(showsText(QStringLiteral("Sent to the printer.")));
    EXPECT_FALSE(FakePrinter::printedPage(printer_.jobs().front()).isNull());

    // The server's spreadsheet, saved where the owner chose.
    QTemporaryDir folder;
    // Chosen without an ending; the export adds .xlsx, the name opened below.
    files_.answer = folder.filePath(QStringLiteral("income"));
    click("report-export-profit-and-loss");
    ASSERT_TRUE(waitUntil([this] { return shown("report-export-message"); }));
    QFile saved(folder.filePath(QStringLiteral("income.xlsx")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("PK-income-statement"));

    go("/accounting/reports");
    waitShown("report-card-trial-balance");
    click("report-card-trial-balance");
    waitShown("trial-total");
    // The chip is a drawn part of the total row, so its tone is read from the table's parts and
    // not from a widget.
    const TvCellPart* balanced = drawnPartIn(*tableDrawingRow(*app_->window(), QStringLiteral("trial-total")), QStringLiteral("trial-total"),
                                             TvCellPart::Kind::chip);
    ASSERT_NE(balanced, nullptr);
    EXPECT_EQ(balanced->tone, TvTone::ok);
    EXPECT_TRUE(showsText(QStringLiteral("Debits = credits")));

    go("/accounting/reports");
    waitShown("report-card-aged-receivables");
    click("report-card-aged-receivables");
    waitShown("ar-row-i-1");
    EXPECT_TRUE(showsText(QStringLiteral("Equals 1130 Customer receivables in the ledger · difference 0.00")));

    // A debtor's row opens its statement.
    tapRow(QStringLiteral("ar-row-c-1"));
    waitShown("cs-table");
    // A text that is not empty means the statement of c-1 was read at least once.
    EXPECT_NE(lastRead("/reports/customer-statement/c-1"), std::string());
    EXPECT_TRUE(showsText(QStringLiteral("Mona Adel · 010 1234 5678 · limit 5,000.00 · available 3,500.00")));
    // The figures agree with each other: 1,000 + 800 − 300 = 1,500 owed, and the limit of 5,000
    // less 1,500 leaves the 3,500 shown as available.
    EXPECT_TRUE(showsText(QStringLiteral("Brought forward 1,000.00 + added 800.00 − paid 300.00 = 1,500.00")));
}

}  // namespace
}  // namespace tovera::test
