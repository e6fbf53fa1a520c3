// The count-and-day page: its parts in the states a snapshot can put them in,
// and the page over a real runtime against the fake cloud.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "features/main/count_day_parts.h"
#include "features/main/count_editor_panel.h"
#include "features/main/count_lines_list.h"
#include "features/main/count_numbers.h"
#include "features/main/main_count_day_screen.h"
#include "features/main/count_allocation_editor.h"
#include "features/main/main_count_fixture.h"
#include "features/main/main_status_words.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/json.h"
#include "support/event_loop_wait.h"
#include "support/list_rows.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/screen_presses.h"
#include "support/pending_layouts.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_text_scaler.h"
#include "ui/design/tv_button.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

const MainStoreScope kScope("6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a1001", "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a1002",
                            "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a1003");

// Builds the answer the service would give for a count, without lines, and reads it back under the
// same pharmacy, branch and terminal that its text names. Only type, status and version vary, the
// version being text and not a number.
StockCountReadback countOf(const std::string& type, const std::string& status, const std::string& version = "1") {
    const Json answer{{"id", "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a1004"},
                      {"pharmacy_id", kScope.pharmacyId()},
                      {"branch_id", kScope.branchId()},
                      {"terminal_id", kScope.terminalId()},
                      {"count_type", type},
                      {"status", status},
                      {"business_date", "2025-03-05"},
                      {"row_version", version},
                      {"workflow_version", 2}};
    return StockCountReadback(answer.dump(), kScope.pharmacyId(), kScope.branchId(), kScope.terminalId());
}

// Every text the widget shows, in order, joined with "|".
std::string textsOf(const QWidget& widget) {
    // Visibility plays no part in findChildren, so texts can be read from a page that was never
    // shown, and hidden ones are included as well. Two widget types carry text here, and both are
    // asked.
    QStringList texts;
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (auto* view = qobject_cast<TextView*>(child)) texts << view->text();
        if (auto* fitted = qobject_cast<FittedText*>(child)) texts << fitted->text();
    }
    return texts.join(u'|').toStdString();
}

// Searches at any depth and gives null if there is none. It does not ask whether the button is
// visible.
TvButton* button(const QWidget& widget, const char* key) {
    return widget.findChild<TvButton*>(QString::fromLatin1(key));
}

// An action that only notes its name. The log is held by reference and must outlive the widget
// that keeps the action; the name is copied.
BusyButton::Action pressed(std::vector<std::string>& log, std::string what) {
    return [&log, what]() -> QCoro::Task<void> {
        log.push_back(what);
        co_return;
    };
}

class CountDayPartsTest : public LookTest {};

TEST_F(CountDayPartsTest, EachSnapshotStateShowsItsTilesChecksAndButtons) {
    // Each snapshot is a copy of an earlier one with little changed, so a new field set here
    // reaches those made from it. The chain is held, then cycle, then review and fresh, and from
    // fresh the last two.
    MainRuntimeSnapshot held;
    held.lastSequence = "4";
    held.bootstrapReady = true;
    held.gates = {{"LEASE", "main"}, {"COUNT", "c-1"}};
    MainRuntimeSnapshot cycle = held;
    // The COUNT gate goes away here, so in the later snapshots a blocked day comes from the count
    // itself and not from the gate.
    cycle.gates = {{"LEASE", "main"}};
    cycle.count = countOf("CYCLE", "DRAFT");
    MainRuntimeSnapshot review = cycle;
    review.count = countOf("INITIAL", "PENDING_REVIEW");
    MainRuntimeSnapshot fresh = cycle;
    // Back to no count, but with synced data and only the LEASE gate: the state of a branch ready
    // for its first count.
    fresh.count.reset();
    MainRuntimeSnapshot returnOpen = fresh;
    returnOpen.unresolvedPaidReturn = true;
    MainRuntimeSnapshot counted = fresh;
    counted.dayCountTaken = true;

    struct Case {
        const char* name;
        const MainRuntimeSnapshot* snapshot;
        // Compared by position: the business day, the count's review and the readiness to open.
        std::vector<std::string> tiles;
        std::vector<std::string> shown;
        bool starts;
        // The type whose start button is the primary one. The empty text matches neither type, so
        // then both buttons must be something else.
        const char* recommended;
    };
    const std::vector<Case> cases{
        {"no snapshot", nullptr, {"Not opened", "No Count", "Not ready"},
         {"First setup not finished · press Full Sync", "Run Full Sync first", "Business gate open"}, false, ""},
        // Whether a count may start under a held gate is the Main's count rules' call, not the page's.
        {"held count gate without a count", &held, {"Not opened", "No Count", "Blocked"},
         {"Routine sync verified"}, true, "INITIAL"},
        {"cycle count", &cycle, {"Cycle Count", "Counting on Main", "Blocked"},
         {"Active Count · ", "Cycle Count · "}, false, ""},
        {"first count in review without a day", &review, {"Starting stock count", "Waiting for review", "Blocked"},
         {"Waits for the owner's approval of the first Count", "Waiting for Count review"}, false, ""},
        {"new branch ready", &fresh, {"Not opened", "No Count", "Ready"}, {"Business gate open", "Needs a finished Count"},
         true, "INITIAL"},
        {"paid return not recorded", &returnOpen, {"Not opened", "No Count", "Not ready"},
         {"Paid return not recorded · finish it on Paid returns"}, false, ""},
        {"the day's Count applied", &counted, {"Not opened", "No Count", "Not ready"},
         {"This business day's Count is done · the next starts on the next day"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CountDayFacts facts{.snapshot = c.snapshot, .busy = false, .runtimeHeld = true};
        // Declared before the page because the actions inside the page's buttons refer to it.
        std::vector<std::string> log;
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        std::vector<KpiTile*> tiles = countDayTiles(facts);
        // The layout hands each tile over to the page, which deletes it at the end of the case.
        for (QWidget* tile : tiles) layout->addWidget(tile);
        layout->addWidget(countStartPanel(facts, [&log](std::string type) { return pressed(log, type); }));
        layout->addWidget(businessDayPanel(facts, pressed(log, "open"), pressed(log, "again")));
        ASSERT_EQ(tiles.size(), 3u);
        for (std::size_t n = 0; n < 3; ++n) EXPECT_NE(textsOf(*tiles[n]).find(c.tiles[n]), std::string::npos) << n;
        const std::string all = textsOf(page);
        for (const std::string& text : c.shown) EXPECT_NE(all.find(text), std::string::npos) << text;
        // A cycle count can be shown when one is running, but the page does not offer to start
        // one.
        EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("count-option-CYCLE")), nullptr);
        for (const char* type : {"INITIAL", "FULL"}) {
            TvButton* start = button(page, (std::string("count-start-") + type).c_str());
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->isEnabled(), c.starts) << type;
            // Compares two yes-or-no answers, so a wrongly highlighted button fails just as a
            // missing highlight does.
            EXPECT_EQ(start->buttonStyle().kind == TvButtonKind::primary, std::string(type) == c.recommended) << type;
        }
        // None of these cases lets the day open, not even the new branch whose tile says Ready,
        // since that one still needs a finished count.
        EXPECT_FALSE(button(page, "main-open-day")->isEnabled());
    }
    // A held COUNT gate is named among the checks.
    const CountDayFacts facts{.snapshot = &held, .busy = false, .runtimeHeld = true};
    // The panel has no parent here, so the pointer owns it.
    std::unique_ptr<QWidget> panel(countStartPanel(facts, [](std::string) { return BusyButton::Action{}; }));
    EXPECT_NE(textsOf(*panel).find(gateWords("COUNT").first.toStdString()), std::string::npos);
}

