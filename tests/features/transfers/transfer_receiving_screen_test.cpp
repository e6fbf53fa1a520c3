/*
 * Drives the transfer receiving page through its visible controls, with the Main's answers taken
 * from a script. Each page gets a new controller and a scripted backend, while the script itself
 * outlives them, so opening the page again acts as a restart over the same saved state. Tests fill
 * the script before they open or load, act through helpers that wait for the controller to come to
 * rest, then compare shown texts and what the backend was asked. Two plain tests at the start
 * check how a typed reference and typed quantities are read, without a page.
 */
#include "features/transfers/transfer_receiving_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <map>

#include "features/transfers/main_transfer_receiving_backend.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "features/transfers/transfer_receiving_words.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sample_commands.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/person_typing.h"
#include "support/screen_images.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera::test {
namespace {

const std::string kTransfer = countedId(0x71, 1);
const std::string kOther = countedId(0x71, 2);
// The product id alone decides whether a scripted line counts as stocked here: line() marks
// kKnownProduct as initialized, and a line of kNewProduct needs a box price.
const std::string kNewProduct = countedId(0x72, 1);
const std::string kKnownProduct = countedId(0x72, 2);

// What the scripted backend answers and what it was asked.
struct Script {
    // Read when the page opens and again at each load, so a test can change the list between two
    // loads.
    std::vector<IncomingTransfer> incoming;
    bool serviceReached = true;
    // Keyed by transfer id; inspecting an id that is not here throws.
    std::map<std::string, TransferReceivingView> views;
    // Newest first, since receive() inserts at the front.
    std::vector<Json> receipts;
    // Plays the part of the disk: it holds the last state the controller saved and outlives the
    // controller, so the next open() starts from it.
    std::optional<Json> ui;
    // While set, each preparation throws this text after its draft has been recorded.
    std::optional<std::string> refusal;
    // Ids are noted before they are looked up, so a failed inspection is counted too.
    std::vector<std::string> inspected;
    std::vector<TransferReceivingDraft> drafts;
    int incomingReads = 0;
    int receiptReads = 0;
    int receives = 0;
};

// The controller's backend with the Main's answers written by the test.
class ScriptedBackend final : public MainTransferReceivingBackend {
public:
    // The base class still gets a real runtime, but the calls overridden below answer from the
    // script and do not touch it.
    ScriptedBackend(MainRuntime& runtime, std::shared_ptr<Script> script)
        : MainTransferReceivingBackend(runtime), script_(std::move(script)) {}

    QCoro::Task<IncomingTransfers> incoming() override {
        ++script_->incomingReads;
        IncomingTransfers listed{script_->incoming, script_->serviceReached};  // co_return of a member would move it out
        co_return listed;
    }
    QCoro::Task<TransferReceivingView> inspect(std::string transferId) override {
        script_->inspected.push_back(transferId);
        const auto found = script_->views.find(transferId);
        if (found == script_->views.end()) throw StateError("No such transfer");
        TransferReceivingView view = found->second;
        co_return view;
    }
    // Stands in for the Main's preparation without checking any quantity: whatever the page hands
    // over comes back as a review. A test that wants a refusal has to script it.
    QCoro::Task<TransferReceiptAction> prepare(std::string actionId, TransferReceivingView view,
                                               TransferReceivingDraft draft) override {
        // Recorded ahead of the refusal, so a test can tell a draft the Main refused (one entry)
        // from one the page held back (none).
        script_->drafts.push_back(draft);
        if (script_->refusal) throw StateError(*script_->refusal);
        Json allocations = Json::array();
        // Review rows follow the order of the draft's portions, not that of the view's lines. With
        // L1 and L2 filled in, L2 becomes row 1. A portion whose id matches no line adds no row.
        for (const auto& [lineId, quantity] : draft.portions) {
            for (const Json& line : view.lines) {
                if (!memberIs(line, "id", lineId)) continue;
                // L2 is the line marked as quarantined, which gives the review a recall note to
                // show. Members a line lacks, such as the batch of L2, become null.
                Json row{{"name", line.at("name")}, {"batch", memberOrNull(line, "batch")}, {"quantity", quantity},
                         {"cost", memberOrNull(line, "unit_cost_snapshot")},
                         {"expiry", memberOrNull(line, "original_expiry_value")}, {"quarantined", lineId == "L2"}};
                // A box price appears for products not yet stocked here, so a review holds rows
                // with the price note only for those.
                if (!memberIsTrue(line, "initialized")) row["box_price"] = "12.5000";
                allocations.push_back(row);
            }
        }
        const Json action{{"id", actionId}, {"schema_version", "3"}, {"raw_payload", "{}"}, {"context", Json::object()},
                          {"review", {{"number", draft.number}, {"transfer_number", view.number},
                                      {"source", view.source}, {"destination", view.destination},
                                      {"allocations", allocations}}}};
        co_return TransferReceiptAction(WireJson::javascript(action));
    }
    // Ignores the action's content and adds one pending receipt, which the history then shows as
    // waiting to sync. The counter lets a test prove that a confirmation or a recovery was carried
    // out once.
    QCoro::Task<std::string> receive(TransferReceiptAction) override {
        ++script_->receives;
        script_->receipts.insert(script_->receipts.begin(), Json{{"receipt_number", "TR-1"}, {"sync_state", "pending"}});
        co_return "{}";
    }
    QCoro::Task<std::vector<Json>> receipts() override {
        ++script_->receiptReads;
        std::vector<Json> receipts = script_->receipts;
        co_return receipts;
    }
    // Answers that nothing was carried out yet, so finishing a receipt saved as EXECUTING has to
    // go through receive().
    QCoro::Task<bool> committed(TransferReceiptAction) override { co_return false; }
    QCoro::Task<std::optional<Json>> readUi() override {
        std::optional<Json> saved = script_->ui;
        co_return saved;
    }
    // Replaces the whole saved state. Tests edit its "phase" member to place a restart in the
    // middle of a receipt.
    QCoro::Task<void> saveUi(Json state) override {
        script_->ui = std::move(state);
        co_return;
    }

private:
    std::shared_ptr<Script> script_;
};

// The remainder is plain text and may be unreadable on purpose, as "x" is for L4. The dispatched
// quantity stays 40 whatever remains, and the line starts out unblocked with a batch and a price
// of 12.5000.
Json line(const std::string& id, const std::string& product, const std::string& remaining) {
    return Json{{"id", id}, {"transfer_line_id", "T" + id}, {"base_unit_quantity", "40.000000"},
                {"remaining_quantity", remaining}, {"unit_cost_snapshot", "1.5000"},
                {"original_expiry_value", "2027-03-31"}, {"box_selling_price", "12.5000"},
                {"name", "Panadol " + id}, {"batch", "B-" + id}, {"product_id", product},
                {"initialized", product == kKnownProduct}, {"blocked", nullptr}};
}

// L1 in boxes of 20 and L2 in base units, both of one product new here; L3
// received in full, L4 unreadable, L5 blocked, those three of a product stocked here.
TransferReceivingView transfer(std::optional<std::string> blocked = std::nullopt) {
    // 40 base units at 20 to the box leave 2 boxes to receive. Taken with L2's 5 and L5's 3, the
    // readable remainder of the transfer is 48; L3 adds zero and L4 cannot be read.
    Json boxes = line("L1", kNewProduct, "40.000000");
    boxes["packaging_unit_name"] = "Box";
    boxes["base_unit_factor"] = "20.000000";
    Json loose = line("L2", kNewProduct, "5.000000");
    // The member is removed, not set to null, so the page has to cope with a line that has no
    // batch at all.
    loose.erase("batch");
    Json done = line("L3", kKnownProduct, "0.000000");
    Json unreadable = line("L4", kKnownProduct, "x");
    Json stopped = line("L5", kKnownProduct, "3.000000");
    stopped["blocked"] = "BATCH_NOT_INSTALLED";
    return TransferReceivingView{.id = kTransfer, .number = "TR-7", .source = "Warehouse", .destination = "",
                                 .status = "PARTIALLY_RECEIVED", .lines = {boxes, loose, done, unreadable, stopped},
                                 .blocked = std::move(blocked)};
}

// Strips the invisible characters U+2066 to U+2069 that set the direction of embedded text.
// Without this, a text that looks the same on screen would fail the comparison.
QString withoutIsolates(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]")));
    return text;
}

