/*
 * Checks the chart of accounts on two levels: the functions that turn account nodes into visible
 * rows, and the page itself, driven by clicks and keys over a fake ledger. A page test signs in,
 * opens the route, waits for the panel, and then finds rows by keys built from the account id.
 * Results are read from the table's model, from dialogs under the window and from the requests the
 * fake service recorded. Custom or Automatic mode is held both in the settings and in the fake
 * ledger, so the page and the service can be made to disagree. The last fixture reuses the same
 * steps to save pictures.
 */
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/journal/chart_books.h"
#include "features/accounting/journal/chart_looks.h"
#include "features/accounting/journal/chart_controller.h"
#include "features/accounting/journal/chart_screen.h"
#include "features/accounting/journal/chart_tree.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/business_days.h"
#include "support/fake_accounting_ledger.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

// The sample is wrapped under "items" and parsed, so the tree tests run on nodes read from JSON,
// not on nodes built by hand.
std::vector<AccountNode> sampleRoots() { return AccountNode::listFromJson({{"items", sampleChart()}}); }

// Row order is kept, so comparing the result with a list checks the order and also catches an
// extra or missing row.
QStringList codesOf(const std::vector<ChartRow>& rows) {
    QStringList codes;
    for (const ChartRow& row : rows) codes << QString::fromStdString(row.account->code);
    return codes;
}