TEST(CountNumbers, FractionsLoseTheirTrailingZerosAndMoneyKeepsTwoDecimals) {
    // Plain numbers lose their trailing zeros, and money then fills up to two decimals: 7.5000
    // gives 7.5 and 7.50. Digits are never rounded away, so 12.3456 stays. Text that is not a pure
    // decimal comes back untouched, as the empty text and the one ending in a line break show.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases{
        {"0.000000", "0", "0.00"},       {"12.500000", "12.5", "12.50"}, {"12.000000", "12", "12.00"},
        {"7.5000", "7.5", "7.50"},       {"12.3456", "12.3456", "12.3456"}, {"100", "100", "100.00"},
        {"", "", ""},                    {"10.50\n", "10.50\n", "10.50\n"},
    };
    for (const auto& [text, plain, money] : cases) {
        EXPECT_EQ(plainDecimal(QString::fromLatin1(text)), QString::fromLatin1(plain)) << text;
        EXPECT_EQ(moneyDecimal(QString::fromLatin1(text)), QString::fromLatin1(money)) << text;
    }
}


// The page in a window over a Main of a new branch, driven by its buttons.
class MainCountDayScreenTest : public MainCountTest {
protected:
    // The first of the branch's stocks. scrolledToRecord() builds the same id for its line number
    // 1.
    static constexpr const char* kStock = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0101";