// The page in a window over a scripted Main, driven through its controls.
class TransferReceivingScreenTest : public SellingRuntimeTest {
protected:
    // The look is one instance shared by the whole process, so each test sets English and the
    // light theme before it compares any text. The transfer can be inspected from here on, but it
    // is not listed until a test puts it in the incoming list.
    void SetUp() override {
        SellingRuntimeTest::SetUp();
        runtime_ = &attachRuntime();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        script_->views[kTransfer] = transfer();
    }
    // The page goes first, because its backend was built on the runtime that is closed here. The
    // look is reset for a test that stopped halfway in Arabic or in the dark theme.
    void TearDown() override {
        close();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        runTask(runtime_->close());
        SellingRuntimeTest::TearDown();
    }

    // Called a second time, it acts as a restart: page and controller are new while the script,
    // with its saved state, is the same. Text typed into the old page is gone unless the saved
    // state holds it.
    void open(QSize size = QSize(1400, 1000)) {
        close();
        // Held by a plain pointer and given up through release() in close(), not by a smart
        // pointer of the fixture.
        controller_ = new TransferReceivingController(std::make_unique<ScriptedBackend>(*runtime_, script_));
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen_ = new TransferReceivingScreen(
            {.controller = *controller_, .onRecovery = [this] { ++recoveries_; }, .scheduler = scheduler_});
        layout->addWidget(screen_);
        window_->resize(size);
        window_->show();
        settle();
    }
    // The window is destroyed before the controller is released, because the screen inside it
    // holds a reference to that controller. Calling it with nothing open does nothing, which the
    // first open() relies on.
    void close() {
        window_.reset();
        if (controller_ != nullptr) controller_->release();
        controller_ = nullptr;
    }
    // Waits for the controller's running work to end, then lets Qt deliver what is queued. The
    // second pass gives a turn to events that the first one posted, such as a layout after a
    // rebuild.
    void settle() {
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Several controls may carry the same name, for instance a table row's field and its
    // counterpart in the narrow cards. The first one visible within the window is taken, and null
    // means that none is.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        for (T* found : window_->findChildren<T*>(key)) {
            if (found->isVisibleTo(window_.get())) return found;
        }
        return nullptr;
    }
    // Tries one kind of control after another, because each keeps its text in a different place. A
    // missing control gives a text that names the key, so a failed comparison tells what was
    // absent.
    QString textOf(const QString& key) const {
        if (auto* field = find<QLineEdit>(key)) return field->text();
        if (auto* view = find<TextView>(key)) return withoutIsolates(view->text());
        if (auto* banner = find<NoticeBanner>(key)) {
            QString shown = withoutIsolates(banner->detail()->text());
            // A banner with a reason reads as "detail|reason", one without as the detail alone.
            // Expected texts in the tests use the same bar.
            if (banner->reason() != nullptr && !banner->reason()->text().isEmpty()) shown += u'|' + banner->reason()->text();
            return shown;
        }
        if (auto* chip = find<StatusChip>(key)) return chip->label()->text();
        if (auto* button = find<QPushButton>(key)) return button->text();
        return QStringLiteral("<missing %1>").arg(key);
    }
    bool shown(const QString& key) const { return find(key) != nullptr; }
    // Every text shown inside the control, without direction isolates.
    QStringList texts(const QString& key) const {
        // Texts are grouped by the kind of control, TextViews before FittedTexts, so their order
        // is not that of the screen. Tests ask whether a text is contained, not where it stands.
        QStringList found;
        QWidget* holder = find(key);
        if (holder == nullptr) return {QStringLiteral("<missing %1>").arg(key)};
        for (auto* text : holder->findChildren<TextView*>()) found.push_back(withoutIsolates(text->text()));
        for (auto* text : holder->findChildren<FittedText*>()) found.push_back(withoutIsolates(text->text()));
        return found;
    }
    // A missing control counts as not enabled, so a test that expects false may need shown() as
    // well to prove that the control is there.
    bool enabled(const QString& key) const {
        QWidget* target = find(key);
        return target != nullptr && target->isEnabled();
    }
    // Sends key events instead of setting the text, so the field reacts as it does to a user. The
    // old content is selected first and the new keys replace it.
    void type(const QString& key, const QString& text) {
        QLineEdit* target = find<QLineEdit>(key);
        ASSERT_TRUE(target) << key.toStdString();
        target->setFocus();
        target->selectAll();
        // An empty text would send no key at all and leave the old content; Backspace deletes the
        // selection.
        if (text.isEmpty()) QTest::keyClick(target, Qt::Key_Backspace);
        else QTest::keyClicks(target, text);
        QApplication::processEvents();
    }
    // Clicking a disabled button does nothing in Qt, so the state is asserted first. Otherwise a
    // test could go on as if the step had been taken.
    void press(const QString& key) {
        auto* button = find<TvButton>(key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        settle();
    }
    // setChecked would also work on a disabled box, hence the check that a user could tick it at
    // this point.
    void tick(bool on = true) {
        auto* box = find<QCheckBox>(QStringLiteral("transfer-physical"));
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->isEnabled());
        box->setChecked(on);
        settle();
    }
    // The entry is found by the transfer id kept as its data, not by its label; an id that is not
    // listed gives -1 and fails here.
    void choose(const std::string& id) {
        auto* box = find<QComboBox>(QStringLiteral("transfer-pick"));
        ASSERT_TRUE(box);
        const int index = box->findData(QString::fromStdString(id));
        ASSERT_GE(index, 0) << id;
        box->setCurrentIndex(index);
        // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal
        // is sent by hand.
        emit box->activated(index);
        settle();
    }
    // The listed transfer chosen and loaded.
    void loadListed() {
        // The list has to be scripted before the page opens, since the picker is filled from the
        // read made at that time.
        script_->incoming = {{kTransfer, "TR-7", "Warehouse"}};
        open();
        choose(kTransfer);
    }
    // Every image in both languages and themes, narrow and wide.
    void shoot(const QString& name) {
        // Two themes, two languages and two sizes make eight images a call. At each size the
        // labels, texts and fields are checked for fit before the image is saved, so a text cut
        // off in one combination fails the test.
        for (const bool dark : {false, true}) {
            for (const char* locale : {"en", "ar"}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                for (const QSize size : {QSize(520, 1900), QSize(1400, 1100)}) {
                    ASSERT_TRUE(resizeForImage(*window_, size));
                    expectButtonLabelsFit(*window_);
                    expectTextsWhole(*window_);
                    expectFieldsShowText(*window_);
                    ASSERT_TRUE(saveScreenImage(window_.get(), "transfer-receiving-" + name,
                                                size.width() < 900 ? "narrow" : "wide"));
                }
            }
        }
        // Back to English, light and wide, because the steps after an image look for controls and
        // texts in that state.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ASSERT_TRUE(resizeForImage(*window_, QSize(1400, 1000)));
    }

    MainRuntime* runtime_ = nullptr;
    std::shared_ptr<Script> script_ = std::make_shared<Script>();
    // Declared before the scheduler, which is built on it; members are constructed in the order of
    // their declaration.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    TransferReceivingController* controller_ = nullptr;
    std::unique_ptr<QWidget> window_;
    // Belongs to the window through its layout, so it is valid only while that window exists.
    TransferReceivingScreen* screen_ = nullptr;
    // Counts how often the page asked its host to open the recovery.
    int recoveries_ = 0;
};

