/*
 * Drives the accounting settings screens, and the wizard that starts accounting, through their
 * addresses and widget names, against a scripted server that records what it is sent. A typical
 * test seeds the server, signs in, opens an address, waits for a named widget, acts, and then
 * checks both the screen and the requests. Replies can be held, lost or refused, which has to be
 * arranged before the action it is meant for. SettingsCategories and SettingsMapping add their own
 * data to the shared fixture, and the SettingsImages tests save pictures of the pages.
 */
#include <QAbstractItemView>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>
#include <vector>

#include "features/accounting/settings/settings_fixture.h"
#include "protocol/core/wire_json.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

TEST_F(SettingsScreens, TheWizardStartsAccountingAndEveryPageSeesTheNewSettings) {
    // The server is told that accounting has not started before anyone signs in, so the first
    // settings page opened already shows the way in to the wizard.
    accounting_.setStarted(false);
    signInOwner();
    open(QStringLiteral("/accounting/settings"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-not-set-up")));
    open(QStringLiteral("/accounting/opening/1"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-next")));
    // These are the choices the wizard starts from. Two of them are changed below and the sales
    // entries are left alone, so the body sent later must mix typed and untouched answers.
    EXPECT_TRUE(selected(QStringLiteral("opening-mode-automatic")));
    EXPECT_TRUE(selected(QStringLiteral("opening-sales-per-day")));
    EXPECT_TRUE(selected(QStringLiteral("opening-day-current")));
    click(QStringLiteral("opening-mode-custom"));
    click(QStringLiteral("opening-day-next"));
    press(QStringLiteral("opening-next"), [this] { return shows(QStringLiteral("opening-setup")); });
    // The first step sends nothing. Its answers are kept until the second step posts them together
    // with its own.
    EXPECT_EQ(requests("/setup", "POST"), 0u);

    click(QStringLiteral("opening-vat-yes"));
    type(QStringLiteral("opening-vat-number"), QStringLiteral(" 100-200 "));
    // Counted just before the press, so that the comparison below sees just the reads caused by
    // starting accounting.
    const std::size_t reads = settingsReads();
    press(QStringLiteral("opening-setup"), [this] { return shows(QStringLiteral("opening-capital")); });
    ASSERT_TRUE(settings_.setupBody());
    // The VAT number is sent without the spaces typed around it, and PER_DAY comes from the choice
    // that was never touched.
    EXPECT_EQ(WireJson::javascript(*settings_.setupBody()),
              R"({"mode":"CUSTOM","salesEntries":"PER_DAY","openingDay":"NEXT","vatRegistered":true,"vatNumber":"100-200"})");
    // The workspace was handed the answered settings: nothing read them again.
    EXPECT_EQ(settingsReads(), reads);
    // The finished first step has the ok tone and the step now open, the third, has the info tone.
    EXPECT_EQ(find<StatusChip>(QStringLiteral("opening-step-1"))->tone(), TvTone::ok);
    EXPECT_EQ(find<StatusChip>(QStringLiteral("opening-step-3"))->tone(), TvTone::info);

    // Going back to the settings shows that the general tab took over the wizard's answers,
    // including the trimmed VAT number.
    open(QStringLiteral("/accounting/settings"));
    ASSERT_TRUE(waitFor(QStringLiteral("general-save")));
    EXPECT_TRUE(selected(QStringLiteral("general-mode-custom")));
    EXPECT_TRUE(selected(QStringLiteral("general-vat-yes")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("general-vat-number"))->text(), u"100-200");
}

TEST_F(SettingsScreens, AnUnknownTabShowsGeneralAndTheWizardClampsItsStep) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/nonsense"));
    ASSERT_TRUE(waitFor(QStringLiteral("general-save")));
    // The general tab is shown in place of the unknown one, but the address is not rewritten.
    EXPECT_TRUE(selected(QStringLiteral("settings-tab-general")));
    EXPECT_EQ(router_->location(), u"/accounting/settings/nonsense");
    // Collects the texts of the breadcrumb row and gives an empty list while no such row exists,
    // so a missing breadcrumb fails the check below instead of crashing the test.
    const auto crumbs = [this] {
        QStringList texts;
        if (QWidget* row = find(QStringLiteral("accounting-breadcrumb"))) {
            for (TextView* view : row->findChildren<TextView*>()) texts << view->text();
        }
        return texts;
    };
    // Each pair is the step in the address and the step expected. Numbers below 1 and words open
    // step 1, and 7 is brought down to 3, the last step.
    const struct {
        const char* step;
        int shown;
    } steps[] = {{"0", 1}, {"-4", 1}, {"abc", 1}, {"2", 2}, {"7", 3}};
    for (const auto& row : steps) {
        SCOPED_TRACE(row.step);
        // Another page is opened in between, so that each step address is reached from outside the
        // wizard.
        open(QStringLiteral("/accounting"));
        open(QStringLiteral("/accounting/opening/") + QString::fromLatin1(row.step));
        const QString chip = QStringLiteral("opening-step-%1").arg(row.shown);
        ASSERT_TRUE(waitFor(chip));
        // The info tone marks the step that is open, so the chip shows which step was chosen and
        // not merely that it exists.
        EXPECT_EQ(find<StatusChip>(chip)->tone(), TvTone::info);
        EXPECT_TRUE(crumbs().contains(QStringLiteral("Step %1").arg(row.shown))) << crumbs().join(u'|').toStdString();
    }
}

TEST_F(SettingsScreens, StartingTwiceIsRefusedInWords) {
    accounting_.setStarted(false);
    signInOwner();
    open(QStringLiteral("/accounting/opening/2"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-setup")));
    // The refusal is arranged after the page has loaded and waits for the next call to /setup,
    // which is the press below.
    accounting_.refuseNext("/setup", 409, "ALREADY_SET_UP", "Accounting is already started");
    press(QStringLiteral("opening-setup"), [this] { return shows(QStringLiteral("submit-failure")); });
    // The code ALREADY_SET_UP selects the app's own sentence, which differs from the text sent by
    // the server. The step stays open behind it.
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")), u"Accounting is already started for this pharmacy.");
    EXPECT_TRUE(shows(QStringLiteral("opening-setup")));
}

TEST_F(SettingsScreens, AValidationRefusalOfTheStartStaysOnTheStepWithTheServersWords) {
    accounting_.setStarted(false);
    signInOwner();
    open(QStringLiteral("/accounting/opening/2"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-setup")));
    // A validation refusal takes another path than the one for a known code: the server's own
    // words are shown beside the form, and the general failure message must stay away.
    accounting_.refuseNext("/setup", 400, "VALIDATION_ERROR", "The VAT number has 9 digits");
    press(QStringLiteral("opening-setup"), [this] { return shows(QStringLiteral("opening-setup-error")); });
    EXPECT_EQ(textOf(QStringLiteral("opening-setup-error")), u"The VAT number has 9 digits");
    EXPECT_FALSE(shows(QStringLiteral("submit-failure")));
}

TEST_F(SettingsScreens, AGeneralSaveIsSentOnceThoughThePageIsRebuiltWhileItRuns) {
    signInOwner();
    open(QStringLiteral("/accounting/settings"));
    ASSERT_TRUE(waitFor(QStringLiteral("general-save")));
    type(QStringLiteral("general-approval-limit"), QStringLiteral("1,000"));
    // Holding the reply keeps the save under way for as long as the test needs, so the presses
    // below fall between the request and its answer.
    accounting_.holdNextReply("/settings");
    click(QStringLiteral("general-save"));
    ASSERT_TRUE(waitForHeld());
    // Further presses while the first save is unanswered must not send a second one, even when the
    // button has been built again in the meantime.
    pressAcrossRebuilds(QStringLiteral("general-save"));
    cloud_.releaseHeld();
    // The button comes back once the reply is in. Counting before that could miss a request that
    // was still to be sent.
    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("general-save")); }));
    EXPECT_EQ(requests("/settings", "PATCH"), 1u);
}

TEST_F(SettingsScreens, SavingTheGeneralTabSendsTheChangedKeyOnly) {
    settings_.setSettings({{"mode", "AUTOMATIC"}, {"approvalLimit", "300.0000"}, {"withholdingSupplies", "0.01"},
                           {"accountingStartDate", "2026-03-01"}});
    signInOwner();
    open(QStringLiteral("/accounting/settings"));
    ASSERT_TRUE(waitFor(QStringLiteral("general-save")));
    // The stored 300.0000 is shown without its spare zeros, and the rate 0.01 as the percent 1.
    // Saving the untouched form must still send nothing, so these changes of form may not count as
    // edits.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("general-approval-limit"))->text(), u"300");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("general-wh-supplies"))->text(), u"1");
    // There is nothing to wait for after this press, so the condition holds at once.
    press(QStringLiteral("general-save"), [] { return true; });
    EXPECT_EQ(requests("/settings", "PATCH"), 0u);

    // Unreadable text blocks saving, and the sentence about approval meanwhile counts the limit as
    // 0. The amount in it is joined to EGP by a no-break space, which the expected text has to
    // contain too.
    type(QStringLiteral("general-approval-limit"), QStringLiteral("12a"));
    EXPECT_FALSE(enabled(QStringLiteral("general-save")));
    EXPECT_EQ(textOf(QStringLiteral("general-invalid")), u"Type an amount in numbers, such as 300 or 10000.");
    EXPECT_EQ(textOf(QStringLiteral("general-approval-basis")),
              u"Bills and expenses above EGP\u00A00.00 wait for the owner or someone with the \"Approve above the limit\" permission.");
    type(QStringLiteral("general-approval-limit"), QStringLiteral("1,000"));
    ASSERT_TRUE(enabled(QStringLiteral("general-save")));
    press(QStringLiteral("general-save"), [this] { return settings_.patches().size() == 1; });
    // The withholding rate and the mode were not touched, so they are absent, and the limit loses
    // its comma.
    EXPECT_EQ(WireJson::javascript(settings_.patches()[0]), R"({"approvalLimit":"1000"})");
    ASSERT_TRUE(accounting_.started());
    // The form now compares with the answered settings: a second press sends nothing.
    ASSERT_TRUE(waitFor(QStringLiteral("general-save")));
    press(QStringLiteral("general-save"), [] { return true; });
    EXPECT_EQ(requests("/settings", "PATCH"), 1u);
}

TEST_F(SettingsScreens, ASaveWhoseReplyIsLostIsNotSentAgainAndTheSettingsAreReadAgain) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/general"));
    ASSERT_TRUE(waitFor(QStringLiteral("general-save")));
    type(QStringLiteral("general-wh-services"), QStringLiteral("3"));
    // Counted before the save, so that the one extra read expected below can be told from those
    // that opened the page.
    const std::size_t reads = requests("/settings", "GET");
    // The server handles this request and just its answer is lost, so the page cannot know whether
    // the save took place.
    accounting_.loseNextReply("/settings");
    press(QStringLiteral("general-save"), [this] { return shows(QStringLiteral("submit-failure")); });
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              u"We could not confirm this was saved. Check the settings before trying again.");
    // After a lost reply the page reads the settings again instead of repeating the save. The
    // value below shows why: 3 percent has already been stored as 0.03, and one PATCH was enough.
    ASSERT_TRUE(waitUntil([&] { return requests("/settings", "GET") == reads + 1; }));
    EXPECT_EQ(requests("/settings", "PATCH"), 1u);
    EXPECT_EQ(settings_.settings()["withholdingServices"], "0.03");
    // The form keeps what was typed.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("general-wh-services"))->text(), u"3");
}

TEST_F(SettingsScreens, OnlyTheSetupRightChangesSettingsTheOthersSeeThemDisabled) {
    // This person may see accounting but lacks the right to change its setup. The fields are still
    // shown, disabled, and the save button is absent altogether.
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/settings"));
    ASSERT_TRUE(waitFor(QStringLiteral("general-read-only")));
    EXPECT_FALSE(shows(QStringLiteral("general-save")));
    EXPECT_FALSE(enabled(QStringLiteral("general-approval-limit")));
    EXPECT_FALSE(enabled(QStringLiteral("general-mode-custom")));
    EXPECT_FALSE(enabled(QStringLiteral("general-fiscal-month")));
    open(QStringLiteral("/accounting/opening/2"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-step2-next")));
    EXPECT_FALSE(enabled(QStringLiteral("opening-step2-next")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-setup")));
    open(QStringLiteral("/accounting/settings/opening"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-why")));
    // An empty capital is a reason of its own not to post. Typing 0 settles that one and leaves
    // the missing permission to be shown.
    type(QStringLiteral("opening-capital"), QStringLiteral("0"));
    EXPECT_EQ(textOf(QStringLiteral("opening-why")), u"Posting needs the \"Settings and opening balances\" permission.");
    EXPECT_FALSE(enabled(QStringLiteral("opening-post")));
}

TEST_F(SettingsScreens, TheOpeningBalancesArePostedWithTheBalancingFigure) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/opening"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-capital")));
    EXPECT_EQ(textOf(QStringLiteral("opening-why")), u"Type the owner's capital.");
    type(QStringLiteral("opening-cash-0"), QStringLiteral("2,000"));
    type(QStringLiteral("opening-cash-1"), QStringLiteral("-300"));
    // A failed ASSERT inside a helper leaves just the helper. This wrapper stops the test as well,
    // so it does not go on without the supplier balance.
    ASSERT_NO_FATAL_FAILURE(addSupplierBalance(QStringLiteral("1,500")));
    // 50000 + 2000 − 300 + 1500 owed to us − 1500 owed − 250 in points.
    click(QStringLiteral("opening-use-balancing"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("opening-capital"))->text(), u"51450.00");
    EXPECT_EQ(moneyOf(QStringLiteral("opening-retained")), u"EGP\u00A00.00");
    EXPECT_EQ(textOf(QStringLiteral("opening-rest-basis")),
              u"The rest = owned EGP\u00A053,200.00 − owed EGP\u00A01,750.00 − capital EGP\u00A051,450.00 = EGP\u00A00.00 "
              u"(3201 Retained earnings; below zero is a loss kept from before)");
    // Capital 1450 below the balancing figure moves that amount to retained earnings: 51450 −
    // 50000 = 1450.
    type(QStringLiteral("opening-capital"), QStringLiteral("50000"));
    EXPECT_EQ(moneyOf(QStringLiteral("opening-retained")), u"EGP\u00A01,450.00");
    // The redo button appears once the entry is posted, which makes it the sign that the posting
    // has finished.
    press(QStringLiteral("opening-post"), [this] { return shows(QStringLiteral("opening-redo")); });
    ASSERT_EQ(settings_.openings().size(), 1u);
    // The bank may be overdrawn, so its -300 is sent as it stands. Commas are gone from the cash
    // and supplier amounts, and the capital has four decimals.
    EXPECT_EQ(WireJson::javascript(settings_.openings()[0]),
              R"({"cash":[{"moneyAccountId":"drawer-1","amount":"2000"},{"moneyAccountId":"bank-1","amount":"-300"}],)"
              R"("suppliers":[{"supplierId":"sup-1","billDate":"2026-03-01","amount":"1500"}],)"
              R"("capital":"50000.0000","expectedAttempt":1})");
    EXPECT_EQ(moneyOf(QStringLiteral("opening-posted-capital")), u"EGP\u00A050,000.00");
    EXPECT_EQ(moneyOf(QStringLiteral("opening-posted-retained")), u"EGP\u00A01,450.00");

    // A later visit's redo starts from the posted money and capital with no suppliers, and names the next attempt.
    open(QStringLiteral("/accounting"));
    open(QStringLiteral("/accounting/settings/opening"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-redo")));
    click(QStringLiteral("opening-redo"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("opening-cash-0"))->text(), u"2000");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("opening-capital"))->text(), u"50000.00");
    EXPECT_FALSE(shows(QStringLiteral("opening-owed-0")));
    press(QStringLiteral("opening-post"), [this] { return settings_.openings().size() == 2; });
    // With no supplier rows the key is still sent, as an empty list. The attempt has moved from 1
    // to 2 because the first posting succeeded.
    EXPECT_EQ(settings_.openings()[1]["suppliers"], Json::array());
    EXPECT_EQ(settings_.openings()[1]["expectedAttempt"], 2);
    ASSERT_TRUE(waitFor(QStringLiteral("opening-posted-now")));
    EXPECT_EQ(textOf(QStringLiteral("opening-posted-now")), u"Posted as entry JE-OPEN-2.");
}

TEST_F(SettingsScreens, TheOpeningEntryIsPostedOnceThoughTheFormIsRebuiltWhileItIsSent) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/opening"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-capital")));
    ASSERT_NO_FATAL_FAILURE(addSupplierBalance(QStringLiteral("1,500")));
    click(QStringLiteral("opening-use-balancing"));
    // The posting is left unanswered so that the form can be changed while it is being sent.
    accounting_.holdNextReply("/opening");
    click(QStringLiteral("opening-post"));
    ASSERT_TRUE(waitForHeld());
    // Removing a row while the entry is sent builds the form again.
    click(QStringLiteral("opening-remove-0"));
    // The rebuilt form has to know that a posting is still under way. If its new button started
    // out enabled, the click that follows would post a second entry.
    EXPECT_FALSE(enabled(QStringLiteral("opening-post")));
    click(QStringLiteral("opening-post"));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitFor(QStringLiteral("opening-redo")));
    EXPECT_EQ(requests("/opening", "POST"), 1u);
}

TEST_F(SettingsScreens, RefusedPostingsAreShownInTheirWordsAndTheFiguresStay) {
    // Each refusal code has a sentence of its own, none of which is the "Refused" text sent by the
    // server.
    const std::vector<std::pair<std::string, QString>> refusals{
        {"OPENING_NOT_BALANCED", QStringLiteral("The opening balances do not balance. The difference is shown.")},
        {"OPENING_CHANGED", QStringLiteral("Someone changed the opening balances since this screen opened. Reload and check.")},
        {"OPENING_BILLS_PAID", QStringLiteral("An opening bill is already paid, so the opening balances cannot be redone.")},
    };
    signInOwner();
    open(QStringLiteral("/accounting/settings/opening"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-capital")));
    type(QStringLiteral("opening-capital"), QStringLiteral("100"));
    for (const auto& [code, words] : refusals) {
        // The refusal is used up by one request, so it is arranged again for each code.
        accounting_.refuseNext("/opening", 409, code, "Refused");
        press(QStringLiteral("opening-post"), [this] { return shows(QStringLiteral("submit-failure")); });
        EXPECT_EQ(textOf(QStringLiteral("submit-failure")), words) << code;
        // The typed capital survives the refusal, which is what lets the next round press the
        // button again without typing.
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("opening-capital"))->text(), u"100");
    }
    EXPECT_TRUE(settings_.openings().empty());
}

