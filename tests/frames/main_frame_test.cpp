/*
 * Checks the Main's frame from outside: first the wording of the status chips as plain functions,
 * then a whole MainFrame fed by FakeMain. A test sets FakeMain's fields, calls notify(), lets the
 * event loop settle and reads the outcome from the widget tree by object name, while the routes
 * asked for collect in routes_. at() presents a page at a width, and publish() opens the runtime
 * with a troubled snapshot. The longer tests keep pointers to the page, its field and its parents
 * across each change, to tell widgets updated in place from widgets built again.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frames/main_frame.h"
#include "frames/main_frame_source.h"
#include "frames/main_section.h"
#include "frames/main_status.h"
#include "frames/nav_item.h"
#include "frames/sidebar_shell.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/waste/near_expiry_watch.h"
#include "protocol/core/business_days.h"
#include "support/pending_layouts.h"
#include "support/screen_images.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/window_overlay.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_text_scaler.h"
#include "ui/preferences_fixture.h"

namespace tovera {
namespace {

using namespace std::chrono_literals;
using test::settle;
using test::showAt;

// Both ids go into the control's JSON and again into fromJson as arguments, so they are named once
// to stay equal.
const std::string kPharmacy = "11111111-1111-4111-8111-111111111111";
const std::string kBranch = "22222222-2222-4222-8222-222222222222";

// An open day of 2024-05-01, which the sidebar is expected to write as "Business day 1 May 2024".
RecordedBusinessDay openDay() {
    const Json control = {
        {"id", "55555555-5555-4555-8555-555555555555"},
        {"state", "OPEN"},
        {"current_business_date", "2024-05-01"},
        {"active_stock_count_id", nullptr},
        {"business_day_opening_id", nullptr},
        {"row_version", "7"},
        {"pharmacy_id", kPharmacy},
        {"branch_id", kBranch},
        {"count_workflow_version", 2},
    };
    return {BranchDayControl::fromJson(control, kPharmacy, kBranch)};
}

class FakeMain : public MainFrameSource {
public:
    bool signedIn() const override { return signedIn_; }
    QString userName() const override { return userName_; }
    bool runtimeOpen() const override { return runtimeOpen_; }
    // Points into snapshot_ itself, so a test can change one field in place and call notify().
    // Assigning a new snapshot changes what the same pointer shows.
    const MainRuntimeSnapshot* snapshot() const override { return snapshot_ ? &*snapshot_ : nullptr; }
    bool busy() const override { return busy_; }
    bool uploadsPaused() const override { return uploadsPaused_; }
    // The watch exists from the start but is handed out only while the runtime is open, so reads_
    // has to stay 0 until then.
    NearExpiryWatch* nearExpiry() const override { return runtimeOpen_ ? watch_.get() : nullptr; }
    // Setting a field tells the frame nothing; the change is seen only after this signal.
    void notify() { emit changed(); }

    bool signedIn_ = true;
    QString userName_ = QStringLiteral("cairo.main");
    bool runtimeOpen_ = false;
    std::optional<MainRuntimeSnapshot> snapshot_;
    bool busy_ = false;
    bool uploadsPaused_ = false;
    // The runtime's watch over lots the test sets; nothing is ever marked shown.
    std::vector<NearExpiryLot> lots_;
    // Counts the reads the watch really makes, not how often the frame asks it.
    int reads_ = 0;
    // The watch calls back into this object and reads lots_ anew each time, so a test may change
    // the lots between reads. notShown returns all it is given, so every lot counts as new, and
    // the clock gives the same moment at each call.
    std::unique_ptr<NearExpiryWatch> watch_ = std::make_unique<NearExpiryWatch>(NearExpiryWatch::Operations{
        .read = [this]() -> QCoro::Task<std::vector<NearExpiryLot>> {
            ++reads_;
            // A copy: the lots stay the test's for the next read.
            std::vector<NearExpiryLot> read = lots_;
            co_return read;
        },
        .notShown = [](std::vector<NearExpiryLot> lots) -> QCoro::Task<std::vector<NearExpiryLot>> { co_return lots; },
        .markShown = [](std::vector<NearExpiryLot>) -> QCoro::Task<void> { co_return; },
        .now = [] { return UtcDateTime{}; },
    });
};

TEST(MainStatusChip, TheFirstRuleThatHoldsWins) {
    struct Case {
        const char* name;
        bool countGate;
        bool pausedByFailure;
        bool pausedByHealth;
        bool problem;
        std::int64_t pending;
        QString text;
        TvTone tone;
        // Rows that leave these out describe a Main that has synced, is set up and has a running
        // feed, so only the rows about those states spell them out.
        bool synced = true;
        bool setUp = true;
        bool feedStopped = false;
    };
    // The rows overlap on purpose to fix the order of the rules. An active count wins over a pause
    // and a problem; a pause wins over a problem with 3 waiting; a problem needs something
    // waiting, or the chip says Synced; a stopped feed wins over operations waiting.
    const Case cases[] = {
        {"count owns the gate, uploads paused", true, true, true, true, 3,
         QStringLiteral("Count active · business blocked"), TvTone::warn},
        {"paused by the last failure only", false, true, false, false, 0, QStringLiteral("Uploads paused"),
         TvTone::info},
        {"paused by the health", false, false, true, true, 3, QStringLiteral("Uploads paused"), TvTone::info},
        {"problem with 3 waiting", false, false, false, true, 3, QStringLiteral("Sync problem · 3 waiting"),
         TvTone::error},
        {"problem with none waiting", false, false, false, true, 0, QStringLiteral("Synced"), TvTone::ok},
        {"operations waiting", false, false, false, false, 2, QStringLiteral("Waiting for the next sync"),
         TvTone::warn},
        {"clean", false, false, false, false, 0, QStringLiteral("Synced"), TvTone::ok},
        {"nothing waiting, never synced", false, false, false, false, 0, QStringLiteral("Waiting for the next sync"),
         TvTone::warn, false},
        {"synced, first setup not finished", false, false, false, false, 0, QStringLiteral("Waiting for the next sync"),
         TvTone::warn, true, false},
        // The last clean sync was before the feed stopped at a change the Main refused.
        {"the feed stopped, nothing waiting", false, false, false, false, 0,
         QStringLiteral("Sync stopped · see Sync and recovery"), TvTone::error, true, true, true},
        {"the feed stopped, operations waiting", false, false, false, false, 2,
         QStringLiteral("Sync stopped · see Sync and recovery"), TvTone::error, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainRuntimeSnapshot snapshot;
        // The gate counts as owned because the key is there; rows without a count leave it out.
        if (c.countGate) snapshot.gates["COUNT"] = "count-owner";
        snapshot.uploadsPaused = c.pausedByHealth;
        snapshot.uploadProblem = c.problem;
        snapshot.pendingUploads = c.pending;
        // Rows differ in whether a clean sync is known at all, so one fixed moment serves them
        // all.
        if (c.synced) snapshot.lastCleanSync = UtcDateTime(std::chrono::microseconds(1'772'700'000'000'000));
        snapshot.bootstrapReady = c.setUp;
        if (c.feedStopped) snapshot.feedRefusal = FeedRefusal{"BRANCH_BATCH_STOCK", "s-1", "Transfer stock physical boundary differs"};
        // The pause after a failure is not part of the snapshot and goes in as an argument of its
        // own; either of the two pauses is enough for the words.
        EXPECT_EQ(mainSyncChipWords(snapshot, c.pausedByFailure), (ChipWords{c.text, c.tone}));
    }
    MainRuntimeSnapshot snapshot;
    EXPECT_EQ(mainDayChipWords(snapshot), (ChipWords{QStringLiteral("Day not open"), TvTone::neutral}));
    snapshot.businessDay = openDay();
    EXPECT_EQ(mainDayChipWords(snapshot), (ChipWords{QStringLiteral("Day open"), TvTone::ok}));
}

class MainFrameTest : public test::PreferencesTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the preferences are loaded from its file and the
        // frame is then built over them.
        test::PreferencesTest::SetUp();
        preferences_ = loadFollowed(file());
        frame_ = std::make_unique<MainFrame>(main_, *preferences_, [this](const QString& route) { routes_ << route; });
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the frame was given the preferences by
        // reference and must not outlive them.
        frame_.reset();
        preferences_.reset();
        test::PreferencesTest::TearDown();
    }

    MainFrame& at(int width, MainSection section = MainSection::sync, QWidget* page = nullptr) {
        // A test that needs no content of its own gets a plain label. Every page gets the same
        // object name, by which the tests find it inside the frame.
        if (page == nullptr) page = new QLabel(QStringLiteral("page"));
        page->setObjectName(QStringLiteral("page"));
        // The section's name tells the frame which entry to mark. Calling at() again presents a
        // new page in the same frame, which is how a test moves to another section.
        frame_->present(mainSectionInfo(section).name, page);
        showAt(*frame_, width, 800);
        settle();
        return *frame_;
    }

    template <typename T = QWidget>
    T* find(const QString& key) const {
        // Finds hidden widgets as well: a null means that there is no such widget, while being
        // shown has to be asked with isVisibleTo().
        return frame_->findChild<T*>(key);
    }

    QStringList chipTexts() const {
        QStringList texts;
        for (const StatusChip* chip : frame_->findChildren<StatusChip*>()) {
            if (chip->isVisibleTo(frame_.get())) texts << chip->label()->text();
        }
        // Sorted, so the expected lists stand in alphabetical order and not in that of the screen.
        // A text shown twice stays in the list twice.
        texts.sort();
        return texts;
    }

    void publish() {
        main_.runtimeOpen_ = true;
        // Starts from a fresh snapshot each time, so whatever a test changed in the last one is
        // gone. The values bring a chip each: 3 uploads waiting with a problem give "Sync problem
        // · 3 waiting", and an offset of 11 minutes gives the wrong clock.
        MainRuntimeSnapshot snapshot;
        snapshot.businessDay = openDay();
        snapshot.pendingUploads = 3;
        snapshot.uploadProblem = true;
        snapshot.serverOffset = std::chrono::microseconds(11min);
        main_.snapshot_ = snapshot;
        main_.notify();
        settle();
    }

    FakeMain main_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<MainFrame> frame_;
    QStringList routes_;
};

TEST_F(MainFrameTest, BeforeSignInThePageShowsAlone) {
    main_.signedIn_ = false;
    at(1280);
    // Signed out there is no shell around the page at all, so the sidebar is missing and not
    // merely hidden.
    EXPECT_EQ(find(QStringLiteral("frame-sidebar")), nullptr);
    ASSERT_NE(find(QStringLiteral("page")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("page"))->isVisibleTo(frame_.get()));

    main_.signedIn_ = true;
    main_.notify();
    settle();
    EXPECT_NE(find(QStringLiteral("frame-sidebar")), nullptr);
    ASSERT_NE(find(QStringLiteral("page")), nullptr) << "the page moves into the frame";
    EXPECT_TRUE(find(QStringLiteral("page"))->isVisibleTo(frame_.get()));
}

TEST_F(MainFrameTest, WithoutARuntimeOnlySyncOpensAndNoChipsShow) {
    at(1280);
    for (const MainSectionInfo& info : mainSections()) {
        SCOPED_TRACE(info.key.toStdString());
        auto* item = find<NavItem>(info.key);
        ASSERT_NE(item, nullptr);
        // Sync is the way to open a runtime again and has to work without one. It is also the page
        // at() presents by default, hence the only checked entry.
        EXPECT_EQ(item->isEnabled(), info.section == MainSection::sync);
        EXPECT_EQ(item->isChecked(), info.section == MainSection::sync);
        EXPECT_NE(find(info.key + QStringLiteral("-icon")), nullptr);
    }
    EXPECT_TRUE(chipTexts().isEmpty());
    EXPECT_EQ(find<TextView>(QStringLiteral("frame-title"))->text(), QStringLiteral("Main terminal / Sync and recovery"));
    EXPECT_EQ(find(QStringLiteral("main-clock-off-chip")), nullptr);

    find<NavItem>(QStringLiteral("main-open-sync"))->click();
    // click() on a disabled button emits nothing, so routes_ keeps only the route of the press
    // before.
    find<NavItem>(QStringLiteral("main-open-counter"))->click();
    EXPECT_EQ(routes_, QStringList{QStringLiteral("/main")}) << "a dimmed entry does nothing";
}

TEST_F(MainFrameTest, ASnapshotBringsTheChipsAndTheStatusLines) {
    at(1280, MainSection::orders);
    publish();
    EXPECT_TRUE(find<NavItem>(QStringLiteral("main-open-counter"))->isEnabled());
    // The top bar's three chips and the sidebar's two chip lines.
    EXPECT_EQ(chipTexts(), (QStringList{QStringLiteral("Clock is wrong"), QStringLiteral("Day open"),
                                        QStringLiteral("Sync problem · 3 waiting"),
                                        QStringLiteral("Sync problem · 3 waiting"),
                                        QStringLiteral("This computer's clock is wrong")}));
    QStringList muted;
    for (const TextView* text : find(QStringLiteral("frame-sidebar"))->findChildren<TextView*>()) muted << text->text();
    EXPECT_TRUE(muted.contains(QStringLiteral("Business day 1 May 2024")));
    // The sorted chip list cannot say where a text stands, so the sidebar's own lines are read
    // here; the user's name belongs there twice.
    EXPECT_EQ(muted.count(QStringLiteral("cairo.main")), 2) << "under the title and as the last line";

    // The clock chip leads to /main, the route of the Sync and recovery page.
    find<QAbstractButton>(QStringLiteral("main-clock-off-chip"))->click();
    EXPECT_EQ(routes_, QStringList{QStringLiteral("/main")});

    // An offset of 11 minutes raised the warning and 10 the other way does not. Chip and line both
    // have to go, not just hide, since find() would still see them.
    main_.snapshot_->serverOffset = std::chrono::microseconds(-10min);
    main_.notify();
    settle();
    EXPECT_EQ(find(QStringLiteral("main-clock-off-chip")), nullptr);
    EXPECT_EQ(find(QStringLiteral("main-clock-off-line")), nullptr);

    // A released session neither syncs nor keeps its day.
    main_.snapshot_->released = true;
    main_.notify();
    settle();
    // One in the top bar and one in the sidebar. The day chip is gone although the snapshot still
    // holds an open business day: the release overrides it.
    EXPECT_EQ(chipTexts(), (QStringList{QStringLiteral("Main session released"), QStringLiteral("Main session released")}));
}

TEST_F(MainFrameTest, LotsNotShownYetBadgeTheWriteOffsAndLeadThereByAChip) {
    for (int n = 0; n < 4; ++n) {
        main_.lots_.push_back(NearExpiryLot({.lotId = "lot-" + std::to_string(n), .expiresOn = "2024-06-01",
                                             .available = "1.000000", .daysLeft = 31}));
    }
    at(1280, MainSection::orders);
    // The lots are already set, so the zero comes from the closed runtime and not from an empty
    // list.
    EXPECT_EQ(main_.reads_, 0) << "no watch without a runtime";
    EXPECT_EQ(find(QStringLiteral("main-near-expiry-notice")), nullptr);
    publish();
    // Opening the runtime is enough for the first read, and the frame shows its result without a
    // second notify().
    EXPECT_EQ(main_.reads_, 1);
    auto* chip = find<QAbstractButton>(QStringLiteral("main-near-expiry-notice"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chipTexts().contains(QStringLiteral("4 lots expire within 2 months")));
    ASSERT_NE(find(QStringLiteral("main-open-write-offs-count")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("main-open-write-offs-count"))->isVisibleTo(frame_.get()));
    chip->click();
    EXPECT_EQ(routes_, QStringList{QStringLiteral("/main/write-offs")});
    // The frame asks on every build; the watch itself reads again only after its pause.
    main_.notify();
    settle();
    EXPECT_EQ(main_.reads_, 1);

    // The same frame moves on to the write-offs page with the runtime and the lots unchanged, so
    // only the section can make the chip go; the badge stays.
    at(1280, MainSection::writeOffs);
    EXPECT_EQ(find(QStringLiteral("main-near-expiry-notice")), nullptr) << "not on the write-offs page itself";
    EXPECT_NE(find(QStringLiteral("main-open-write-offs-count")), nullptr);
}

// The Main knows of lots once a Full Sync installs them or a routine sync applies them:
// the frame shows them then, not once the watch's pause is over.
TEST_F(MainFrameTest, LotsAFullSyncOrARoutineSyncBringsShowAtOnce) {
    const auto lot = [](int n) {
        return NearExpiryLot({.lotId = "lot-" + std::to_string(n), .expiresOn = "2024-06-01",
                              .available = "1.000000", .daysLeft = 20});
    };
    at(1280, MainSection::orders);
    publish();
    EXPECT_EQ(main_.reads_, 1) << "before the first install there is nothing to read";
    EXPECT_EQ(find(QStringLiteral("main-near-expiry-notice")), nullptr);

    // The lots alone would not be noticed within the pause. What makes the watch read again is the
    // new checkpoint and revision in the snapshot.
    main_.lots_ = {lot(1)};
    main_.snapshot_->checkpointId = "checkpoint-1";
    main_.snapshot_->appliedRevision = "7";
    main_.notify();
    settle();
    EXPECT_EQ(main_.reads_, 2) << "the installed checkpoint is read at once";
    EXPECT_TRUE(chipTexts().contains(QStringLiteral("1 lot expires within 2 months")));
    main_.notify();
    settle();
    EXPECT_EQ(main_.reads_, 2) << "nothing new: the pause holds";

    main_.lots_.push_back(lot(2));
    // The checkpoint stays as it was: a higher revision is enough for a new read.
    main_.snapshot_->appliedRevision = "8";
    main_.notify();
    settle();
    EXPECT_EQ(main_.reads_, 3) << "the server's changes are read at once";
    QStringList badges;
    for (QWidget* badge : frame_->findChildren<QWidget*>(QStringLiteral("main-open-write-offs-count"))) {
        if (badge->isVisibleTo(frame_.get())) badges << badge->findChild<TextView*>()->text();
    }
    // Comparing the whole list checks two things at once, that exactly one badge is shown and that
    // it says 2.
    EXPECT_EQ(badges, QStringList{QStringLiteral("2")});
}

// What the Main shows changes where it stands, at every form: the status chips, the near-expiry chip and badge
// and the status lines. The page and the field being typed in it stay where they were, shown, with focus and text.
TEST_F(MainFrameTest, ANewStatusChangesTheChipsInPlaceUnderAFieldBeingTyped) {
    const auto lot = [] {
        return NearExpiryLot({.lotId = "lot-1", .expiresOn = "2024-06-01", .available = "1.000000", .daysLeft = 20});
    };
    // One width for each form: with sidebar, with drawer, and the phone.
    for (const int width : {1280, 700, 480}) {
        SCOPED_TRACE(width);
        // FakeMain and the frame live through all widths, so what the last steps of a pass set is
        // taken back here. The snapshot needs no such care, as publish() replaces it.
        main_.lots_.clear();
        main_.uploadsPaused_ = false;
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        at(width, MainSection::orders, page);
        publish();
        frame_->activateWindow();
        // Keyboard focus is given only in an active window; without this wait hasFocus() below
        // could fail for reasons outside the frame.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Amo"));
        std::vector<QPointer<QWidget>> holders;
        // Collects each parent between the page and the frame. A QPointer turns null when its
        // widget is destroyed, so a shell built again shows at the end even if the new one looks
        // the same.
        for (QWidget* holder = page->parentWidget(); holder != frame_.get(); holder = holder->parentWidget()) {
            holders.emplace_back(holder);
        }
        // Every chip the shell holds, in the top bar and among the status lines, shown or folded away.
        const auto chips = [this] {
            QStringList texts;
            for (const StatusChip* chip : frame_->findChildren<StatusChip*>()) texts << chip->label()->text();
            return texts;
        };
        const auto badge = [this] {
            QStringList shown;
            for (QWidget* count : frame_->findChildren<QWidget*>(QStringLiteral("main-open-write-offs-count"))) {
                // isHidden() looks at the badge's own state and not at its parents, so a badge
                // inside a closed "More" sheet can still count; isVisibleTo() would leave it out.
                if (!count->isHidden()) shown << count->findChild<TextView*>()->text();
            }
            return shown;
        };
        struct Step {
            const char* name;
            std::function<void()> change;
            // An empty text means that there is nothing to look for at this width.
            QString shows;
            QString gone;
        };
        // The steps build on each other and must keep their order: each `gone` text comes from the
        // state that an earlier step left, and the lot of the third is still there for the badge
        // check after the last.
        const Step steps[] = {
            {"more waiting", [this] { main_.snapshot_->pendingUploads = 5; }, QStringLiteral("Sync problem · 5 waiting"),
             QStringLiteral("Sync problem · 3 waiting")},
            {"the problem clears",
             [this] {
                 main_.snapshot_->uploadProblem = false;
                 main_.snapshot_->pendingUploads = 2;
             },
             QStringLiteral("Waiting for the next sync"), QStringLiteral("Sync problem · 5 waiting")},
            {"a checkpoint brings a lot",
             [&] {
                 main_.lots_ = {lot()};
                 // The watch has already seen the checkpoint of the width before. With the width
                 // in its name this one is new, and the lots are read again.
                 main_.snapshot_->checkpointId = "checkpoint-" + std::to_string(width);
             },
             // The phone has no top bar: its badge alone tells.
             width >= SidebarShell::phoneBelow ? QStringLiteral("1 lot expires within 2 months") : QString(),
             QStringLiteral("Sync problem · 5 waiting")},
            {"uploads pause", [this] { main_.uploadsPaused_ = true; }, QStringLiteral("Uploads paused"),
             QStringLiteral("Waiting for the next sync")},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Taken anew in each step and compared in the frame's coordinates, so a shift of any
            // parent counts as well as one of the page itself.
            const QPoint placed = page->mapTo(frame_.get(), QPoint());
            step.change();
            main_.notify();
            // Asked before the event loop runs again. After settle() the page could be back in
            // place, and a flicker of one turn would go unseen.
            EXPECT_TRUE(page->isVisible()) << "the page is hidden for a turn";
            test::layOutPending();
            EXPECT_EQ(page->mapTo(frame_.get(), QPoint()), placed) << "the page moves for a turn";
            settle();
            EXPECT_TRUE(page->isVisible());
            // A widget given to deleteLater() stays a child until its deferred delete is handled,
            // and chips() would still find its old text. It also lets the holders' pointers turn
            // null if the shell was thrown away.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QStringList texts = chips();
            if (!step.shows.isEmpty()) EXPECT_TRUE(texts.contains(step.shows)) << texts.join(',').toStdString();
            EXPECT_FALSE(texts.contains(step.gone)) << texts.join(',').toStdString();
        }
        EXPECT_EQ(badge(), QStringList{QStringLiteral("1")});
        for (const QPointer<QWidget>& holder : holders) EXPECT_NE(holder, nullptr) << "the shell was built again";
        EXPECT_EQ(find(QStringLiteral("page")), page);
        EXPECT_TRUE(field->hasFocus());
        // The letter lands behind "Amo" only if both the focus and the caret survived all four
        // steps.
        QTest::keyClicks(field, QStringLiteral("x"));
        EXPECT_EQ(field->text(), QStringLiteral("Amox"));
    }
}

// Counts what a page and its field would lose if the shell were built again around them.
class LossWatch : public QObject {
public:
    LossWatch(QWidget& page, QWidget& field) {
        // Installed on both, since either may be hidden or lose focus without the other. Qt drops
        // the filter when this object is destroyed at the end of a pass.
        page.installEventFilter(this);
        field.installEventFilter(this);
    }
    int hides = 0;
    int focusOuts = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The counts catch a loss that is made good at once: a field hidden and shown again, or
        // focused again, looks untouched when it is only asked at the end.
        if (event->type() == QEvent::Hide) ++hides;
        if (event->type() == QEvent::FocusOut) ++focusOuts;
        // False lets the event go on to its widget, so watching changes nothing.
        return false;
    }
};

// What a navigation item shows of its entry's state.
struct ItemLook {
    bool enabled;
    Qt::CursorShape cursor;
    QColor icon;
    QColor label;
    // Compares all four at once, so an entry that comes back with the right state but a wrong
    // colour or cursor still fails.
    friend bool operator==(const ItemLook&, const ItemLook&) = default;
};

// A sync starting and ending turns every entry off and on again where it stands, in the sidebar, the phone bar and
// the "More" sheet, open or not: the page and the field being typed in it are never hidden nor lose focus, text or
// caret, and the items' look, cursor and clicks follow their state.
TEST_F(MainFrameTest, ASyncStartingAndEndingTurnsTheEntriesOffAndOnInPlaceUnderAFieldBeingTyped) {
    for (const int width : {1280, 480}) {
        SCOPED_TRACE(width);
        main_.busy_ = false;
        routes_.clear();
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        at(width, MainSection::orders, page);
        publish();
        // Clears away what publish() replaced before the first count, or items waiting for
        // deletion would be taken for entries.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Amo"));
        // A caret in the middle is a stricter test than one at the end, where a field that is
        // filled again might put it anyway.
        field->setCursorPosition(1);
        std::vector<QPointer<QWidget>> holders;
        for (QWidget* holder = page->parentWidget(); holder != frame_.get(); holder = holder->parentWidget()) {
            holders.emplace_back(holder);
        }
        // Every item of every entry the shell holds, with what it shows of its state.
        const auto looks = [this] {
            std::vector<std::pair<QAbstractButton*, ItemLook>> all;
            for (const MainSectionInfo& info : mainSections()) {
                // The search covers the whole frame, closed sheet included. Each item has to hold
                // an icon and a text, as their colours are read without a check.
                for (QAbstractButton* item : frame_->findChildren<QAbstractButton*>(info.key)) {
                    all.push_back({item, {item->isEnabled(), item->cursor().shape(),
                                          item->findChild<IconGlyph*>()->color().resolve(),
                                          item->findChild<TextView*>()->textStyle().resolvedColor()}});
                }
            }
            return all;
        };
        const auto before = looks();
        // One item for each section, so on the phone an entry stands either in the bar or in the
        // sheet, never in both. The comparisons by index below rely on this.
        ASSERT_EQ(before.size(), mainSections().size());
        // Set up only now, so the hiding and focusing done while the page was placed do not count.
        LossWatch watch(*page, *field);
        const auto turn = [&](bool busy) {
            main_.busy_ = busy;
            main_.notify();
            // Checked straight after the signal, before settle() could put a hidden page back.
            EXPECT_TRUE(page->isVisible()) << "the page is hidden for a turn";
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        turn(true);
        const auto off = looks();
        ASSERT_EQ(off.size(), before.size()) << "the items were made again";
        // The "More" sheet is made again with the status lines it holds; every other item stays the same widget.
        const auto inSheet = [](const QAbstractButton* item) {
            return item->parentWidget()->objectName() == QStringLiteral("phone-more");
        };
        for (std::size_t i = 0; i < off.size(); ++i) {
            SCOPED_TRACE(off[i].first->objectName().toStdString());
            // Both lists follow the order of mainSections(), so the same index is the same entry.
            // The pointers must match as well as the look, except in the sheet.
            if (!inSheet(off[i].first)) EXPECT_EQ(off[i].first, before[i].first);
            EXPECT_FALSE(off[i].second.enabled);
            // The look of an entry that cannot open, the same for the selected one as for the others.
            EXPECT_EQ(off[i].second.icon, off[i].second.label);
            // Without this the pair of equal colours above would also hold for an item that never
            // changed.
            EXPECT_NE(off[i].second.icon, before[i].second.icon);
            // The cells of the phone bar are buttons but not NavItems, and the cursor is asked
            // only of NavItems.
            if (qobject_cast<NavItem*>(off[i].first) != nullptr) EXPECT_EQ(off[i].second.cursor, Qt::ArrowCursor);
        }
        EXPECT_TRUE(find(QStringLiteral("frame-busy-bar"))->isVisible());
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->cursorPosition(), 1);

        turn(false);
        const auto on = looks();
        ASSERT_EQ(on.size(), before.size());
        for (std::size_t i = 0; i < on.size(); ++i) {
            if (!inSheet(on[i].first)) EXPECT_EQ(on[i].first, before[i].first);
            // Compared with the look before the sync, so the selected entry has to get its own
            // colours back too.
            EXPECT_EQ(on[i].second, before[i].second) << on[i].first->objectName().toStdString();
        }
        EXPECT_EQ(watch.hides, 0) << "the page or the field was hidden";
        EXPECT_EQ(watch.focusOuts, 0) << "the field lost its focus";
        for (const QPointer<QWidget>& holder : holders) EXPECT_NE(holder, nullptr) << "the shell was built again";
        EXPECT_EQ(find(QStringLiteral("page")), page);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->cursorPosition(), 1);
        QTest::keyClicks(field, QStringLiteral("x"));
        // With the caret still after the A, the x gives "Axmo"; a caret moved to the end would
        // give "Amox".
        EXPECT_EQ(field->text(), QStringLiteral("Axmo"));

        // A press on an entry while the sync runs opens nothing; once it ended, it opens its section.
        auto* sale = find<QAbstractButton>(mainSectionInfo(MainSection::sale).key);
        turn(true);
        QTest::mouseClick(sale, Qt::LeftButton);
        // Still empty, since routes_ was cleared at the start of this width and nothing was
        // pressed before.
        EXPECT_EQ(routes_, QStringList());
        turn(false);
        QTest::mouseClick(sale, Qt::LeftButton);
        EXPECT_EQ(routes_, QStringList{mainSectionInfo(MainSection::sale).route});

        if (width < SidebarShell::phoneBelow) {
            QTest::mouseClick(find<QAbstractButton>(QStringLiteral("phone-nav-more")), Qt::LeftButton);
            settle();
            // Looks the item up anew at each call: the sheet is made again when the state changes,
            // and a pointer kept from before would then point at a deleted widget.
            const auto reports = [this] {
                QWidget* sheet = find(QStringLiteral("phone-more"));
                EXPECT_TRUE(sheet->isVisibleTo(frame_.get())) << "the open sheet stays open";
                return sheet->findChild<NavItem*>(mainSectionInfo(MainSection::reports).key);
            };
            ASSERT_TRUE(reports()->isEnabled());
            // Now the sheet is open while the sync starts and ends, so its new content has to
            // appear in a sheet that stays on screen.
            turn(true);
            EXPECT_FALSE(reports()->isEnabled());
            turn(false);
            EXPECT_TRUE(reports()->isEnabled());
        }
    }
}

// The badge takes its room beside the label: "Expiry write-offs" stays on one line at both desks.
// The Arabic label alone is wider than the sidebar leaves beside a badge, so there it takes its two lines whole.
TEST_F(MainFrameTest, TheBadgeKeepsItsEntryOnOneLine) {
    // Twelve lots give a badge of two digits, which leaves the label less room than a single one.
    for (int n = 0; n < 12; ++n) {
        main_.lots_.push_back(NearExpiryLot({.lotId = "lot-" + std::to_string(n), .expiresOn = "2024-06-01",
                                             .available = "1.000000", .daysLeft = 20}));
    }
    for (const bool arabic : {false, true}) {
        ASSERT_TRUE(test::useLook(*preferences_, arabic, false));
        for (const QSize desk : {QSize(1280, 680), QSize(1366, 728)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(arabic).arg(desk.width()).toStdString());
            // The app's text grows with its window, as the desk shows it.
            ToveraLook::instance().setTextScaler(ToveraTextScaler(1, ToveraTextScaler::stepForWidth(desk.width())));
            at(desk.width(), MainSection::orders);
            publish();
            // at() has shown the frame 800 high; this sets the height of the desk under test.
            showAt(*frame_, desk.width(), desk.height());
            settle();
            auto* entry = find(QStringLiteral("main-open-write-offs"));
            ASSERT_NE(entry, nullptr);
            auto* badge = find(QStringLiteral("main-open-write-offs-count"));
            ASSERT_NE(badge, nullptr);
            // 44 is the height of an entry with one line of text, so a wrapped label shows as a
            // taller item. Arabic is left out because two lines are right there.
            if (!arabic) EXPECT_EQ(entry->height(), 44) << "the label wraps beside the badge";
            test::expectTextsWhole(*entry);
        }
    }
    // The scaler belongs to the shared look, and the larger text would change the sizes in later
    // tests.
    ToveraLook::instance().setTextScaler(ToveraTextScaler());
}

TEST_F(MainFrameTest, WhileBusyNothingOpensAndTheBusyLineRuns) {
    at(1280);
    publish();
    main_.busy_ = true;
    main_.notify();
    settle();
    // Sync is off here too, although it is the one entry that opens without a runtime.
    for (const MainSectionInfo& info : mainSections()) EXPECT_FALSE(find<NavItem>(info.key)->isEnabled());
    ASSERT_NE(find(QStringLiteral("frame-busy-bar")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("frame-busy-bar"))->isVisibleTo(frame_.get()));
}

TEST_F(MainFrameTest, OnAPhoneFourSectionsStayInTheBarAndTheRestAreInMore) {
    at(480, MainSection::recall);
    publish();
    EXPECT_EQ(find(QStringLiteral("frame-sidebar")), nullptr);
    ASSERT_NE(find(QStringLiteral("phone-header")), nullptr);
    for (const char* key : {"main-open-counter", "main-open-orders", "main-open-receiving", "main-open-count"}) {
        auto* cell = find<QAbstractButton>(QString::fromLatin1(key));
        ASSERT_NE(cell, nullptr) << key;
        // The page is recall, which has no cell in the bar, so no cell may be checked and "More"
        // is checked in its place.
        EXPECT_FALSE(cell->isChecked());
    }
    auto* more = find<QAbstractButton>(QStringLiteral("phone-nav-more"));
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isChecked()) << "recall is in the sheet";
    more->click();
    settle();
    QWidget* sheet = find(QStringLiteral("phone-more"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisibleTo(frame_.get()));
    // All entries but the four in the bar. A section added outside the bar changes this number.
    EXPECT_EQ(sheet->findChildren<NavItem*>().size(), 9);
    EXPECT_TRUE(windowOverlayOver(*find(QStringLiteral("page")))) << "a scan under the sheet is silent";
    EXPECT_TRUE(test::saveScreenImage(frame_.get(), QStringLiteral("main-frame"), QStringLiteral("phone-more")));
    sheet->findChild<NavItem*>(QStringLiteral("main-open-reports"))->click();
    EXPECT_EQ(routes_, QStringList{QStringLiteral("/main/reports")});
    // The sheet is closed by the choice of an entry and not by a new page, as the route is only
    // noted here and nothing is presented.
    EXPECT_FALSE(sheet->isVisibleTo(frame_.get())) << "the sheet closes first";
    EXPECT_FALSE(windowOverlayOver(*find(QStringLiteral("page"))));

    // From recall to count, a section with a cell of its own: the mark has to move from "More" to
    // that cell.
    at(480, MainSection::count);
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("main-open-count"))->isChecked());
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("phone-nav-more"))->isChecked());
}

TEST_F(MainFrameTest, OnAMediumWindowTheMenuOpensTheSidebarInADrawer) {
    // 700 lies between 600 and 899, the range where the sidebar gives way to a menu button.
    at(700, MainSection::sale);
    publish();
    EXPECT_EQ(find(QStringLiteral("frame-sidebar")), nullptr);
    auto* menu = find<QAbstractButton>(QStringLiteral("frame-menu"));
    ASSERT_NE(menu, nullptr);
    menu->click();
    settle();
    QWidget* drawer = find(QStringLiteral("frame-drawer"));
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->isVisibleTo(frame_.get()));
    EXPECT_EQ(drawer->width(), 304);
    EXPECT_TRUE(windowOverlayOver(*find(QStringLiteral("page")))) << "a scan under the drawer is silent";
    // Looked up inside the drawer and not in the whole frame, so the height below is that of the
    // drawer's own item.
    auto* sync = drawer->findChild<NavItem*>(QStringLiteral("main-open-sync"));
    ASSERT_NE(sync, nullptr);
    EXPECT_GE(sync->height(), 48) << "44-high items grow to 48 in the drawer";
    EXPECT_TRUE(test::saveScreenImage(frame_.get(), QStringLiteral("main-frame"), QStringLiteral("drawer")));
    sync->click();
    EXPECT_EQ(routes_, QStringList{QStringLiteral("/main")});
    // The drawer closes on the press itself; the overlay check after it makes sure that scans
    // reach the page again.
    EXPECT_FALSE(drawer->isVisibleTo(frame_.get()));
    EXPECT_FALSE(windowOverlayOver(*find(QStringLiteral("page"))));
}

TEST_F(MainFrameTest, EveryFormInBothLanguagesAndThemes) {
    const std::pair<int, const char*> widths[] = {{480, "phone"}, {760, "medium"}, {1280, "wide"}};
    for (bool arabic : {false, true}) {
        for (bool dark : {false, true}) {
            // The look is changed through the preferences the frame was built with. The frame
            // itself stays the same through all twelve combinations, so language and theme have to
            // take hold on a living one.
            ASSERT_TRUE(test::useLook(*preferences_, arabic, dark));
            for (const auto& [width, form] : widths) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(arabic).arg(dark).arg(width).toStdString());
                at(width, MainSection::orders);
                publish();
                // Arabic and English differ in length, so the fit of labels and texts is checked
                // in each combination and not only by the saved image.
                test::expectButtonLabelsFit(*frame_);
                test::expectTextsWhole(*frame_);
                EXPECT_TRUE(test::saveScreenImage(frame_.get(), QStringLiteral("main-frame"),
                                                  QString::fromLatin1(form)));
                if (width == 1280) {
                    QWidget* sidebar = find(QStringLiteral("frame-sidebar"));
                    ASSERT_NE(sidebar, nullptr);
                    // Mapped into the frame, as x() alone would be relative to the sidebar's
                    // parent. In Arabic the layout is mirrored: a sidebar of 240 starts at 1040
                    // and ends at 1280.
                    const int x = sidebar->mapTo(frame_.get(), QPoint(0, 0)).x();
                    if (arabic) {
                        EXPECT_EQ(x + sidebar->width(), 1280) << "the sidebar stands at the right";
                        EXPECT_EQ(find<TextView>(QStringLiteral("frame-title"))->text(),
                                  QStringLiteral("المحطة الرئيسية / الطلبات"));
                    } else {
                        EXPECT_EQ(x, 0);
                    }
                    // 1280 lies between 1200 and 1439, where the sidebar is 240 wide in either
                    // direction of writing.
                    EXPECT_EQ(sidebar->width(), 240);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovera
