// The Main's recall activity page over scripted records and actions: the
// filters, the list, the chosen record's details and its recovery buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>

#include <optional>
#include <tuple>

#include "features/recall/main_recall_activity_fixture.h"
#include "features/recall/main_recall_activity_screen.h"
#include "support/each_look_images.h"
#include "support/event_loop_wait.h"
#include "support/list_rows.h"
#include "support/run_task.h"
#include "support/visible_children.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_theme.h"

namespace tovera::test {
namespace {

// Shows the screen over four scripted records: one applied, one pending, one failed, and one
// pending with an unfinished retry. A change to script_ reaches the screen only through a load, so
// tests change it before open() or call load() again afterwards.
class MainRecallActivityScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainRecallActivityRecord applied = recallRecord("recall-1", "ACKNOWLEDGED");
        applied.outcome = "APPLIED";
        applied.acknowledged = true;
        // The receipt says applied while checkpointRecorded stays unset, so the two views differ
        // on purpose: the list cell reads "Applied · waiting to sync" and the detail's sync chip
        // "Synced".
        applied.syncState = "APPLIED";
        applied.product = "Panadol Extra";
        applied.productAr = "بانادول إكسترا";
        applied.batch = "LOT-2207";
        // The blanks at both ends are there to be trimmed: the details show "Contaminated packs".
        applied.reason = "  Contaminated packs ";
        MainRecallActivityRecord pending = recallRecord("recall-2", "PENDING");
        // This record has neither product nor batch, so its cells fall back to "Recall" and "No
        // batch number".
        pending.noBatchNumber = true;
        MainRecallActivityRecord failed = recallRecord("recall-3", "FAILED");
        failed.product = "Augmentin";
        failed.batch = "AUG-19";
        failed.outcome = "NO_STOCK_EFFECT";
        failed.syncState = "RECEIVED";
        failed.history = {{"FAILURE", true}};
        MainRecallActivityRecord unfinished = recallRecord("recall-4", "PENDING");
        // The server still says PENDING, yet the unconfirmed retry puts this record under the
        // failed filter and gives it the recover button.
        unfinished.history = {{"FAILURE", true}, {"RETRY", false}};
        script_.records = {applied, pending, failed, unfinished};
    }
    void TearDown() override {
        // The screen was built on a reference to the controller, so it goes first.
        screen_.reset();
        controller_.reset();
        // The look is one shared instance; without this reset a test that switched to Arabic would
        // leave it so for the next one.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    void open() {
        controller_ = script_.controller();
        // The screen is built and shown before load() runs, so the records reach it as a change in
        // the controller, not at construction.
        screen_ = std::make_unique<MainRecallActivityScreen>(*controller_, [this] { ++openedSync_; });
        showAt(*screen_, 1280, 1400);
        runTask(controller_->load());
        settle();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return visibleChild<T>(*screen_, key);
    }
    QString text(const QString& key) const { return visibleText(*screen_, key); }
    QString chip(const QString& key) const { return visibleChip(*screen_, key); }
    // An absent panel or title gives an empty string, so the comparison in the test fails with a
    // message instead of a null pointer being followed.
    QString detailTitle() const {
        auto* detail = find(QStringLiteral("main-recall-detail"));
        auto* title = detail ? detail->findChild<QLabel*>(QStringLiteral("activity-detail-title")) : nullptr;
        return title ? title->text() : QString();
    }
    TvRowsTable* table() const { return find<TvRowsTable>(QStringLiteral("main-recall-table")); }
    QStringList rows() const {
        return table() ? rowKeysOf(*table()->view(), TvRowsModel::kKeyRole) : QStringList();
    }
    // Finds the row by its key, so the answer does not depend on sorting or filtering. Takes the
    // bare recall id and adds the prefix itself; a row that is not listed gives an empty string.
    QString cell(const QString& id, const char* key) const {
        const std::optional<int> row = table()->model().rowKeyed(QStringLiteral("main-recall-row-") + id);
        return row ? table()->model().textOf(*row, QString::fromLatin1(key)) : QString();
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on, so the first failure
    // reported is the one to read.
    void press(const QString& key) {
        auto* button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        settle();
    }
    void tap(const QString& id) {
        ASSERT_TRUE(clickRow(*table()->view(), TvRowsModel::kKeyRole, QStringLiteral("main-recall-row-") + id));
        settle();
    }
    QStringList actions() const {
        QStringList keys;
        for (QAbstractButton* button : find(QStringLiteral("main-recall-detail"))->findChildren<QAbstractButton*>()) {
            // isVisibleTo leaves out a button that is hidden itself or sits in a hidden parent
            // within the screen. The keys keep the order in which the children are found, which
            // the tests compare too.
            if (button->isVisibleTo(screen_.get())) keys << button->objectName();
        }
        return keys;
    }

    // Declared before the controller and the screen, so it is destroyed after them: the
    // controller's lambdas point into it.
    ScriptedRecalls script_;
    std::unique_ptr<MainRecallActivityController> controller_;
    std::unique_ptr<MainRecallActivityScreen> screen_;
    int openedSync_ = 0;
};

TEST_F(MainRecallActivityScreenTest, TheListShowsEveryRecallAndTheDetailsOpenOnTheFirstFailed) {
    open();
    EXPECT_EQ(rows(), (QStringList{"main-recall-row-recall-1", "main-recall-row-recall-2", "main-recall-row-recall-3",
                                   "main-recall-row-recall-4"}));
    EXPECT_EQ(cell("recall-1", "main-recall-state"), "Applied · waiting to sync");
    EXPECT_EQ(cell("recall-1", "main-recall-found"), "Stock quarantined");
    EXPECT_EQ(cell("recall-2", "main-recall-medicine"), "Recall");
    EXPECT_EQ(cell("recall-2", "main-recall-batch"), "No batch number");
    EXPECT_EQ(cell("recall-3", "main-recall-state"), "Failed · retry");
    EXPECT_EQ(cell("recall-3", "main-recall-found"), "No stock here");
    EXPECT_EQ(cell("recall-4", "main-recall-found"), "—");

    // recall-3 and recall-4 both fall under the failed filter; with nothing tapped yet, the first
    // of them in the list is opened.
    EXPECT_EQ(detailTitle(), "Augmentin");
    // The same record reads "Failed · retry" in the list; the details have their own words for a
    // failure.
    EXPECT_EQ(chip(QStringLiteral("main-recall-detail-state")), "Failed · try again");
    EXPECT_EQ(text(QStringLiteral("main-recall-detail-batch")), "AUG-19");
    EXPECT_EQ(chip(QStringLiteral("main-recall-detail-found")), "No stock here");
    EXPECT_EQ(find<StatusChip>(QStringLiteral("main-recall-detail-found"))->tone(), TvTone::neutral);
    EXPECT_EQ(chip(QStringLiteral("main-recall-detail-sync")), "Waiting to sync");
    EXPECT_EQ(text(QStringLiteral("main-recall-try-0")), "Failure report · recorded by the server");
    EXPECT_EQ(actions(), QStringList{"main-recall-retry-recall-3"});
    EXPECT_EQ(text(QStringLiteral("main-recall-retry-note")), "Trying again sends the same Recall again, never a new one.");
    saveInEachLook(*screen_, QStringLiteral("main-recall-failed"));

    tap(QStringLiteral("recall-1"));
    EXPECT_EQ(detailTitle(), "Panadol Extra");
    EXPECT_EQ(text(QStringLiteral("main-recall-detail-reason")), "Contaminated packs");
    EXPECT_EQ(chip(QStringLiteral("main-recall-detail-sync")), "Synced");
    // Neither a failed delivery nor an unconfirmed try, so there is nothing to retry or recover.
    EXPECT_TRUE(actions().isEmpty());
    saveInEachLook(*screen_, QStringLiteral("main-recall-applied"));
    // The language changes on the open screen without a reload, so the title must move from
    // product to productAr by itself.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    EXPECT_EQ(detailTitle(), QString::fromUtf8("بانادول إكسترا"));
}

TEST_F(MainRecallActivityScreenTest, EachFilterListsItsBucketAndAHiddenChoiceFallsBack) {
    open();
    // recall-2 is pending, so the failed filter hides it and the details fall back. The tap is
    // still remembered: under the pending filter further down, the details return to it without a
    // new tap.
    tap(QStringLiteral("recall-2"));
    EXPECT_EQ(detailTitle(), "Recall");
    press(QStringLiteral("main-recall-filter-failed"));
    EXPECT_EQ(rows(), (QStringList{"main-recall-row-recall-3", "main-recall-row-recall-4"}));
    EXPECT_EQ(detailTitle(), "Augmentin") << "the tapped recall is hidden: the first failed one";
    press(QStringLiteral("main-recall-filter-applied"));
    EXPECT_EQ(rows(), QStringList{"main-recall-row-recall-1"});
    press(QStringLiteral("main-recall-filter-pending"));
    EXPECT_EQ(rows(), QStringList{"main-recall-row-recall-2"});
    EXPECT_EQ(detailTitle(), "Recall") << "the tapped recall is listed again";

    // Index 1 is recall-2, the only pending record. The pending filter is still on, so the list is
    // empty while three records remain, and the page says that nothing matches.
    script_.records.erase(script_.records.begin() + 1);
    runTask(controller_->load());
    settle();
    EXPECT_EQ(text(QStringLiteral("main-recall-no-match")), "Nothing matches this filter.");
    EXPECT_EQ(detailTitle(), "Recall details");
    EXPECT_EQ(text(QStringLiteral("main-recall-detail-empty")), "Choose a Recall in the list to see its details.");
    saveInEachLook(*screen_, QStringLiteral("main-recall-no-match"));

    // Now there are no records at all, which has its own message even though the filter is still
    // on.
    script_.records.clear();
    runTask(controller_->load());
    settle();
    EXPECT_EQ(text(QStringLiteral("main-recall-empty")), "No Recall on this Main yet.");
    saveInEachLook(*screen_, QStringLiteral("main-recall-empty"));
}

// Four columns at 480 px cut their texts: a window as narrow as a phone's lists
// each recall as a card whose texts fit, with the same keys and taps, and the
// table comes back when the window widens.
TEST_F(MainRecallActivityScreenTest, APhoneWideWindowListsEachRecallAsACardWhoseTextsFit) {
    open();
    // Narrow, wide and narrow again takes the layout through both changes and leaves the cards up
    // for the width checks below.
    for (const auto& [width, cards] : {std::pair{480, true}, std::pair{1280, false}, std::pair{480, true}}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeForImage(*screen_, {width, 1400}));
        settle();
        ASSERT_NE(table(), nullptr);
        // The column header goes with the table layout only, so its visibility tells which layout
        // is in use; the cell texts must be the same in both.
        EXPECT_EQ(table()->header()->isVisible(), !cards);
        EXPECT_EQ(rows().size(), 4);
        EXPECT_EQ(cell("recall-1", "main-recall-medicine"), "Panadol Extra");
        EXPECT_EQ(cell("recall-1", "main-recall-batch"), "LOT-2207");
        EXPECT_EQ(cell("recall-1", "main-recall-found"), "Stock quarantined");
        EXPECT_EQ(cell("recall-1", "main-recall-state"), "Applied · waiting to sync");
    }
    // The needed width is measured here, apart from the table, so these sizes and weights have to
    // match the fonts the cards use or the check measures the wrong text.
    for (const auto& [key, size, weight] : {std::tuple{"main-recall-medicine", 15, QFont::DemiBold},
                                            std::tuple{"main-recall-batch", 14, QFont::Normal},
                                            std::tuple{"main-recall-found", 14, QFont::Normal}}) {
        const std::optional<QRect> placed = table()->partRect(QStringLiteral("main-recall-row-recall-1"), QString::fromLatin1(key));
        ASSERT_TRUE(placed.has_value()) << key;
        const QFontMetrics metrics(ToveraDesign::font(size, weight));
        // The text's full advance must fit the width its part was given; a wider text would be
        // cut.
        EXPECT_LE(metrics.horizontalAdvance(cell("recall-1", key)), placed->width()) << key;
    }
    tap(QStringLiteral("recall-1"));
    EXPECT_EQ(detailTitle(), "Panadol Extra");
    EXPECT_TRUE(table()->model().row(0).selected);
}