TEST_F(SettingsScreens, APostingWhoseReplyIsLostIsReadBackNotResent) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/opening"));
    ASSERT_TRUE(waitFor(QStringLiteral("opening-capital")));
    type(QStringLiteral("opening-capital"), QStringLiteral("0"));
    accounting_.loseNextReply("/opening");
    // The page does not know whether the posting arrived, so it reads the preview again. That
    // shows a posted entry, and the redo button appears.
    press(QStringLiteral("opening-post"), [this] { return shows(QStringLiteral("opening-redo")); });
    EXPECT_EQ(settings_.openings().size(), 1u);
    // One read opened the page and the second followed the lost reply.
    EXPECT_EQ(requests("/opening/preview", "GET"), 2u);
}

// A chart with one account of each kind the category forms must sort out: a heading with children,
// two usable expense leaves, an archived leaf, and an account that is not an expense.
Json expenseChart() {
    const Json leaves = Json::array({{{"code", "6101"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"type", "EXPENSE"}},
                                     {{"code", "6102"}, {"name", "Electricity"}, {"type", "EXPENSE"}},
                                     {{"code", "6199"}, {"name", "Old"}, {"type", "EXPENSE"}, {"archived", true}}});
    return Json::array({Json{{"code", "6"}, {"name", "Expenses"}, {"type", "EXPENSE"}, {"level", 1}, {"children", leaves}},
                        Json{{"code", "3301"}, {"name", "Owner withdrawals"}, {"type", "EQUITY"}}});
}