TEST(TransferToLoad, TheChoiceWinsThenTheNumberIgnoringCaseThenATransferId) {
    const std::vector<IncomingTransfer> listed{{kTransfer, "TR-7", "Warehouse"}, {kOther, "tr-8", ""}};
    const std::string upperId = "ABCDEF01-2345-4678-9ABC-DEF012345678";
    struct Case {
        const char* name;
        QString typed;
        std::optional<std::string> selected;
        // No value means that the list has not been read, which is different from a list that was
        // read and is empty.
        std::optional<std::vector<IncomingTransfer>> incoming;
        std::optional<std::string> expected;
    };
    // "  TR-8 " finds "tr-8" once the blanks are trimmed and the case ignored. An id typed in
    // upper case comes back as typed, although it is not listed, while the same id in braces is
    // turned down. The last row lists a transfer without a number: an empty field must not match
    // it.
    const Case cases[] = {
        {"chosen beats typed", QStringLiteral("tr-8"), kTransfer, listed, kTransfer},
        {"number in another case", QStringLiteral("  TR-8 "), std::nullopt, listed, kOther},
        {"upper-case transfer id", QString::fromStdString(upperId), std::nullopt, listed, upperId},
        {"id with a brace", QString::fromStdString("{" + upperId + "}"), std::nullopt, listed, std::nullopt},
        {"unknown number", QStringLiteral("TR-9"), std::nullopt, listed, std::nullopt},
        {"no list read yet", QStringLiteral("TR-7"), std::nullopt, std::nullopt, std::nullopt},
        {"nothing typed", QString(), std::nullopt, std::vector<IncomingTransfer>{{kOther, "", ""}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transfer_receiving::transferToLoad(c.typed, c.selected, c.incoming), c.expected) << c.name;
    }
}

TEST(TransferReceivingWords, QuantitiesReadExactlyAndShowWithoutFloatingPoint) {
    // Quantities are whole millionths, so 1.5 reads as 1,500,000. A seventh decimal has no place
    // in that scale and is refused instead of rounded.
    EXPECT_EQ(transfer_receiving::units(Json("1.5")), BigInteger(1'500'000));
    EXPECT_EQ(transfer_receiving::units(Json("-2")), BigInteger(-2'000'000));
    for (const char* bad : {"1.0000001", ".5", "1,000", "x"}) {
        EXPECT_FALSE(transfer_receiving::units(Json(bad))) << bad;
    }
    // A JSON number is refused even when it is whole; quantities have to arrive as text.
    EXPECT_FALSE(transfer_receiving::units(Json(2)));
    EXPECT_EQ(transfer_receiving::amount(Json("12000")), QStringLiteral("12,000"));
    EXPECT_EQ(transfer_receiving::amount(Json("0.000000")), QStringLiteral("0"));
    EXPECT_EQ(transfer_receiving::amount(Json(nullptr)), QStringLiteral("—"));
    const std::optional<TransferUnit> box = TransferUnit::of(Json{{"packaging_unit_name", "Box"}, {"base_unit_factor", "20"}});
    // With a unit, the typed count is multiplied by the factor, 2 × 20 = 40, and written with six
    // decimals. Zero boxes give no quantity. Without a unit, any text that reads as a quantity is
    // handed on unchanged, zero and negative ones included.
    EXPECT_EQ(transfer_receiving::baseQuantity(box, QStringLiteral("2")), "40.000000");
    EXPECT_FALSE(transfer_receiving::baseQuantity(box, QStringLiteral("0")));
    EXPECT_EQ(transfer_receiving::baseQuantity(std::nullopt, QStringLiteral("0")), "0") << "the preparation refuses it";
    EXPECT_EQ(transfer_receiving::baseQuantity(std::nullopt, QStringLiteral("-1")), "-1");
    EXPECT_FALSE(transfer_receiving::baseQuantity(std::nullopt, QStringLiteral("1.0000001")));
    EXPECT_FALSE(transfer_receiving::baseQuantity(std::nullopt, QStringLiteral(".5")));
}

TEST_F(TransferReceivingScreenTest, AnUnknownNumberInspectsNothingAndAnEmptyLoadClearsItsNotice) {
    open();
    ASSERT_TRUE(shown(QStringLiteral("transfer-reference"))) << "no transfer listed: the number is typed";
    EXPECT_FALSE(shown(QStringLiteral("transfer-pick")));
    // Opening the page has already read the list, so the loads below are counted from here.
    const int reads = script_->incomingReads;
    type(QStringLiteral("transfer-reference"), QStringLiteral("TR-404"));
    press(QStringLiteral("transfer-load"));
    EXPECT_EQ(textOf(QStringLiteral("transfer-unknown-number")),
              QStringLiteral("No transfer TR-404 is on its way to this branch.|Check the number, or ask the sending "
                             "branch to dispatch it first. Main needs the internet to find transfers sent from the "
                             "warehouse."));
    EXPECT_TRUE(script_->inspected.empty());
    // A blank load still reads the list again but has nothing to look up, so the notice goes and
    // no inspection is made.
    type(QStringLiteral("transfer-reference"), QString());
    press(QStringLiteral("transfer-load"));
    EXPECT_FALSE(shown(QStringLiteral("transfer-unknown-number")));
    EXPECT_TRUE(script_->inspected.empty());
    EXPECT_EQ(script_->incomingReads, reads + 2) << "each load reads the list again";

    // Unlisted only because the service did not answer: the number is not called unknown.
    script_->serviceReached = false;
    press(QStringLiteral("transfer-load"));
    type(QStringLiteral("transfer-reference"), QStringLiteral("TR-0001"));
    press(QStringLiteral("transfer-load"));
    EXPECT_EQ(textOf(QStringLiteral("transfer-unknown-number")),
              QStringLiteral("Main could not reach Tovera to look for transfer TR-0001. Nothing changed.|Check the "
                             "internet, then press Load transfer again."));
    EXPECT_TRUE(script_->inspected.empty());
    // The service answers again and a blank load follows, so the id below is tried on a page
    // without the earlier notice.
    script_->serviceReached = true;
    type(QStringLiteral("transfer-reference"), QString());
    press(QStringLiteral("transfer-load"));

    // A transfer id typed in upper case loads that transfer.
    type(QStringLiteral("transfer-reference"), QString::fromStdString(kTransfer).toUpper());
    press(QStringLiteral("transfer-load"));
    EXPECT_EQ(script_->inspected.size(), 1u);
}

TEST_F(TransferReceivingScreenTest, TheListReplacesTheNumberFieldAndLosesAChoiceItNoLongerHolds) {
    script_->incoming = {{kTransfer, "TR-7", "Warehouse"}, {kOther, "TR-8", ""}};
    open();
    EXPECT_FALSE(shown(QStringLiteral("transfer-reference")));
    auto* pick = find<QComboBox>(QStringLiteral("transfer-pick"));
    ASSERT_TRUE(pick);
    // TR-8 was listed with an empty source, and the picker puts "Another branch" in its place.
    EXPECT_EQ(pick->itemText(1), QStringLiteral("TR-8 · from Another branch"));
    choose(kTransfer);
    EXPECT_EQ(controller_->view()->id, kTransfer);
    // L1, L2 and L5 still have something to come, and the blocked L5 counts among them. L3 is at
    // zero and L4 does not read, hence 3 of 5.
    EXPECT_EQ(textOf(QStringLiteral("transfer-status")), QStringLiteral("Partially received · 3 of 5 lines remaining"))
        << "an unreadable remainder counts as nothing left";
    // The chosen transfer is dropped from the list before the next load reads it, so the picker
    // has to fall back to no choice and not move on to TR-8.
    script_->incoming = {{kOther, "TR-8", ""}};
    press(QStringLiteral("transfer-load"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("transfer-pick"))->currentIndex(), -1) << "the choice went with the list";
}

TEST_F(TransferReceivingScreenTest, LinesShowWhatRemainsAndOpenOnlyTheFieldsThatCanStillTakeAQuantity) {
    loadListed();
    // In the wide table a line received in full shows a word where the others have a field.
    EXPECT_EQ(textOf(QStringLiteral("transfer-received-L3")), QStringLiteral("Received"));
    EXPECT_FALSE(shown(QStringLiteral("transfer-portion-L3")));
    EXPECT_TRUE(enabled(QStringLiteral("transfer-portion-L1")));
    EXPECT_TRUE(enabled(QStringLiteral("transfer-portion-L2")));
    EXPECT_FALSE(enabled(QStringLiteral("transfer-portion-L4"))) << "a remainder that does not read";
    EXPECT_FALSE(enabled(QStringLiteral("transfer-portion-L5"))) << "a blocked line";
    EXPECT_EQ(textOf(QStringLiteral("transfer-line-blocked-L5")),
              QStringLiteral("Panadol L5|Main does not have this medicine or batch yet. Run Full Sync on the Sync "
                             "page, then try again."));
    // L4's remainder is the text "x"; the row shows a dash and does not repeat what it could not
    // read.
    const QStringList cells = texts(QStringLiteral("transfer-row-L4"));
    EXPECT_TRUE(cells.contains(QStringLiteral("—"))) << cells.join(u'|').toStdString();
    const QStringList boxes = texts(QStringLiteral("transfer-row-L1"));
    EXPECT_TRUE(boxes.contains(QStringLiteral("2"))) << "40 base units are 2 boxes: " << boxes.join(u'|').toStdString();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-portion-L1"))->placeholderText(), QStringLiteral("Box"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-portion-L2"))->placeholderText(), QStringLiteral("Base units"));

    // The cards keep a closed field for the line received in full.
    ASSERT_TRUE(resizeForImage(*window_, QSize(520, 1900)));
    ASSERT_TRUE(shown(QStringLiteral("transfer-portion-L3")));
    EXPECT_FALSE(enabled(QStringLiteral("transfer-portion-L3")));
}

