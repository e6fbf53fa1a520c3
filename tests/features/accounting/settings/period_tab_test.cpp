/*
 * Drives the accounting periods page through its widgets, with fake period and bank services
 * behind it. A test fills periods_ with months before it signs in and opens the tab, so the page's
 * first read finds the prepared rows. What the user sees is checked by widget key, and what
 * reached the service by its recorded requests or the fake's own state. Answers arrive after the
 * click that asks for them, so checks on their result come after a wait. The last suite saves
 * pictures of the tab and its two dialogs.
 */
#include <QDialog>
#include <QLineEdit>

#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_fixture.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_periods.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"

namespace tovera::test {
namespace {

using namespace Qt::StringLiterals;

// `first` is the month's first day and goes out unchecked, which lets a test build an impossible
// month such as 2025-13-01.
Json month(const std::string& first, bool locked) {
    return {{"month", first}, {"status", locked ? "LOCKED" : "OPEN"}};
}

// January to `count` months of 2025, the first `locked` locked.
std::vector<Json> months2025(int locked, int count = 12) {
    std::vector<Json> rows;
    for (int at = 1; at <= count; ++at) {
        // The month number is padded to two digits, so 3 gives 2025-03-01. With months2025(2, 4),
        // January and February come out LOCKED, March and April OPEN; the locked months are thus a
        // run from January on.
        rows.push_back(month(QStringLiteral("2025-%1-01").arg(at, 2, 10, QChar(u'0')).toStdString(), at <= locked));
    }
    return rows;
}

// A missing widget and one of another class both give "<no chip>", so a wait can poll this before
// the chip exists.
QString chipOf(QWidget* holder) {
    auto* chip = qobject_cast<StatusChip*>(holder);
    return chip ? chip->label()->text() : u"<no chip>"_s;
}

class PeriodsTab : public SettingsScreens {
protected:
    // The base must run first, since it prepares the accounting service that the two families
    // join. The home answer starts with no blockers, so a test that wants some sets its own home
    // before opening the tab.
    void SetUp() override {
        SettingsScreens::SetUp();
        accounting_.addFamily(periods_);
        accounting_.addFamily(banks_);
        sheets_.setAnswer("profit-and-loss", {{"netProfit", "12500.0000"}});
        accounting_.setHome({{"attention", {{"blockingItems", 0}, {"statementsInProgress", 0}, {"basis", "Counted on 2025-04-02"}}},
                             {"money", {{"accounts", {{{"id", "b1"}, {"kind", "BANK"}, {"name", "National"},
                                                       {"reconciledTo", "2025-02-28"}}}}}}});
    }
    // The tab counts as loaded once the year-close button shows. A timeout here ends only this
    // helper, not the test that called it.
    void openTab() {
        open(u"/accounting/settings/periods"_s);
        ASSERT_TRUE(waitFor(u"year-close"_s));
    }
    // `month` is the first day, such as 2025-03-01, because that is how the row's button key ends.
    void openLock(const QString& month) {
        ASSERT_NO_FATAL_FAILURE(click(u"period-lock-"_s + month));
        ASSERT_TRUE(waitFor(u"lock-dialog"_s));
        // The profit reads "…" until its answer arrives, so callers can check the dialog's figures
        // right after this returns.
        ASSERT_TRUE(waitUntil([this] { return textOf(u"lock-profit"_s) != u"…"; }));
    }
    // Gives the visible message under one submit button, or an empty text when the button, the
    // message or its visibility is missing. Searching only inside that button's own SubmitButton
    // keeps a message shown elsewhere out of the result.
    QString failureUnder(const QString& key) const {
        // The keyed widget may be the SubmitButton itself or something within it: the climb tests
        // the widget first and then its parents.
        QWidget* submit = find(key);
        while (submit != nullptr && qobject_cast<SubmitButton*>(submit) == nullptr) submit = submit->parentWidget();
        auto* line = submit ? submit->findChild<TextView*>(u"submit-failure"_s) : nullptr;
        return line && line->isVisibleTo(submit) ? line->text() : QString();
    }

