/*
 * Fills the fake books with one connected story and saves pictures of the banks screens showing
 * it. The set-up replaces the accounts of the base fixture, prepares a statement file for the file
 * chooser to return, and signs the owner in last, when the data is in place. Each test names a
 * route, a widget key and a picture name; where the screen needs a dialog or typed input first, it
 * also passes a step that does this.
 */
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include "features/accounting/banks/banks_fixture.h"
#include "support/chosen_path.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The banks pages in the accounting frame, English and Arabic, light and
// dark, at 1280 x 720 and at a phone's 420 x 900.
class BanksImages : public BanksFixture {
protected:
    void SetUp() override {
        BanksFixture::SetUp();
        device_.files = &files_;
        Json bank = place("bank-1", "BANK", "Cairo Bank", "بنك القاهرة", "8200.0000");
        bank["iban"] = "EG380019000500000000263180002";
        // The same day as the end of the finished February statement, so the account card and the
        // statement list agree.
        bank["reconciledTo"] = "2026-02-28";
        banks_.setAccounts({drawer(), bank, place("petty-1", "PETTY_CASH", "Petty cash", "العهدة النقدية", "200.0000")});
        banks_.setTransit({{"methods", Json::array({{{"id", "visa"}, {"waiting", "3150.00"}}})}});
        // The figures follow on: February closes at 6,700, March opens there and closes at 8,200.
        // The gap of 1,500 is the single credit in the file written below.
        Json finished = statement("s-feb", "FINISHED", "2026-02-01", "2026-02-28");
        finished["closingBalance"] = "6700.0000";
        banks_.addStatement(finished);
        Json draft = statement("s-mar", "DRAFT", "2026-03-01", "2026-03-31");
        draft["openingBalance"] = "6700.0000";
        draft["closingBalance"] = "8200.0000";
        banks_.addStatement(draft);
        // One posted and one reversed move, so that the pictures show both states, the second with
        // its reason.
        banks_.setMoves({{{"id", "m1"}, {"number", "MM-1"}, {"kind", "DEPOSIT"}, {"date", "2026-03-02"}, {"amount", "1500.0000"},
                          {"status", "POSTED"}, {"from", {{"name", "Main drawer"}}}, {"to", {{"name", "Cairo Bank"}}}, {"note", "Slip 2231"}},
                         {{"id", "m2"}, {"number", "MM-2"}, {"kind", "PETTY_TOP_UP"}, {"date", "2026-03-03"}, {"amount", "200.0000"},
                          {"status", "REVERSED"}, {"reverseReason", "Typed twice"}, {"from", {{"name", "Main drawer"}}},
                          {"to", {{"name", "Petty cash"}}}}});
        // The fee is negative, so the bank paid more than the sales: 1,000.00 + 3.50 = 1,003.50.
        // Two business days are covered by the one bank line.
        banks_.setFound({{{"matchId", "f1"}, {"bankDate", "2026-03-04"}, {"paymentMethod", {{"name", "Visa"}}},
                          {"moneyAccount", {{"name", "Cairo Bank"}}},
                          {"days", Json::array({{{"id", "d1"}, {"businessDate", "2026-03-02"}}, {{"id", "d2"}, {"businessDate", "2026-03-03"}}})},
                          {"sales", "1000.00"}, {"fee", "-3.50"}, {"amount", "1003.50"},
                          {"statementLine", {{"reference", "V-9"}}}, {"statement", {{"startsOn", "2026-03-01"}, {"endsOn", "2026-03-31"}}}}});
        const QString path = folder_.filePath(QStringLiteral("cairo-march.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Uses semicolons and separate debit and credit columns, with the debit left empty for a
        // deposit.
        file.write("Date;Narrative;Debit;Credit;Balance\r\n02/03/2026;Cash deposit;;1500.00;8200.00\r\n");
        // Closing writes out what is buffered, so the import finds the whole file.
        file.close();
        files_.opened = path;
        signInOwner();
    }

    // Removes the folder and the statement file in it when the test ends.
    QTemporaryDir folder_;
    ChosenPath files_;
};

TEST_F(BanksImages, BanksAndCash) {
    saveEveryPageLook(QStringLiteral("/accounting/banks"), QStringLiteral("money-total"), QStringLiteral("banks-and-cash"));
}

TEST_F(BanksImages, TheBankAccountDialog) {
    saveEveryLookOf(QStringLiteral("/accounting/banks"), QStringLiteral("money-total"), QStringLiteral("banks-bank-account"), [this]() -> QWidget* {
        // The step runs on the page already open: it taps the bank's card and hands back the
        // dialog that appears. Expecting non-null here makes a missing dialog fail by name.
        tap(QStringLiteral("money-account-bank-1"));
        QDialog* shown = dialog(QStringLiteral("bank-account-dialog"));
        EXPECT_NE(shown, nullptr);
        return shown;
    });
}

TEST_F(BanksImages, TheNewStatementDialog) {
    saveEveryLookOf(QStringLiteral("/accounting/banks"), QStringLiteral("money-total"), QStringLiteral("banks-new-statement"), [this]() -> QWidget* {
        click(QStringLiteral("banks-new-statement"));
        QDialog* shown = dialog(QStringLiteral("new-statement-dialog"));
        EXPECT_NE(shown, nullptr);
        return shown;
    });
}

TEST_F(BanksImages, MoveMoney) {
    saveEveryLookOf(QStringLiteral("/accounting/banks/move"), QStringLiteral("move-amount"), QStringLiteral("banks-move-money"), [this]() -> QWidget* {
        // The amount is above the drawer's 1,500.00, so the picture shows the form with more typed
        // than the drawer holds.
        type(QStringLiteral("move-amount"), QStringLiteral("2,000"));
        return nullptr;
    });
}

TEST_F(BanksImages, TheImportWithItsColumnMap) {
    saveEveryLookOf(QStringLiteral("/accounting/banks/statements/s-mar/import"), QStringLiteral("import-pick"), QStringLiteral("banks-import"),
                    [this]() -> QWidget* {
                      click(QStringLiteral("import-pick"));
                      // The mapping fields appear only after the file is picked. Waiting for the
                      // debit one ensures that the column map is on screen before the step ends.
                      EXPECT_TRUE(waitFor(QStringLiteral("map-debit")));
                      return nullptr;
                  });
}

TEST_F(BanksImages, FoundInStatements) {
    saveEveryPageLook(QStringLiteral("/accounting/sales/found"), QStringLiteral("found-f1"), QStringLiteral("banks-found"));
}

}  // namespace
}  // namespace tovera::test