TEST_F(TransferReceivingScreenTest, ANewLoadEmptiesTheQuantitiesWhileBackToDetailsKeepsThem) {
    loadListed();
    // Hidden fields are counted as well, so this proves that L1 and L2 share one field and not
    // merely that one of two is visible.
    ASSERT_EQ(window_->findChildren<QLineEdit*>(QStringLiteral("transfer-price-") + QString::fromStdString(kNewProduct)).size(), 1)
        << "one price field for the product on two lines";
    // The field starts with the line's price of 12.5000, shown without its trailing zeros. The
    // product already stocked here gets no price field.
    EXPECT_EQ(textOf(QStringLiteral("transfer-price-") + QString::fromStdString(kNewProduct)), QStringLiteral("12.5"));
    EXPECT_FALSE(shown(QStringLiteral("transfer-price-") + QString::fromStdString(kKnownProduct)));
    type(QStringLiteral("transfer-portion-L1"), QStringLiteral("1"));
    type(QStringLiteral("transfer-portion-L2"), QStringLiteral("2"));
    type(QStringLiteral("transfer-number"), QStringLiteral("RN-1"));
    type(QStringLiteral("transfer-price-") + QString::fromStdString(kNewProduct), QStringLiteral("14"));
    EXPECT_EQ(textOf(QStringLiteral("transfer-lines-received")), QStringLiteral("2"));
    // One box of 20 plus 2 loose units.
    EXPECT_EQ(textOf(QStringLiteral("transfer-base-units")), QStringLiteral("22"));
    // The 48 are 40 of L1, 5 of L2 and 3 of the blocked L5; less the 22 typed, 26 stay open.
    EXPECT_EQ(textOf(QStringLiteral("transfer-remainder")), QStringLiteral("26 after this receipt"))
        << "48 readable remaining less 22";

    press(QStringLiteral("transfer-review"));
    ASSERT_EQ(controller_->phase(), std::optional<std::string>("REVIEW"));
    press(QStringLiteral("transfer-cancel-review"));
    ASSERT_FALSE(controller_->pending());
    EXPECT_EQ(textOf(QStringLiteral("transfer-portion-L1")), QStringLiteral("1"));
    EXPECT_EQ(textOf(QStringLiteral("transfer-portion-L2")), QStringLiteral("2"));
    EXPECT_EQ(textOf(QStringLiteral("transfer-price-") + QString::fromStdString(kNewProduct)), QStringLiteral("14"));

    // Loading inspects the same transfer a second time. That clears the quantities and puts the
    // price back to the transfer's own 12.5, even though nothing about the transfer has changed.
    press(QStringLiteral("transfer-load"));
    EXPECT_EQ(script_->inspected.size(), 2u);
    EXPECT_EQ(textOf(QStringLiteral("transfer-portion-L1")), QString());
    EXPECT_EQ(textOf(QStringLiteral("transfer-portion-L2")), QString());
    EXPECT_EQ(textOf(QStringLiteral("transfer-price-") + QString::fromStdString(kNewProduct)), QStringLiteral("12.5"));
    EXPECT_EQ(textOf(QStringLiteral("transfer-number")), QStringLiteral("RN-1")) << "the receipt number stays";
}