    // The window goes first because its page works on the controller that the base class takes
    // down. The look is shared by the whole program, so a test that stopped in the middle of its
    // images must not leave Arabic or the dark theme to the next one.
    void TearDown() override {
        window_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        MainCountTest::TearDown();
    }
    // Call this after signing in or starting a count, as the page is built on the controller of
    // that moment. It does not wait for anything the page then reads, so tests wait for what they
    // need.
    void open() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MainCountDayScreen(*controller_));
        window_->resize(1280, 900);
        window_->show();
        QApplication::processEvents();
    }
    // Presses a button as a user would. The target is looked up in each round of the wait because
    // the page may replace it, and a button that stays disabled fails here. Afterwards the
    // controller is idle, but pointers taken before the call may belong to widgets since replaced.
    // It uses fatal assertions, so callers wrap it to stop with it.
    void click(const QString& key) {
        TvButton* target = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            target = window_->findChild<TvButton*>(key);
            return target && target->isVisible() && target->isEnabled();
        })) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        QApplication::processEvents();
    }
    // Finds a field by name whether or not it is visible; null tells that its block was not made.
    QLineEdit* field(const QString& key) const { return window_->findChild<QLineEdit*>(key); }
    CountEditorPanel* editor() const { return window_->findChild<CountEditorPanel*>(); }
    // The page in both languages and themes, narrow and wide.
    void shoot(const QString& name) {
        // Two themes, two languages and three sizes make twelve images. Applying a look may build
        // widgets again, so callers have to look up theirs after this returns.
        for (const bool dark : {false, true})
            for (const char* locale : {"en", "ar"}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                // 1032: the page beside the Main's 240 px sidebar in a 1280 px window, less the frame's scroll bar.
                for (const QSize size : {QSize(560, 1300), QSize(1032, 1000), QSize(1280, 1000)}) {
                    // The text grows with the window the page stands in, the sidebar's 240 px beside a wide page.
                    const int window = size.width() < 900 ? size.width() : size.width() + 240;
                    // The text step follows the whole window and not just the page: a page of 560
                    // counts as 560, one of 1032 as 1272 and one of 1280 as 1520.
                    ToveraLook::instance().setTextScaler(ToveraTextScaler(1, ToveraTextScaler::stepForWidth(window)));
                    ASSERT_TRUE(resizeForImage(*window_, size));
                    expectButtonLabelsFit(*window_);
                    expectWordsWhole(*window_);
                    // Beside a count's words, its start button keeps its label on one line.
                    for (TvButton* start : window_->findChildren<TvButton*>(QRegularExpression(QStringLiteral("^count-start-")))) {
                        // On the narrow page a start label may take more lines, so only the two
                        // wide sizes are held to this.
                        if (size.width() >= 900 && start->isVisible()) {
                            EXPECT_GE(start->width(), start->sizeHint().width()) << start->text().toStdString() << " wraps";
                        }
                    }
                    // The day's button keeps its label on one line from the desk's width.
                    if (size.width() >= 1032) {
                        auto* open = window_->findChild<TvButton*>(QStringLiteral("main-open-day"));
                        ASSERT_TRUE(open);
                        EXPECT_GE(open->width(), open->sizeHint().width()) << open->text().toStdString() << " wraps";
                    }
                    // 560 is narrow, 1032 is desk and 1280 is wide; the variant keeps the three
                    // images of a look apart.
                    const char* variant = size.width() < 900 ? "narrow" : size.width() < 1280 ? "desk" : "wide";
                    ASSERT_TRUE(saveScreenImage(window_.get(), "count-day-" + name, variant));
                }
            }
        // Back to English, the light theme and the normal text, as the steps after an image
        // compare English words. The window is left 1280 by 1000, not at the size open() gave it.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ToveraLook::instance().setTextScaler(ToveraTextScaler());
        ASSERT_TRUE(resizeForImage(*window_, QSize(1280, 1000)));
    }
    // An INITIAL count with more lines than the editor's list shows, the page open at 1280x720 and scrolled so that
    // the chosen line's "Record quantity" is in view; answers that button.
    TvButton* scrolledToRecord() {
        startCount("INITIAL");
        // Fatal assertions cannot stop a function that returns a value, so a failure inside
        // startCount() is asked for here and passed on as null.
        if (HasFatalFailure()) return nullptr;
        for (int n = 1; n <= 10; ++n) {
            const std::string stock = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a01" + QString::number(n).rightJustified(2, u'0').toStdString();
            runTask(controller_->recordCountLine(CountEntryRequest({}, newId(), rowVersion(), false, std::nullopt, "2", stock)));
            // Each recorded line moves the count's row version, and the next entry has to name the
            // current one. Without this read the second line would go out with an old version.
            runTask(controller_->readCount());
        }
        open();
        window_->resize(1280, 720);
        settlePage();
        TvButton* record = nullptr;
        const bool shown = waitUntil([&] {
            // Only the chosen line has its block, so one visible record button is expected. The
            // page may still be reading its lines, hence the wait.
            for (TvButton* each : window_->findChildren<TvButton*>()) {
                if (each->objectName().startsWith(QStringLiteral("count-record-")) && each->isVisible()) record = each;
            }
            return record != nullptr;
        });
        if (!shown) return nullptr;
        // Scrolls the page, not the list of lines, so that the button can be pressed where it
        // stands.
        scroll()->ensureWidgetVisible(record);
        settlePage();
        return record;
    }
    QScrollArea* scroll() const { return window_->findChild<QScrollArea*>(QStringLiteral("count-day-scroll")); }
    // Whether the widget shows whole inside the page's scrolled view.
    bool inView(const QWidget& widget) const {
        QWidget* viewport = scroll()->viewport();
        // The widget's whole rectangle must lie in the viewport; one that is cut at the edge does
        // not count. Qt's own isVisible() would also be true for a widget scrolled out of view.
        return widget.isVisible() && viewport->rect().contains(QRect(widget.mapTo(viewport, QPoint()), widget.size()));
    }
    // Widgets given to deleteLater() are not removed by processEvents() alone, so their deletion
    // is sent explicitly. The second round then handles the layout changes that the removal
    // caused. Without it, lookups by name could still find a replaced widget.
    static void settlePage() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The last count line the service was sent, as JSON.
    Json lastLineSent() const {
        // Walks backwards from the newest request. The index is unsigned, so it is tested before
        // it is lowered and the loop ends after request 0. If no line was sent the result is a
        // null JSON value.
        for (std::size_t n = cloud_.requests().size(); n-- > 0;) {
            const RecordedRequest& request = cloud_.request(n);
            if (request.path().find("/lines") != std::string::npos) return Json::parse(request.body);
        }
        return Json();
    }

    std::unique_ptr<QWidget> window_;
};

