/*
 * Checks the form for a new supplier bill, from typed fields to the exact JSON sent and the page
 * shown afterwards. A test signs in, opens the form, fills a supplier and at least one line with
 * an account and an amount, then saves or keeps a draft. The totals, the withholding, the due date
 * and the label of the save button follow the fields as they change. A line on a fixed asset
 * account can also carry asset details, typed in a dialog of its own and sent with the line. The
 * fake books decide whether the bill is posted, refused or kept as a draft.
 */
#include <QLineEdit>
#include <QTest>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/suppliers/bill_fixture.h"
#include "protocol/core/business_days.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/wire_json.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// Keys on the form count lines from 0, so "line-0" is the line that is there when the form opens.
class NewBillScreenTest : public BillFixture {
protected:
    void openForm() {
        open(QStringLiteral("/accounting/suppliers/bills/new"));
        ASSERT_TRUE(waitFor(QStringLiteral("new-bill-supplier")));
    }
    // A supplier and a line of `amount` on the cleaning account.
    void fillReady(const QString& amount, bool vat = false, int supplier = 0) {
        // Supplier 0 has 30 payment days and 2% withholding; supplier 1 has neither. Tax choice 1
        // is VAT of 14%; without it the line keeps the form's first choice, no VAT.
        pick(QStringLiteral("new-bill-supplier"), supplier);
        pick(QStringLiteral("new-bill-line-0-account"), choiceOf(QStringLiteral("new-bill-line-0-account"), QStringLiteral("Cleaning")));
        type(QStringLiteral("new-bill-line-0-amount"), amount);
        if (vat) pick(QStringLiteral("new-bill-line-0-tax"), 1);
    }
    // A missing field gives a text with its key in it, so the comparison fails with the reason in
    // place of a crash.
    QString fieldText(const QString& key) {
        auto* field = find<QLineEdit>(key);
        return field ? field->text() : QStringLiteral("<missing %1>").arg(key);
    }
    QString saveLabel() {
        auto* button = find<QAbstractButton>(QStringLiteral("new-bill-save"));
        return button ? button->text() : QString();
    }
};