TEST_F(TransferReceivingScreenTest, ReviewChecksTheReceiptNumberFirstThenEachQuantityAgainstItsUnit) {
    loadListed();
    type(QStringLiteral("transfer-portion-L1"), QStringLiteral("0"));
    // Calls the review directly, so its checks run whatever state the button is in. L1 already
    // holds a bad quantity, which shows that the missing number stops the review before quantities
    // are looked at.
    runTask(screen_->review());
    settle();
    EXPECT_EQ(textOf(QStringLiteral("transfer-number-error")), QStringLiteral("Type the receipt number"));
    EXPECT_FALSE(shown(QStringLiteral("transfer-bad-quantity"))) << "the quantities are not checked yet";
    EXPECT_TRUE(script_->drafts.empty());
    type(QStringLiteral("transfer-number"), QStringLiteral("RN-2"));
    EXPECT_FALSE(shown(QStringLiteral("transfer-number-error")));

    // No box of a unit line may be zero; the loose line takes what it reads and leaves the rest to the Main.
    struct Case {
        const char* name;
        QString boxes;
        QString loose;
        bool bad;
    };
    const Case cases[] = {
        {"zero boxes", QStringLiteral("0"), QString(), true},
        {"seven decimals of a box", QStringLiteral("0.0000001"), QString(), true},
        {"seven decimals loose", QString(), QStringLiteral("1.0000001"), true},
        {"a leading point loose", QString(), QStringLiteral(".5"), true},
        {"zero loose", QString(), QStringLiteral("0"), false},
    };
    for (const Case& c : cases) {
        script_->drafts.clear();
        type(QStringLiteral("transfer-portion-L1"), c.boxes);
        type(QStringLiteral("transfer-portion-L2"), c.loose);
        // Set for all rows, but reached only by a draft that passes the page's own checks. The
        // refusal also keeps the page out of the review phase, so the fields stay open for the
        // steps that follow.
        script_->refusal = "Positive receipt portion required";
        runTask(screen_->review());
        settle();
        EXPECT_EQ(shown(QStringLiteral("transfer-bad-quantity")), c.bad) << c.name;
        // A bad quantity stops on the page and no draft is made. A loose "0" reads as a quantity,
        // so one draft goes out and the refusal comes back as the general error.
        EXPECT_EQ(script_->drafts.size(), c.bad ? 0u : 1u) << c.name;
        if (!c.bad) {
            EXPECT_TRUE(shown(QStringLiteral("transfer-error"))) << c.name;
        }
    }
    // Left by the last row, the one that was refused. The page shows its own words and not the
    // text of the exception.
    EXPECT_EQ(textOf(QStringLiteral("transfer-error")),
              QStringLiteral("That did not finish. Any saved receipt stays below to review or finish."));

    // A price field left empty is handed on empty; more than remains is the Main's to refuse.
    script_->drafts.clear();
    script_->refusal.reset();
    type(QStringLiteral("transfer-price-") + QString::fromStdString(kNewProduct), QString());
    type(QStringLiteral("transfer-portion-L1"), QStringLiteral("3"));
    type(QStringLiteral("transfer-portion-L2"), QString());
    // Three boxes are 60 base units against 48 readable ones. The figure goes below zero and the
    // review is not held back.
    EXPECT_EQ(textOf(QStringLiteral("transfer-remainder")), QStringLiteral("-12 after this receipt"));
    press(QStringLiteral("transfer-review"));
    ASSERT_EQ(script_->drafts.size(), 1u);
    const TransferReceivingDraft& draft = script_->drafts[0];
    EXPECT_EQ(draft.number, "RN-2");
    // Boxes are converted to base units on the way, 3 × 20. L2 was emptied and so has no entry,
    // while the emptied price stays in the draft as an empty text.
    EXPECT_EQ(draft.portions, (OrderedTexts{{"L1", "60.000000"}}));
    EXPECT_EQ(draft.boxPrices, (OrderedTexts{{kNewProduct, ""}}));
}