// Adds the chart above and three categories: a built-in one that posts to the equity account, an
// ordinary one, and an archived one.
class SettingsCategories : public SettingsScreens {
protected:
    void SetUp() override {
        // The shared setup has to run first, since the lines below change the server data it
        // prepares.
        SettingsScreens::SetUp();
        settings_.setAccounts(expenseChart());
        settings_.setCategories({{{"id", "cat-owner"}, {"name", "Owner withdrawal"}, {"nameAr", "مسحوبات المالك"},
                                  {"accountCode", "3301"}, {"systemKey", "OWNER_WITHDRAWAL"}},
                                 {{"id", "cat-power"}, {"name", "Electricity"}, {"nameAr", "كهرباء"}, {"accountCode", "6102"}},
                                 {{"id", "cat-old"}, {"name", "Printing"}, {"nameAr", "طباعة"}, {"accountCode", "6101"},
                                  {"archived", true}}});
    }
    // Opens the dialog of one row and waits for it. The row must be tappable, so this also fails
    // when the person signed in may not edit.
    void openRow(const QString& key) {
        auto* row = find<TvTableRowView>(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        ASSERT_TRUE(row->tappable());
        row->tap();
        ASSERT_TRUE(waitFor(QStringLiteral("category-dialog")));
    }
    void pickAccount(const QString& key, int index) {
        auto* pick = find<QComboBox>(key);
        ASSERT_NE(pick, nullptr);
        pick->setCurrentIndex(index);
        // QComboBox emits activated when a user chooses an item, not when code sets the index, so
        // the signal is emitted by hand. Without it the form would not hear of the choice.
        emit pick->activated(index);
        settle();
    }
    // The bodies of the changes sent for the electricity category, oldest first, so [0] is the
    // rename and [1] the archiving.
    std::vector<Json> categoryChanges() const { return bodiesOf("/expense-categories/cat-power", "PATCH"); }
};

TEST_F(SettingsCategories, ACategoryIsAddedWithTrimmedNamesOnAnExpenseLeaf) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/categories"));
    ASSERT_TRUE(waitFor(QStringLiteral("category-row-1")));
    // Three categories are seeded, but the archived one is not listed, so the rows end at 1.
    EXPECT_FALSE(shows(QStringLiteral("category-row-2")));
    EXPECT_EQ(textOf(QStringLiteral("category-add-why")), u"Type the name in English and in Arabic.");
    type(QStringLiteral("category-name"), QStringLiteral(" Cleaning "));
    // Spaces alone count as no name, so the add button stays disabled.
    type(QStringLiteral("category-name-ar"), QStringLiteral("  "));
    EXPECT_FALSE(enabled(QStringLiteral("category-add")));
    type(QStringLiteral("category-name-ar"), QStringLiteral("تنظيف "));
    EXPECT_EQ(textOf(QStringLiteral("category-add-why")), u"Choose the expense account it posts to.");
    // Two accounts are offered, 6101 and 6102. The heading 6, the archived 6199 and the equity
    // account 3301 are left out.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("category-account"))->count(), 2);
    pickAccount(QStringLiteral("category-account"), 0);
    // Three categories were seeded, so a fourth means that the new one was stored.
    press(QStringLiteral("category-add"), [this] { return settings_.categories().size() == 4; });
    const std::vector<Json> added = bodiesOf("/expense-categories", "POST");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(WireJson::javascript(added[0]), R"({"name":"Cleaning","nameAr":"تنظيف","accountCode":"6101"})");
    ASSERT_TRUE(waitFor(QStringLiteral("category-row-2")));
    // The form is emptied after a successful add, ready for the next category.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("category-name"))->text(), u"");
}

