/*
 * Takes one partly paid insurance claim through closing, export and printing in the real window,
 * with fakes for the service, the accounting family, the file choice and the printer. SetUp seeds
 * the claim; the test then opens its page by route and follows the buttons in order. The steps
 * build on each other: the workbook is compared with the claim as it stands after the close.
 * Results are read both from the page's note and from what the fakes received.
 */
#include <QFile>
#include <QTemporaryDir>

#include "app/human_window_fixture.h"
#include "features/credit/credit_days.h"
#include "features/printing/printer_choice.h"
#include "features/printing/printer_settings.h"
#include "support/fake_accounting_companies.h"
#include "support/fake_accounting_service.h"
#include "support/fake_printer.h"
#include "support/run_task.h"
#include "ui/controls/notice_banner.h"

namespace tovera::test {
namespace {

// An insurance claim handled from the user-account workspace in the real window.
class CreditClaimsEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(insurance_);
        // The fake takes its day from the same Cairo calendar helper the credit feature has, so
        // the two do not disagree when the machine's own zone is on another date.
        insurance_.setToday(cairoToday().toStdString());
        insurance_.addCompany({{"id", "co-1"}, {"nameEn", "Nile Care"}, {"nameAr", "نايل كير"}, {"paymentDays", 30}});
        // The amounts hang together: 20% of 1000 is the copay of 200, which leaves a share of 800;
        // less the discount of 50, 750 is claimed. With 500 received and 25 withheld, 225 is still
        // open, the figure the test looks for on the page.
        insurance_.addClaim({{"id", "cl-7"},
                             {"number", "CL-2025-07"},
                             {"status", "PARTLY_PAID"},
                             {"statusBasis", "Paid 500 of 750"},
                             {"companyId", "co-1"},
                             {"companyName", "Nile Care"},
                             {"month", "2025-05-01"},
                             {"madeOn", "2025-06-05"},
                             {"totals", {{"total", "1000"}, {"copay", "200"}, {"share", "800"}, {"discount", "50"}, {"claimed", "750"}}},
                             {"settled", {{"received", "500"}, {"withheld", "25"}}},
                             {"lines", Json::array({{{"id", "l1"}, {"businessDay", "2025-05-03"}, {"orderNumber", "ORD-17"},
                                                     {"memberName", "Hoda Samir"}, {"total", "1000"}, {"copayPercent", "20"},
                                                     {"copay", "200"}, {"share", "800"}, {"claimed", "750"}}})}});
    }
    // Looks through all banners of this name and reads the first visible one, because a hidden one
    // may carry an older text. It gives an empty string when none shows, so it can be polled.
    QString note() const {
        for (const NoticeBanner* banner : app_->window()->findChildren<NoticeBanner*>(QStringLiteral("claim-note"))) {
            if (banner->isVisible()) return banner->detail()->text();
        }
        return {};
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingCompanies insurance_;
    FakePrinter printer_;
};

TEST_F(CreditClaimsEndToEndTest, AnOwnerClosesAClaimExportsItsWorkbookAndPrintsIt) {
    QTemporaryDir dir;
    // The path is set before the export asks where to save; files_.suggested later tells which
    // name the page proposed.
    files_.answer = dir.filePath(QStringLiteral("CL-2025-07.xlsx"));
    const std::shared_ptr<PrinterSettings> printers = runTask(PrinterSettings::load(preferences_->store()));
    // The printer is stored as the chosen one before the claim is opened, so that the print step
    // at the end has somewhere to send its job.
    runTask(printers->choose({.name = QStringLiteral("Front desk"), .address = printer_.address(), .kind = PrinterKind::lan}));
    click("mode-human");
    signIn("owner", FakeHumanService::kOwnerPassword);
    go(QStringLiteral("/human/credit/claims/cl-7"));
    ASSERT_TRUE(waitUntil([this] { return shown("claim-close"); }));
    EXPECT_TRUE(showsText(QStringLiteral("EGP\u00A0225.00")));

    click("claim-close");
    ASSERT_TRUE(waitUntil([this] { return shown("close-reason"); }));
    typeInto("close-reason", QStringLiteral("The company will not pay the rest"));
    click("close-confirm");
    // Closing rebuilds the page, so replaced pages are dropped on each poll to keep their widgets
    // from being found. The wait ends once the dialog and the close button are gone and the export
    // button is there.
    ASSERT_TRUE(waitUntil([this] {
        dropReplacedPages();
        return !shown("close-confirm") && !shown("claim-close") && shown("claim-export");
    }));
    EXPECT_EQ(insurance_.claim("cl-7").at("status"), "CLOSED");
    ASSERT_EQ(insurance_.claimChanges().size(), 1U);
    // The whole body is compared, so a field sent besides the reason would fail the test too.
    EXPECT_EQ(insurance_.claimChanges()[0].second, (Json{{"reason", "The company will not pay the rest"}}));
    EXPECT_FALSE(visible("claim-record-payment")->isEnabled());

    click("claim-export");
    ASSERT_TRUE(waitUntil([this] { return note().startsWith(QStringLiteral("Saved: ")); })) << note().toStdString();
    QFile saved(*files_.answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), FakeAccountingCompanies::workbookOf(insurance_.claim("cl-7")));
    EXPECT_EQ(files_.suggested, QStringLiteral("CL-2025-07.xlsx"));

    click("claim-print");
    // Waits for both the job and the note, since either may come first.
    ASSERT_TRUE(waitUntil([this] { return printer_.jobs().size() == 1 && note() == QStringLiteral("Sent to the printer."); }));
    EXPECT_FALSE(FakePrinter::printedPage(printer_.jobs().front()).isNull());
}

}  // namespace
}  // namespace tovera::test