TEST_F(MainCountDayScreenTest, ANewBranchStartsItsFirstCountRecordsALineAndSendsItForApproval) {
    ASSERT_NO_FATAL_FAILURE(signInSynced());
    open();
    // A branch without history is steered to the first count, while the full count stays available
    // as the second choice.
    EXPECT_EQ(button(*window_, "count-start-INITIAL")->buttonStyle().kind, TvButtonKind::primary);
    EXPECT_EQ(button(*window_, "count-start-FULL")->buttonStyle().kind, TvButtonKind::secondary);
    // Without a count there is nothing to edit, so no editor exists yet.
    EXPECT_EQ(editor(), nullptr);
    ASSERT_NO_FATAL_FAILURE(shoot("new-branch"));

    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-start-INITIAL")));
    ASSERT_EQ(failureText(), "none");
    ASSERT_TRUE(controller_->snapshot()->count);
    // While one count is running no other can be started.
    EXPECT_FALSE(button(*window_, "count-start-INITIAL")->isEnabled());
    // The editor of this row version has the lines: the start brought them or it fetched them, once.
    ASSERT_TRUE(waitUntil([this] { return controller_->snapshot()->count->hasLines() && !controller_->busy(); }));
    // Either the start's answer already had the lines and nothing was read, or one read brought
    // them. A second read would mean that the editor asks again on each notification.
    EXPECT_LE(counts_->statusesOf("detail").size(), 1u);
    ASSERT_NO_FATAL_FAILURE(shoot("initial-draft"));

    // A line recorded elsewhere moves the row version: the page makes a new editor for it.
    QPointer<CountEditorPanel> before = editor();
    runTask(controller_->recordCountLine(
        CountEntryRequest({}, newId(), rowVersion(), false, std::nullopt, "2", kStock)));
    runTask(controller_->readCount());
    // The guarded pointer turns null when the old editor is destroyed. Together with a present
    // editor this proves a replacement, which comparing addresses could not.
    ASSERT_TRUE(waitUntil([&] { return !before && editor(); }));
    // The editor's name holds the count and its row version, and this is how the tests tell one
    // editor from the next.
    EXPECT_EQ(editor()->objectName().toStdString(), "count-editor-" + countId() + "/" + rowVersion());
    const QString line = QString::fromLatin1(kStock);
    ASSERT_TRUE(waitUntil([&] { return field(QStringLiteral("count-quantity-") + line); }));
    EXPECT_EQ(field(QStringLiteral("count-quantity-") + line)->text(), QStringLiteral("2"));

    // Seven decimals are refused on the Main: nothing is sent.
    const std::size_t lines = counts_->statusesOf("line").size();
    field(QStringLiteral("count-quantity-") + line)->setText(QStringLiteral("1.1234567"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-record-") + line));
    // Said by the page itself, next to the entry.
    EXPECT_TRUE(window_->findChild<QWidget*>(QStringLiteral("count-entry-problem"))->isVisible());
    EXPECT_EQ(counts_->statusesOf("line").size(), lines);

    // The three boxes found go into a new lot, which comes in whatever the direction showed.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("allocation-add")));
    // The row is made after the click has returned, so its controls are waited for.
    ASSERT_TRUE(waitUntil([&] { return window_->findChild<QCheckBox*>(QStringLiteral("allocation-new-0")); }));
    window_->findChild<QCheckBox*>(QStringLiteral("allocation-new-0"))->click();
    ASSERT_TRUE(waitUntil([&] { return field(QStringLiteral("allocation-cost-0")); }));
    QTest::keyClicks(field(QStringLiteral("allocation-quantity-0")), QStringLiteral("3"));
    // A cost of 0 is a valid entry for a new lot, not a missing one.
    QTest::keyClicks(field(QStringLiteral("allocation-cost-0")), QStringLiteral("0"));
    QTest::keyClicks(field(QStringLiteral("allocation-expiry-0")), QStringLiteral("2027-03-31"));
    ASSERT_NO_FATAL_FAILURE(shoot("allocation-rows"));

    // Refused by the service: the line waits for a corrected entry, which goes under a new id.
    counts_->refuseNext("line", 422);
    field(QStringLiteral("count-quantity-") + line)->setText(QStringLiteral("5"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-record-") + line));
    // The refused entry's id and its lot are kept, because the corrected entry must change the
    // first and repeat the second.
    const std::string refusedId = lastLineSent().at("entry_id");
    const Json newLot = lastLineSent().at("allocations").at(0);
    EXPECT_EQ(newLot.at("direction"), "IN");
    EXPECT_EQ(newLot.at("new_lot").at("effective_expiry_date"), "2027-03-31");
    // The price member is left out altogether and not sent as null.
    EXPECT_FALSE(lastLineSent().contains("initialization_box_selling_price"));
    // A refused line cannot simply be sent again; it has to be opened for correction first.
    EXPECT_FALSE(button(*window_, ("count-record-" + line.toStdString()).c_str())->isEnabled());
    ASSERT_NO_FATAL_FAILURE(shoot("line-refused"));
    // Correcting comes before recording, since only that step enables the record button again.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-correct-") + line));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-record-") + line));
    EXPECT_NE(lastLineSent().at("entry_id"), refusedId);
    // The row still names the same new lot.
    EXPECT_EQ(lastLineSent().at("allocations"), Json::array({newLot}));
    // Two more than before: the refused entry and the corrected one. The quantity with seven
    // decimals is still not among them.
    EXPECT_EQ(counts_->statusesOf("line").size(), lines + 2);

    ASSERT_TRUE(waitUntil([this] { return editor() && window_->findChild<TvButton*>(QStringLiteral("count-seal")); }));
    // The recorded line moved the row version, and finishing the count has to name the latest one.
    runTask(controller_->readCount());
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-seal")));
    EXPECT_EQ(failureText(), "none");
    EXPECT_EQ(controller_->snapshot()->count->status(), "PENDING_REVIEW");
    // The sealed Count's editor asks for no lots, which the Main keeps for a Count in entry.
    ASSERT_TRUE(waitUntil([this] {
        // Finishing moves the row version again, so this waits for the editor of the new version
        // and for the lot states it holds. The old editor's states would tell nothing about the
        // sealed count.
        return editor() && editor()->objectName().endsWith(QString::fromStdString(rowVersion())) &&
               !editor()->findChildren<CountAllocationState*>().isEmpty();
    }));
    const QList<CountAllocationState*> states = editor()->findChildren<CountAllocationState*>();
    // A state that is still loading has not failed yet, so the check below would pass too early
    // without this wait.
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(states.begin(), states.end(), [](auto* state) { return state->loadingLots(); });
    }));
    for (const CountAllocationState* state : states) EXPECT_FALSE(state->lotsFailed());
    EXPECT_NE(textsOf(*window_).find("Waiting for Count review"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(shoot("initial-review"));
}

TEST_F(MainCountDayScreenTest, TheLinesAreListedAndTheChosenLineKeepsWhatWasTypedForIt) {
    constexpr const char* kSecond = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0102";
    ASSERT_NO_FATAL_FAILURE(startCount("INITIAL"));
    // The count is read after each line because the second entry must carry the row version that
    // the first one left.
    for (const char* stock : {kStock, kSecond}) {
        runTask(controller_->recordCountLine(CountEntryRequest({}, newId(), rowVersion(), false, std::nullopt, "2", stock)));
        runTask(controller_->readCount());
    }
    open();
    const QString first = QString::fromLatin1(kStock);
    const QString second = QString::fromLatin1(kSecond);
    auto* lines = window_->findChild<QListView*>(QStringLiteral("count-lines"));
    ASSERT_NE(lines, nullptr);
    // Watches the model through the rest of the test and ends the run at the first signal or index
    // that breaks Qt's rules for models.
    QAbstractItemModelTester tester(lines->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return lines->isVisible() && lines->model()->rowCount() == 2; }));
    EXPECT_EQ(rowKeysOf(*lines, CountLinesModel::kKeyRole),
              (QStringList{QStringLiteral("count-line-") + first, QStringLiteral("count-line-") + second}));
    const auto* rows = qobject_cast<const CountLinesModel*>(lines->model());
    // No product name is known for this stock, so the title falls back to the line's number.
    EXPECT_EQ(rows->row(0).title, "Item 1");
    // Also removes the blocks given up for deletion, so that a lookup by name cannot find the
    // block of the line left behind.
    const auto settleBlocks = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The first line is chosen: only its block is made.
    EXPECT_NE(field(QStringLiteral("count-quantity-") + first), nullptr);
    // Blocks are made for the chosen line alone, which keeps a long count from building fields for
    // every line.
    EXPECT_EQ(field(QStringLiteral("count-quantity-") + second), nullptr);

    // Typing a quantity that does not read says so under the field; one that reads clears it, and the row shows it.
    QLineEdit* quantity = field(QStringLiteral("count-quantity-") + first);
    auto* check = window_->findChild<TextView*>(QStringLiteral("count-quantity-check-") + first);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isVisible());
    // Three ways not to read: too many decimals, below zero, and no number at all. The field is
    // cleared before each, so every text is typed afresh.
    for (const char* typed : {"1.1234567", "-1", "two"}) {
        quantity->clear();
        QTest::keyClicks(quantity, QString::fromLatin1(typed));
        EXPECT_TRUE(check->isVisible()) << typed;
    }
    EXPECT_EQ(check->text(), "Enter a nonnegative quantity with up to six decimals");
    quantity->clear();
    QTest::keyClicks(quantity, QStringLiteral("4.5"));
    EXPECT_FALSE(check->isVisible());
    // The row follows the typing at once; nothing has been recorded yet.
    EXPECT_EQ(rows->row(0).quantity, "4.5");

    // A notification updates the chosen block in place.
    const QPointer<QLineEdit> kept = quantity;
    // Sent by hand with nothing changed behind it. A page that rebuilt on every notification would
    // lose the cursor and the typing.
    emit controller_->changed();
    settleBlocks();
    EXPECT_EQ(kept.data(), field(QStringLiteral("count-quantity-") + first));
    ASSERT_NO_FATAL_FAILURE(shoot("lines-list"));
    // The looks made the panel's widgets again; the model stayed.
    settleBlocks();
    // The list view must be looked up again after the images, while the model pointer from before
    // them is still good.
    lines = window_->findChild<QListView*>(QStringLiteral("count-lines"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->model(), rows);

    // A click chooses the other line; coming back finds what was typed for the first.
    ASSERT_TRUE(clickRow(*lines, CountLinesModel::kKeyRole, QStringLiteral("count-line-") + second));
    settleBlocks();
    EXPECT_EQ(field(QStringLiteral("count-quantity-") + first), nullptr);
    ASSERT_NE(field(QStringLiteral("count-quantity-") + second), nullptr);
    // The second line shows its recorded 2: typing for one line does not spill into another.
    EXPECT_EQ(field(QStringLiteral("count-quantity-") + second)->text(), "2");
    ASSERT_TRUE(clickRow(*lines, CountLinesModel::kKeyRole, QStringLiteral("count-line-") + first));
    settleBlocks();
    ASSERT_NE(field(QStringLiteral("count-quantity-") + first), nullptr);
    EXPECT_EQ(field(QStringLiteral("count-quantity-") + first)->text(), "4.5");
}

TEST_F(MainCountDayScreenTest, ALineIsTitledByItsCatalogueBatchWhenTheBatchLeavesItsNoNumberFlagNull) {
    constexpr const char* kBatch = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0201";
    // The datasets have to be filled before the count is started, as that is when the Main takes
    // in the branch's data.
    boxedProducts_ = true;
    // Gives the batch a number and has no member saying that it lacks one. The title must still
    // show the number.
    moreDatasets_["catalog.manufacturing_batches"] = {{{"id", kBatch},
                                                       {"pharmacy_product_id", kPanadol},
                                                       {"catalog_scope", "PHARMACY"},
                                                       {"local_pharmacy_id", scope_.pharmacyId()},
                                                       {"batch_number", "P-7"}}};
    // The link between a counted line and its name: the stock points to the batch, and the batch
    // points to the product.
    moreDatasets_["inventory.branch_batch_stocks"] = {{{"id", kStock},
                                                       {"pharmacy_id", scope_.pharmacyId()},
                                                       {"branch_id", scope_.branchId()},
                                                       {"manufacturing_batch_id", kBatch},
                                                       {"row_version", "1"},
                                                       {"physical_on_hand_projection", "0.000000"},
                                                       {"on_hold_projection", "0.000000"},
                                                       {"quarantine_projection", "0.000000"}}};
    ASSERT_NO_FATAL_FAILURE(startCount("INITIAL"));
    runTask(controller_->recordCountLine(CountEntryRequest({}, newId(), rowVersion(), false, std::nullopt, "2", kStock)));
    runTask(controller_->readCount());
    // Starts listening before the page opens, so that a failed read of the names is caught from
    // the beginning.
    const FailureLogCapture log;
    open();
    auto* lines = window_->findChild<QListView*>(QStringLiteral("count-lines"));
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(waitUntil([&] { return lines->model()->rowCount() == 1; }));
    const auto* rows = qobject_cast<const CountLinesModel*>(lines->model());
    // The names arrive, or their read fails and is logged.
    ASSERT_TRUE(waitUntil([&] { return rows->row(0).title != "Item 1" || !log.entries().empty(); }));
    // The text after the check is only built when it fails, so asking for the first entry is
    // allowed although the log is normally empty.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().line();
    EXPECT_EQ(rows->row(0).title, "Panadol · Batch P-7");
}

TEST_F(MainCountDayScreenTest, ANotificationKeepsThePageFrameAndWritesItsTilesInPlace) {
    ASSERT_NO_FATAL_FAILURE(startCount("INITIAL"));
    runTask(controller_->recordCountLine(CountEntryRequest({}, newId(), rowVersion(), false, std::nullopt, "2", kStock)));
    runTask(controller_->readCount());
    open();
    // Low enough that the page has to scroll; the check for a maximum above 0 makes sure of it.
    window_->resize(1280, 600);
    const auto settle = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    };
    settle();
    // Guarded pointers turn null with their widgets, so still being set later proves that the
    // frame was kept and not made again.
    const QPointer<TextView> title = window_->findChild<TextView*>(QStringLiteral("count-day-title"));
    const QPointer<QScrollArea> scroll = window_->findChild<QScrollArea*>(QStringLiteral("count-day-scroll"));
    const QPointer<KpiTile> review = window_->findChild<KpiTile*>(QStringLiteral("count-review-tile"));
    const QPointer<KpiTile> day = window_->findChild<KpiTile*>(QStringLiteral("count-day-tile"));
    ASSERT_TRUE(title && scroll && review && day);
    EXPECT_EQ(review->value()->text(), "Counting on Main");
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The middle, so that a jump to the top or to the end would both show as a different value.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    const int scrolled = scroll->verticalScrollBar()->value();

    // A plain notification: the same frame, still where the user scrolled it.
    emit controller_->changed();
    settle();
    EXPECT_TRUE(title && scroll && review && day);
    // One frame also means that no second one was put beside the first.
    EXPECT_EQ(window_->findChildren<QScrollArea*>(QStringLiteral("count-day-scroll")).size(), 1);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);

    // Finishing moves the Count to review: the same tiles say so, under the same title.
    runTask(controller_->sealCount());
    // The count was finished through the controller and not by a button, so the page learns of it
    // only by notification.
    settle();
    ASSERT_EQ(controller_->snapshot()->count->status(), "PENDING_REVIEW");
    ASSERT_TRUE(title && review && day);
    EXPECT_EQ(title->text(), "Count and day");
    EXPECT_EQ(review->value()->text(), "Waiting for review");
    // The type of count is unchanged, so this tile keeps its words while the one for the review
    // changes.
    EXPECT_EQ(day->value()->text(), "Starting stock count");
    EXPECT_NE(textsOf(*window_).find("Waiting for Count review"), std::string::npos);
    EXPECT_EQ(window_->findChildren<KpiTile*>(QStringLiteral("count-review-tile")).size(), 1);
}