TEST(ChartTree, TheFirstTreeOpensItsGroupsAndASearchShowsTheMatchesWithTheirAncestors) {
    const std::vector<AccountNode> roots = sampleRoots();
    // The accounts that start open. 1 and 11 are among them but 1101 is not, which is why the
    // cases without a search list 1101 and leave out 1101-001 and 1101-002.
    const QSet<QString> groups = chartGroups(roots);
    // A search of blanks counts as no search. Otherwise the blanks around it are dropped, case is
    // ignored, and codes match as well as names: " 1101-00 " finds 1101-001 and 1101-002 and
    // brings along 1101, 11 and 1. No match gives no rows, not the whole tree.
    const struct {
        const char* search;
        QStringList codes;
    } cases[] = {
        {"", {"1", "11", "1101", "1102", "4", "41", "4101", "4102"}},
        {"   ", {"1", "11", "1101", "1102", "4", "41", "4101", "4102"}},
        {"dRAWER", {"1", "11", "1101", "1101-002"}},
        {" 1101-00 ", {"1", "11", "1101", "1101-001", "1101-002"}},
        {"الأدوية", {"4", "41", "4101"}},
        {"nothing like it", {}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(codesOf(chartRows(roots, QString::fromUtf8(row.search), groups)), row.codes) << row.search;
    }
    // A search opens every row it shows; without one only the expanded accounts are open.
    for (const ChartRow& row : chartRows(roots, QStringLiteral("drawer"), {})) EXPECT_TRUE(row.open);
    // Index 2 is 1101, after 1 and 11: it has children, but they stay hidden because it is not in
    // the expanded set.
    EXPECT_FALSE(chartRows(roots, {}, groups)[2].open);
    // The count covers the whole tree, not the eight rows on show. Ten different codes appear in
    // the cases above, so nine also means that not every node counts.
    EXPECT_EQ(activeAccounts(roots), 9);
}

TEST(ChartTree, AnAccountMayBeArchivedOnlyWhenEveryRuleHolds) {
    // The base is a childless account with a balance of "0", and extra replaces or adds single
    // fields. Each refused case below therefore differs from the accepted first one in one
    // respect.
    const auto node = [](Json extra) { return AccountNode::fromJson(chartAccount("x", "1101-003", "Spare", 4, "0", Json::array(), std::move(extra))); };
    // The balance is judged as a number: " -0.0000 " is zero in spite of its blanks and sign,
    // while "0.0100" is not. Children block archiving only while one of them is still open.
    const struct {
        const char* what;
        AccountNode account;
        // Whether the books are in Custom mode; the next field says whether the user holds the
        // setup right. Both must be true.
        bool custom;
        bool setup;
        bool archivable;
    } cases[] = {
        {"an empty custom account", node({}), true, true, true},
        {"a zero with decimals and a minus", node({{"balance", " -0.0000 "}}), true, true, true},
        {"Automatic mode", node({}), false, true, false},
        {"without the setup right", node({}), true, false, false},
        {"built in", node({{"reserved", true}}), true, true, false},
        {"already archived", node({{"archived", true}}), true, true, false},
        {"one piastre", node({{"balance", "0.0100"}}), true, true, false},
        {"an open child", node({{"children", {chartAccount("c", "c", "c", 5)}}}), true, true, false},
        {"only archived children", node({{"children", {chartAccount("c", "c", "c", 5, "0", Json::array(), {{"archived", true}})}}}), true,
         true, true},
    };
    for (const auto& row : cases) EXPECT_EQ(archivable(row.account, row.custom, row.setup), row.archivable) << row.what;
}

// No user is signed in here, so each test can change the mode or queue a failure before the first
// read. cellText and hasPart ask the table's model, while pressPart and tapRow ask for a rectangle
// and send a real click.
class ChartPage : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        books_.setAccounts(sampleChart());
        accounting_.addFamily(books_);
        custom(true);
    }
    // Sets the mode in both places: the settings tell the page what to offer, and the ledger
    // decides what the service accepts. Changing only books_ gives a page that offers a change the
    // service refuses.
    void custom(bool on) {
        accounting_.setSettings({{"mode", on ? "CUSTOM" : "AUTOMATIC"}, {"fiscalYearStartMonth", 7}});
        books_.setCustom(on);
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on to its next line.
    void openChart() {
        open(QStringLiteral("/accounting/chart"));
        ASSERT_TRUE(waitFor(QStringLiteral("chart-panel")));
    }
    // Looked up on each call instead of kept, because opening a route or signing in again may
    // replace the screen.
    ChartScreen* screen() const { return find<ChartScreen>(QStringLiteral("chart-screen")); }
    TvRowsTable& table() const { return screen()->table(); }
    // Empty when the model has no such row, which is also how the tests see that a parent is
    // closed.
    std::optional<int> rowOf(const QString& id) const { return table().model().rowKeyed(QStringLiteral("chart-row-") + id); }
    // Cell keys are a prefix plus the id: "chart-balance-" and "a1101" give "chart-balance-a1101".
    // A missing row returns words that name it, so a failed comparison does not look like an empty
    // cell.
    QString cellText(const QString& id, const QString& cell) const {
        const std::optional<int> row = rowOf(id);
        return row ? table().model().textOf(*row, cell + id) : QStringLiteral("<no row %1>").arg(id);
    }
    // False for a missing row as well as for a missing part. A test that expects false for a1101-2
    // must open a1101 first, or it would pass without proving anything.
    bool hasPart(const QString& id, const QString& part) const {
        const std::optional<int> row = rowOf(id);
        return row && table().model().part(*row, part + id) != nullptr;
    }
    // A part is reached by its rectangle inside the row, and the click goes to the viewport
    // because that is where an item view receives its mouse events. settle() then lets the page
    // react before the caller reads the model.
    void pressPart(const QString& id, const QString& part) {
        const QString rowKey = QStringLiteral("chart-row-") + id;
        const std::optional<QRect> rect = table().partRect(rowKey, part + id);
        ASSERT_TRUE(rect) << (part + id).toStdString();
        QTest::mouseClick(table().view()->viewport(), Qt::LeftButton, {}, rect->center());
        settle();
    }
    // Presses close under the row's top edge instead of its centre, to reach the row's own action:
    // a group opens or closes, an account leads to its ledger.
    void tapRow(const QString& id) {
        const std::optional<QRect> rect = table().rowRect(QStringLiteral("chart-row-") + id);
        ASSERT_TRUE(rect);
        QTest::mouseClick(table().view()->viewport(), Qt::LeftButton, {}, QPoint(rect->center().x(), rect->top() + 4));
        settle();
    }
    // Dialogs are searched from the window, not from the page. findChild also finds hidden ones,
    // so waiting for null means waiting until the dialog is gone, not just closed.
    QDialog* dialog(const QString& key) const { return view_->window()->findChild<QDialog*>(key); }
    // The whole text must be equal; a view that only contains the words does not count.
    bool dialogShows(const QString& key, const QString& text) const {
        QDialog* shown = dialog(key);
        if (!shown) return false;
        const QList<TextView*> texts = shown->findChildren<TextView*>();
        return std::ranges::any_of(texts, [&text](const TextView* view) { return view->text() == text; });
    }
    // Empty when there is no dialog, no failure line, or a line that is hidden. isVisibleTo asks
    // about the line within its dialog, so the result does not depend on the dialog itself being
    // on screen.
    QString failureIn(const QString& key) const {
        auto* line = dialog(key) ? dialog(key)->findChild<TextView*>(QStringLiteral("submit-failure")) : nullptr;
        return line && line->isVisibleTo(dialog(key)) ? line->text() : QString();
    }
    // Loads and additions share the path /accounts, so the POSTs are taken off: three requests
    // with one POST are two reads. An archive goes to /accounts/<id> and is not counted.
    std::size_t chartReads() const { return accounting_.requestsTo("/accounts").size() - adds(); }
    std::size_t adds() const {
        std::size_t posts = 0;
        for (const RecordedRequest& request : accounting_.requestsTo("/accounts")) posts += request.method == "POST" ? 1 : 0;
        return posts;
    }

    FakeAccountingLedger books_;
};