TEST_F(MainRecallActivityScreenTest, TheRecoveryButtonsFollowTheFailureAndTheUnfinishedTries) {
    // Index 2 is recall-3, which is now both failed and left with an unfinished retry, so it has
    // both buttons.
    script_.records[2].history.push_back({"RETRY", false});
    open();
    EXPECT_EQ(actions(), (QStringList{"main-recall-retry-recall-3", "main-recall-recover-recall-3"}))
        << "Try again first";
    tap(QStringLiteral("recall-4"));
    EXPECT_EQ(chip(QStringLiteral("main-recall-detail-state")), "Pending");
    EXPECT_EQ(text(QStringLiteral("main-recall-try-1")), "Try again · not confirmed yet, recover it below");
    EXPECT_EQ(actions(), QStringList{"main-recall-recover-recall-4"});

    script_.holdActions = true;
    press(QStringLiteral("main-recall-recover-recall-4"));
    // The gate is made once the action reaches its hold, so waiting for it ensures that the action
    // is under way when the disabled buttons are checked.
    ASSERT_TRUE(waitUntil([&] { return script_.gate != nullptr; }));
    settle();
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("main-recall-recover-recall-4"))->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("main-recall-refresh"))->isEnabled());
    // Set while the action is suspended, so the click already made is the one that fails.
    script_.actionsFail = true;
    script_.release();
    // Finishing the promise only lets the action go on; the controller handles its failure as the
    // event loop runs, so the test waits until it is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return !controller_->busy(); }));
    settle();
    // One entry: the failed recovery was not sent again on its own.
    EXPECT_EQ(script_.actions, std::vector<std::string>{"recover recall-4"});
    EXPECT_EQ(visibleNotice(*screen_, QStringLiteral("main-recall-problem")),
              "The recovery outcome is unknown. Recover the saved request before trying a new action.");
    saveInEachLook(*screen_, QStringLiteral("main-recall-outcome-unknown"));

    // The failed read puts its own message in the same notice, in place of the unknown outcome,
    // and leaves the rows from the last good load.
    script_.readsFail = true;
    press(QStringLiteral("main-recall-refresh"));
    ASSERT_TRUE(waitUntil([&] { return !controller_->busy(); }));
    settle();
    EXPECT_EQ(visibleNotice(*screen_, QStringLiteral("main-recall-problem")),
              "Recall details could not be read. Nothing was changed.");
    EXPECT_EQ(rows().size(), 4) << "the list keeps the last records";
    press(QStringLiteral("main-recall-sync"));
    EXPECT_EQ(openedSync_, 1);
}

}  // namespace
}  // namespace tovera::test