TEST_F(MainCountDayScreenTest, ARecordRefusedOnTheMainIsSaidBesideTheButtonPressed) {
    TvButton* record = scrolledToRecord();
    ASSERT_NE(record, nullptr) << failureText();
    // The check is about what a user sees at the moment of pressing, so the button has to be in
    // view to begin with.
    ASSERT_TRUE(inView(*record));
    const QString line = record->objectName().mid(QStringLiteral("count-record-").size());
    const std::size_t sent = counts_->statusesOf("line").size();
    // Measured in the window and not in the scrolled page, so it changes when the layout shifts
    // and also when the page scrolls.
    const auto placed = [&] { return QRect(record->mapTo(window_.get(), QPoint()), record->size()); };
    const QRect before = placed();
    // Typed as a person does, so the check under the field shows as well.
    QLineEdit* quantity = field(QStringLiteral("count-quantity-") + line);
    // Replaces the recorded 2, so that the field holds just -1.
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("-1"));
    settlePage();
    ASSERT_TRUE(window_->findChild<TextView*>(QStringLiteral("count-quantity-check-") + line)->isVisible());
    EXPECT_EQ(placed(), before) << "the check under the field moves the button";
    ASSERT_NO_FATAL_FAILURE(click(record->objectName()));
    settlePage();
    EXPECT_EQ(placed(), before) << "the refusal moves the button";
    auto* refusal = window_->findChild<NoticeBanner*>(QStringLiteral("count-entry-problem"));
    ASSERT_NE(refusal, nullptr);
    // A refusal out of view would look like a button that does nothing, so both have to be visible
    // together.
    EXPECT_TRUE(inView(*refusal));
    EXPECT_TRUE(inView(*record));
    EXPECT_EQ(refusal->detail()->text(), "Type the counted quantity as a number of 0 or more with up to six decimals, "
                                         "then press Record quantity again.");
    // The count of lines at the service has not moved: the entry was stopped before it was sent.
    EXPECT_EQ(counts_->statusesOf("line").size(), sent);

    // A quantity that reads is sent and takes the refusal away.
    field(QStringLiteral("count-quantity-") + line)->setText(QStringLiteral("3"));
    ASSERT_NO_FATAL_FAILURE(click(record->objectName()));
    EXPECT_EQ(counts_->statusesOf("line").size(), sent + 1);
    // The banner may be either removed or just hidden; both count as gone.
    EXPECT_TRUE(!window_->findChild<NoticeBanner*>(QStringLiteral("count-entry-problem")) ||
                !window_->findChild<NoticeBanner*>(QStringLiteral("count-entry-problem"))->isVisible());
}