TEST_F(ChartPage, BalancesShowOnEachAccountsOwnSideWithTheWorkspaceCurrency) {
    signInOwner();
    openChart();
    const struct {
        const char* id;
        const char* balance;
    } cases[] = {
        {"a1101", "EGP\u00A05,000.00"},    // debit-normal, positive
        {"a1102", "EGP\u00A0-20.50"},      // debit-normal, negative
        {"r4101", "EGP\u00A01,500.00"},    // credit-normal, server -1500
        {"r4102", "EGP\u00A00.00"},        // credit-normal zero
    };
    for (const auto& row : cases) EXPECT_EQ(cellText(QString::fromLatin1(row.id), QStringLiteral("chart-balance-")), QString::fromUtf8(row.balance)) << row.id;
    // One load asks for the balances once, as of today and without naming a branch.
    const std::vector<RecordedRequest> reads = accounting_.requestsTo("/accounts");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_NE(reads[0].target.find("asOf=" + todayIso()), std::string::npos);
    EXPECT_EQ(reads[0].target.find("branchId"), std::string::npos);
    EXPECT_EQ(textOf(QStringLiteral("chart-title")), u"Chart of accounts");
    EXPECT_TRUE(textOf(QStringLiteral("chart-archive-rule")).endsWith(u"no open sub-accounts."));
    EXPECT_TRUE(shows(QStringLiteral("chart-add")));
    // Level 3 starts closed; its expander opens it and a group row closes its group.
    EXPECT_FALSE(rowOf(QStringLiteral("a1101-2")));
    pressPart(QStringLiteral("a1101"), QStringLiteral("chart-open-"));
    EXPECT_TRUE(rowOf(QStringLiteral("a1101-2")));
    // This is the minus sign U+2212; the hyphen used in the negative balance above would not
    // match.
    EXPECT_EQ(cellText(QStringLiteral("a1101"), QStringLiteral("chart-open-")), QStringLiteral("−"));
    tapRow(QStringLiteral("a11"));
    EXPECT_FALSE(rowOf(QStringLiteral("a1101")));
}

TEST_F(ChartPage, SearchingKeepsTheFieldAndOpensTheLedgerOfAMatch) {
    signInOwner();
    openChart();
    auto* search = find<QLineEdit>(QStringLiteral("chart-search"));
    // The keys arrive one by one, so the page filters after every letter. The check on the pointer
    // below shows that the field is not rebuilt meanwhile, which would lose the focus and the rest
    // of the typing.
    QTest::keyClicks(search, QStringLiteral("medicine"));
    settle();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("chart-search")), search);
    // The match 4101 and its ancestors 41 and 4.
    EXPECT_EQ(table().model().rowCount(), 3);
    // While searching a group row does nothing; an account row opens its ledger on its own side.
    tapRow(QStringLiteral("r41"));
    EXPECT_EQ(table().model().rowCount(), 3);
    tapRow(QStringLiteral("r4101"));
    EXPECT_EQ(router_->location(), u"/accounting/chart/r4101/ledger?side=CREDIT");
}

