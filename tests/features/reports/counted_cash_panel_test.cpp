/*
 * Drives the counted cash panel as a cashier would: open it, type a count, save, and read the
 * chips that result. FakeCountData stands behind the panel; the test sets what a status read or a
 * save answers, and counts the reads and saves that arrive. open() builds the panel and lets its
 * first status read finish, so settings on data_ must be made before it, or be followed by
 * routineCycle() and settle(). Counts handed over for printing land in printed_.
 */
#include "features/reports/counted_cash_panel.h"

#include <QFuture>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "protocol/core/failures.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

ReportAmount amount(std::int64_t hundredths) { return ReportAmount(hundredths); }

// Cash taken 1,600.00 less 100.00 payouts: 1,500.00 expected in the drawer.
ClosingShift todaysShift(std::int64_t cashRefunds = 0, std::int64_t payouts = 10'000, bool live = true) {
    std::vector<ShiftPayout> drawn;
    // Zero payouts leave the list empty. Any other amount appears both here and in the Cash
    // method, so the two agree.
    if (payouts != 0) drawn.emplace_back("Mona", "10:00", amount(payouts), std::nullopt);
    return ClosingShift("2026-03-07", "08:00", "15:00",
                        {ShiftMethod("Cash", amount(160'000), amount(cashRefunds), amount(0), amount(payouts), amount(0))},
                        drawn, live, {});
}

// The date equals that of todaysShift(), which is what makes the shift open for counting; a later
// date turns it into a past day.
CountedCashStatus todayStatus() { return CountedCashStatus{.today = "2026-03-07", .online = true}; }

SavedShiftCount savedCount(std::int64_t counted, CountState state = CountState::synced) {
    // The expected cash is fixed at 1,500.00 and does not follow the shift a test opens. The words
    // for a saved count come from this pair: 148'000 reads as short 20.00.
    return SavedShiftCount{.revision = 1, .counted = amount(counted), .expected = amount(150'000), .state = state};
}

// The panel's data: statuses and save answers the test sets, and a save the test may hold open.
class FakeCountData : public CountedCashData {
public:
    // Used for every status read until the test changes it, so a change made while a panel is open
    // shows only after the next read.
    CountedCashStatus answer = todayStatus();
    bool statusFails = false;
    CountSaveResult saveAnswer{CountSaveResult::Saved{savedCount(150'000)}};
    bool saveFails = false;
    // Empty, a save runs straight through. Set, the save waits until the test finishes the
    // promise, which leaves time to look at the panel in between.
    std::shared_ptr<QPromise<void>> saveGate;
    // Raised before a failure is thrown, so failed reads count too.
    int statusReads = 0;
    // The texts exactly as the panel passed them, noted before the gate and the failure, so saves
    // that fail are listed as well.
    std::vector<std::string> saved;

    QCoro::Task<CountedCashStatus> status(ClosingShift) override {
        ++statusReads;
        // Thrown inside a coroutine, so it reaches the panel when it awaits the task, not at the
        // call.
        if (statusFails) throw StateError("Storage is closed");
        // A copy: co_return of a member moves from it, and the next read would find it emptied.
        CountedCashStatus copy = answer;
        co_return copy;
    }
    QCoro::Task<CountSaveResult> save(ClosingShift, std::string counted) override {
        saved.push_back(counted);
        if (saveGate) {
            QFuture<void> open = saveGate->future();
            // The coroutine stops here and control returns to the caller until saveGate is
            // finished.
            co_await open;
        }
        // Checked after the gate, so a save can be held open first and then made to fail. It also
        // comes before the answer is used, which means saveAnswer plays no part in a failed save.
        if (saveFails) throw std::runtime_error("disk");
        CountSaveResult copy = saveAnswer;
        co_return copy;
    }
    // Stands for a routine report of the data layer; the panel answers it with a new status read
    // unless a save is running.
    void routineCycle() { emit changes(); }
};

class CountedCashPanelTest : public LookTest {
protected:
    // May be called several times in a test: the new panel replaces the old one, while data_ and
    // printed_ carry over.
    void open(ClosingShift shift = todaysShift(), int width = 700) {
        panel_ = std::make_unique<CountedCashPanel>(std::move(shift), data_, [this](SavedShiftCount count) -> QCoro::Task<void> {
            // Takes the place of the printer: it keeps the amount and ends at once, so the size of
            // printed_ tells how many prints were asked for.
            printed_.push_back(count.counted);
            co_return;
        });
        showAt(*panel_, width, 700);
        // Lets the status read begun by the panel finish; before that the panel shows its loading
        // view without the field.
        settle();
    }
    // Looked up again at each call, because a pointer kept across open() would belong to a panel
    // already destroyed.
    QLineEdit* field() const { return panel_->findChild<QLineEdit*>(QStringLiteral("count-field")); }
    void type(const QString& text) {
        // Clearing first makes the new text replace the old. The characters then arrive as key
        // events, so a disabled field does not take them.
        field()->clear();
        QTest::keyClicks(field(), text);
    }
    StatusChip* chip(const QString& key) const {
        auto* found = panel_->findChild<StatusChip*>(key);
        // A hidden chip counts as no chip, since the panel may keep the widget and only hide it.
        // isVisibleTo asks about the chip within the panel, whether or not the window itself is on
        // screen.
        return found != nullptr && found->isVisibleTo(panel_.get()) ? found : nullptr;
    }
    QString chipText(const QString& key) const {
        StatusChip* found = chip(key);
        // An empty result means that no chip is visible, which is how a test can expect silence.
        return found ? found->label()->text() : QString();
    }
    QAbstractButton* saveButton() const { return panel_->findChild<QAbstractButton*>(QStringLiteral("count-save")); }
    QString heading() const { return panel_->findChild<TextView*>(QStringLiteral("count-expected"))->text(); }
    // Starts the save directly instead of clicking the button and runs it to the end, so the
    // result is there on return.
    void save() { runTask(panel_->save()); }

    // Shared with the panels and kept for the whole test, so counters and settings last from one
    // open() to the next.
    std::shared_ptr<FakeCountData> data_ = std::make_shared<FakeCountData>();
    std::unique_ptr<CountedCashPanel> panel_;
    std::vector<ReportAmount> printed_;
};

TEST_F(CountedCashPanelTest, TypingShowsTheDifferenceAndEnablesSaveOnlyForAValidCount) {
    open();
    EXPECT_EQ(heading(), QStringLiteral("Expected cash EGP 1,500.00 = taken 1,600.00 \u2212 payouts 100.00"));
    const QString typeCounted = QStringLiteral("Type the counted cash, like 15,870.00");
    EXPECT_EQ(field()->placeholderText(), typeCounted) << "the hint reads as words, not as a figure";
    struct Case {
        QString typed;
        QString chip;
        TvTone tone;
    };
    // The expected cash is 1,500.00, so 1480 is short by 20.00 and 15,870.5 is over by 14,370.50.
    // Grouping commas, spaces at the ends and a single decimal are accepted.
    const std::vector<Case> valid = {{"1,500", "Exact", TvTone::ok},
                                     {"1480", "Short EGP 20.00", TvTone::warn},
                                     {" 1,520.00 ", "Over EGP 20.00", TvTone::warn},
                                     {"15,870.5", "Over EGP 14,370.50", TvTone::warn}};
    for (const Case& c : valid) {
        type(c.typed);
        EXPECT_EQ(chipText(QStringLiteral("count-chip")), c.chip) << c.typed.toStdString();
        // Stops the test before the pointer is used on the next line.
        ASSERT_NE(chip(QStringLiteral("count-chip")), nullptr);
        EXPECT_EQ(chip(QStringLiteral("count-chip"))->tone(), c.tone);
        EXPECT_TRUE(saveButton()->isEnabled()) << c.typed.toStdString();
    }
    // Three decimals, a negative amount and letters are refused alike: the hint returns as an
    // error chip and Save is off.
    for (const QString& typed : {QStringLiteral("1.505"), QStringLiteral("-20"), QStringLiteral("abc")}) {
        type(typed);
        EXPECT_EQ(chipText(QStringLiteral("count-chip")), typeCounted) << typed.toStdString();
        EXPECT_EQ(chip(QStringLiteral("count-chip"))->tone(), TvTone::error);
        EXPECT_FALSE(saveButton()->isEnabled()) << typed.toStdString();
    }
    // Types nothing, so this only clears the field. Empty is not an error, but it is not a count
    // to save either.
    type(QString());
    EXPECT_EQ(chip(QStringLiteral("count-chip")), nullptr) << "nothing typed, nothing said";
    EXPECT_FALSE(saveButton()->isEnabled());
}

TEST_F(CountedCashPanelTest, ASavedCountIsPrintedAndShownWithItsState) {
    // The printed amount and the state words come from this answer, while the data receives the
    // text as typed: 15,870.5 goes out and 15,870.50 is shown.
    data_->saveAnswer = CountSaveResult{CountSaveResult::Saved{savedCount(1'587'050)}};
    open();
    type(QStringLiteral("15,870.5"));
    save();
    EXPECT_EQ(data_->saved, std::vector<std::string>{"15,870.5"});
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_.front(), amount(1'587'050));
    EXPECT_EQ(chipText(QStringLiteral("count-state")), QStringLiteral("Saved · counted 15,870.50 · over 14,370.50"));
    EXPECT_EQ(chip(QStringLiteral("count-state"))->tone(), TvTone::ok);

    // A count saved but not yet confirmed is printed too, so the number of prints goes to two.
    data_->saveAnswer = CountSaveResult{CountSaveResult::Unconfirmed{savedCount(150'000, CountState::waiting)}};
    save();
    EXPECT_EQ(printed_.size(), 2u);
    EXPECT_EQ(chipText(QStringLiteral("count-state")),
              QStringLiteral("Saved but not synced yet · it is sent at the next sync"));
}

TEST_F(CountedCashPanelTest, RefusedOfflineAndFailedSavesPrintNothing) {
    open();
    type(QStringLiteral("1,500"));
    struct Case {
        CountSaveResult answer;
        bool fails;
        QString chip;
    };
    const std::vector<Case> cases = {
        {CountSaveResult{CountSaveResult::NotAllowed{kPastBusinessDay}}, false,
         QStringLiteral("Past business day: counted cash is typed on the day")},
        {CountSaveResult{CountSaveResult::Offline{}}, false,
         QStringLiteral("Offline · counted cash needs the internet. Nothing was saved.")},
        {CountSaveResult{CountSaveResult::Offline{}}, true, QStringLiteral("The count could not be saved. Try again.")},
    };
    for (const Case& c : cases) {
        data_->saveAnswer = c.answer;
        data_->saveFails = c.fails;
        save();
        EXPECT_EQ(chipText(QStringLiteral("count-state")), c.chip);
        // The typed text survives a failed save, so the cashier can try again without typing it
        // anew.
        EXPECT_EQ(field()->text(), QStringLiteral("1,500"));
    }
    // Checked once after the loop, which covers all three cases.
    EXPECT_TRUE(printed_.empty());
}

TEST_F(CountedCashPanelTest, WhileSavingTheFieldIsLockedAndRoutineReportsDoNotReload) {
    data_->saveGate = std::make_shared<QPromise<void>>();
    // Started but not finished, the promise keeps the save waiting.
    data_->saveGate->start();
    open();
    type(QStringLiteral("1,500"));
    // A QCoro task runs at once up to its first wait, so the panel is already locked when save()
    // returns. Keeping the task lets the test finish it later.
    QCoro::Task<void> saving = panel_->save();
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_FALSE(saveButton()->isEnabled());
    const int reads = data_->statusReads;
    // A report during the save must cause no status read.
    data_->routineCycle();
    settle();
    EXPECT_EQ(data_->statusReads, reads);
    data_->saveGate->finish();
    // The task can only be moved, and it must have ended before the field is expected to open
    // again.
    runTask(std::move(saving));
    EXPECT_TRUE(field()->isEnabled());
    data_->routineCycle();
    settle();
    // Exactly one more read: the report ignored during the save is not made up for afterwards.
    EXPECT_EQ(data_->statusReads, reads + 1);
}

TEST_F(CountedCashPanelTest, ReasonsThatStopCounting) {
    struct Case {
        const char* name;
        ClosingShift shift;
        CountedCashStatus status;
        QString reason;
        std::optional<TvTone> tone;
    };
    // The first two statuses change one flag each, so the reason shown can have only that cause.
    CountedCashStatus unread = todayStatus();
    unread.serverRead = false;
    CountedCashStatus early = todayStatus();
    early.notStarted = true;
    // Offline also sets serverRead to false, and its case below adds refunds above the cash taken.
    // Either would give a reason on its own, so the empty reason shows that being offline goes
    // before both.
    CountedCashStatus offline = todayStatus();
    offline.online = false;
    offline.serverRead = false;
    const std::vector<Case> cases = {
        {"refunds", todaysShift(200'000), todayStatus(), QStringLiteral("Cash refunds are more than the cash taken"),
         TvTone::error},
        {"unread", todaysShift(), unread,
         QStringLiteral("Main could not read the counts already saved on the server. Counted cash is saved only online; "
                        "try again."),
         TvTone::warn},
        {"not started", todaysShift(), early,
         QStringLiteral("This shift has not started yet. Count the drawer when it ends."), TvTone::warn},
        {"offline", todaysShift(200'000, 10'000, false), offline, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data_->answer = c.status;
        open(c.shift);
        EXPECT_EQ(chipText(QStringLiteral("count-reason")), c.reason);
        // Only cases with a tone expect a visible chip; without this test the offline case would
        // use a null pointer.
        if (c.tone) EXPECT_EQ(chip(QStringLiteral("count-reason"))->tone(), *c.tone);
        EXPECT_FALSE(field()->isEnabled());
        EXPECT_TRUE(field()->placeholderText().isEmpty());
        // Typing into the locked field must not switch Save on.
        type(QStringLiteral("1,500"));
        EXPECT_FALSE(saveButton()->isEnabled());
    }
    // Reads the panel left by the last case, so the offline case has to stay at the end of the
    // table.
    EXPECT_EQ(chipText(QStringLiteral("count-chip")), QStringLiteral("Offline · counted cash needs the internet"));
}

TEST_F(CountedCashPanelTest, OverlapWarningOnlyWhileCountingIsOpen) {
    data_->answer.overlaps = true;
    open();
    EXPECT_EQ(chipText(QStringLiteral("count-overlap")),
              QStringLiteral("These times overlap a count already saved today; a short or over may be counted twice"));
    // overlaps stays set, so the warning can only go because counting is now closed.
    data_->answer.notStarted = true;
    data_->routineCycle();
    settle();
    EXPECT_EQ(chip(QStringLiteral("count-overlap")), nullptr);
}

TEST_F(CountedCashPanelTest, PayoutsAboveTheCashTakenComeFromTheOpeningCash) {
    // Cash 1,600.00 less payouts 2,000.00 would be -400.00. The expected cash stops at 0.00, and
    // the second line names the 400.00 that is left over.
    open(todaysShift(0, 200'000));
    EXPECT_EQ(heading(), QStringLiteral("Expected cash EGP 0.00 = taken 1,600.00 \u2212 payouts 2,000.00\n"
                                        "Payouts are 400.00 more than the cash taken: that part came out of the "
                                        "drawer's opening cash, so the expected cash is 0.00"));
}

TEST_F(CountedCashPanelTest, ASavedCountFillsAnEmptyFieldAndTypedTextIsKept) {
    // The saved 148'000 is put into the empty field as 1,480.00, with grouping and two decimals.
    data_->answer.saved = savedCount(148'000, CountState::waiting);
    open();
    EXPECT_EQ(field()->text(), QStringLiteral("1,480.00"));
    EXPECT_EQ(chipText(QStringLiteral("count-state")),
              QStringLiteral("Saved but not synced yet · it is sent at the next sync"));
    type(QStringLiteral("1,490"));
    // The next read brings a new state for the same count. The state chip must change while the
    // typed 1,490 stays, since filling the field again would wipe out unsaved input.
    data_->answer.saved = savedCount(148'000, CountState::refused);
    data_->routineCycle();
    settle();
    EXPECT_EQ(field()->text(), QStringLiteral("1,490"));
    EXPECT_EQ(chipText(QStringLiteral("count-state")),
              QStringLiteral("The server did not take this count. It stays on Main; ask Tovera support."));
}

TEST_F(CountedCashPanelTest, APastDayIsReadOnly) {
    // One day after the shift's date, so the count can only be read: the field and the button are
    // hidden, not just disabled.
    data_->answer.today = "2026-03-08";
    data_->answer.saved = savedCount(148'000);
    open();
    EXPECT_FALSE(field()->isVisibleTo(panel_.get()));
    EXPECT_FALSE(saveButton()->isVisibleTo(panel_.get()));
    EXPECT_EQ(chipText(QStringLiteral("count-past-saved")), QStringLiteral("Counted 1,480.00 · short 20.00"));
    EXPECT_EQ(chip(QStringLiteral("count-past-saved"))->tone(), TvTone::warn);
    data_->answer.saved.reset();
    // An empty business date also leaves the field hidden, and with no saved count there is no
    // chip.
    data_->answer.today.clear();
    open();
    EXPECT_EQ(chip(QStringLiteral("count-past-saved")), nullptr);
    EXPECT_FALSE(field()->isVisibleTo(panel_.get()));
}

TEST_F(CountedCashPanelTest, AFailedStatusReadKeepsTheLoadingView) {
    // The first read fails, so the panel has no status to show; the next routine report reads
    // again and opens the field without a new panel.
    data_->statusFails = true;
    open();
    EXPECT_FALSE(field()->isVisibleTo(panel_.get()));
    data_->statusFails = false;
    data_->routineCycle();
    settle();
    EXPECT_TRUE(field()->isVisibleTo(panel_.get()));
}

TEST_F(CountedCashPanelTest, ArabicWords) {
    show("ar", false);
    // A negative difference becomes the word for short with the amount unsigned, and zero has a
    // word of its own without an amount.
    EXPECT_EQ(CountedCashPanel::difference(amount(-2'000)), QStringLiteral("عجز 20.00 ج.م"));
    EXPECT_EQ(CountedCashPanel::difference(amount(0)), QStringLiteral("مضبوط"));
    EXPECT_EQ(CountedCashPanel::countWords(savedCount(152'000)), QStringLiteral("المعدود 1,520.00 · زيادة 20.00"));
    // The reason goes in as its English constant and comes out in the language set by show().
    EXPECT_EQ(CountedCashPanel::reasonText(QString::fromUtf8(kRefundsAboveCash)),
              QStringLiteral("المردود النقدي أكبر من النقدية المحصلة"));
    EXPECT_EQ(CountedCashPanel::reasonText(QString::fromUtf8(kTypeCountedCash)),
              QStringLiteral("تعذر حفظ العدّ: اكتب النقدية المعدودة، مثل 15,870.00"));
    open();
    EXPECT_EQ(heading(), QStringLiteral("النقدية المتوقعة 1,500.00 ج.م = المحصل 1,600.00 \u2212 المصروف 100.00"));
}

TEST_F(CountedCashPanelTest, Images) {
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            show(locale, dark);
            for (const auto& [width, form] : {std::pair{760, "wide"}, std::pair{420, "narrow"}}) {
                // Resets what the end of the previous round left behind: a later date and a saved
                // count would open this panel as a past day.
                data_->answer = todayStatus();
                data_->answer.overlaps = true;
                open(todaysShift(), width);
                // 1,480 is short of 1,500.00, so the picture holds the difference chip as well as
                // the overlap warning.
                type(QStringLiteral("1,480"));
                ASSERT_TRUE(resizeForImage(*panel_, {width, 600}));
                expectTextsWhole(*panel_);
                EXPECT_TRUE(saveScreenImage(panel_.get(), QStringLiteral("counted-cash-counting"), QString::fromLatin1(form)));
                data_->answer.online = false;
                // The shift is offline as well as the status, since the two carry separate flags.
                open(todaysShift(0, 10'000, false), width);
                EXPECT_TRUE(saveScreenImage(panel_.get(), QStringLiteral("counted-cash-offline"), QString::fromLatin1(form)));
                // Brings back a fresh status, which drops the offline and overlap flags, before
                // the date is moved on to make a past day.
                data_->answer = todayStatus();
                data_->answer.today = "2026-03-08";
                data_->answer.saved = savedCount(148'000);
                open(todaysShift(), width);
                EXPECT_TRUE(saveScreenImage(panel_.get(), QStringLiteral("counted-cash-past"), QString::fromLatin1(form)));
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