// A Full Count's line counted other than Main holds needs lot changes that make up the difference: without them it is
// refused beside Record quantity with the difference to make up, and nothing is sent. Before sending, the count says
// how many lines are not counted and what becomes of them.
TEST_F(MainCountDayScreenTest, AFullCountLineWhoseLotChangesMissItsDifferenceIsRefusedBesideRecord) {
    static constexpr const char* kSecond = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0102";
    // The branch's open day, as its checkpoint proves it.
    const std::string opening = newId();
    // This row and the opening below have to agree: the control names the opening by its id, and
    // both give the same branch, business date and time of opening.
    moreDatasets_["inventory.branch_day_controls"] = {{{"id", newId()},
                                                       {"pharmacy_id", scope_.pharmacyId()},
                                                       {"branch_id", scope_.branchId()},
                                                       {"state", "OPEN"},
                                                       {"current_business_date", "2025-03-05"},
                                                       {"active_stock_count_id", nullptr},
                                                       {"business_day_opening_id", opening},
                                                       {"opened_at", "2025-03-05T04:00:00Z"},
                                                       {"row_version", "3"},
                                                       {"count_workflow_version", 2}}};
    moreDatasets_["inventory.business_day_openings"] = {{{"id", opening},
                                                         {"pharmacy_id", scope_.pharmacyId()},
                                                         {"branch_id", scope_.branchId()},
                                                         {"main_terminal_id", scope_.terminalId()},
                                                         {"business_date", "2025-03-05"},
                                                         {"opened_at", "2025-03-05T04:00:00Z"},
                                                         {"opening_kind", "BOUNDARY"}}};
    // What the service says Main holds: 90 of the first stock and 4 of the second. A full count
    // takes its lines from these, so it starts with two lines that are not counted yet.
    counts_->holdStocks([] {
        return std::vector<Json>{{{"id", kStock}, {"physical_on_hand_projection", "90.000000"}},
                                 {{"id", kSecond}, {"physical_on_hand_projection", "4.000000"}}};
    });
    ASSERT_NO_FATAL_FAILURE(startCount("FULL"));
    runTask(controller_->readCount());
    open();
    const QString line = QString::fromLatin1(kStock);
    ASSERT_TRUE(waitUntil([&] { return field(QStringLiteral("count-quantity-") + line) != nullptr; }));
    // Gives the note's words, or a plain word if it is missing or hidden, so a failed comparison
    // can be read in the output.
    const auto uncounted = [this] {
        auto* note = window_->findChild<TextView*>(QStringLiteral("count-uncounted"));
        return note != nullptr && note->isVisible() ? note->text().toStdString() : std::string("none");
    };
    EXPECT_EQ(uncounted(), "2 of 2 lines are not counted yet. A line not counted changes nothing: when the Count is "
                           "applied, its stock stays as Main holds it. Count those lines first if their stock may differ.");
    ASSERT_NO_FATAL_FAILURE(shoot("full-count-entry"));

    const std::size_t sent = counts_->statusesOf("line").size();
    // 190 counted against 90 held is 100 too many, and with no lot changes typed all 100 are still
    // to be explained.
    field(QStringLiteral("count-quantity-") + line)->setText(QStringLiteral("190"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-record-") + line));
    auto* refusal = window_->findChild<NoticeBanner*>(QStringLiteral("count-entry-problem"));
    ASSERT_TRUE(refusal != nullptr && refusal->isVisible());
    EXPECT_EQ(refusal->detail()->text(), "You counted 100 more than Main holds for this batch, and the lot changes come "
                                         "to 0. Make them add 100 in all, each one Add to stock (to a lot in stock or a "
                                         "new lot), then press Record quantity again.");
    EXPECT_EQ(counts_->statusesOf("line").size(), sent);

    // Counted as Main holds, it takes no lot change and is sent.
    field(QStringLiteral("count-quantity-") + line)->setText(QStringLiteral("90"));
    // 90 against 90 leaves a difference of 0, so an empty list of lot changes adds up.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-record-") + line));
    EXPECT_EQ(counts_->statusesOf("line").size(), sent + 1);
    EXPECT_EQ(failureText(), "none");
    ASSERT_TRUE(waitUntil([&] {
        // Deletions have to be handled in each round, because the recorded line makes the editor
        // and its note anew.
        settlePage();
        return uncounted().starts_with("1 of 2 lines is not counted yet.");
    })) << uncounted();
}

TEST_F(MainCountDayScreenTest, ARecordedLineStaysChosenSoTheNextFigureIsNotTypedOverTheFirstLine) {
    ASSERT_NE(scrolledToRecord(), nullptr) << failureText();
    // Not the first line, because the first is what a new editor would choose by itself. Choosing
    // that one here would prove nothing.
    const QString third = QStringLiteral("6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0103");
    auto* lines = window_->findChild<QListView*>(QStringLiteral("count-lines"));
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(clickRow(*lines, CountLinesModel::kKeyRole, QStringLiteral("count-line-") + third));
    settlePage();
    ASSERT_NE(field(QStringLiteral("count-quantity-") + third), nullptr);
    field(QStringLiteral("count-quantity-") + third)->setText(QStringLiteral("7"));
    const std::size_t sent = counts_->statusesOf("line").size();
    // The name holds the row version, so a different name later means that the editor for the
    // recorded state has arrived.
    const QString recordedIn = editor()->objectName();
    // Scrolled into its list as a person working down it is: the record leaves the list and the button where they were.
    lines->verticalScrollBar()->setValue(lines->verticalScrollBar()->maximum());
    settlePage();
    const int listScrolled = lines->verticalScrollBar()->value();
    // With the list at its top, a jump back to the top could not be noticed.
    ASSERT_GT(listScrolled, 0);
    const auto recordPlace = [&] {
        auto* record = window_->findChild<TvButton*>(QStringLiteral("count-record-") + third);
        return record && record->isVisible() ? QRect(record->mapTo(window_.get(), QPoint()), record->size()) : QRect();
    };
    // Taken after all scrolling and just before the press, so it is the place the pointer is at.
    const QRect pressed = recordPlace();
    ASSERT_TRUE(inView(*window_->findChild<TvButton*>(QStringLiteral("count-record-") + third)));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-record-") + third));
    ASSERT_EQ(counts_->statusesOf("line").size(), sent + 1);
    // The record moved the row version, so the editor was made again: on the same line.
    ASSERT_TRUE(waitUntil([&] {
        settlePage();
        return editor() != nullptr && editor()->objectName() != recordedIn;
    }));
    // The new editor shows one line's block as soon as it has its lines: it must be the line recorded.
    QLineEdit* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settlePage();
        const QRegularExpression quantity(QStringLiteral("^count-quantity-"));
        // Forgotten in each round, as the field found in the round before may have been deleted by
        // now.
        shown = nullptr;
        if (editor() == nullptr) return false;
        for (QLineEdit* each : editor()->findChildren<QLineEdit*>(quantity)) {
            if (each->isVisible()) shown = each;
        }
        return shown != nullptr;
    }));
    // Had the first line been chosen again, the next figure typed would have gone to the wrong
    // stock.
    ASSERT_EQ(shown->objectName().toStdString(), (QStringLiteral("count-quantity-") + third).toStdString());
    EXPECT_EQ(shown->text(), QStringLiteral("7"));
    // Its block does not exist at all, not even hidden.
    EXPECT_EQ(field(QStringLiteral("count-quantity-6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0101")), nullptr);
    lines = window_->findChild<QListView*>(QStringLiteral("count-lines"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->currentIndex().data(CountLinesModel::kKeyRole).toString(), QStringLiteral("count-line-") + third);
    settlePage();
    // Layouts still waiting could move the list or the button later, so they are carried out
    // before the places are compared.
    layOutPending();
    settlePage();
    EXPECT_EQ(lines->verticalScrollBar()->value(), listScrolled) << "the list jumped back to its top";
    // A missing or hidden button gives an empty rectangle, which fails here as well.
    EXPECT_EQ(recordPlace(), pressed) << "Record quantity moved under the pointer";
    EXPECT_TRUE(placesKeptUnderPress(*window_));
}