TEST_F(ChartPage, OnlyAnEmptyAccountInCustomModeOffersArchiveAndTheServiceArchivesIt) {
    signInOwner();
    openChart();
    pressPart(QStringLiteral("a1101"), QStringLiteral("chart-open-"));
    EXPECT_TRUE(hasPart(QStringLiteral("a1101-2"), QStringLiteral("chart-archive-")));
    // r4102 has a zero balance and still gets no button, so the balance alone does not decide.
    for (const char* id : {"a1101", "a1101-1", "a1102", "r4101", "r4102"}) {
        EXPECT_FALSE(hasPart(QString::fromLatin1(id), QStringLiteral("chart-archive-"))) << id;
    }
    pressPart(QStringLiteral("a1101-2"), QStringLiteral("chart-archive-"));
    ASSERT_TRUE(waitUntil([this] { return dialog(QStringLiteral("archive-dialog")) != nullptr; }));
    EXPECT_TRUE(dialogShows(QStringLiteral("archive-dialog"), QStringLiteral("Archive 1101-002 Drawer Float?")));
    dialog(QStringLiteral("archive-dialog"))->findChild<QAbstractButton*>(QStringLiteral("archive-confirm"))->click();
    // Two waits, because the dialog goes away on the service's answer while the label changes only
    // once the tree has been read again.
    ASSERT_TRUE(waitUntil([this] { return dialog(QStringLiteral("archive-dialog")) == nullptr; }));
    ASSERT_TRUE(waitUntil([this] { return cellText(QStringLiteral("a1101-2"), QStringLiteral("chart-label-")).contains(u"Archived"); }));
    // The first load and the reload after the archive.
    EXPECT_EQ(chartReads(), 2u);
    const std::vector<RecordedRequest> patches = accounting_.requestsTo("/accounts/a1101-2");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].body, R"({"archive":true})");
    EXPECT_FALSE(hasPart(QStringLiteral("a1101-2"), QStringLiteral("chart-archive-")));
}

TEST_F(ChartPage, ARefusedArchiveStaysOpenWithItsWordsAndAnUnconfirmedOneReloadsTheTree) {
    signInOwner();
    openChart();
    pressPart(QStringLiteral("a1101"), QStringLiteral("chart-open-"));
    // The service holds the account to a rule the page did not know: still Automatic there.
    books_.setCustom(false);
    pressPart(QStringLiteral("a1101-2"), QStringLiteral("chart-archive-"));
    ASSERT_TRUE(waitUntil([this] { return dialog(QStringLiteral("archive-dialog")) != nullptr; }));
    // The same button serves both attempts, which works only because a refusal leaves the dialog
    // open.
    auto* confirm = dialog(QStringLiteral("archive-dialog"))->findChild<QAbstractButton*>(QStringLiteral("archive-confirm"));
    confirm->click();
    ASSERT_TRUE(waitUntil([this] { return !failureIn(QStringLiteral("archive-dialog")).isEmpty(); }));
    EXPECT_EQ(failureIn(QStringLiteral("archive-dialog")), u"This works in Custom mode only. Change the mode in Settings.");
    // A refusal changed nothing, so the tree is not read again.
    EXPECT_EQ(chartReads(), 1u);

    books_.setCustom(true);
    // The service carries out the archive but its answer never arrives. The page cannot know the
    // outcome, so it warns and reads the tree, which then shows the account as archived.
    accounting_.loseNextReply("/accounts/a1101-2");
    confirm->click();
    ASSERT_TRUE(waitUntil([this] { return chartReads() == 2; }));
    EXPECT_EQ(failureIn(QStringLiteral("archive-dialog")),
              u"We could not confirm this was saved. Check the chart of accounts before trying again.");
    ASSERT_NE(dialog(QStringLiteral("archive-dialog")), nullptr);
    ASSERT_TRUE(waitUntil([this] { return cellText(QStringLiteral("a1101-2"), QStringLiteral("chart-label-")).contains(u"Archived"); }));
    dialog(QStringLiteral("archive-dialog"))->reject();
    settle();
    // Closing the dialog after the reload does not cause a third read.
    EXPECT_EQ(chartReads(), 2u);
}