TEST_F(TransferReceivingScreenTest, TheReceiptNumberAndQuantitiesTypedLikeAPersonKeepEveryKeyAndTheScroll) {
    script_->incoming = {{kTransfer, "TR-7", "Warehouse"}};
    // Small enough that the page has to scroll, which the check of the scroll position needs.
    open(QSize(1280, 720));
    window_->activateWindow();
    // The keys go to the window and reach whichever field has the focus, so the window has to be
    // active before anything is typed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    choose(kTransfer);
    // A review without a number puts up the error first, so the typing below also removes a
    // notice, and the page must not jump or lose a key when that happens.
    runTask(screen_->review());
    settle();
    ASSERT_TRUE(shown(QStringLiteral("transfer-number-error")));
    QWindow* keyboard = window_->windowHandle();
    ulong at = 1'000;
    auto* scroll = find<QScrollArea>(QStringLiteral("page-body-scroll"));
    ASSERT_TRUE(scroll);
    // The range must go beyond 60, or the position set next would be cut to a smaller value.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 60) << "the page scrolls at 1280x720";
    scroll->verticalScrollBar()->setValue(60);

    find<QLineEdit>(QStringLiteral("transfer-number"))->setFocus();
    personTypes(*keyboard, QStringLiteral("RCV-1"), at);
    find<QLineEdit>(QStringLiteral("transfer-portion-L1"))->setFocus();
    personTypes(*keyboard, QStringLiteral("12"), at);
    settle();
    EXPECT_EQ(textOf(QStringLiteral("transfer-number")), QStringLiteral("RCV-1"));
    EXPECT_FALSE(shown(QStringLiteral("transfer-number-error")));
    EXPECT_EQ(textOf(QStringLiteral("transfer-portion-L1")), QStringLiteral("12"));
    // Typing updates the figures on the page; the field being typed in must survive that and keep
    // the focus.
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("transfer-portion-L1"))->hasFocus());
    EXPECT_EQ(textOf(QStringLiteral("transfer-lines-received")), QStringLiteral("1")) << "the figures follow the keys";
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 60) << "typing moves nothing";
    // The figure's label reads on one line beside the number typed.
    for (const bool arabic : {false, true}) {
        ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), false);
        settle();
        const QString words = arabic ? QStringLiteral("رقم الإيصال") : QStringLiteral("Receipt number");
        TextView* label = nullptr;
        for (TextView* text : window_->findChildren<TextView*>()) {
            // The same words may stand elsewhere on the page, so the label is taken only where its
            // parent is the block of key and value rows.
            if (text->isVisible() && text->text() == words && qobject_cast<KeyValueRows*>(text->parentWidget())) label = text;
        }
        ASSERT_NE(label, nullptr) << words.toStdString();
        // A label at least as wide as its size hint has room for its text on one line.
        EXPECT_GE(label->width(), label->sizeHint().width()) << words.toStdString() << " wraps";
        expectWordsWhole(*window_);
        EXPECT_TRUE(saveScreenImage(window_.get(), "transfer-receiving-typed", "desk"));
        // Taking the image leaves every field on the page it shows.
        for (const char* key : {"transfer-portion-L1", "transfer-portion-L2", "transfer-number"}) {
            EXPECT_TRUE(shown(QString::fromLatin1(key))) << key;
        }
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(TransferReceivingScreenTest, ConfirmWaitsForTheTickWhichEveryNewReviewClears) {
    loadListed();
    type(QStringLiteral("transfer-number"), QStringLiteral("RN-3"));
    type(QStringLiteral("transfer-portion-L1"), QStringLiteral("1"));
    type(QStringLiteral("transfer-portion-L2"), QStringLiteral("2.5"));
    press(QStringLiteral("transfer-review"));
    // The review is ready, but confirming stays closed until the goods are ticked as physically
    // there.
    EXPECT_FALSE(enabled(QStringLiteral("transfer-confirm")));
    EXPECT_FALSE(enabled(QStringLiteral("transfer-load"))) << "the page is locked under review";
    EXPECT_EQ(textOf(QStringLiteral("transfer-lines-received")), QStringLiteral("2"));
    EXPECT_EQ(textOf(QStringLiteral("transfer-base-units")), QStringLiteral("22.5"));
    // Row 1 is L2, the second portion of the draft: its product is new here, its stock is marked
    // for quarantine and it has no batch. The price of 12.5000 is shown with two decimals.
    const QStringList notes = texts(QStringLiteral("transfer-review-row-1"));
    EXPECT_TRUE(notes.contains(QStringLiteral("First-item BOX selling price: 12.50 · Recalled batch: received stock will "
                                              "be quarantined.")))
        << notes.join(u'|').toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("No batch")));
    tick();
    EXPECT_TRUE(enabled(QStringLiteral("transfer-confirm")));
    // Going back and reviewing the same quantities again makes a new review, and the earlier tick
    // must not carry over to it.
    press(QStringLiteral("transfer-cancel-review"));
    press(QStringLiteral("transfer-review"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("transfer-physical"))->isChecked());
    EXPECT_FALSE(enabled(QStringLiteral("transfer-confirm")));
    tick();
    press(QStringLiteral("transfer-confirm"));
    EXPECT_EQ(script_->receives, 1);
    // Confirming drops the view while the typed fields stay. Counting filled lines needs no view
    // and still gives 2; the base units figure is gone with it.
    EXPECT_FALSE(controller_->view()) << "the received transfer is not shown any more";
    EXPECT_EQ(textOf(QStringLiteral("transfer-lines-received")), QStringLiteral("2"))
        << "the kept fields still count without a view";
    EXPECT_FALSE(shown(QStringLiteral("transfer-base-units")));
    const QStringList history = texts(QStringLiteral("transfer-history"));
    EXPECT_TRUE(history.contains(QStringLiteral("Waiting to sync"))) << history.join(u'|').toStdString();
}