TEST_F(SettingsCategories, ACategoryIsRenamedArchivedAndUsedAgainButTheBuiltInOneKeepsItsAccount) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/categories"));
    ASSERT_TRUE(waitFor(QStringLiteral("category-row-1")));
    // Row 0 is the built-in category, the one with a systemKey. It cannot be archived or moved to
    // another account, and nothing has been edited yet, so saving is disabled too.
    openRow(QStringLiteral("category-row-0"));
    EXPECT_FALSE(shows(QStringLiteral("category-archive")));
    EXPECT_FALSE(enabled(QStringLiteral("category-edit-account")));
    EXPECT_FALSE(enabled(QStringLiteral("category-save")));
    click(QStringLiteral("category-cancel"));

    openRow(QStringLiteral("category-row-1"));
    type(QStringLiteral("category-edit-name"), QStringLiteral("Power "));
    ASSERT_TRUE(enabled(QStringLiteral("category-save")));
    // Typing the old name back leaves nothing to save, so the button follows the difference from
    // the stored record and not the mere act of typing.
    type(QStringLiteral("category-edit-name"), QStringLiteral("Electricity"));
    EXPECT_FALSE(enabled(QStringLiteral("category-save")));
    type(QStringLiteral("category-edit-name"), QStringLiteral("Power "));
    pickAccount(QStringLiteral("category-edit-account"), 0);
    press(QStringLiteral("category-save"), [this] { return categoryChanges().size() == 1; });
    // The Arabic name was not touched and is not sent. The account 6101 is the first one in the
    // list.
    EXPECT_EQ(WireJson::javascript(categoryChanges()[0]), R"({"name":"Power","accountCode":"6101"})");
    ASSERT_TRUE(waitUntil([this] { return find<QDialog>(QStringLiteral("category-dialog")) == nullptr; }));

    ASSERT_TRUE(waitFor(QStringLiteral("category-row-1")));
    openRow(QStringLiteral("category-row-1"));
    press(QStringLiteral("category-archive"), [this] { return categoryChanges().size() == 2; });
    EXPECT_EQ(WireJson::javascript(categoryChanges()[1]), R"({"archived":true})");
    // Three reads of the list: on opening the page, after the rename and after the archiving.
    // Waiting for the count as well as the rows avoids tapping a row of the old list.
    ASSERT_TRUE(waitUntil([this] {
        return requests("/expense-categories", "GET") == 3 && shows(QStringLiteral("category-row-0")) &&
               !shows(QStringLiteral("category-row-1"));
    }));
    // Showing archived categories reads the list once more, which makes four.
    click(QStringLiteral("category-show-archived"));
    ASSERT_TRUE(waitFor(QStringLiteral("category-row-2")));
    EXPECT_EQ(requests("/expense-categories", "GET"), 4u);
    // Two of the three categories are archived by now and the built-in one is row 0, so row 2 is
    // an archived one and its button offers to use it again.
    openRow(QStringLiteral("category-row-2"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("category-archive"))->text(), u"Use again");
}

TEST_F(SettingsCategories, WithoutTheSetupRightTheListShowsAndNothingChanges) {
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/settings/categories"));
    ASSERT_TRUE(waitFor(QStringLiteral("category-row-1")));
    // Without the right to change the setup, the rows are still listed but do not open a dialog.
    EXPECT_FALSE(find<TvTableRowView>(QStringLiteral("category-row-1"))->tappable());
    EXPECT_FALSE(enabled(QStringLiteral("category-name")));
    EXPECT_FALSE(enabled(QStringLiteral("category-add")));
    EXPECT_EQ(textOf(QStringLiteral("category-add-why")),
              u"Adding categories needs the \"Settings and opening balances\" permission.");
}

