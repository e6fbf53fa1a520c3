/*
 * Follows expenses through the real window in one long test, from a receipt that needs approval to
 * a reversal, a monthly draft and a drawer payout. The expenses fake keeps the state behind the
 * pages, and the accounting fake serves the settings and the attention list. The steps build on
 * each other: the id of the first expense is used until its reversal, and the payout seeded in
 * SetUp waits until the end. File pickers are answered in advance through files_, and modal
 * dialogs are reached through QApplication.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/human_window_fixture.h"
#include "protocol/core/business_days.h"
#include "support/fake_accounting_expenses.h"
#include "support/fake_accounting_service.h"
#include "support/fake_human_people.h"
#include "ui/controls/status_chip.h"

namespace tovera::test {
namespace {

// The owner records, approves, opens and reverses an expense in the real
// window, adds a monthly expense and confirms its draft, and classifies a
// drawer payout from the accounting home page.
class AccountingExpensesEndToEndTest : public HumanWindowTest {
protected:
    // The payout needs a branch that exists, so the first one of the service is used. Everything
    // is seeded before a test signs in, because the home page reads the attention list right after
    // that.
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(expenses_);
        accounting_.setSettings({{"mode", "SIMPLE"}, {"approvalLimit", "1000.0000"}, {"accountingStartDate", "2025-01-01"}});
        // The same limit is given twice: the settings carry it to the pages, and the expenses fake
        // has its own copy. The two must agree, or the page and the service would judge an amount
        // differently.
        expenses_.setApprovalLimit("1000.0000");
        expenses_.setCategories({{{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "5110"}},
                                 {{"id", "cat-power"}, {"name", "Electricity"}, {"nameAr", "الكهرباء"}, {"accountCode", "5120"}}});
        expenses_.setMoneyAccounts({{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}}});
        service_.people().addSupplier("Nile Pharma");
        const std::string branch = service_.branches().front().id;
        expenses_.addPayout({{"id", "pay-7"}, {"branchId", branch}, {"branchName", "Downtown"}, {"amount", "350.0000"}, {"date", "2026-03-04"}});
        // The id pay-7 links the attention item to the payout added above, and it is the key under
        // which the chosen category is looked up at the end.
        accounting_.setAttention({{{"id", "att-1"}, {"reason", "NO_CATEGORY"}, {"sourceId", "pay-7"}, {"sourceType", "MANAGEMENT_PAYOUT"},
                                   {"entryDate", "2026-03-04"}, {"detail", {{"payoutId", "pay-7"}}}}});
    }
    // An ASSERT can stand only in a function that returns void, so the helpers that assert return
    // nothing; the key in the message tells which wait ran out.
    void waitShown(const QString& key) { ASSERT_TRUE(waitUntil([this, key] { return shown(key); })) << key.toStdString(); }
    // Picks by the text a person would read. findText gives -1 for a missing label, which fails
    // with that label instead of choosing nothing.
    void choose(const QString& key, const QString& label) {
        auto* box = visible<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        const int at = box->findText(label);
        ASSERT_GE(at, 0) << label.toStdString();
        box->setCurrentIndex(at);
        // Qt emits activated only when a user picks an item, not from setCurrentIndex, so it is
        // sent by hand for pages that listen to it.
        emit box->activated(at);
        dropReplacedPages();
    }
    // An absent chip reads as an empty text, so this can be polled while the page is still being
    // rebuilt.
    QString chip(const QString& key) const {
        auto* shownChip = visible<StatusChip>(key);
        return shownChip ? shownChip->label()->text() : QString();
    }
    // The reason is asked for in a modal dialog, which is found through the application and not by
    // a key in the window. It is typed as key presses, so the field reacts as it does to a person.
    void giveReason(const QString& reason) {
        ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        QWidget* dialog = QApplication::activeModalWidget();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("reason-field")), reason);
        dialog->findChild<QAbstractButton*>(QStringLiteral("reason-confirm"))->click();
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    // Built from the three members above it, so it has to be declared after them.
    FakeAccountingExpenses expenses_{cloud_, service_, accounting_};
    // Holds both the receipt to attach and the copy saved later; Qt removes the folder with its
    // files when the fixture ends.
    QTemporaryDir folder_;
};

TEST_F(AccountingExpensesEndToEndTest, AnExpenseWithItsPdfIsApprovedOpenedAndReversedAndAMonthlyDraftAndAPayoutAreSettled) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    waitShown("attention-fix-att-1");

    // A receipt above the limit, with its PDF.
    const QByteArray pdf("%PDF-1.4 receipt of March rent");
    const QString receipt = QDir(folder_.path()).filePath(QStringLiteral("rent-receipt.pdf"));
    QFile file(receipt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    // Closing writes the buffered bytes to disk before the window reads the file.
    file.close();
    // This answers the picker that opens a file; files_.answer, set further down, answers the one
    // that saves.
    files_.opened = receipt;
    go("/accounting/expenses/new");
    waitShown("expense-category-cat-rent");
    click("expense-category-cat-rent");
    // 1500 is above the limit of 1000.0000, so saving leads to approval and not straight to a
    // posted expense.
    typeInto("expense-amount", "1500");
    choose("expense-paid-from", "National Bank");
    click("expense-add-file");
    waitShown("expense-file-name");
    click("expense-save");
    waitShown("expense-approve");
    EXPECT_EQ(chip("expense-status"), u"Waiting for approval · above EGP\u00A01,000.00");
    ASSERT_EQ(expenses_.expenses().size(), 1u);
    // The id is given by the service, so it is read back here to follow the same expense through
    // attachment and reversal.
    const std::string id = expenses_.expenses().front()["id"];
    EXPECT_EQ(expenses_.attachmentOf(id), pdf.toStdString());

    click("expense-approve");
    waitShown("expense-reverse");
    EXPECT_EQ(chip("expense-status"), u"Posted · approved above the limit");

    files_.answer = QDir(folder_.path()).filePath(QStringLiteral("saved-receipt"));
    click("expense-open-attachment");
    // The name was chosen without an ending, and the window adds .pdf. The file itself is waited
    // for.
    ASSERT_TRUE(waitUntil([this] { return QFile::exists(*files_.answer + ".pdf"); }));
    QFile saved(*files_.answer + ".pdf");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pdf);

    click("expense-reverse");
    giveReason(QStringLiteral("Typed twice"));
    // The chip repeats the reason typed in the dialog, which shows that the text reached the
    // service and came back.
    ASSERT_TRUE(waitUntil([this] { return chip("expense-status") == u"Reversed · Typed twice"; }));
    EXPECT_EQ(expenses_.expense(id)->value("status", ""), "REVERSED");

    // A monthly expense and the draft it makes on its day.
    go("/accounting/expenses/monthly");
    waitShown("monthly-new");
    click("monthly-new");
    waitShown("monthly-name");
    typeInto("monthly-name", "Internet");
    choose("monthly-category", "Electricity");
    typeInto("monthly-amount", "450");
    choose("monthly-day", "5");
    choose("monthly-paid-from", "Owner paid personally");
    click("monthly-save");
    waitShown("monthly-pause");
    ASSERT_EQ(expenses_.templates().size(), 1u);
    // Drafts are made by the service, not by the window, so the test asks for them. It must happen
    // after the template is saved and before the list is opened, or the list would be read without
    // the draft.
    expenses_.makeDrafts(todayIso());
    go("/accounting/expenses");
    // The draft was made after the receipt, so it is the last expense, and its button carries its
    // id.
    const QString draft = QStringLiteral("expense-confirm-") + QString::fromStdString(expenses_.expenses().back()["id"]);
    waitShown(draft);
    click(draft);
    // Waits on the service's own record, so the draft counts as confirmed once it is posted there.
    ASSERT_TRUE(waitUntil([this] { return expenses_.expenses().back().value("status", "") == "POSTED"; }));

    // The payout waiting in Needs attention.
    go("/accounting");
    waitShown("attention-fix-att-1");
    click("attention-fix-att-1");
    // The dialog can be up before its categories are, so the wait is for the button and not just
    // for the dialog.
    ASSERT_TRUE(waitUntil([] {
        QWidget* dialog = QApplication::activeModalWidget();
        return dialog != nullptr && dialog->findChild<QAbstractButton*>(QStringLiteral("classify-cat-rent")) != nullptr;
    }));
    QWidget* dialog = QApplication::activeModalWidget();
    dialog->findChild<QAbstractButton*>(QStringLiteral("classify-cat-rent"))->click();
    dialog->findChild<QAbstractButton*>(QStringLiteral("classify-save"))->click();
    // The dialog closes when the choice is saved, so the classification is looked up after that;
    // at() would throw if pay-7 were missing.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(expenses_.classified().at("pay-7"), "cat-rent");
    ASSERT_TRUE(waitUntil([this] { return !shown("attention-fix-att-1"); }));
}

}  // namespace
}  // namespace tovera::test
