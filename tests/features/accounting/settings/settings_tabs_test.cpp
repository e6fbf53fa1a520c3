/*
 * Drives the payment methods and taxes tabs of the accounting settings through their widgets,
 * against fake servers. A fixture's SetUp loads methods, banks, taxes or products into the fakes.
 * A test then signs in, opens a route, waits for a keyed widget, and acts by clicking and typing.
 * Results are checked twice: in the texts on screen and in the requests the fakes recorded, so a
 * needless or repeated request also fails a test. Data must be in the fakes before the page opens,
 * unless a test means the page to hold stale data. The last fixture reuses the same flows to save
 * pictures of the pages and dialogs.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/fake_pos_payment_methods.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

using namespace Qt::StringLiterals;


// The failure shown under the submit button whose press has the key.
QString failureUnder(QWidget* pressed) {
    // The walk starts at the pressed widget itself and climbs to the nearest SubmitButton. A null
    // widget, no such ancestor, or a hidden failure line all give an empty string, so callers can
    // poll this until a text appears.
    QWidget* submit = pressed;
    while (submit != nullptr && qobject_cast<SubmitButton*>(submit) == nullptr) submit = submit->parentWidget();
    auto* line = submit ? submit->findChild<TextView*>(QStringLiteral("submit-failure")) : nullptr;
    // isVisibleTo asks whether the line would show if the submit button were shown, so the answer
    // does not depend on the window being on screen.
    return line && line->isVisibleTo(submit) ? line->text() : QString();
}

// The texts of a row, without the marks that isolate their direction.
QString textsOf(QWidget* row) {
    // Views are joined in the order findChildren returns them, nested ones included, so an
    // expected string such as "Cash|Cash|…" fixes both the texts and their order.
    QStringList texts;
    static const QRegularExpression marks(QStringLiteral("[\\x{2066}-\\x{2069}]"));
    // remove() edits in place, so it works on a copy of the view's text.
    for (TextView* view : row->findChildren<TextView*>()) texts.push_back(QString(view->text()).remove(marks));
    return texts.join(u'|');
}

// Each entry has its own purpose: cash carries a fee that must not be shown, the card has each
// setting filled, the stopped wallet must get no row, and the last has only an id and a name, so
// its defaults are tested.
std::vector<Json> paymentMethods() {
    return {{{"id", "pm-cash"}, {"name", "Cash"}, {"gives_change", true}, {"fee_percent", 9}, {"row_version", 2}},
            {{"id", "pm-card"}, {"name", "Card"}, {"arrives_in", "BANK"}, {"arrives_in_money_account_id", "b1"},
             {"arrives_in_money_account_name", "National Bank"}, {"clears", "BANK_STATEMENT"}, {"fee_percent", "2.5"},
             {"fee_fixed", "1.5000"}, {"arrives_after_bank_days", 1}, {"row_version", 4}},
            {{"id", "pm-old"}, {"name", "Old wallet"}, {"status", "STOPPED"}},
            {{"id", "pm-wallet"}, {"name", "Wallet"}}};
}

class SettingsMethods : public SettingsScreens {
protected:
    void SetUp() override {
        SettingsScreens::SetUp();
        pos_.setMethods(paymentMethods());
        // With a single bank the dialog can choose it unasked; a test that needs a real choice
        // replaces this list before opening the page.
        pos_.setBanks(Json::array({{{"id", "b1"}, {"name", "National Bank"}}}));
    }
    // A failed ASSERT leaves only this helper, not the calling test, so later lines of the test
    // still run and may fail as well.
    void openMethod(const QString& key) {
        auto* row = find<TvTableRowView>(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        row->tap();
        ASSERT_TRUE(waitFor(QStringLiteral("pm-dialog")));
    }
    // Counts the GETs the payment methods fake has received since the start. Opening the tab costs
    // two, so 2 means one load and 4 means the tab was loaded once more.
    std::size_t reads() const {
        std::size_t count = 0;
        for (const RecordedRequest& request : pos_.requests()) count += request.method == "GET" ? 1 : 0;
        return count;
    }
    // Gives each PATCH as its path, a space and the raw body, in the order sent. Comparing raw
    // text also checks the key order and whether a number went out as 3 or "3".
    std::vector<std::string> patches() const {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request : pos_.requests()) {
            if (request.method == "PATCH") bodies.push_back(request.path() + " " + request.body);
        }
        return bodies;
    }

    // Looks the widget up anew on each call, so it can be used while waiting and holds no pointer
    // to a widget that may be replaced.
    QString failureOf(const QString& key) const { return failureUnder(find(key)); }

    // Built from members of the base fixture, which exist by then because base classes are
    // constructed first.
    FakePosPaymentMethods pos_{cloud_, humans_};
};

// These rights include accounting setup but not payment_methods. The empty request list shows that
// the page decides before it reads, not after a refusal from the server.
TEST_F(SettingsMethods, WithoutThePaymentMethodsSectionOnlyTheNoticeShowsAndNothingIsRead) {
    signInStaff({"accounting", "accounting_setup"});
    open(QStringLiteral("/accounting/settings/payment-methods"));
    ASSERT_TRUE(waitFor(QStringLiteral("pm-read-only")));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("pm-read-only"))->detail()->text(),
              u"Changing payment methods needs the Payment methods section");
    EXPECT_TRUE(pos_.requests().empty());
}

TEST_F(SettingsMethods, TheTableShowsEachMethodsSettingsAndCashOnlyItsDrawer) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/payment-methods"));
    ASSERT_TRUE(waitFor(QStringLiteral("pm-row-2")));
    // Rows are numbered by what is shown: the stopped method is left out, so four methods give
    // rows 0 to 2 and Wallet takes row 2.
    EXPECT_FALSE(shows(QStringLiteral("pm-row-3")));
    const auto cells = [this](const QString& key) { return textsOf(find(key)); };
    // Cash has fee_percent 9 in the data, yet its fee cell is a dash: the table ignores such
    // settings for cash.
    EXPECT_EQ(cells(QStringLiteral("pm-row-0")), u"Cash|Cash|the selling branch's drawer|—|—|—|—");
    // The amounts are reformatted for reading: "1.5000" becomes 1.50, with a no-break space after
    // the currency.
    EXPECT_EQ(cells(QStringLiteral("pm-row-1")), u"Card|National Bank|Bank statement|2.5%|EGP\u00A01.50|1 bank day");
    EXPECT_EQ(cells(QStringLiteral("pm-row-2")), u"Wallet|—|—|—|—|—");
    EXPECT_EQ(reads(), 2u);

    // The cash dialog has nothing to save, so it shows a note, has no save button, and its cancel
    // button reads Close.
    openMethod(QStringLiteral("pm-row-0"));
    EXPECT_TRUE(shows(QStringLiteral("pm-cash-note")));
    EXPECT_FALSE(shows(QStringLiteral("pm-save")));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("pm-cancel"))->text(), u"Close");
}

// Walks the dialog through its blocking reasons one at a time, then saves. Each choice removes one
// reason and may expose the next, so the order of the clicks decides which text is expected.
TEST_F(SettingsMethods, AMethodSentToTheOnlyBankIsSavedWithEveryKeyAndTheListIsReadAgain) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/payment-methods"));
    ASSERT_TRUE(waitFor(QStringLiteral("pm-row-2")));
    openMethod(QStringLiteral("pm-row-2"));
    EXPECT_FALSE(shows(QStringLiteral("pm-bank")));
    EXPECT_FALSE(shows(QStringLiteral("pm-why")));
    type(QStringLiteral("pm-fee-percent"), QStringLiteral("2.50"));
    EXPECT_EQ(textOf(QStringLiteral("pm-why")), u"A fee applies only once you choose how the money clears.");
    click(QStringLiteral("pm-clears-statement"));
    EXPECT_EQ(textOf(QStringLiteral("pm-why")), u"A method cleared by bank statement needs a bank to arrive in.");
    click(QStringLiteral("pm-arrives-bank"));
    // Choosing the bank as destination reveals the picker with the sole bank already selected, so
    // no pick is needed before saving.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("pm-bank"))->currentText(), u"National Bank");
    type(QStringLiteral("pm-days"), QStringLiteral("2.9"));
    type(QStringLiteral("pm-fee-fixed"), QStringLiteral("3"));
    // Going back to cash while bank statement clearing is still chosen brings the earlier reason
    // back. Clearing by hand then exposes the next one, about the days typed before.
    click(QStringLiteral("pm-arrives-cash"));
    EXPECT_EQ(textOf(QStringLiteral("pm-why")), u"A method cleared by bank statement needs a bank to arrive in.");
    click(QStringLiteral("pm-clears-hand"));
    EXPECT_EQ(textOf(QStringLiteral("pm-why")), u"Bank days apply only to money that arrives in a bank.");
    // Only the two choices are made again. The bank and the days are not entered a second time,
    // yet both appear in the body, so the dialog keeps them while they do not apply.
    click(QStringLiteral("pm-arrives-bank"));
    click(QStringLiteral("pm-clears-statement"));
    ASSERT_TRUE(enabled(QStringLiteral("pm-save")));
    press(QStringLiteral("pm-save"), [this] { return pos_.changes().size() == 1; });
    ASSERT_EQ(patches().size(), 1u);
    // Shows how typed text is normalised: "2.50" is sent as the string "2.5", "3" as the number 3,
    // and "2.9" days is cut to 2, not rounded to 3. The expected version is 1 although the fixture
    // gives this method none.
    EXPECT_EQ(patches()[0],
              "/api/v1/pos/payment-methods/pm-wallet "
              R"({"arrives_in":"BANK","arrives_in_money_account_id":"b1","clears":"BANK_STATEMENT","fee_percent":"2.5",)"
              R"("fee_fixed":3,"arrives_after_bank_days":2,"expected_row_version":1})");
    // The reload happens after the PATCH is answered, so the closed dialog and the second pair of
    // reads have to be waited for together.
    ASSERT_TRUE(waitUntil([this] { return find<QDialog>(QStringLiteral("pm-dialog")) == nullptr && reads() == 4; }));
}

// The fake applies the change but its answer never arrives. The page must find out by reading,
// since a second PATCH could repeat a change already made: one change, one PATCH, four reads, and
// the dialog stays open with a failure text.
TEST_F(SettingsMethods, AChangeWhoseAnswerIsLostIsReadBackAndNotSentAgain) {
    pos_.setBanks(Json::array({{{"id", "b1"}, {"name", "National Bank"}}, {{"id", "b2"}, {"name", "Misr Bank"}}}));
    signInOwner();
    open(QStringLiteral("/accounting/settings/payment-methods"));
    ASSERT_TRUE(waitFor(QStringLiteral("pm-row-2")));
    openMethod(QStringLiteral("pm-row-2"));
    click(QStringLiteral("pm-arrives-bank"));
    // With two banks nothing is selected for the user; index -1 is an empty combo box, and the
    // reason text asks for a choice.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("pm-bank"))->currentIndex(), -1);
    EXPECT_EQ(textOf(QStringLiteral("pm-why")), u"Choose the bank account the money arrives in.");
    auto* bank = find<QComboBox>(QStringLiteral("pm-bank"));
    bank->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it to stand for one.
    emit bank->activated(1);
    settle();
    pos_.loseNextChange();
    press(QStringLiteral("pm-save"), [this] { return reads() == 4; });
    EXPECT_EQ(pos_.changes().size(), 1u);
    EXPECT_EQ(patches().size(), 1u);
    EXPECT_NE(find<QDialog>(QStringLiteral("pm-dialog")), nullptr);
    EXPECT_FALSE(failureOf(QStringLiteral("pm-save")).isEmpty());
}

TEST_F(SettingsMethods, AMethodChangedMeanwhileIsRefusedAndTheListIsNotReadAgain) {
    signInStaff({"accounting", "payment_methods"});
    open(QStringLiteral("/accounting/settings/payment-methods"));
    ASSERT_TRUE(waitFor(QStringLiteral("pm-row-1")));
    std::vector<Json> moved = paymentMethods();
    moved[1]["row_version"] = 5;
    // Must come after the rows have loaded: the page then still holds row version 4 while the
    // server has 5, and the save is refused for that mismatch. Setting it earlier would give the
    // page the new version and let the save through.
    pos_.setMethods(moved);
    openMethod(QStringLiteral("pm-row-1"));
    type(QStringLiteral("pm-days"), QStringLiteral("3"));
    press(QStringLiteral("pm-save"), [this] { return !failureOf(QStringLiteral("pm-save")).isEmpty(); });
    EXPECT_EQ(failureOf(QStringLiteral("pm-save")), u"The server refused this. Try again, or ask the owner.");
    EXPECT_TRUE(pos_.changes().empty());
    // Still the two reads of the first load. A refusal is a definite answer, so unlike a lost one
    // it triggers no reading back.
    EXPECT_EQ(reads(), 2u);
}

// Holds three taxes, one plain, one with a pending rate and one archived, and six products in two
// categories. The tests refer to products by row number, which depends on the category filter in
// force.
class SettingsTaxes : public SettingsScreens {
protected:
    void SetUp() override {
        SettingsScreens::SetUp();
        settings_.setTaxes({{{"id", "t1"}, {"name", "VAT 14%"}, {"nameAr", "ضريبة 14%"}, {"rate", "0.14"}},
                            {{"id", "t2"}, {"name", "Table tax"}, {"nameAr", "ضريبة الجدول"}, {"rate", "0.05"},
                             {"nextRate", {{"rate", "0.08"}}}},
                            {{"id", "t3"}, {"name", "Old"}, {"nameAr", "قديمة"}, {"rate", "0.1"}, {"archived", true}}});
        std::vector<Json> products;
        // p0 to p2 are medicine and p3 to p5 skincare. Below, p1 gets the other tax and p2 already
        // has t1, so assigning t1 meets a free product, a replacement and one with nothing to
        // change.
        for (int at = 0; at < 6; ++at) {
            products.push_back({{"productKey", "p" + std::to_string(at)},
                                {"name", "Product " + std::to_string(at)},
                                {"category", at < 3 ? "MEDICINE" : "SKINCARE"},
                                {"barcode", "62200" + std::to_string(at)}});
        }
        products[1]["taxId"] = "t2";
        products[2]["taxId"] = "t1";
        settings_.setProducts(std::move(products));
    }
    // Turns the recorded bodies back into text, so tests compare key order and number form as well
    // as values.
    std::vector<std::string> bodies(const std::string& path, const std::string& method) const {
        std::vector<std::string> sent;
        for (const Json& body : bodiesOf(path, method)) sent.push_back(WireJson::javascript(body));
        return sent;
    }
    QString failureOf(const QString& key) const { return failureUnder(find(key)); }
    void openTaxes() {
        open(QStringLiteral("/accounting/settings/taxes"));
        // Waits for the last tax of the fixture, so the earlier rows can be used at once.
        ASSERT_TRUE(waitFor(QStringLiteral("tax-row-t3")));
    }
    void openAssign(const QString& id = QStringLiteral("t1")) {
        open(QStringLiteral("/accounting/settings/taxes/%1/assign").arg(id));
        // Either outcome ends the wait, which lets the same helper open a tax that does not exist.
        ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("assign-product-0")) || shows(QStringLiteral("assign-missing")); }));
    }
    // A real click on the box, so the page's own handlers run; settle then lets the page react
    // before the test goes on.
    void tick(int row) {
        auto* box = find(QStringLiteral("assign-product-%1").arg(row))->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        box->click();
        settle();
    }
    // The row must exist. This returns a value, so it cannot use ASSERT to guard the lookup, and
    // callers check shows() first where the list may be changing.
    bool ticked(int row) const { return find(QStringLiteral("assign-product-%1").arg(row))->findChild<QCheckBox*>()->isChecked(); }
    QString summary() const {
        QStringList lines;
        for (TextView* view : find(QStringLiteral("assign-summary"))->findChildren<TextView*>()) lines.push_back(view->text());
        return lines.join(u'\n');
    }
};

TEST_F(SettingsTaxes, TheListTellsRatesPendingRatesAndStates) {
    signInOwner();
    openTaxes();
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("taxes-banner"))->detail()->text(), u"Taxes are kept but not calculated");
    EXPECT_TRUE(shows(QStringLiteral("taxes-open-general")));
    // The pending rate is shown beside the current one, and the count 1 is p1, the single product
    // SetUp gives this tax.
    EXPECT_TRUE(textsOf(find(QStringLiteral("tax-row-t2")))
                    .startsWith(u"Table tax|ضريبة الجدول|5%|5% → 8% from tomorrow|1|Active · kept, not calculated"))
        << textsOf(find(QStringLiteral("tax-row-t2"))).toStdString();
    // An archived tax can still be edited but takes no new products.
    EXPECT_TRUE(enabled(QStringLiteral("tax-edit-t3")));
    EXPECT_FALSE(enabled(QStringLiteral("tax-assign-t3")));
    // Medicine is recommended as exempt, so there is no tax to add for it and no button.
    EXPECT_FALSE(shows(QStringLiteral("recommended-add-MEDICINE")));
    EXPECT_TRUE(textsOf(find(QStringLiteral("taxes-recommended"))).endsWith(u"|Medicine|Exempt|Skincare|VAT 14%"))
        << textsOf(find(QStringLiteral("taxes-recommended"))).toStdString();
}

TEST_F(SettingsTaxes, ATaxIsAddedFromAHintAndEditedSendingOnlyWhatChanged) {
    // Replaces the default settings before the page opens, so the banner gives the registration
    // date as its reason.
    settings_.setSettings({{"mode", "AUTOMATIC"}, {"vatRegistered", true}, {"vatSince", "2025-01-01"},
                           {"accountingStartDate", "2026-03-01"}});
    signInOwner();
    openTaxes();
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("taxes-banner"))->reason()->text(),
              u"VAT-registered since 1 Jan 2025 (Settings › General)");
    click(QStringLiteral("recommended-add-SKINCARE"));
    ASSERT_TRUE(waitFor(QStringLiteral("tax-dialog")));
    // The hint fills in the rate and the Arabic name, which is why the body below has a nameAr
    // that was never typed.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("tax-rate"))->text(), u"14");
    type(QStringLiteral("tax-name"), QStringLiteral(" Skincare VAT "));
    // An unfinished number is refused instead of being read as 14, and save stays disabled until
    // it is corrected.
    type(QStringLiteral("tax-rate"), QStringLiteral("14."));
    EXPECT_EQ(textOf(QStringLiteral("tax-why")), u"Type the rate as a percent above 0 and below 100, such as 14.");
    EXPECT_FALSE(enabled(QStringLiteral("tax-save")));
    type(QStringLiteral("tax-rate"), QStringLiteral("12.5"));
    press(QStringLiteral("tax-save"), [this] { return settings_.taxes().size() == 4; });
    // The name loses its outer spaces, and the percent is sent as a fraction in a string: 12.5
    // becomes "0.125".
    EXPECT_EQ(bodies("/taxes", "POST"), std::vector<std::string>{R"({"name":"Skincare VAT","nameAr":"ضريبة 14%","rate":"0.125"})"});
    ASSERT_TRUE(waitUntil([this] { return find<QDialog>(QStringLiteral("tax-dialog")) == nullptr && shows(QStringLiteral("tax-row-tax-4")); }));

    click(QStringLiteral("tax-edit-t2"));
    ASSERT_TRUE(waitFor(QStringLiteral("tax-dialog")));
    // The dialog starts from the pending 8%, not the current 5%, so saving without touching the
    // rate leaves the planned change alone.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("tax-rate"))->text(), u"8");
    EXPECT_EQ(textOf(QStringLiteral("tax-rate-change")), u"5% → 8% from tomorrow");
    EXPECT_EQ(textOf(QStringLiteral("tax-why")), u"Nothing changed yet.");
    type(QStringLiteral("tax-name-ar"), QStringLiteral("ضريبة جدول "));
    press(QStringLiteral("tax-save"), [this] { return bodiesOf("/taxes/t2", "PATCH").size() == 1; });
    // Only the Arabic name differs from the stored tax, so it is the only key sent, with its
    // trailing space removed.
    EXPECT_EQ(bodies("/taxes/t2", "PATCH"), std::vector<std::string>{R"({"nameAr":"ضريبة جدول"})"});
}

TEST_F(SettingsTaxes, AnAddWhoseAnswerIsLostIsReadBackAndNotSentAgain) {
    signInOwner();
    openTaxes();
    click(QStringLiteral("taxes-add"));
    ASSERT_TRUE(waitFor(QStringLiteral("tax-dialog")));
    EXPECT_EQ(textOf(QStringLiteral("tax-why")), u"Type the name in English and in Arabic.");
    type(QStringLiteral("tax-name"), QStringLiteral("Stamp"));
    type(QStringLiteral("tax-name-ar"), QStringLiteral("دمغة"));
    type(QStringLiteral("tax-rate"), QStringLiteral("5"));
    accounting_.loseNextReply("/taxes");
    // Taken before the press, so the wait below counts only the read that the lost answer causes.
    const std::size_t lists = requests("/taxes", "GET");
    press(QStringLiteral("tax-save"), [this, lists] { return requests("/taxes", "GET") == lists + 1; });
    EXPECT_EQ(requests("/taxes", "POST"), 1u);
    EXPECT_NE(find<QDialog>(QStringLiteral("tax-dialog")), nullptr);
    EXPECT_FALSE(failureOf(QStringLiteral("tax-save")).isEmpty());
    // The add did reach the server, so the new tax appears in the list behind the dialog, which is
    // still open.
    ASSERT_TRUE(waitFor(QStringLiteral("tax-row-tax-4")));
}

// A user without the setup right still sees the lists; the buttons are present but disabled.
TEST_F(SettingsTaxes, WithoutTheSetupRightTheListsShowAndNothingChanges) {
    signInStaff({"accounting"});
    openTaxes();
    for (const char* key : {"taxes-add", "tax-edit-t1", "tax-assign-t1", "recommended-add-SKINCARE"}) {
        EXPECT_FALSE(enabled(QString::fromLatin1(key))) << key;
    }
}

TEST_F(SettingsTaxes, ProductsAreChosenAcrossCategoriesPreviewedAndAssigned) {
    signInOwner();
    openAssign();
    // p2 already has this tax: its box starts ticked but does not count as a choice, so there is
    // nothing to save yet.
    EXPECT_TRUE(ticked(2));
    EXPECT_FALSE(enabled(QStringLiteral("assign-save")));
    EXPECT_TRUE(summary().startsWith(u"Tick the products to assign"));
    click(QStringLiteral("assign-cat-MEDICINE"));
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("assign-product-3")) && shows(QStringLiteral("assign-product-0")); }));
    // Row 1 is ticked before row 0 on purpose: the bodies checked below list p1 before p0, so keys
    // keep the order of ticking, not of the rows.
    tick(1);
    tick(0);
    ASSERT_TRUE(waitUntil([this] { return summary().startsWith(u"2 products will use VAT 14% from 2 Mar 2026"); }));
    EXPECT_TRUE(summary().contains(u"1 has Table tax now: replaced from 2 Mar 2026"));
    EXPECT_TRUE(ticked(1));
    EXPECT_TRUE(textsOf(find(QStringLiteral("assign-product-1"))).contains(u"|Has Table tax now. Assigning replaces it with VAT 14% from tomorrow.|"))
        << textsOf(find(QStringLiteral("assign-product-1"))).toStdString();

    click(QStringLiteral("assign-cat-SKINCARE"));
    // Row 2 exists under both categories, so the unticked row 0 is what proves the new list is in:
    // it is now p3 instead of the ticked p0. The shows() test comes first to guard the lookup in
    // ticked().
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("assign-product-2")) && !ticked(0); }));
    click(QStringLiteral("assign-select-all"));
    // Select all adds the three skincare products to the two medicines chosen earlier and now out
    // of view: 2 + 3 = 5.
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("assign-chosen-count")) == u"5 selected"; }));
    ASSERT_TRUE(waitUntil([this] { return summary().startsWith(u"5 products"); }));
    std::vector<std::string> previews = bodies("/taxes/t1/assign", "POST");
    // One preview per change of the choice: p1, then p1 with p0, then all five. Select all costs a
    // single request, not one per product.
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_EQ(previews[0], R"({"productKeys":["p1"],"preview":true})");
    EXPECT_EQ(previews[2], R"({"productKeys":["p1","p0","p3","p4","p5"],"preview":true})");
    press(QStringLiteral("assign-save"), [this] { return router_->location() == u"/accounting/settings/taxes"; });
    // The save sends the same keys in the same order as the last preview, without the preview
    // flag.
    EXPECT_EQ(bodies("/taxes/t1/assign", "POST").back(), R"({"productKeys":["p1","p0","p3","p4","p5"]})");
    ASSERT_TRUE(waitFor(QStringLiteral("tax-row-t1")));
}

TEST_F(SettingsTaxes, UntickingTheLastProductClearsThePreviewWithoutARequest) {
    signInOwner();
    openAssign();
    tick(0);
    ASSERT_TRUE(waitUntil([this] { return summary().startsWith(u"1 products"); }));
    tick(0);
    EXPECT_TRUE(summary().startsWith(u"Tick the products to assign"));
    // The one request is the preview of the first tick. With nothing chosen the page restores its
    // opening text by itself.
    EXPECT_EQ(bodies("/taxes/t1/assign", "POST").size(), 1u);
    EXPECT_FALSE(enabled(QStringLiteral("assign-save")));
}

TEST_F(SettingsTaxes, AConflictIsWordedAndALostSaveReadsTheProductsAgain) {
    signInOwner();
    openAssign();
    tick(0);
    ASSERT_TRUE(waitUntil([this] { return summary().startsWith(u"1 products"); }));
    // Armed after the preview has arrived, since previews and saves share this path and the
    // refusal would otherwise hit the preview.
    accounting_.refuseNext("/taxes/t1/assign", 409, "TAX_ASSIGN_CONFLICT");
    press(QStringLiteral("assign-save"), [this] { return !failureOf(QStringLiteral("assign-save")).isEmpty(); });
    EXPECT_EQ(failureOf(QStringLiteral("assign-save")), u"Another change gave these products a tax at the same time. Try again.");
    // The tick survives the refusal, so the next press can send the same choice again.
    EXPECT_TRUE(ticked(0));

    accounting_.loseNextReply("/taxes/t1/assign");
    const std::size_t pages = requests("/taxes/t1/products", "GET");
    press(QStringLiteral("assign-save"), [this, pages] { return requests("/taxes/t1/products", "GET") == pages + 1; });
    // The lost save did take effect, and the page learns it by reading the products again: p0 now
    // has the tax, so its box is disabled. The null check covers the moment when the row is not
    // there.
    ASSERT_TRUE(waitUntil([this] {
        QWidget* row = find(QStringLiteral("assign-product-0"));
        return row != nullptr && !row->findChild<QCheckBox*>()->isEnabled();
    }));
    // The preview, the refused save and the lost save; nothing was sent again after the lost
    // answer, and the page stays where it was.
    EXPECT_EQ(bodies("/taxes/t1/assign", "POST").size(), 3u);
    EXPECT_EQ(router_->location(), u"/accounting/settings/taxes/t1/assign");
}

TEST_F(SettingsTaxes, SearchesPagesAndAMissingTax) {
    std::vector<Json> products;
    // More products than the page size of 200, so the list is cut and the line telling how many
    // are shown appears.
    for (int at = 0; at < 350; ++at) {
        products.push_back({{"productKey", "k" + std::to_string(at)}, {"name", "Item " + std::to_string(at)}, {"category", "OTHER"}});
    }
    products[7]["barcode"] = "6221234";
    settings_.setProducts(std::move(products));
    signInOwner();
    openAssign();
    EXPECT_EQ(textOf(QStringLiteral("assign-showing")), u"Showing 200 of 350 · search to narrow");
    auto* search = find<QLineEdit>(QStringLiteral("assign-search"));
    search->setText(QStringLiteral(" 6221234 "));
    // setText does not emit returnPressed, so the test emits it to start the search.
    emit search->returnPressed();
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("assign-product-1")) && shows(QStringLiteral("assign-product-0")); }));
    // The barcode matches one product, so the whole result fits and the line about narrowing is
    // gone.
    EXPECT_FALSE(shows(QStringLiteral("assign-showing")));
    search->setText(QStringLiteral("  "));
    emit search->returnPressed();
    ASSERT_TRUE(waitFor(QStringLiteral("assign-product-199")));
    const std::vector<RecordedRequest> pages = accounting_.requestsTo("/taxes/t1/products");
    // One read each for opening, searching and clearing. The search text is trimmed, and one made
    // of spaces alone leaves the search parameter out altogether.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[1].target.ends_with("?search=6221234&pageSize=200")) << pages[1].target;
    EXPECT_TRUE(pages[2].target.ends_with("?pageSize=200")) << pages[2].target;

    // No tax in the fixture has this id, so the page shows a message in place of the products and
    // the save button.
    openAssign(QStringLiteral("t9"));
    EXPECT_EQ(textOf(QStringLiteral("assign-missing")), u"This tax no longer exists.");
    EXPECT_FALSE(shows(QStringLiteral("assign-save")));
}

// Gives the pictures realistic names in place of numbered ones, while keeping one tax of each
// state and one product under each of t1 and t2.
class SettingsTabImages : public SettingsImages {
protected:
    void SetUp() override {
        SettingsImages::SetUp();
        pos_.setMethods(paymentMethods());
        pos_.setBanks(Json::array({{{"id", "b1"}, {"name", "National Bank"}}}));
        settings_.setTaxes({{{"id", "t1"}, {"name", "VAT 14%"}, {"nameAr", "ضريبة القيمة المضافة 14%"}, {"rate", "0.14"}},
                            {{"id", "t2"}, {"name", "Table tax"}, {"nameAr", "ضريبة الجدول"}, {"rate", "0.05"},
                             {"nextRate", {{"rate", "0.08"}}}},
                            {{"id", "t3"}, {"name", "Old stamp"}, {"nameAr", "دمغة قديمة"}, {"rate", "0.1"}, {"archived", true}}});
        std::vector<Json> products;
        const std::vector<std::pair<const char*, const char*>> names{
            {"Sun cream SPF 50", "SKINCARE"}, {"Face wash", "SKINCARE"}, {"Vitamin C 1000", "VITAMIN"},
            {"Panadol Extra", "MEDICINE"},    {"Bandage roll", "MEDICAL_SUPPLY"}};
        for (const auto& [name, category] : names) {
            // The key uses the size before the push, so keys run from p0 and match the indexes
            // used below.
            products.push_back({{"productKey", "p" + std::to_string(products.size())}, {"name", name}, {"category", category}});
        }
        products[1]["taxId"] = "t2";
        products[2]["taxId"] = "t1";
        settings_.setProducts(std::move(products));
    }
    // Taps the row or card under the key, as a finger would.
    void tapRow(const QString& key) {
        // The same key can belong to a table row or to another widget, depending on the look. A
        // row has its own tap(); anything else gets a mouse click at its centre.
        if (auto* row = find<TvTableRowView>(key)) {
            row->tap();
        } else {
            QWidget* card = find(key);
            ASSERT_NE(card, nullptr) << key.toStdString();
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        }
        settle();
    }

    FakePosPaymentMethods pos_{cloud_, humans_};
};

TEST_F(SettingsTabImages, ThePaymentMethodsTabAndItsDialog) {
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings/payment-methods"), QStringLiteral("pm-row-2"),
                  QStringLiteral("settings-payment-methods"));
    saveEveryLook(QStringLiteral("/accounting/settings/payment-methods"), QStringLiteral("pm-row-2"),
                  QStringLiteral("settings-payment-method-dialog"), [this] {
                      tapRow(QStringLiteral("pm-row-1"));
                      ASSERT_TRUE(waitFor(QStringLiteral("pm-dialog")));
                      // Text that is not a number, so the picture shows the dialog with input it
                      // cannot use.
                      type(QStringLiteral("pm-fee-percent"), QStringLiteral("abc"));
                  });
}

TEST_F(SettingsTabImages, TheTaxesTabAndTheTaxDialog) {
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings/taxes"), QStringLiteral("tax-row-t3"), QStringLiteral("settings-taxes"), {},
                  true);
    saveEveryLook(QStringLiteral("/accounting/settings/taxes"), QStringLiteral("tax-row-t3"),
                  QStringLiteral("settings-tax-dialog"), [this] {
                      // The tax with a pending rate is chosen, so the dialog also has its line
                      // about the rate change to show.
                      click(QStringLiteral("tax-edit-t2"));
                      ASSERT_TRUE(waitFor(QStringLiteral("tax-dialog")));
                  });
}

TEST_F(SettingsTabImages, TheAssignProductsPageWithItsPreview) {
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings/taxes/t1/assign"), QStringLiteral("assign-product-4"),
                  QStringLiteral("settings-assign-products"), [this] {
                      for (int row : {0, 1}) find(QStringLiteral("assign-product-%1").arg(row))->findChild<QCheckBox*>()->click();
                      // The preview comes from the server after the clicks, so the step waits
                      // until the summary holds more than two texts; otherwise the picture could
                      // be taken before it arrives.
                      ASSERT_TRUE(waitUntil([this] {
                          return find(QStringLiteral("assign-summary"))->findChildren<TextView*>().size() > 2;
                      }));
                  },
                  true);
}

}  // namespace
}  // namespace tovera::test