TEST_F(MainCountDayScreenTest, AFailureNoticeComingAndGoingLeavesThePageWhereItIsScrolled) {
    TvButton* record = scrolledToRecord();
    ASSERT_NE(record, nullptr) << failureText();
    const QPointer<QScrollArea> page = scroll();
    const int scrolled = page->verticalScrollBar()->value();
    // The page must be scrolled down, or a return to the top would go unnoticed.
    ASSERT_GT(scrolled, 0);

    // The next read of the count is refused, which puts the failure notice on the page without any
    // button being pressed.
    counts_->refuseNext("detail", 503);
    runTask(controller_->readCount());
    settlePage();
    ASSERT_NE(failureText(), "none");
    ASSERT_TRUE(waitUntil([this] {
        auto* notice = window_->findChild<QWidget*>(QStringLiteral("main-error"));
        return notice && notice->isVisible();
    }));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);

    // A read that works takes the failure back, and the notice has to be removed with it. Its
    // coming and its going are both checked, since either could push the content.
    runTask(controller_->readCount());
    settlePage();
    ASSERT_EQ(failureText(), "none");
    EXPECT_EQ(window_->findChild<QWidget*>(QStringLiteral("main-error")), nullptr);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);
}

// The Main's words for a step the page started stand under the buttons of that step and leave them where they were
// pressed, in both languages and themes: a Count start whose answer is lost has them under the start cards.
TEST_F(MainCountDayScreenTest, AStartWhoseAnswerIsLostIsSaidUnderTheStartCardsAndTheButtonStays) {
    ASSERT_NO_FATAL_FAILURE(signInSynced());
    open();
    window_->resize(1280, 720);
    settlePage();
    const auto placed = [this](const char* key) {
        const TvButton* found = button(*window_, key);
        return found ? QRect(found->mapTo(window_.get(), QPoint()), found->size()) : QRect();
    };
    // Both places are taken before the press. The day's button stands outside the start panel and
    // so shows whether the notice pushes other parts around.
    const QRect before = placed("count-start-INITIAL");
    const QRect day = placed("main-open-day");
    // The start reaches the service, but the connection closes before the answer, so the Main
    // cannot know whether the count exists.
    fullSync_->deliverNext("count-start", FakeAnswer::Delivery::closeAfterRequest);
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-start-INITIAL")));
    settlePage();
    ASSERT_NE(failureText(), "none");
    EXPECT_EQ(placed("count-start-INITIAL"), before);
    EXPECT_EQ(placed("main-open-day"), day);
    auto* notice = window_->findChild<NoticeBanner*>(QStringLiteral("main-error"));
    ASSERT_TRUE(notice && notice->isVisible());
    auto* panel = window_->findChild<QWidget*>(QStringLiteral("count-start-panel"));
    // Belonging to the start panel ties the words to the step that failed; a notice at the top of
    // the page would not.
    ASSERT_TRUE(panel && panel->isAncestorOf(notice));
    EXPECT_GT(notice->mapTo(window_.get(), QPoint()).y(), before.bottom());
    for (const bool dark : {false, true})
        for (const char* locale : {"en", "ar"}) {
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            ASSERT_TRUE(resizeForImage(*window_, QSize(1040, 720)));
            // Both widgets are looked up again because the new look may have made them anew.
            ASSERT_TRUE(window_->findChild<QWidget*>(QStringLiteral("count-start-panel"))
                            ->isAncestorOf(window_->findChild<NoticeBanner*>(QStringLiteral("main-error"))));
            expectWordsWhole(*window_);
            EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("count-day-start-failed"), QStringLiteral("desk")));
        }
}