TEST_F(TransferReceivingScreenTest, AfterARestartTheSavedPhaseOpensItsPanelWithTheBoxUnticked) {
    loadListed();
    type(QStringLiteral("transfer-number"), QStringLiteral("RN-4"));
    type(QStringLiteral("transfer-portion-L2"), QStringLiteral("1"));
    press(QStringLiteral("transfer-review"));
    tick();
    // The page is opened anew in the middle of a ticked review. The saved state brings the review
    // back, but the tick is not part of what is restored.
    open();
    EXPECT_TRUE(shown(QStringLiteral("transfer-review-row-0")));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("transfer-physical"))->isChecked());
    EXPECT_FALSE(enabled(QStringLiteral("transfer-confirm")));

    // Changing the phase in the saved state stands for a stop after confirming and before the
    // receipt was finished.
    Json saved = *script_->ui;
    saved["phase"] = "EXECUTING";
    script_->ui = saved;
    open();
    // Past the confirmation there is nothing left to tick: the rows stay and the button to finish
    // takes the place of the box.
    EXPECT_FALSE(shown(QStringLiteral("transfer-physical")));
    EXPECT_TRUE(shown(QStringLiteral("transfer-review-row-0")));
    ASSERT_EQ(textOf(QStringLiteral("transfer-recover")), QStringLiteral("Finish the receipt"));
    // The language changes while the page is open, so the button has to take its new words without
    // being built by another open().
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    EXPECT_EQ(textOf(QStringLiteral("transfer-recover")), QStringLiteral("إكمال الاستلام"));
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    settle();
    press(QStringLiteral("transfer-recover"));
    // The scripted Main reports the receipt as not committed, so recovering carries it out, once.
    EXPECT_EQ(script_->receives, 1);
    EXPECT_FALSE(controller_->pending());
}