// Supplies what the mapping tab reads: a chart with two revenue accounts under a heading, defaults
// for one role and one category, two journal entries, and a preview whose debit and credit are
// both 115.
class SettingsMapping : public SettingsScreens {
protected:
    void SetUp() override {
        SettingsScreens::SetUp();
        settings_.setAccounts(Json::array({Json{{"id", "a-4"}, {"code", "4"}, {"name", "Revenue"}, {"level", 1},
                                                {"children", Json::array({{{"id", "a-4110"}, {"code", "4110"}, {"name", "Medicine sales"}, {"level", 3}},
                                                                          {{"id", "a-4190"}, {"code", "4190"}, {"name", "Other sales"}, {"level", 3}}})}}}));
        settings_.setMapping({{"mode", "CUSTOM"},
                              {"defaults", {{"roles", {{"MONEY_CASH", "1101"}}},
                                            {"categories", {{"MEDICINE", {{"sales", "4110"}, {"cogs", "5110"}}}}}}}});
        settings_.setJournal(Json::array({{{"sourceType", "MANUAL"}, {"sourceId", "m-1"}, {"number", "J-1"}},
                                          {{"sourceType", "ORDER"}, {"sourceId", "o-7"}, {"sourceRef", "ORD-7"},
                                           {"entryDate", "2026-03-12"}, {"narration", "Sale"}}}));
        settings_.setPreview({{"lines", {{{"accountCode", "1101"}, {"accountName", "Cash"}, {"debit", "115.0000"}, {"credit", "0"}},
                                         {{"accountCode", "4110"}, {"accountName", "Medicine sales"}, {"debit", "0"}, {"credit", "115.0000"}}}}});
    }
};

TEST_F(SettingsMapping, InAutomaticModeOnlyTheWayToTheGeneralTabShows) {
    // Replaces the custom mapping set by the fixture, before the page is opened.
    settings_.setMapping({{"mode", "AUTOMATIC"}});
    signInOwner();
    open(QStringLiteral("/accounting/settings/mapping"));
    ASSERT_TRUE(waitFor(QStringLiteral("mapping-custom-only")));
    EXPECT_TRUE(shows(QStringLiteral("mapping-open-general")));
    // In automatic mode there is nothing to point elsewhere, so neither the accounts nor the
    // journal is fetched.
    EXPECT_TRUE(accounting_.requestsTo("/accounts").empty());
    EXPECT_TRUE(accounting_.requestsTo("/journal").empty());
}

TEST_F(SettingsMapping, ALineIsPointedAtAnotherAccountFromTodayAndADocumentIsPreviewed) {
    signInOwner();
    open(QStringLiteral("/accounting/settings/mapping"));
    ASSERT_TRUE(waitFor(QStringLiteral("mapping-row-SALES-MEDICINE")));
    EXPECT_TRUE(shows(QStringLiteral("mapping-row-COGS-MEDICINE")));
    EXPECT_TRUE(shows(QStringLiteral("mapping-row-MONEY_CASH")));
    EXPECT_EQ(accounting_.requestsTo("/journal")[0].target, "/api/v1/accounting/journal?pageSize=50");

    // The one kept document is chosen; its entry balances.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("mapping-preview-doc"))->count(), 1);
    press(QStringLiteral("mapping-preview-run"), [this] { return shows(QStringLiteral("mapping-preview-balance")); });
    EXPECT_EQ(WireJson::javascript(Json::parse(accounting_.requestsTo("/mapping/preview")[0].body)),
              R"({"kind":"ORDER","documentId":"o-7"})");
    EXPECT_EQ(find<StatusChip>(QStringLiteral("mapping-preview-balance"))->tone(), TvTone::ok);

    find<TvTableRowView>(QStringLiteral("mapping-row-SALES-MEDICINE"))->tap();
    ASSERT_TRUE(waitFor(QStringLiteral("mapping-dialog")));
    // No rule exists yet for this line, so the dialog starts on the default account, 4110.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("mapping-account"))->currentText(), u"4110 Medicine sales");
    auto* pick = find<QComboBox>(QStringLiteral("mapping-account"));
    pick->setCurrentIndex(1);
    // As with the category lists, setting the index in code does not count as a user's choice
    // until activated is emitted.
    emit pick->activated(1);
    press(QStringLiteral("mapping-save"), [this] { return settings_.rules().size() == 1; });
    const Json sent = bodiesOf("/mapping", "PUT").back();
    EXPECT_EQ(sent["role"], "SALES");
    EXPECT_EQ(sent["category"], "MEDICINE");
    // The account is sent by its id, not by the code that the list shows.
    EXPECT_EQ(sent["accountId"], "a-4190");
    ASSERT_TRUE(waitUntil([this] { return find<QDialog>(QStringLiteral("mapping-dialog")) == nullptr; }));
    // The mapping read again shows the new rule, and the preview keeps its balance over it.
    ASSERT_TRUE(waitUntil([this] {
        const std::vector<QString> row = textsUnder(QStringLiteral("mapping-row-SALES-MEDICINE"));
        return std::ranges::any_of(row, [](const QString& text) { return text.contains(u"4190 Other sales"); }) &&
               shows(QStringLiteral("mapping-preview-balance"));
    }));
    // Saving causes a second read of the mapping, while the accounts are read once and kept.
    EXPECT_EQ(requests("/mapping", "GET"), 2u);
    EXPECT_EQ(requests("/accounts", "GET"), 1u);

    // A line without a category sends no category key.
    find<TvTableRowView>(QStringLiteral("mapping-row-MONEY_CASH"))->tap();
    ASSERT_TRUE(waitFor(QStringLiteral("mapping-dialog")));
    EXPECT_FALSE(shows(QStringLiteral("mapping-default")));
    // The default for this role, 1101, is not in the chart, and nothing can be saved until an
    // account is picked.
    EXPECT_FALSE(enabled(QStringLiteral("mapping-save")));
    // The first dialog is closed, so its list must not be used again; this looks up the one in the
    // new dialog.
    pick = find<QComboBox>(QStringLiteral("mapping-account"));
    pick->setCurrentIndex(0);
    emit pick->activated(0);
    press(QStringLiteral("mapping-save"), [this] { return settings_.rules().size() == 2; });
    EXPECT_FALSE(bodiesOf("/mapping", "PUT").back().contains("category"));
}

