/*
 * Opens the reconciliation, card, report and sales pages over fake data and saves images of them
 * for viewing. A test first puts the fakes into the state to be pictured, then calls saveLooks,
 * which opens the page again for each look and may press or tick something on it. The wallet
 * dialog is a window of its own, so saveWalletLooks goes through the sizes, languages and themes
 * itself.
 */
#include "features/accounting/banks/reconcile_fixture.h"

#include <QLineEdit>

#include "features/accounting/journal/chart_looks.h"
#include "protocol/core/business_days.h"

namespace tovera::test {
namespace {

// The reconciliation, its report, card matching, sales and money and the
// wallet clearing in the accounting frame, English and Arabic, light and
// dark, at 1280 x 720 and at a phone's 420 x 900.
class ReconcileImages : public ReconcileFixture {
protected:
    void SetUp() override {
        ReconcileFixture::SetUp();
        recon_.setToday(todayIso());
        recon_.setMargins(reconcileSample::margins());
        signInOwner();
    }

    // Every look of `location` once `shown` is on screen; `prepare` runs on the page before its image.
    void saveLooks(const QString& location, const QString& shown, const QString& name, const std::function<void()>& prepare = {}) {
        // Starts from another page even when the same location is still open from an earlier call,
        // as with the balanced and the finished statement.
        open(QStringLiteral("/accounting"));
        saveEveryLook(
            *view_, name, [this] { open(QStringLiteral("/accounting")); },
            [&] {
                open(location);
                ASSERT_TRUE(waitFor(shown));
                // Repeated after each opening, so that a chosen line or a ticked box belongs to
                // the page being pictured.
                if (prepare) prepare();
                settle();
            });
    }

    // The wallet clearing dialog over the page, in every look.
    void saveWalletLooks() {
        // Two sizes, two languages and two themes make eight passes; the 480 wide one is under 600
        // and is named narrow.
        for (const QSize size : {QSize(1280, 720), QSize(480, 820)}) {
            for (const char* language : {"en", "ar"}) {
                for (const bool dark : {false, true}) {
                    ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                    // Look and size change away from the sales page, which is then built afresh
                    // under both.
                    open(QStringLiteral("/accounting"));
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    open(QStringLiteral("/accounting/sales"));
                    ASSERT_TRUE(waitFor(QStringLiteral("transit-clear-wallet")));
                    click(QStringLiteral("transit-clear-wallet"));
                    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("wallet-amount")) != nullptr; }));
                    anywhere<QLineEdit>(QStringLiteral("wallet-amount"))->setText(QStringLiteral("294"));
                    settle();
                    // Reached from its field, so that the checks and the image cover the dialog
                    // and not the page beneath.
                    QWidget* dialog = anywhere(QStringLiteral("wallet-amount"))->window();
                    expectTextsWhole(*dialog);
                    expectButtonLabelsFit(*dialog);
                    EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("wallet-clearing"), size.width() < 600 ? QStringLiteral("narrow") : QString()));
                    // Left open, it could be the one that anywhere finds in the next pass.
                    dialog->close();
                    settle();
                }
            }
        }
    }
};

TEST_F(ReconcileImages, TheReconciliationOpenWithALineChosen) {
    saveLooks(QStringLiteral("/accounting/banks/statements/s1"), QStringLiteral("recon-difference"), QStringLiteral("reconcile-open"), [this] {
        // The cheque l3 of -300.00 stands in the books as j3 of -200.00 and j4 of -100.00. Ticking
        // j3 alone pictures a choice that doesn't add up yet.
        pressLine(QStringLiteral("line-l3"), QStringLiteral("line-find-l3"));
        ASSERT_TRUE(waitFor(QStringLiteral("suggest-j3")));
        tick(QStringLiteral("suggest-j3"));
    });
}

TEST_F(ReconcileImages, TheReconciliationBalancedThenFinished) {
    // Everything is now matched or kept: 10,000 + 1,500 + 975 - 300 - 25 + 200 = 12,350, the
    // closing balance.
    settleAll();
    saveLooks(QStringLiteral("/accounting/banks/statements/s1"), QStringLiteral("recon-difference"), QStringLiteral("reconcile-balanced"));
    banks_.setStatus("s1", "FINISHED", "2025-03-16");
    saveLooks(QStringLiteral("/accounting/banks/statements/s1"), QStringLiteral("recon-banner-action"), QStringLiteral("reconcile-finished"));
    saveLooks(QStringLiteral("/accounting/banks/statements/s1/report"), QStringLiteral("report-expected"), QStringLiteral("reconcile-report"));
}

TEST_F(ReconcileImages, TheFirstStatementWithOpeningItems) {
    addStatement("IN_PROGRESS", false);
    // j0 is dated 20 February, before the statement's first day, which makes it an opening item.
    recon_.setBookLines("s1", {book("j0", "-80.00", "2025-02-20", "Old cheque"), book("j1", "1500.00", "2025-03-02", "Cash deposit")});
    saveLooks(QStringLiteral("/accounting/banks/statements/s1"), QStringLiteral("recon-opening-items"), QStringLiteral("reconcile-opening"));
}

TEST_F(ReconcileImages, CardMatchingWithAFarFee) {
    saveLooks(QStringLiteral("/accounting/banks/statements/s1/card/l2"), QStringLiteral("card-fee"), QStringLiteral("card-matching"));
    // Offers card day d2 for l5, the 200.00 transfer, where the first image uses l2, the 975.00
    // VISA settlement.
    banks_.setCardSuggestions("s1", "l5", {{{"paymentMethod", {{"id", "visa"}}}, {"days", {{{"id", "d2"}}}}}});
    saveLooks(QStringLiteral("/accounting/banks/statements/s1/card/l5"), QStringLiteral("card-fee"), QStringLiteral("card-matching-far"));
}

TEST_F(ReconcileImages, SalesAndMoneyAndTheWalletClearing) {
    saveLooks(QStringLiteral("/accounting/sales"), QStringLiteral("transit-footnote"), QStringLiteral("sales-and-money"));
    saveWalletLooks();
}

}  // namespace
}  // namespace tovera::test