TEST_F(TransferReceivingScreenTest, ABlockedMainClosesEveryFieldAndOffersSyncAndRecovery) {
    // Replaced before the transfer is loaded, because the page learns of the block from the
    // inspection.
    script_->views[kTransfer] = transfer("MAIN_BLOCKED");
    loadListed();
    EXPECT_EQ(textOf(QStringLiteral("transfer-blocked")),
              QStringLiteral("Main cannot receive right now. Open sync to finish the sync, the new day or the Count first."));
    EXPECT_EQ(textOf(QStringLiteral("transfer-main-status")), QStringLiteral("Blocked"));
    for (const char* key : {"transfer-portion-L1", "transfer-portion-L2", "transfer-number", "transfer-review"}) {
        EXPECT_FALSE(enabled(QString::fromLatin1(key))) << key;
    }
    // Loading stays possible, so the page can pick up the end of the block without being opened
    // again.
    EXPECT_TRUE(enabled(QStringLiteral("transfer-load")));
    press(QStringLiteral("transfer-recovery"));
    EXPECT_EQ(recoveries_, 1);
}

TEST_F(TransferReceivingScreenTest, TheHistoryIsReadAgainEveryFifteenSecondsUntilEveryReceiptIsApplied) {
    // One receipt was refused and one is applied, and the second has no number, so the history
    // falls back to the word "Receipt".
    script_->receipts = {Json{{"receipt_number", "TR-1"}, {"sync_state", "rejected"}}, Json{{"sync_state", "applied"}}};
    open();
    const QStringList history = texts(QStringLiteral("transfer-history"));
    EXPECT_TRUE(history.contains(QStringLiteral("Sync refused")));
    EXPECT_TRUE(history.contains(QStringLiteral("Receipt")));
    const int reads = script_->receiptReads;
    // One second short of the interval, which must not read yet; the next second completes the 15
    // and reads once.
    scheduler_.advance(std::chrono::seconds(14));
    settle();
    EXPECT_EQ(script_->receiptReads, reads);
    scheduler_.advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(script_->receiptReads, reads + 1) << "a refused receipt is still asked about";
    // This state is seen by the read at the next 15 seconds. With no receipt left to wait for, the
    // reading stops there, and the 45 seconds after it, three full intervals, bring no further
    // read.
    script_->receipts = {Json{{"receipt_number", "TR-1"}, {"sync_state", "incorporated"}}};
    scheduler_.advance(std::chrono::seconds(15));
    settle();
    EXPECT_EQ(script_->receiptReads, reads + 2);
    scheduler_.advance(std::chrono::seconds(45));
    settle();
    EXPECT_EQ(script_->receiptReads, reads + 2) << "nothing left to apply";
}

TEST_F(TransferReceivingScreenTest, ImagesOfTheListTypedReviewExecutingAndBlockedPages) {
    script_->receipts = {Json{{"receipt_number", "TR-0"}, {"sync_state", "applied"}}};
    script_->incoming = {{kTransfer, "TR-7", "Warehouse"}, {kOther, "TR-8", ""}};
    open();
    // A failed ASSERT inside a helper leaves only that helper. This wrapper ends the test as well,
    // so later images are not taken from a page in the wrong state.
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("list")));
    choose(kTransfer);
    type(QStringLiteral("transfer-portion-L1"), QStringLiteral("1"));
    type(QStringLiteral("transfer-portion-L2"), QStringLiteral("2"));
    type(QStringLiteral("transfer-number"), QStringLiteral("RN-9"));
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("typed")));
    press(QStringLiteral("transfer-review"));
    tick();
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("review")));
    // The review just saved is turned into one being carried out, and the reopened page shows that
    // phase.
    Json saved = *script_->ui;
    saved["phase"] = "EXECUTING";
    script_->ui = saved;
    open();
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("executing")));
    // Without clearing the saved state the page would open in the executing phase again, and no
    // transfer could be chosen for the blocked image.
    script_->ui.reset();
    script_->views[kTransfer] = transfer("MAIN_BLOCKED");
    open();
    choose(kTransfer);
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("blocked")));
}

}  // namespace
}  // namespace tovera::test