TEST_F(ChartPage, AutomaticModeAndAViewerOfferNoChanges) {
    custom(false);
    signInOwner();
    openChart();
    EXPECT_TRUE(textOf(QStringLiteral("chart-archive-rule")).endsWith(u" This pharmacy is in Automatic mode."));
    pressPart(QStringLiteral("a1101"), QStringLiteral("chart-open-"));
    EXPECT_FALSE(hasPart(QStringLiteral("a1101-2"), QStringLiteral("chart-archive-")));

    // With Custom mode back on, the missing setup right is the only thing left that can hide the
    // buttons.
    custom(true);
    signInStaff({"accounting"});
    openChart();
    EXPECT_FALSE(shows(QStringLiteral("chart-add")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-setup")));
    pressPart(QStringLiteral("a1101"), QStringLiteral("chart-open-"));
    EXPECT_FALSE(hasPart(QStringLiteral("a1101-2"), QStringLiteral("chart-archive-")));
}

// Revenue and expenses hold every year's result until its close: the subtitle names no year start of its own.
TEST_F(ChartPage, TheHeadingCountsOpenAccountsAndTheSubtitleSaysWhatTheBalancesHold) {
    signInOwner();
    openChart();
    const QString heading = find<ChartScreen>(QStringLiteral("chart-screen"))->controller().heading();
    // The same nine that activeAccounts counts for this sample, although fewer rows are on show.
    EXPECT_EQ(heading, u"9 accounts · groups and the main accounts");
    const QString today = QString::fromStdString(todayIso());
    const struct {
        const char* language;
        QString subtitle;
    } cases[] = {
        {"en", QStringLiteral("Balances as of ") + formatBusinessDate(today, false) +
                   QStringLiteral(" · assets, liabilities and equity from the start of the books, revenue and expenses of "
                                  "the years not closed yet · each on its own side: debit − credit for assets and expenses, "
                                  "credit − debit for liabilities, equity and revenue · a group adds its accounts")},
        {"ar", QStringLiteral("الأرصدة في ") + formatBusinessDate(today, true) +
                   QStringLiteral(" · الأصول والخصوم وحقوق الملكية منذ بداية الدفاتر، والإيرادات والمصروفات للسنوات التي "
                                  "لم تُقفل بعد · كل رصيد على جانبه: مدين − دائن للأصول والمصروفات، ودائن − مدين للخصوم "
                                  "وحقوق الملكية والإيرادات · المجموعة تجمع حساباتها")},
    };
    for (const auto& row : cases) {
        ToveraLook::instance().apply(QLocale(QString::fromLatin1(row.language)), false);
        EXPECT_EQ(screen()->controller().subtitle(), row.subtitle) << row.language;
    }
    // The look is one shared instance that outlives the test; left in Arabic, it would change the
    // words later tests compare.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(ChartPage, AFailedLoadShowsItsPanelAndTryAgainReads) {
    // Queued before the page opens, so that the first read meets it. It covers one request, which
    // is why trying again succeeds. openChart() cannot be used here, as it insists on the panel.
    accounting_.refuseNext("/accounts", 503, "SERVICE_DOWN");
    signInOwner();
    open(QStringLiteral("/accounting/chart"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    EXPECT_FALSE(shows(QStringLiteral("chart-panel")));
    EXPECT_FALSE(shows(QStringLiteral("chart-add")));
    click(QStringLiteral("accounting-retry"));
    ASSERT_TRUE(waitFor(QStringLiteral("chart-panel")));
}

TEST_F(ChartPage, AnAnswerThatArrivesAfterTheLoginChangedIsDropped) {
    signInOwner();
    accounting_.holdNextReply("/accounts");
    open(QStringLiteral("/accounting/chart"));
    // The owner's request must be on its way before the login changes, or there would be no late
    // answer to drop.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/accounts").size() == 1; }));
    signInStaff({"accounting"});
    settle();
    ASSERT_TRUE(waitFor(QStringLiteral("chart-panel")));
    cloud_.releaseHeld();
    settle();
    // One read for each login. The add button would need the owner's setup right, so its absence
    // below shows that the late answer did not bring the owner's page back.
    EXPECT_EQ(accounting_.requestsTo("/accounts").size(), 2u);
    EXPECT_TRUE(shows(QStringLiteral("chart-panel")));
    EXPECT_FALSE(shows(QStringLiteral("chart-add")));
}

// A suite name of its own lets a test filter run or skip the pictures apart from the checks.
class ChartImages : public ChartPage {};

TEST_F(ChartImages, TheChartWideAndNarrowInBothLanguagesAndThemes) {
    signInOwner();
    open(QStringLiteral("/accounting"));
    saveEveryLook(
        *view_, QStringLiteral("accounting-chart"),
        [this] {
            // Leaves the chart before opening it again. The expander pressed below is a toggle, so
            // on a chart where a1101 was still open it would close the row.
            open(QStringLiteral("/accounting"));
            open(QStringLiteral("/accounting/chart"));
            ASSERT_TRUE(waitFor(QStringLiteral("chart-panel")));
        },
        [this] {
            pressPart(QStringLiteral("a1101"), QStringLiteral("chart-open-"));
            settle();
        });
}

}  // namespace
}  // namespace tovera::test