TEST_F(NewBillScreenTest, ABillWithAFixedAssetLineIsSentAsTypedAndOpens) {
    signInOwner();
    openForm();
    // Both fields depend on the supplier and show a dash until one is picked.
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-withholding")), QStringLiteral("—"));
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-due")), QStringLiteral("—"));
    pick(QStringLiteral("new-bill-supplier"), 0);
    // The blanks are typed on purpose: the invoice number must go out as INV-9.
    type(QStringLiteral("new-bill-invoice"), QStringLiteral(" INV-9 "));
    type(QStringLiteral("new-bill-line-0-description"), QStringLiteral("June cleaning"));
    pick(QStringLiteral("new-bill-line-0-account"), choiceOf(QStringLiteral("new-bill-line-0-account"), QStringLiteral("Cleaning")));
    type(QStringLiteral("new-bill-line-0-amount"), QStringLiteral("1000"));
    pick(QStringLiteral("new-bill-line-0-tax"), 1);
    // The cleaning account is an expense, so its line offers no asset details; the equipment line
    // below does.
    EXPECT_FALSE(shows(QStringLiteral("new-bill-line-0-asset")));
    click(QStringLiteral("new-bill-add-line"));
    pick(QStringLiteral("new-bill-line-1-account"), choiceOf(QStringLiteral("new-bill-line-1-account"), QStringLiteral("1210 Equipment")));
    type(QStringLiteral("new-bill-line-1-amount"), QStringLiteral("2000"));
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-withholding")), QStringLiteral("Services 2% · supplier's type"));
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-due")),
              accounting::day(QString::fromStdString(plusDays(todayIso(), 30))) + QStringLiteral(" (+30 days)"));
    EXPECT_EQ(textOf(QStringLiteral("new-bill-line-0-total")), QStringLiteral("EGP\u00A01,140.00"));
    // The first line is 1000 + 14% VAT = 1,140 and the second 2,000 without VAT, together 3,140.
    // Withholding is 2% of the net 3,000 and not of the total, so 60 is taken off and 3,080 is
    // left to pay.
    EXPECT_EQ(textOf(QStringLiteral("new-bill-total")), QStringLiteral("EGP\u00A03,140.00"));
    EXPECT_EQ(textOf(QStringLiteral("new-bill-withheld")), QStringLiteral("EGP\u00A0-60.00"));
    EXPECT_EQ(textOf(QStringLiteral("new-bill-to-pay")), QStringLiteral("EGP\u00A03,080.00"));
    EXPECT_EQ(saveLabel(), QStringLiteral("Save and post"));

    click(QStringLiteral("new-bill-line-1-asset"));
    QDialog* asset = dialog(QStringLiteral("bill-asset-dialog"));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(textOf(QStringLiteral("bill-asset-heading")), QStringLiteral("New bill · line 2"));
    EXPECT_EQ(textOf(QStringLiteral("bill-asset-cost-note")),
              QStringLiteral("Cost is the line before VAT: the pharmacy is VAT-registered and the supplier's invoice number is typed."));
    // The asset types are read after the dialog opens; picking one before the list is filled would
    // choose nothing.
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("bill-asset-type"))->count() == 1; }));
    // Neither a name nor a type is given yet.
    EXPECT_FALSE(enabled(QStringLiteral("bill-asset-save")));
    type(QStringLiteral("bill-asset-name"), QStringLiteral("Walk-in fridge"));
    pick(QStringLiteral("bill-asset-type"), 0);
    // The rate was not typed: picking the type fills it in.
    EXPECT_EQ(fieldText(QStringLiteral("bill-asset-rate")), QStringLiteral("20"));
    EXPECT_TRUE(shows(QStringLiteral("bill-asset-hint")));
    click(QStringLiteral("bill-asset-save"));
    // The details reach the line when the dialog closes, so the texts on the form are read only
    // after that.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("bill-asset-dialog")); }));
    EXPECT_EQ(textOf(QStringLiteral("new-bill-line-1-asset-name")),
              QStringLiteral("Fixed asset: Walk-in fridge · made when the bill is confirmed"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("new-bill-line-1-asset"))->text(), QStringLiteral("Edit asset details"));

    click(QStringLiteral("new-bill-save"));
    // The id of the new bill is given by the service, so only the start of the address can be
    // checked.
    ASSERT_TRUE(waitUntil([this] { return router_->location().startsWith(QStringLiteral("/accounting/suppliers/bills/bill-")); }));
    const std::vector<Json> sent = bodiesTo("/bills");
    ASSERT_EQ(sent.size(), 1U);
    const std::string today = todayIso();
    // Compared as text, so the order of the members and the form of each number count too. Bill
    // amounts go out with four decimals, while the rate and the scrap value keep the form they
    // have in the dialog. A line without VAT still sends 0.0000, and the dates nobody typed are
    // today.
    EXPECT_EQ(WireJson::javascript(sent[0]),
              R"({"supplierId":"S1","billDate":")" + today + R"(","invoiceDate":")" + today + R"(","invoiceNumber":"INV-9",)"
              R"("lines":[{"accountId":"acc-6100","description":"June cleaning","net":"1000.0000","vat":"140.0000"},)"
              R"({"accountId":"acc-1210","net":"2000.0000","vat":"0.0000","fixedAsset":{"name":"Walk-in fridge","typeId":"T1",)"
              R"("depreciationStart":")" + today + R"(","method":"STRAIGHT_LINE","setBy":"RATE","ratePercent":"20",)"
              R"("scrapValue":"0.00","charges":"MONTHS"}}],"submit":true})");
    // Confirmed at once, below the limit: the planned asset was made from its line.
    ASSERT_TRUE(waitFor(QStringLiteral("bill-line-asset-2")));
    EXPECT_EQ(assets_.assets().size(), 1U);
}