TEST_F(SettingsImages, TheWizardStepsBeforeTheStart) {
    accounting_.setStarted(false);
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/opening/1"), QStringLiteral("opening-next"), QStringLiteral("settings-opening-step1"));
    // The lambda prepares the page before the picture is taken; here it answers yes to VAT, after
    // which the number can be typed.
    saveEveryLook(QStringLiteral("/accounting/opening/2"), QStringLiteral("opening-setup"), QStringLiteral("settings-opening-step2"),
                  [this] { click(QStringLiteral("opening-vat-yes")); });
}

TEST_F(SettingsImages, TheGeneralTab) {
    // The sales entries now in use differ from those that start on 2026-04-01, so the picture
    // includes a change that is still waiting.
    settings_.setSettings({{"mode", "CUSTOM"}, {"vatRegistered", true}, {"vatNumber", "100-200-300"}, {"vatSince", "2025-01-01"},
                           {"salesEntries", "PER_DAY"}, {"salesEntriesNext", "PER_ORDER"}, {"salesEntriesNextFrom", "2026-04-01"},
                           {"approvalLimit", "5000.0000"}, {"withholdingSupplies", "0.01"}, {"withholdingFloor", "300.0000"},
                           {"supplierAccountsBasis", "Own accounts since 2026-03-01"}, {"accountingStartDate", "2026-03-01"}});
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings"), QStringLiteral("general-open-taxes"), QStringLiteral("settings-general"),
                  {}, true);
}

TEST_F(SettingsImages, TheBackToAutomaticDialog) {
    settings_.setSettings({{"mode", "CUSTOM"}, {"accountingStartDate", "2026-03-01"}});
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings"), QStringLiteral("general-mode-automatic"),
                  QStringLiteral("settings-back-to-automatic"), [this] {
                      // Choosing automatic while the stored mode is custom opens a dialog instead
                      // of changing the mode at once. An ASSERT in this lambda leaves just the
                      // lambda.
                      click(QStringLiteral("general-mode-automatic"));
                      ASSERT_TRUE(waitFor(QStringLiteral("mapping-reset-from")));
                  });
}

// Saves the tab twice, first the plain list and then with the dialog of the second row open. The
// built-in category is in the list, so its look is covered too.
TEST_F(SettingsImages, TheExpenseCategoriesTabAndItsDialog) {
    settings_.setAccounts(expenseChart());
    settings_.setCategories({{{"id", "cat-owner"}, {"name", "Owner withdrawal"}, {"nameAr", "مسحوبات المالك"},
                              {"accountCode", "3301"}, {"systemKey", "OWNER_WITHDRAWAL"}},
                             {{"id", "cat-power"}, {"name", "Electricity"}, {"nameAr", "كهرباء"}, {"accountCode", "6102"}}});
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings/categories"), QStringLiteral("category-row-1"),
                  QStringLiteral("settings-categories"));
    saveEveryLook(QStringLiteral("/accounting/settings/categories"), QStringLiteral("category-row-1"),
                  QStringLiteral("settings-category-dialog"), [this] {
                      find<TvTableRowView>(QStringLiteral("category-row-1"))->tap();
                      ASSERT_TRUE(waitFor(QStringLiteral("category-dialog")));
                  });
}

TEST_F(SettingsImages, TheMappingTabWithAPreviewAndItsDialog) {
    settings_.setAccounts(Json::array({Json{{"id", "a-4110"}, {"code", "4110"}, {"name", "Medicine sales"},
                                            {"nameAr", "مبيعات الأدوية"}, {"level", 3}}}));
    settings_.setMapping({{"mode", "CUSTOM"},
                          {"defaults", {{"roles", {{"MONEY_CASH", "1101"}, {"VAT_OUTPUT", "2201"}}},
                                        {"categories", {{"MEDICINE", {{"sales", "4110"}, {"cogs", "5110"}}}}}}}});
    settings_.setJournal(Json::array({{{"sourceType", "ORDER"}, {"sourceId", "o-7"}, {"sourceRef", "ORD-7"},
                                       {"entryDate", "2026-03-12"}, {"narration", "Sale"}}}));
    // This preview does not balance, with 115 in debit against 100 in credit, and it carries a
    // reason for attention. The pictures thus show the case that the test of the mapping tab
    // leaves out.
    settings_.setPreview({{"needsAttention", {{"reason", "No account for DELIVERY_FEES"}}},
                          {"lines", {{{"accountCode", "1101"}, {"accountName", "Cash"}, {"accountNameAr", "النقدية"},
                                      {"debit", "115.0000"}, {"credit", "0"}},
                                     {{"accountCode", "4110"}, {"accountName", "Medicine sales"}, {"debit", "0"},
                                      {"credit", "100.0000"}}}}});
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings/mapping"), QStringLiteral("mapping-row-MONEY_CASH"),
                  QStringLiteral("settings-mapping"), [this] {
                      // The preview has to be run before the picture, since its result is not on
                      // the page when it opens.
                      press(QStringLiteral("mapping-preview-run"), [this] { return shows(QStringLiteral("mapping-preview-balance")); });
                  }, true);
    saveEveryLook(QStringLiteral("/accounting/settings/mapping"), QStringLiteral("mapping-row-MONEY_CASH"),
                  QStringLiteral("settings-mapping-dialog"), [this] {
                      // The page is opened afresh for this second set, and the dialog is that of a
                      // line with a category.
                      find<TvTableRowView>(QStringLiteral("mapping-row-SALES-MEDICINE"))->tap();
                      ASSERT_TRUE(waitFor(QStringLiteral("mapping-dialog")));
                  });
}