// A record the service refuses is said beside Record quantity, which stays under the pointer and in view with it.
TEST_F(MainCountDayScreenTest, ARecordTheServiceRefusesIsSaidBesideRecordWhichStays) {
    TvButton* record = scrolledToRecord();
    ASSERT_NE(record, nullptr) << failureText();
    const QString key = record->objectName();
    const QString line = key.mid(QStringLiteral("count-record-").size());
    // Finds the button by name on each call, as the failure may have replaced it. Without a
    // visible button the result is an empty rectangle, which cannot equal the place taken before.
    const auto placed = [this, &key] {
        const TvButton* found = button(*window_, key.toLatin1().constData());
        return found && found->isVisible() ? QRect(found->mapTo(window_.get(), QPoint()), found->size()) : QRect();
    };
    const QRect before = placed();
    // A valid quantity, so the page's own check lets it through and the refusal comes from the
    // service.
    field(QStringLiteral("count-quantity-") + line)->setText(QStringLiteral("3"));
    counts_->refuseNext("line", 503);
    ASSERT_NO_FATAL_FAILURE(click(key));
    settlePage();
    ASSERT_NE(failureText(), "none");
    // The refusal must not shift the button, or a second press at the same spot would hit
    // something else.
    EXPECT_EQ(placed(), before);
    auto* notice = window_->findChild<NoticeBanner*>(QStringLiteral("main-error"));
    ASSERT_TRUE(notice && notice->isVisible());
    // Being visible to Qt is not enough on a scrolled page; the whole notice must lie in the part
    // shown.
    EXPECT_TRUE(inView(*notice));
    EXPECT_EQ(notice->mapTo(window_.get(), QPoint()).y(), before.y()) << "beside the button, at its top";
    for (const bool dark : {false, true})
        for (const char* locale : {"en", "ar"}) {
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            ASSERT_TRUE(resizeForImage(*window_, QSize(1040, 720)));
            // The look builds the page again from its top: scrolled back to the line as the pharmacist would.
            auto* shown = window_->findChild<NoticeBanner*>(QStringLiteral("main-error"));
            ASSERT_TRUE(shown && shown->isVisible());
            scroll()->ensureWidgetVisible(shown);
            // Scrolling can leave layout work behind, which has to be finished before the words
            // are measured and the image is saved.
            settlePage();
            expectWordsWhole(*window_);
            EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("count-day-record-failed"), QStringLiteral("desk")));
        }
}

}  // namespace
}  // namespace tovera::test
