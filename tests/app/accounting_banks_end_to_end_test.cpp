/*
 * Drives two banking stories through the app's window against fake services. The first goes from a
 * new bank account over a cash move to an imported statement file; the second starts from a
 * statement already imported, matches or keeps open each line, finishes it and undoes the finish.
 * Controls are found by element key, while the statement's lines are parts painted in a table and
 * need helpers of their own. Each story checks the screen, the requests sent and the state that
 * the fakes hold, and waits for a key or text after steps that change the page.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "app/human_window_fixture.h"
#include "protocol/core/decode.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_reconcile.h"
#include "support/fake_accounting_service.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {
namespace {

// An owner keeps the pharmacy's money in the real window: a bank account
// added, cash deposited from the drawer, the bank's statement imported and
// reconciled.
class AccountingBanksEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(recon_);
        accounting_.addFamily(banks_);
        // The only account at the start; the cash moved in the first test comes out of its
        // 5000.0000.
        banks_.setAccounts({{{"id", "drawer-1"}, {"kind", "DRAWER"}, {"name", "Front drawer"}, {"nameAr", "الدرج الأمامي"},
                             {"basis", ""}, {"balance", "5000.0000"}, {"archived", false}}});
    }
    void waitShown(const QString& key) { ASSERT_TRUE(waitUntil([this, key] { return shown(key); })) << key.toStdString(); }
    void choose(const QString& key, const QString& label) {
        auto* box = visible<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        const int index = box->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a user's choice and not for setCurrentIndex, so the helper
        // emits it.
        emit box->activated(index);
    }
    // The statement file the bank gave, answered by the file dialog.
    void bankGivesFile() {
        const QString path = folder_.filePath(QStringLiteral("cib-march.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Semicolons, day-first dates and one signed amount column. The amounts add up to the
        // closing balance typed in the test: 1500.00 + 985.00 - 15.00 = 2470.00, from an opening
        // of 0.
        file.write("Date;Narrative;Reference;Amount\r\n"
                   "02/03/2026;Cash deposit;D-1;1500.00\r\n"
                   "05/03/2026;Card settlement;V-9;985.00\r\n"
                   "06/03/2026;Bank charges;;-15.00\r\n");
        // Closing writes the buffered bytes out before the app gets the path and reads the file.
        file.close();
        files_.opened = path;
    }

    // A click on an action drawn in a row of the statement's lines.
    void clickLine(const QString& row, const QString& part) {
        auto* table = visible<TvRowsTable>("recon-lines");
        ASSERT_NE(table, nullptr);
        // The action is no widget that could be clicked by its key, so the click goes to the
        // middle of its rectangle, in the coordinates of the view's viewport.
        const std::optional<QRect> at = table->partRect(row, part);
        ASSERT_TRUE(at.has_value()) << part.toStdString();
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, at->center());
    }
    QString lineText(const QString& row) const {
        // Empty when the table or the row is not there, so a wait can poll it while the page
        // changes.
        auto* table = visible<TvRowsTable>("recon-lines");
        const std::optional<int> at = table ? table->model().rowKeyed(row) : std::nullopt;
        return at ? table->model().data(table->model().index(*at), Qt::DisplayRole).toString() : QString();
    }
    // A control of a dialog window over the app.
    static QWidget* inDialog(const QString& key) {
        // Looks through every top-level window and skips hidden widgets, since a closed dialog may
        // still exist with a control of the same key.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QWidget* found : top->findChildren<QWidget*>(key)) {
                if (found->isVisible()) return found;
            }
        }
        return nullptr;
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingBanks banks_;
    // Takes banks_, so it must be declared after it: members are initialised in the order of their
    // declaration.
    FakeAccountingReconcile recon_{banks_};
    // The folder and the statement file in it are removed when the test object is destroyed.
    QTemporaryDir folder_;
};

TEST_F(AccountingBanksEndToEndTest, AnOwnerAddsABankDepositsCashAndImportsTheStatement) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    go("/accounting/banks");
    waitShown("banks-add-bank");
    EXPECT_TRUE(showsText(QStringLiteral("Add a bank account first, then import its statement.")));

    click("banks-add-bank");
    waitShown("bank-name");
    typeInto("bank-name", "CIB");
    // Arabic is not typed key by key here: the field takes it as a keyboard of that language would give it.
    visible<QLineEdit>("bank-name-ar")->setText(QStringLiteral("سي آي بي"));
    // Typed with spaces as on paper; the account is expected to hold it without them, as
    // "EG3800190005".
    typeInto("bank-iban", "EG38 0019 0005");
    click("bank-save");
    waitShown("money-account-bank-1");
    ASSERT_EQ(banks_.accounts().size(), 2u);
    EXPECT_EQ(banks_.accounts()[1]["iban"], "EG3800190005");

    click("banks-move");
    waitShown("move-amount");
    // The comma is a thousands separator. No account is chosen, so the form has to start with the
    // drawer as source and the new bank as target: 5000 - 1500 leaves 3500 in the one and puts
    // 1500 in the other.
    typeInto("move-amount", "1,500");
    click("move-save");
    waitShown("move-move-2");
    EXPECT_EQ(banks_.account("drawer-1")->at("balance"), "3500.0000");
    EXPECT_EQ(banks_.account("bank-1")->at("balance"), "1500.0000");

    click("banks-new-statement");
    waitShown("statement-from");
    EXPECT_TRUE(showsText(QStringLiteral("The bank account's first statement: type the balances on the paper.")));
    typeInto("statement-from", "2026-03-01");
    typeInto("statement-to", "2026-03-31");
    typeInto("statement-opening", "0");
    // Must equal the opening balance plus the lines of the file, or the page would not report
    // below that they add up.
    typeInto("statement-closing", "2,470");
    click("statement-save");
    ASSERT_TRUE(waitUntil([this] { return app_->router().location().endsWith(u"/import"); }));
    waitShown("import-pick");
    // Split at the slashes, an address like /accounting/banks/statements/s1/import has an empty
    // section 0, and the statement's id is section 4.
    const std::string statement = app_->router().location().section(u'/', 4, 4).toStdString();

    // The file has to be in place before the click, as the file dialog is answered with its path.
    bankGivesFile();
    click("import-pick");
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("cib-march.csv")) || shown("map-date"); }));
    // One column holds money in and money out, the charge as -15.00, so the amounts are mapped as
    // signed.
    click("map-signed-true");
    // The labels chosen here are the headings in the first line of the file.
    choose("map-date", "Date");
    choose("map-description", "Narrative");
    choose("map-reference", "Reference");
    choose("map-amount", "Amount");
    click("import-send");
    waitShown("map-saved");
    ASSERT_EQ(banks_.imports().size(), 1u);
    const Json& received = banks_.imports()[0];
    EXPECT_EQ(received["file"]["filename"], "cib-march.csv");
    EXPECT_EQ(received["file"]["type"], "text/csv");
    // Form fields arrive as text: saveMap is the string "true", and map is JSON that has to be
    // parsed once more.
    EXPECT_EQ(received["fields"]["saveMap"], "true");
    EXPECT_EQ(parseJsonText(received["fields"]["map"].get<std::string>())["referenceCol"], "Reference");
    ASSERT_NE(banks_.columnMap("bank-1"), nullptr);
    // Three, as the line of headings is not a transaction.
    EXPECT_EQ(banks_.linesOf(statement).size(), 3u);
    EXPECT_TRUE(showsText(QStringLiteral("Opening + 3 lines = closing")));
    EXPECT_TRUE(visible<QWidget>("import-start") != nullptr);
}

TEST_F(AccountingBanksEndToEndTest, AnOwnerReconcilesAnImportedStatementToZeroFinishesItAndUndoesTheFinish) {
    using namespace reconcileSample;
    // An imported statement in progress: a deposit the books hold once, a card
    // settlement of two sales days less the 2.5 % fee, and a transfer the books lack.
    addStatement(banks_, "IN_PROGRESS", "12675.00",
                 {bankLine("l1", "2025-03-02", "Cash deposit", "1500.00"), bankLine("l2", "2025-03-05", "VISA settlement", "975.00"),
                  bankLine("l5", "2025-03-12", "Transfer in", "200.00")});
    // The same amount and date as the bank's line l1, so the automatic match has a counterpart for
    // it.
    recon_.setBookLines("s1", {book("j1", "1500.00", "2025-03-02", "Cash deposit")});

    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("accounting-frame"); }));
    go("/accounting/banks/statements/s1");
    ASSERT_TRUE(waitUntil([this] { return shown("recon-auto"); }));
    // Nothing is matched yet, so finishing must not be possible.
    EXPECT_FALSE(visible<QAbstractButton>("recon-finish")->isEnabled());

    click("recon-auto");
    ASSERT_TRUE(waitUntil([this] { return shown("recon-message"); }));
    EXPECT_TRUE(lineText(QStringLiteral("line-l1")).contains(QStringLiteral("· auto")));

    clickLine(QStringLiteral("line-l2"), QStringLiteral("line-card-l2"));
    ASSERT_TRUE(waitUntil([this] { return shown("card-fee"); }));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/accounting/banks/statements/s1/card/l2"));
    // The settlement covers the sales of these two days: 1000.00 less the 2.5 % fee of 25.00 is
    // the 975.00 of the line.
    EXPECT_TRUE(shown("card-day-2025-03-03") && shown("card-day-2025-03-04"));
    click("card-match");
    // contains is case-sensitive, so the bank's own "VISA settlement" does not satisfy this; the
    // line has to show "Visa" after the match.
    ASSERT_TRUE(waitUntil([this] { return shown("recon-difference") && lineText(QStringLiteral("line-l2")).contains(QStringLiteral("Visa")); }));
    // Compares the whole body, so a missing day or an extra field would fail as well.
    EXPECT_EQ(Json::parse(accounting_.requestsTo("/bank-statements/s1/card-matches").back().body),
              Json({{"statementLineId", "l2"}, {"transitDayIds", {"d1", "d2"}}}));

    // This line is kept open with a note and not matched, and the difference must still come to
    // zero before the finish.
    clickLine(QStringLiteral("line-l5"), QStringLiteral("line-find-l5"));
    ASSERT_TRUE(waitUntil([this] { return shown("keep-note"); }));
    typeInto("keep-note", QStringLiteral("Ask the bank who sent it"));
    click("keep-open");
    ASSERT_TRUE(waitUntil([this] { return lineText(QStringLiteral("line-l5")).contains(QStringLiteral("Ask the bank who sent it")); }));
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("Statement closing − (opening + matched lines) = EGP\u00A00.00")); }));
    ASSERT_TRUE(waitUntil([this] { return visible<QAbstractButton>("recon-finish")->isEnabled(); }));

    click("recon-finish");
    ASSERT_TRUE(waitUntil([this] { return shown("report-undo"); }));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/accounting/banks/statements/s1/report"));
    EXPECT_TRUE(showsText(QStringLiteral("Cairo Bank reconciled to 15 Mar 2025")));
    // The fake holds the id of the item kept open, and the report's row for it is keyed by that
    // id.
    const std::string kept = recon_.openItemsOf("s1").front()["id"];
    EXPECT_TRUE(shown(QStringLiteral("report-open-") + QString::fromStdString(kept)));

    click("report-undo");
    ASSERT_TRUE(waitUntil([] { return inDialog(QStringLiteral("reason-field")) != nullptr; }));
    static_cast<QLineEdit*>(inDialog(QStringLiteral("reason-field")))->setText(QStringLiteral("The transfer was a loan"));
    ASSERT_TRUE(waitUntil([] { return inDialog(QStringLiteral("reason-confirm")) != nullptr; }));
    // inDialog returns a plain QWidget, and click belongs to QAbstractButton, hence the cast.
    static_cast<QAbstractButton*>(inDialog(QStringLiteral("reason-confirm")))->click();
    ASSERT_TRUE(waitUntil([this] { return shown("recon-finish"); }));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/accounting/banks/statements/s1"));
    // The undo has its own request, so the finish still counts one.
    EXPECT_EQ(accounting_.requestsTo("/bank-statements/s1/finish").size(), 1u);
    EXPECT_EQ(Json::parse(accounting_.requestsTo("/bank-statements/s1/undo-finish").back().body), Json({{"reason", "The transfer was a loan"}}));
}

}  // namespace
}  // namespace tovera::test