TEST_F(SettingsImages, TheOpeningBalancesFormAndTheSupplierBalanceDialog) {
    signInOwner();
    saveEveryLook(QStringLiteral("/accounting/settings/opening"), QStringLiteral("opening-capital"),
                  QStringLiteral("settings-opening-form"), [this] {
                      // With these amounts the balancing figure is 50000 + 2000 + 1500 − 1500 −
                      // 250 = 51750, which the last click puts in as the capital.
                      type(QStringLiteral("opening-cash-0"), QStringLiteral("2,000"));
                      addSupplierBalance(QStringLiteral("1500"));
                      click(QStringLiteral("opening-use-balancing"));
                  },
                  true);
    saveEveryLook(QStringLiteral("/accounting/settings/opening"), QStringLiteral("opening-capital"),
                  QStringLiteral("settings-opening-supplier-dialog"), [this] {
                      // Just the dialog for a supplier balance is opened here; nothing is typed in
                      // it or added to the form.
                      click(QStringLiteral("opening-add-supplier"));
                      ASSERT_TRUE(waitFor(QStringLiteral("opening-owed-amount")));
                  });
}

// The month list opened at the desk sizes, scrolled into view as a user
// would: every month shows whole, in the menus' look of the theme in force.
TEST_F(SettingsImages, TheFiscalMonthListOpensWithEveryMonthInTheKitsLook) {
    signInOwner();
    // Two languages, two themes and two window sizes make eight rounds. The trace names the round
    // in a failure message, since the same checks run in each.
    for (const char* language : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1280, 720), QSize(1366, 768)}) {
                SCOPED_TRACE(std::string(language) + (dark ? " dark " : " light ") + std::to_string(size.width()));
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                // Going to another page and back builds the settings page again under the look
                // just set.
                open(QStringLiteral("/accounting"));
                open(QStringLiteral("/accounting/settings"));
                ASSERT_TRUE(resizeForImage(*view_, size));
                ASSERT_TRUE(waitFor(QStringLiteral("general-fiscal-month")));
                auto* months = find<QComboBox>(QStringLiteral("general-fiscal-month"));
                ASSERT_EQ(months->count(), 12);
                // Walks up through the parents and scrolls each scroll area on the way, so the
                // list is on screen before it opens.
                for (QWidget* up = months->parentWidget(); up != nullptr; up = up->parentWidget()) {
                    if (auto* page = qobject_cast<QScrollArea*>(up)) page->ensureWidgetVisible(months);
                }
                months->setCurrentIndex(3);
                months->showPopup();
                QAbstractItemView* list = months->view();
                // The popup may take a moment to appear, and measuring rows before it is visible
                // could give the wrong places.
                ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }));
                for (int row = 0; row < months->count(); ++row) {
                    // The whole rectangle of the row must lie inside the visible part of the list,
                    // so a month that is cut off or needs scrolling fails.
                    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0))))
                        << months->itemText(row).toStdString() << " is not shown whole";
                }
                QWidget* popup = list->window();
                const QImage shown = popup->grab().toImage();
                // Inside each row's padding, before its text: the chosen month's fill, then the list's.
                const auto fill = [&](int row) {
                    const QRect rect = list->visualRect(list->model()->index(row, 0));
                    // In Arabic the text starts at the right, so the sample is taken 8 pixels in
                    // from the right edge instead of the left. The point is then mapped from the
                    // list to the popup, because the picture is of the popup.
                    const int x = list->isRightToLeft() ? rect.right() - 8 : rect.left() + 8;
                    return shown.pixelColor(list->viewport()->mapTo(popup, QPoint(x, rect.center().y()))).name().toStdString();
                };
                const ToveraColors& colors = ToveraLook::instance().theme().colors;
                // Row 3 was made the current one above and row 7 is an ordinary one. Comparing
                // with the theme's colors shows that the list follows the theme of this round.
                EXPECT_EQ(fill(3), colors.softAccent.name().toStdString());
                EXPECT_EQ(fill(7), colors.surface.name().toStdString());
                EXPECT_TRUE(saveScreenImage(popup, QStringLiteral("settings-general-month-list"),
                                            QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
                // The popup is closed before the next round opens another page and resizes the
                // window.
                months->hidePopup();
                settle();
            }
        }
    }
    // Puts back English and the light theme, which the rest of the process shares.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace
}  // namespace tovera::test