TEST_F(NewBillScreenTest, TheSaveFollowsTheLimitAndEveryLineMustBeReady) {
    signInOwner();
    openForm();
    // The limit itself still posts at once: 5,000.00 gives "Save and post" and 5,000.01 asks for
    // approval.
    EXPECT_EQ(textOf(QStringLiteral("new-bill-limit")), QStringLiteral("Above EGP\u00A05,000.00: saving sends it for approval."));
    EXPECT_TRUE(shows(QStringLiteral("new-bill-not-ready")));
    EXPECT_FALSE(enabled(QStringLiteral("new-bill-save")));
    // A bill keeps at least one line, so the only line cannot be removed.
    EXPECT_FALSE(enabled(QStringLiteral("new-bill-line-0-remove")));
    fillReady(QStringLiteral("5000"));
    EXPECT_EQ(saveLabel(), QStringLiteral("Save and post"));
    EXPECT_TRUE(enabled(QStringLiteral("new-bill-save")));
    EXPECT_TRUE(enabled(QStringLiteral("new-bill-draft")));
    EXPECT_FALSE(shows(QStringLiteral("new-bill-not-ready")));
    type(QStringLiteral("new-bill-line-0-amount"), QStringLiteral("5000.01"));
    EXPECT_EQ(saveLabel(), QStringLiteral("Save and send for approval"));
    // Each of these is refused for its own reason: a third decimal, zero, a negative, a point
    // without digits after it, and a comma as the decimal sign. A refused amount counts as nothing
    // in the total.
    for (const char* typed : {"12.345", "0", "-5", "12.", "12,5"}) {
        type(QStringLiteral("new-bill-line-0-amount"), QString::fromUtf8(typed));
        EXPECT_FALSE(enabled(QStringLiteral("new-bill-save"))) << typed;
        EXPECT_EQ(textOf(QStringLiteral("new-bill-total")), QStringLiteral("EGP\u00A00.00")) << typed;
    }
    type(QStringLiteral("new-bill-line-0-amount"), QStringLiteral("40"));
    // A second line without an account holds the bill back; removing it lets it go.
    click(QStringLiteral("new-bill-add-line"));
    EXPECT_FALSE(enabled(QStringLiteral("new-bill-save")));
    ASSERT_TRUE(enabled(QStringLiteral("new-bill-line-1-remove")));
    click(QStringLiteral("new-bill-line-1-remove"));
    // The removed line's widgets go a little later, so their absence is waited for before the
    // other line is checked.
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("new-bill-line-1-amount")) == nullptr; }));
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-line-0-amount")), QStringLiteral("40"));
    EXPECT_TRUE(enabled(QStringLiteral("new-bill-save")));

    // Saved as a draft: the service keeps it out of the books, and the bill opens.
    click(QStringLiteral("new-bill-draft"));
    ASSERT_TRUE(waitFor(QStringLiteral("bill-submit")));
    // The default is true, so a body that lacks the member fails the check as well.
    EXPECT_EQ(bodiesTo("/bills").back().value("submit", true), false);
}

// Add line stays under the pointer as its line comes above it and is typed into, and the new line shows whole.
TEST_F(NewBillScreenTest, AddLineStaysUnderThePointerWhileItsLineIsTyped) {
    signInOwner();
    for (const char* language : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light"));
            // The look is one object shared by the whole program, so the last line of this test
            // sets English and light again for the tests that follow.
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
            // Leaving the page first makes the next opening start with a fresh form of one line.
            open(QStringLiteral("/accounting"));
            openForm();
            auto* add = find<QAbstractButton>(QStringLiteral("new-bill-add-line"));
            ASSERT_NE(add, nullptr);
            // The place is worked out anew on each call, in the view's coordinates, so it can be
            // compared before and after the layout changes.
            const auto placed = [&] { return QRect(add->mapTo(view_.get(), QPoint()), add->size()); };
            const QRect before = placed();
            ASSERT_TRUE(view_->rect().contains(before)) << "the button shows on the first screen";
            // Its top stays, and with it the point pressed.
            const auto kept = [&] { return placed().top() == before.top() && placed().contains(before.center()); };
            // A real mouse press at the middle of the button, the same point that kept() looks for
            // afterwards.
            QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
            settle();
            EXPECT_TRUE(kept()) << "the line came";
            auto* description = find<QLineEdit>(QStringLiteral("new-bill-line-1-description"));
            ASSERT_NE(description, nullptr);
            // The keys are sent to the field itself, which takes the focus first, as it would when
            // a user types into the new line.
            description->setFocus();
            QTest::keyClicks(description, QStringLiteral("Rent"));
            settle();
            EXPECT_TRUE(kept()) << "a key was typed";
            EXPECT_EQ(description->text(), QStringLiteral("Rent"));
            const QRect line(description->mapTo(view_.get(), QPoint()), description->size());
            EXPECT_TRUE(view_->rect().contains(line)) << "the new line's field shows whole";
            EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("bill-new-line-added"), QString()));
        }
    }
    ToveraLook::instance().apply(QLocale(QLocale::English), false);
}