    FakeAccountingPeriods periods_;
    FakeAccountingBanks banks_;
};

TEST_F(PeriodsTab, TheNextMonthIsLockedThroughTheDialogAndTheTabReadsAgain) {
    // March is the next month in order, so its button is live, while April has to wait for March.
    periods_.setPeriods(months2025(2, 4));
    signInOwner();
    openTab();
    EXPECT_EQ(textOf(u"period-reason-2025-04-01"_s), u"Lock March first");
    EXPECT_FALSE(enabled(u"period-lock-2025-04-01"_s));
    EXPECT_TRUE(enabled(u"period-lock-2025-03-01"_s));
    EXPECT_FALSE(shows(u"period-reason-2025-03-01"_s));
    EXPECT_EQ(textOf(u"period-locked-2025-02-01"_s), u"Locked");
    // Only four rows were given, yet the year is counted against twelve months, and the reason
    // below runs to December.
    EXPECT_EQ(textOf(u"year-locked"_s), u"2 of 12 · January – February");
    EXPECT_EQ(textOf(u"year-reason"_s), u"Lock March to December first.");
    EXPECT_FALSE(enabled(u"year-close"_s));
    EXPECT_EQ(textOf(u"year-profit"_s), u"EGP\u00A012,500.00");
    // back() is the latest profit request, so this is checked before the lock dialog opens and
    // fills a profit of its own. The tab has to ask for the whole calendar year.
    EXPECT_EQ(accounting_.requestsTo("/reports/profit-and-loss").back().target.find("from=2025-01-01&to=2025-12-31") !=
                  std::string::npos,
              true);

    ASSERT_NO_FATAL_FAILURE(openLock(u"2025-03-01"_s));
    // No lock preview was set for March, which the dialog words as no charge rather than as an
    // amount.
    EXPECT_EQ(chipOf(find(u"lock-depreciation-none"_s)), u"No charge dated in March");
    EXPECT_EQ(chipOf(find(u"lock-items"_s)), u"0 items");
    // This is the reconciledTo day of the bank account in the home answer from SetUp().
    EXPECT_EQ(textOf(u"lock-bank"_s), u"28 Feb 2025");
    EXPECT_EQ(textOf(u"lock-late"_s), u"post to 1 Apr 2025 with their real date kept");
    EXPECT_EQ(textOf(u"lock-profit"_s), u"EGP\u00A012,500.00");
    ASSERT_TRUE(enabled(u"lock-confirm"_s));
    click(u"lock-confirm"_s);
    // Both halves matter: the dialog has closed, and the row has been drawn again as locked.
    ASSERT_TRUE(waitUntil([this] { return !shows(u"lock-dialog"_s) && shows(u"period-locked-2025-03-01"_s); }));
    EXPECT_EQ(textOf(u"period-locked-2025-03-01"_s).startsWith(u"Hala Saad · "), true);
    // Index 2 is March, as the rows start with January at 0. This shows that the service holds the
    // lock and not just the page.
    EXPECT_EQ(periods_.periods()[2]["status"], "LOCKED");
    EXPECT_TRUE(enabled(u"period-lock-2025-04-01"_s));
}

TEST_F(PeriodsTab, ALockRefusedByTheServerIsWordedAndALostAnswerReadsTheMonthsAgain) {
    periods_.setPeriods(months2025(0, 2));
    signInOwner();
    openTab();
    ASSERT_NO_FATAL_FAILURE(openLock(u"2025-01-01"_s));
    // The server counts an item the tab's reading did not yet show.
    periods_.countAttentionWith([] { return 1; });
    click(u"lock-confirm"_s);
    ASSERT_TRUE(waitUntil([this] { return !failureUnder(u"lock-confirm"_s).isEmpty(); }));
    EXPECT_EQ(failureUnder(u"lock-confirm"_s), u"Items in Needs attention stop this month from locking. Settle them first.");
    EXPECT_TRUE(shows(u"lock-dialog"_s));

    // With the count back at zero the next attempt is no longer refused, so only the lost reply is
    // under test.
    periods_.countAttentionWith([] { return 0; });
    // The count is taken before the click, so that only a read made after it can satisfy the wait
    // below.
    const std::size_t reads = accounting_.requestsTo("/periods").size();
    accounting_.loseNextReply("/periods/2025-01-01/lock");
    click(u"lock-confirm"_s);
    // The lock took effect although its reply was lost: the fresh read shows January as locked,
    // while the dialog stays open with its warning.
    ASSERT_TRUE(waitUntil([&] { return accounting_.requestsTo("/periods").size() > reads && shows(u"period-locked-2025-01-01"_s); }));
    EXPECT_TRUE(shows(u"lock-dialog"_s));
    EXPECT_EQ(failureUnder(u"lock-confirm"_s), u"We could not confirm this was saved. Check the months list before trying again.");
    // One request was refused and one lost its reply; the page must not send a third by itself.
    EXPECT_EQ(accounting_.requestsTo("/periods/2025-01-01/lock").size(), 2u);
}

TEST_F(PeriodsTab, AMalformedMonthFromTheServiceShowsAsAFailedReadWithTryAgain) {
    std::vector<Json> rows = months2025(2, 3);
    // One bad row among good ones has to fail the whole read instead of being dropped silently.
    rows.push_back(month("2025-13-01", false));
    periods_.setPeriods(rows);
    signInOwner();
    // openTab() would wait for year-close, which is expected here only after the retry.
    open(u"/accounting/settings/periods"_s);
    ASSERT_TRUE(waitFor(u"accounting-refused"_s));
    EXPECT_TRUE(shows(u"accounting-retry"_s));

    periods_.setPeriods(months2025(2, 3));
    click(u"accounting-retry"_s);
    ASSERT_TRUE(waitFor(u"year-close"_s));
}

// Each blocker is named and has its own button, which leads to where it is cleared.
TEST_F(PeriodsTab, BlockersAndTheMissingRightKeepTheButtonDisabledWithTheirReason) {
    // January has no earlier month to wait for, so the order of months cannot be what disables its
    // button.
    periods_.setPeriods(months2025(0, 2));
    accounting_.setHome({{"attention", {{"blockingItems", 2}, {"statementsInProgress", 1}}}});
    banks_.addStatement({{"id", "s-open"},
                        {"moneyAccount", {{"id", "b1"}, {"name", "National"}, {"nameAr", "الأهلي"}}},
                        {"startsOn", "2025-01-01"},
                        {"endsOn", "2025-01-31"},
                        {"openingBalance", "0.0000"},
                        {"closingBalance", "0.0000"},
                        {"status", "IN_PROGRESS"}});
    signInOwner();
    openTab();
    EXPECT_EQ(textOf(u"period-reason-2025-01-01"_s), u"2 items need attention and 1 statement is being matched");
    EXPECT_FALSE(enabled(u"period-lock-2025-01-01"_s));
    EXPECT_EQ(find<QAbstractButton>(u"period-fix-2025-01-01"_s)->text(), u"Fix the 2 items first");
    EXPECT_EQ(find<QAbstractButton>(u"period-finish-2025-01-01"_s)->text(), u"Finish matching the statement");
    click(u"period-finish-2025-01-01"_s);
    EXPECT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/banks/statements/s-open"; }));
    // The click before this left the page, so the tab is opened again to reach the second button.
    openTab();
    click(u"period-fix-2025-01-01"_s);
    EXPECT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/attention"; }));
    // The list the items are cleared on has none left here: it says the statement still stops the lock, and leads to it.
    ASSERT_TRUE(waitFor(u"attention-finish-statements"_s));
    EXPECT_FALSE(shows(u"attention-empty"_s));
    click(u"attention-finish-statements"_s);
    EXPECT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/banks/statements/s-open"; }));

    // An empty home takes the blockers away, which leaves the missing permission as the reason
    // shown.
    accounting_.setHome(Json::object());
    signInStaff({"accounting", "accounting_setup"});
    openTab();
    EXPECT_EQ(textOf(u"period-reason-2025-01-01"_s), u"Locking needs the \"Lock months and close the year\" permission");
    EXPECT_FALSE(enabled(u"period-lock-2025-01-01"_s));
}

TEST_F(PeriodsTab, UnpostedDepreciationStopsTheLockAndAnUnreadPreviewWaits) {
    periods_.setPeriods(months2025(0, 1));
    // Three assets are posted and two listed as unposted, hence "3 of 5" in the chip below.
    periods_.setLockPreview("2025-01-01", {{"amount", "300.0000"}, {"basis", "3 assets"}, {"assets", 3},
                                           {"unposted", {{{"number", "FA-9"}, {"name", "Fridge"}, {"reason", "PAUSED"},
                                                          {"basis", "Paused since 2025-01-10"}},
                                                         {{"number", "FA-7"}, {"name", "Van"}, {"reason", "ODD"}, {"basis", ""}}}}});
    signInOwner();
    openTab();
    ASSERT_NO_FATAL_FAILURE(openLock(u"2025-01-01"_s));
    // The preview may arrive after the profit that openLock() waits for, so the chip needs a wait
    // of its own.
    ASSERT_TRUE(waitUntil([this] { return chipOf(find(u"lock-depreciation"_s)) != u"<no chip>"; }));
    EXPECT_EQ(chipOf(find(u"lock-depreciation"_s)), u"3 of 5 assets posted");
    EXPECT_EQ(qobject_cast<StatusChip*>(find(u"lock-depreciation"_s))->tone(), TvTone::warn);
    std::vector<QString> headlines;
    for (NoticeBanner* notice : find(u"lock-dialog"_s)->findChildren<NoticeBanner*>()) headlines.push_back(notice->detail()->text());
    // A known reason such as PAUSED is put into words; the unknown ODD leaves just the number and
    // name. The notices keep the order of the preview.
    EXPECT_EQ(headlines, (std::vector<QString>{u"FA-9 Fridge is paused"_s, u"FA-7 Van"_s}));
    EXPECT_FALSE(enabled(u"lock-confirm"_s));
    // No register answers the number: the register opens instead.
    click(u"lock-open-asset-FA-7"_s);
    EXPECT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/fixed-assets"; }));
    EXPECT_TRUE(accounting_.requestsTo("/periods/2025-01-01/lock").empty());

    accounting_.refuseNext("/periods/2025-01-01/lock-preview", 500, "INTERNAL_SERVER_ERROR");
    openTab();
    click(u"period-lock-2025-01-01"_s);
    ASSERT_TRUE(waitFor(u"lock-depreciation-unread"_s));
    // A failed read must not look like a month without a charge, so the text differs from "No
    // charge dated in" and the button stays disabled.
    EXPECT_EQ(textOf(u"lock-depreciation"_s), u"Not shown");
    EXPECT_FALSE(enabled(u"lock-confirm"_s));
}

TEST_F(PeriodsTab, TheYearClosesOnlyAfterTheExactTextWithEveryMonthLocked) {
    periods_.setPeriods(months2025(12));
    signInOwner();
    openTab();
    EXPECT_EQ(textOf(u"year-reason"_s), u"All 12 months are locked");
    click(u"year-close"_s);
    ASSERT_TRUE(waitFor(u"year-dialog"_s));
    EXPECT_EQ(textOf(u"year-months"_s), u"12 of 12");
    EXPECT_EQ(textOf(u"year-new-start"_s), u"1 Jan 2026 with zero profit");
    EXPECT_EQ(textOf(u"year-profit-line"_s), u"EGP\u00A012,500.00 · 1 Jan 2025 – 31 Dec 2025");
    EXPECT_FALSE(enabled(u"year-confirm"_s));
    // Wrong case, a doubled inner space and another year are each refused.
    for (const QString& wrong : {u"close 2025"_s, u"CLOSE  2025"_s, u"CLOSE 2024"_s}) {
        type(u"year-confirm-text"_s, wrong);
        EXPECT_FALSE(enabled(u"year-confirm"_s)) << wrong.toStdString();
    }
    // Blanks around the text are forgiven, unlike those inside it.
    type(u"year-confirm-text"_s, u" CLOSE 2025 "_s);
    ASSERT_TRUE(enabled(u"year-confirm"_s));

    accounting_.refuseNext("/years/2025/close", 409, "YEAR_ALREADY_CLOSED");
    click(u"year-confirm"_s);
    ASSERT_TRUE(waitUntil([this] { return !failureUnder(u"year-confirm"_s).isEmpty(); }));
    EXPECT_EQ(failureUnder(u"year-confirm"_s), u"This year is already closed.");
    // The typed text survives the refusal, so the second click needs no retyping.
    EXPECT_EQ(find<QLineEdit>(u"year-confirm-text"_s)->text(), u" CLOSE 2025 ");

    click(u"year-confirm"_s);
    ASSERT_TRUE(waitUntil([this] { return !shows(u"year-dialog"_s) && shows(u"period-2025-12-01"_s); }));
    ASSERT_TRUE(waitUntil([this] { return periods_.closedYears().contains(2025); }));
    EXPECT_TRUE(waitUntil([this] {
        // The row is looked up anew on each poll, because a reload may replace the widget.
        const QWidget* row = find(u"period-2025-12-01"_s);
        if (row == nullptr) return false;
        for (const TextView* view : row->findChildren<TextView*>()) {
            if (view->text().startsWith(u"Year closed by Hala Saad on ")) return true;
        }
        return false;
    }));

    // In Arabic the name keeps its own direction beside the Arabic words.
    ToveraLook::instance().apply(QLocale(u"ar"_s), false);
    openTab();
    QStringList closeLines;
    for (const TextView* view : find(u"period-2025-12-01"_s)->findChildren<TextView*>()) closeLines.push_back(view->text());
    // U+2068 and U+2069 isolate the Latin name, so that its direction does not reorder the Arabic
    // around it. Exactly one line may match.
    EXPECT_EQ(closeLines.filter(u"أغلق \u2068Hala Saad\u2069 السنة في "_s).size(), 1) << closeLines.join(u'|').toStdString();
    // The look is one shared instance, so English is put back for the tests that follow.
    ToveraLook::instance().apply(QLocale(u"en"_s), false);
}

// Its own suite name lets a test filter pick or skip the pictures.
class PeriodsImages : public PeriodsTab {};

TEST_F(PeriodsImages, TheTabTheLockAndTheClose) {
    periods_.setPeriods(months2025(2, 5));
    // A charge with nothing unposted gives the dialog a basis line, which the picture waits for.
    periods_.setLockPreview("2025-03-01", {{"amount", "450.0000"}, {"basis", "Fridge 150 + Van 300"}, {"assets", 2},
                                           {"unposted", Json::array()}});
    signInOwner();
    saveEveryPageLook(u"/accounting/settings/periods"_s, u"year-close"_s, u"accounting-periods-tab"_s);
    saveEveryLookOf(u"/accounting/settings/periods"_s, u"year-close"_s, u"accounting-period-lock"_s, [this]() -> QWidget* {
        click(u"period-lock-2025-03-01"_s);
        // EXPECT is used here because a gtest ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(waitFor(u"lock-depreciation-basis"_s));
        EXPECT_TRUE(waitUntil([this] { return textOf(u"lock-profit"_s) != u"…"; }));
        return find<QDialog>(u"lock-dialog"_s);
    });
    // All twelve months must be locked before year-close can open its dialog.
    periods_.setPeriods(months2025(12));
    saveEveryLookOf(u"/accounting/settings/periods"_s, u"year-close"_s, u"accounting-year-close"_s, [this]() -> QWidget* {
        click(u"year-close"_s);
        EXPECT_TRUE(waitFor(u"year-dialog"_s));
        type(u"year-confirm-text"_s, u"CLOSE 2025"_s);
        return find<QDialog>(u"year-dialog"_s);
    });
}

}  // namespace
}  // namespace tovera::test