TEST_F(NewBillScreenTest, WithoutALimitSupplierOrRightTheFormSaysSo) {
    // Settings without an approval limit, set before the form opens and reads them.
    accounting_.setSettings({{"mode", "SIMPLE"}});
    signInOwner();
    openForm();
    EXPECT_EQ(textOf(QStringLiteral("new-bill-limit")), QStringLiteral("No approval limit is set: saving posts it at once."));
    // Far above the 5,000 limit of the other tests, to show that without a limit no amount asks
    // for approval.
    fillReady(QStringLiteral("90000"), false, 1);
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-due")), QStringLiteral("None: no payment days"));
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-withholding")), QStringLiteral("No withholding"));
    EXPECT_EQ(saveLabel(), QStringLiteral("Save and post"));
    EXPECT_FALSE(shows(QStringLiteral("new-bill-withheld")));
    // With no withholding nothing is taken off, so the two sums must be the same text.
    EXPECT_EQ(textOf(QStringLiteral("new-bill-to-pay")), textOf(QStringLiteral("new-bill-total")));

    // The open form already has its suppliers, so it is left and opened again to meet the empty
    // list.
    books_.suppliers.clear();
    open(QStringLiteral("/accounting/suppliers"));
    openForm();
    EXPECT_TRUE(shows(QStringLiteral("new-bill-no-supplier")));
    EXPECT_FALSE(enabled(QStringLiteral("new-bill-save")));
}

TEST_F(NewBillScreenTest, AUserWhoCannotPostSeesTheFormClosed) {
    signInStaff({"accounting", "suppliers"});
    openForm();
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    // Supplier, account and amount are all in place, so only the missing right can keep both
    // buttons disabled.
    fillReady(QStringLiteral("40"));
    EXPECT_FALSE(enabled(QStringLiteral("new-bill-save")));
    EXPECT_FALSE(enabled(QStringLiteral("new-bill-draft")));
}

TEST_F(NewBillScreenTest, ARefusalKeepsTheFormAndALostReplyGoesToTheList) {
    signInOwner();
    // The form still lets the supplier be picked; it is the service that refuses the bill when it
    // is saved.
    books_.supplier("S1")->operator[]("active") = false;
    openForm();
    fillReady(QStringLiteral("40"));
    click(QStringLiteral("new-bill-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")), QStringLiteral("This supplier is not active. Choose another supplier."));
    EXPECT_EQ(fieldText(QStringLiteral("new-bill-line-0-amount")), QStringLiteral("40"));
    EXPECT_TRUE(books_.bills.empty());

    // Nothing is filled in again after this: the second save works only because the refusal left
    // the form as it was.
    books_.supplier("S1")->operator[]("active") = true;
    accounting_.loseNextReply("/bills");
    click(QStringLiteral("new-bill-save"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == QStringLiteral("/accounting/suppliers/bills"); }));
    // The bill was made once; the program never sends it again.
    EXPECT_EQ(books_.bills.size(), 1U);
    // Two sends for one bill: the refused one and the one whose reply was lost. A third would mean
    // that the program had repeated the lost one.
    EXPECT_EQ(bodiesTo("/bills").size(), 2U);
}

TEST_F(NewBillScreenTest, TheAssetDialogKeepsWhatWasTypedForItsLine) {
    signInOwner();
    openForm();
    fillReady(QStringLiteral("500"), true);
    // The helper put the line on the cleaning account, which has no asset button, so the account
    // is changed before the dialog can open.
    pick(QStringLiteral("new-bill-line-0-account"), choiceOf(QStringLiteral("new-bill-line-0-account"), QStringLiteral("1210 Equipment")));
    type(QStringLiteral("new-bill-line-0-description"), QStringLiteral("Scale"));
    click(QStringLiteral("new-bill-line-0-asset"));
    ASSERT_NE(dialog(QStringLiteral("bill-asset-dialog")), nullptr);
    // Without the supplier's invoice number the VAT is part of the cost.
    EXPECT_EQ(fieldText(QStringLiteral("bill-asset-name")), QStringLiteral("Scale"));
    EXPECT_EQ(textOf(QStringLiteral("bill-asset-cost-note")),
              QStringLiteral("Cost is the line with VAT: the VAT is not deductible (not VAT-registered, or no supplier's invoice number)."));
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("bill-asset-type"))->count() == 1; }));
    pick(QStringLiteral("bill-asset-type"), 0);
    // Method 2 uses neither a rate nor a life, so both fields are closed. Method 0 opens them
    // again, and "set by" choice 1 then asks for a life in place of the rate.
    pick(QStringLiteral("bill-asset-method"), 2);
    EXPECT_FALSE(enabled(QStringLiteral("bill-asset-set-by")));
    EXPECT_FALSE(enabled(QStringLiteral("bill-asset-rate")));
    pick(QStringLiteral("bill-asset-method"), 0);
    pick(QStringLiteral("bill-asset-set-by"), 1);
    EXPECT_TRUE(shows(QStringLiteral("bill-asset-life")));
    // The life is still empty at this point, and an asset set by its life needs one.
    EXPECT_FALSE(enabled(QStringLiteral("bill-asset-save")));
    type(QStringLiteral("bill-asset-life"), QStringLiteral("36"));
    // Declining is worked out from a rate: the life goes and the rate comes back.
    pick(QStringLiteral("bill-asset-method"), 1);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("bill-asset-set-by"))->count(), 1);
    EXPECT_TRUE(shows(QStringLiteral("bill-asset-rate")));
    EXPECT_FALSE(shows(QStringLiteral("bill-asset-life")));
    // Left blank on purpose: it does not block the save, and the dialog shows 0 when it opens
    // again.
    type(QStringLiteral("bill-asset-scrap"), QString());
    click(QStringLiteral("bill-asset-save"));
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("bill-asset-dialog")); }));

    click(QStringLiteral("new-bill-line-0-asset"));
    ASSERT_NE(dialog(QStringLiteral("bill-asset-dialog")), nullptr);
    // The reopened dialog reads the types again, and the saved type can show only once they are
    // there.
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("bill-asset-type"))->count() == 1; }));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("bill-asset-method"))->currentText(), QStringLiteral("Declining"));
    // The rate filled in by the type has outlasted the switch to a life and back.
    EXPECT_EQ(fieldText(QStringLiteral("bill-asset-rate")), QStringLiteral("20"));
    EXPECT_EQ(fieldText(QStringLiteral("bill-asset-scrap")), QStringLiteral("0"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("bill-asset-type"))->currentText(), QStringLiteral("Fridges"));
    click(QStringLiteral("bill-asset-cancel"));
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("bill-asset-dialog")); }));

    // Moved to an expense, the line keeps its asset but does not send it.
    pick(QStringLiteral("new-bill-line-0-account"), choiceOf(QStringLiteral("new-bill-line-0-account"), QStringLiteral("Cleaning")));
    EXPECT_FALSE(shows(QStringLiteral("new-bill-line-0-asset")));
    click(QStringLiteral("new-bill-draft"));
    ASSERT_TRUE(waitFor(QStringLiteral("bill-submit")));
    // The account was an expense when the draft was sent, so the line goes out without the asset
    // that the form still holds for it.
    EXPECT_FALSE(bodiesTo("/bills").back()["lines"][0].contains("fixedAsset"));
}

}  // namespace
}  // namespace tovera::test
