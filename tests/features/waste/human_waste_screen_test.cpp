/*
 * Drives the Waste screen as a user does, by typing, ticking, clicking and scanning, over a real
 * HumanWasteController and a fake service. The fixture signs in and adds one lot; open() builds
 * the controller, reads its journal and only then builds the screen on it. Widgets are found by
 * object name, and a test checks both what the page shows and how many calls reached the service.
 * Since actions and lists load asynchronously, the helpers wait until the controller is idle
 * before the next check. Some tests also save images in both languages and themes; the look is
 * shared state and is reset after each test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/auth/human_session_fixture.h"
#include "features/auth/login_bound_page.h"
#include "features/waste/human_waste_controller.h"
#include "features/waste/human_waste_screen.h"
#include "features/waste/waste_words.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/fake_waste_service.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

// Several refusals share this sentence: a malformed id, a quantity of zero and a blank
// cancellation reason.
const QString kInvalid = QStringLiteral("Check the branch, stock lot, quantity and the review box.");

class HumanWasteScreenTest : public HumanSessionFixture {
protected:
    void SetUp() override {
        signInOwner();
        branch_ = service_.branches().front().id;
        // The trailing zeros and the four-digit whole part serve the quantity test: 1250.500000
        // has to be shown as 1,250.5.
        lot_ = waste_.addLot(branch_, "Panadol 500", "6221000000017", "B-7", "1250.500000");
    }
    // The screen goes before the controller it was built on, and the controller is disposed before
    // it is deleted. The look outlives the fixture, so it is set back here.
    void TearDown() override {
        screen_.reset();
        if (workflow_) workflow_->dispose();
        workflow_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    // May be called again within a test, for example after a language change, and then takes down
    // the old pair first. The journal is read before the screen exists, so the page starts with
    // its history loaded; idle() then waits for the lists.
    void open(int width = 1280) {
        screen_.reset();
        if (workflow_) workflow_->dispose();
        workflow_ = std::make_unique<HumanWasteController>(client_, journal_, bindLogin(*controller_, controller_->response()));
        runTask(workflow_->loadHistory());
        screen_ = std::make_unique<HumanWasteScreen>(*workflow_);
        showAt(*screen_, width, 1600);
        idle();
    }
    // A failed ASSERT leaves this helper alone, not the test that called it: a timeout marks the
    // test failed and the caller's next line still runs. settle() afterwards lets the page redraw
    // with the final state.
    void idle() {
        ASSERT_TRUE(waitUntil(
            [&] { return !workflow_->busy() && !workflow_->lotsLoading() && !workflow_->recentLoading(); }));
        settle();
    }
    // The shown widget of this key, else any: a page drawn anew hides the one it replaced until it goes.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        const QList<T*> all = screen_->findChildren<T*>(key);
        for (T* widget : all) {
            if (widget->isVisibleTo(screen_.get())) return widget;
        }
        // A hidden widget can come back from here, so a result that is not null does not prove
        // that it is on the page; shown() does that.
        return all.isEmpty() ? nullptr : all.front();
    }
    bool shown(const QString& key) const {
        QWidget* widget = find(key);
        return widget != nullptr && widget->isVisibleTo(screen_.get());
    }
    bool enabled(const QString& key) const {
        auto* button = find<QAbstractButton>(key);
        return button != nullptr && button->isEnabled();
    }
    // Insists on an enabled button, because QAbstractButton::click() does nothing on a disabled
    // one and the test would go on as if it had acted.
    void click(const QString& key) {
        auto* button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        idle();
    }
    // Sets the state and does not toggle it, so ticking a box that is still ticked changes nothing
    // and sends no signal.
    void tick(const QString& key, bool on = true) {
        auto* box = find<QCheckBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        box->setChecked(on);
        settle();
    }
    // Sends real key events, so the page reacts to the edits as it does for a person. The old text
    // is cleared first, and an empty text just leaves the field blank.
    void type(const QString& key, const QString& text) {
        auto* field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
        settle();
    }
    // Empty when there is no error banner, which is how tests check that an action succeeded.
    QString notice() const {
        auto* banner = find<NoticeBanner>(QStringLiteral("waste-error"));
        return banner ? banner->detail()->text() : QString();
    }
    QString textOf(const QString& key) const {
        auto* text = find<TextView>(key);
        return text ? text->text() : QString();
    }
    // Counts by object name and includes hidden widgets. Callers anchor the pattern and ask for
    // eight hex digits and a hyphen, so that names such as waste-lot-search or waste-lot-chosen
    // are not counted as rows.
    int rowsNamed(const QString& pattern) const {
        return static_cast<int>(screen_->findChildren<QWidget*>(QRegularExpression(pattern)).size());
    }
    // Two waits are needed: runTask for the scan's own task, idle() for what the page still loads
    // and redraws after it.
    void scan(const QString& text) {
        runTask(screen_->onScan(text));
        idle();
    }
    // Goes through the controller and not the form, so the page's fields and ticks are not filled
    // in on the way and the screen has to follow a change it did not start.
    void createDraft(const std::string& quantity = "2") {
        runTask(workflow_->create(branch_, lot_, "", quantity, "DAMAGED"));
        idle();
    }
    // Later matches overwrite earlier ones, so the result is the newest request for lots, with its
    // query, or an empty string when there was none.
    std::string lastLotsTarget() const {
        std::string target;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.target.find("/lots") != std::string::npos) target = request.target;
        }
        return target;
    }

    FakeWasteService waste_{cloud_, service_};
    HumanWasteIntents journal_{store_, cloud_.origin()};
    std::unique_ptr<HumanWasteController> workflow_;
    std::unique_ptr<HumanWasteScreen> screen_;
    std::string branch_;
    std::string lot_;
};

// Waste statuses and saved action states go through the same lookups. The last row pins the
// fallback: codes match exactly, so lower-case "draft" is not read as Draft but as a response
// awaiting verification.
TEST(WasteWords, EveryCodeHasItsStatusChipToneAndReason) {
    struct Row {
        const char* code;
        const char* sentence;
        const char* chip;
        TvTone tone;
    };
    const std::vector<Row> rows = {
        {"DRAFT", "Draft", "Draft", TvTone::neutral},
        {"NOT_SENT", "Not sent because the session changed", "Not sent", TvTone::warn},
        {"PENDING", "Waiting for Main", "Waiting for Main", TvTone::warn},
        {"CONFIRMED", "Stock consumption confirmed", "Confirmed", TvTone::ok},
        {"CANCELLED", "Cancelled before execution", "Cancelled", TvTone::neutral},
        {"VOIDED", "Stopped before Main carried it out", "Stopped", TvTone::neutral},
        {"EXECUTED", "Main already carried it out", "Done", TvTone::neutral},
        {"VERIFIED", "Response verified", "Response verified", TvTone::ok},
        {"REJECTED", "Request rejected", "Request rejected", TvTone::error},
        {"UNKNOWN", "Outcome unknown — recover the original request", "Outcome unknown", TvTone::warn},
        {"RECEIVED_UNVERIFIED", "Response awaiting verification", "Awaiting verification", TvTone::warn},
        {"draft", "Response awaiting verification", "Awaiting verification", TvTone::warn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(wasteStatus(row.code).en, QString::fromUtf8(row.sentence));
        EXPECT_EQ(wasteChip(row.code).en, QString::fromUtf8(row.chip));
        EXPECT_EQ(wasteTone(row.code), row.tone);
        EXPECT_FALSE(wasteChip(row.code).ar.isEmpty());
    }
    EXPECT_EQ(wasteChip("CONFIRMED").ar, QStringLiteral("مؤكد"));
    EXPECT_EQ(wasteStatus("UNKNOWN").ar, QStringLiteral("النتيجة غير معروفة — استرد الطلب الأصلي"));

    // Reasons are matched more loosely than statuses, without regard to case or outer blanks: "
    // damaged " gives Damaged. Other text is shown as written but trimmed, and a blank reason
    // becomes a dash.
    const std::vector<std::pair<const char*, const char*>> reasons = {
        {" damaged ", "Damaged"}, {"BROKEN", "Broken"}, {"Expired", "Expired"}, {"LOST", "Lost"},
        {"STOLEN", "Stolen"}, {"RECALLED", "Recalled"}, {"CONTAMINATED", "Contaminated"}, {"other", "Other"},
        {"  ", "—"}, {"", "—"}, {" Spilt by a customer ", "Spilt by a customer"},
    };
    for (const auto& [code, words] : reasons) EXPECT_EQ(wasteReason(code).en, QString::fromUtf8(words)) << code;
    EXPECT_EQ(wasteReason("contaminated").ar, QStringLiteral("ملوّث"));
    EXPECT_EQ(wasteActionKind("RETRY").en, QStringLiteral("Send to Main again"));
    EXPECT_EQ(wasteFailure("SERVICE_UNAVAILABLE").en,
              QStringLiteral("The action was not confirmed. Check saved actions and recover the original request."));
    EXPECT_EQ(wasteFailure("EXPIRY_IN_PROGRESS").en,
              QStringLiteral("This lot is expired and Main is already writing it off, so it cannot be wasted."));
}

// With no retail branch there is nothing to pick from, so the page offers neither a branch nor a
// lot picker, and both the branch and the Waste id have to be typed.
TEST_F(HumanWasteScreenTest, AnAccountWithoutRetailBranchesOpensWasteOnlyByTheTypedIdentity) {
    service_.addStaff("sara", "sara-password", {"waste"});
    signIn("sara", "sara-password");
    open();
    EXPECT_TRUE(shown("waste-no-branch"));
    EXPECT_EQ(find("waste-create-branch"), nullptr);
    EXPECT_FALSE(shown("waste-lot-search")) << "no lot picker";
    EXPECT_FALSE(enabled("waste-create"));
    // Without a branch the scan ends in a note and does not search.
    scan(QStringLiteral("6221000000017"));
    EXPECT_EQ(textOf("waste-scan-note"), QStringLiteral("Choose the branch, then scan."));
    EXPECT_EQ(waste_.callsOf("lots"), 0);

    ASSERT_NE(find<QLineEdit>("waste-read-branch"), nullptr) << "the branch is typed";
    // Input is checked in two stages. Empty fields are marked at the field itself; a filled but
    // malformed id gets past that and is refused with the general notice. Neither attempt reaches
    // the service.
    click(QStringLiteral("waste-read"));
    EXPECT_TRUE(shown("waste-read-branch-required"));
    EXPECT_TRUE(shown("waste-read-id-required"));
    EXPECT_EQ(waste_.callsOf("read"), 0);
    type(QStringLiteral("waste-read-branch"), QString::fromStdString(branch_));
    type(QStringLiteral("waste-read-id"), QStringLiteral("not-a-uuid"));
    click(QStringLiteral("waste-read"));
    EXPECT_EQ(notice(), kInvalid);
    EXPECT_EQ(waste_.callsOf("read"), 0);

    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            ASSERT_TRUE(resizeForImage(*screen_, {480, 1400}));
            expectButtonLabelsFit(*screen_);
            EXPECT_TRUE(saveScreenImage(screen_.get(), "human-waste-no-branch", "narrow"));
        }
    }
}

TEST_F(HumanWasteScreenTest, AScanChoosesOneLotNotesNoneAndLeavesSeveralToChoose) {
    // Two lots share one product code, and the batch C-1 is a prefix of C-117. That makes a scan
    // of the code alone match both and sets up the ambiguous scan further down.
    const std::string brufen = waste_.addLot(branch_, "Brufen 400", "06221000000027", "C-1");
    const std::string brufenOld = waste_.addLot(branch_, "Brufen 400", "06221000000027", "C-117");
    open();
    // One match is chosen at once, but the review box stays unticked: a scan does not stand in for
    // the user's review.
    scan(QStringLiteral("6221000000017"));
    EXPECT_TRUE(shown("waste-lot-chosen")) << "one lot is chosen";
    EXPECT_FALSE(find<QCheckBox>("waste-create-review")->isChecked());

    scan(QStringLiteral("6221999999999"));
    EXPECT_FALSE(shown("waste-lot-chosen"));
    EXPECT_EQ(textOf("waste-scan-note"), QStringLiteral("No stock of this box in this branch."));
    EXPECT_FALSE(shown("waste-lots-none")) << "the scan's note stands alone";

    // The brackets show where the batch ends, so C-1 is certain and goes into the search, which
    // narrows the two lots to one.
    scan(QStringLiteral("(01)06221000000027(10)C-1"));
    EXPECT_NE(lastLotsTarget().find("batch=C-1"), std::string::npos) << lastLotsTarget();
    EXPECT_TRUE(shown("waste-lot-chosen"));

    // Without separators the batch may end after "C-1" (then an expiry) or run to the end.
    scan(QStringLiteral("010622100000002710C-117260101"));
    // After the product code the text reads either as batch C-1 followed by element 17 with
    // 260101, or as one batch C-117260101. Guessing could pick the wrong lot, so both lots are
    // offered instead.
    EXPECT_EQ(lastLotsTarget().find("batch="), std::string::npos) << "an ambiguous batch searches by code alone";
    EXPECT_FALSE(shown("waste-lot-chosen"));
    EXPECT_TRUE(shown("waste-lot-" + QString::fromStdString(brufen)));
    EXPECT_TRUE(shown("waste-lot-" + QString::fromStdString(brufenOld)));

    // A scan while an action runs changes nothing.
    click("waste-lot-" + QString::fromStdString(brufen));
    // Holding the answer keeps the read running, and with it the controller busy, for as long as
    // the test needs.
    waste_.refuseNext("read", FakeAnswer::json(200, "{}").delivered(FakeAnswer::Delivery::held));
    QCoro::Task<void> reading = workflow_->read(branch_, "00000000-0000-4000-8000-000000000001");
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    const int lotCalls = waste_.callsOf("lots");
    // Calls onScan directly because scan() would also wait for idle(), which cannot come while the
    // read is held.
    runTask(screen_->onScan(QStringLiteral("6221000000017")));
    EXPECT_EQ(waste_.callsOf("lots"), lotCalls);
    EXPECT_TRUE(shown("waste-lot-chosen"));
    cloud_.releaseHeld();
    runTask(std::move(reading));
    idle();
}

TEST_F(HumanWasteScreenTest, ABranchChangeDropsTheLateResultOfAScan) {
    const std::string harbour = service_.addBranch("Harbour");
    runTask(controller_->refreshBranches());
    open();
    // The held answer carries exactly one lot, which a scan would choose at once. If the late
    // result were accepted, the old branch's lot would show as chosen under the new branch.
    waste_.refuseNext("lots", FakeAnswer::json(200, "{\"items\":[{\"inventory_lot_id\":\"" + lot_ +
                                                        "\",\"product_name\":\"Panadol 500\",\"batch_number\":\"B-7\","
                                                        "\"expiry_date\":\"2027-03-31\",\"available_base_quantity\":\"5\"}]}")
                                      .delivered(FakeAnswer::Delivery::held));
    QCoro::Task<void> scanning = screen_->onScan(QStringLiteral("6221000000017"));
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    auto* picker = find<QComboBox>("waste-create-branch");
    ASSERT_NE(picker, nullptr);
    const int index = picker->findData(QString::fromStdString(harbour));
    ASSERT_GE(index, 0);
    picker->setCurrentIndex(index);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test sends
    // the signal itself.
    emit picker->activated(index);
    // Released after the branch change, so the answer for the old branch arrives when the page has
    // already moved on.
    cloud_.releaseHeld();
    runTask(std::move(scanning));
    idle();
    EXPECT_FALSE(shown("waste-lot-chosen"));
    EXPECT_FALSE(shown("waste-scan-note"));
    EXPECT_TRUE(shown("waste-lots-none")) << "the new branch has no lot";
}

TEST_F(HumanWasteScreenTest, CreatingNeedsTheRequiredFieldsAChosenLotAndAFreshTick) {
    open();
    // These pointers tell a kept widget from a new one with the same name: a widget that was
    // destroyed leaves its pointer null, and a rebuilt one has another address.
    const QPointer<QAbstractButton> createButton = find<QAbstractButton>("waste-create");
    const QPointer<QLineEdit> lotSearchField = find<QLineEdit>("waste-lot-search");
    click("waste-lot-" + QString::fromStdString(lot_));
    ASSERT_TRUE(shown("waste-lot-chosen"));
    tick("waste-create-review");
    // A chosen lot and the tick are enough to enable the button. The missing reason and quantity
    // are reported by the click, at their fields, without a call.
    click(QStringLiteral("waste-create"));
    EXPECT_TRUE(shown("waste-reason-required"));
    EXPECT_TRUE(shown("waste-quantity-required"));
    EXPECT_EQ(waste_.callsOf("create"), 0);

    const QPointer<QLineEdit> reasonField = find<QLineEdit>("waste-reason");
    type(QStringLiteral("waste-reason"), QStringLiteral("DAMAGED"));
    EXPECT_FALSE(find<QCheckBox>("waste-create-review")->isChecked()) << "an edit withdraws the tick";
    EXPECT_FALSE(enabled("waste-create"));
    EXPECT_EQ(find<QLineEdit>("waste-reason"), reasonField.data()) << "typing keeps the field itself";
    // Zero counts as filled in, so it passes the check for required fields and is refused by the
    // controller with the general notice.
    type(QStringLiteral("waste-quantity"), QStringLiteral("0"));
    tick("waste-create-review");
    click(QStringLiteral("waste-create"));
    EXPECT_EQ(notice(), kInvalid);
    EXPECT_EQ(waste_.callsOf("create"), 0);
    EXPECT_FALSE(find<QCheckBox>("waste-create-review")->isChecked()) << "every attempt needs a fresh tick";

    // Ticked again so that changing the lot has a tick to withdraw; the review was given for the
    // lot chosen before.
    tick("waste-create-review");
    click(QStringLiteral("waste-lot-change"));
    EXPECT_FALSE(find<QCheckBox>("waste-create-review")->isChecked());
    EXPECT_FALSE(shown("waste-lot-chosen"));
    click("waste-lot-" + QString::fromStdString(lot_));
    // The reason typed earlier is still in its field, so the quantity is the one value left to
    // correct.
    type(QStringLiteral("waste-quantity"), QStringLiteral("2"));
    tick("waste-create-review");
    click(QStringLiteral("waste-create"));
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(waste_.callsOf("create"), 1);
    EXPECT_EQ(textOf("waste-detail-status"), QStringLiteral("Draft"));
    EXPECT_EQ(find<QLineEdit>("waste-quantity")->text(), QStringLiteral("2")) << "the fields keep their text";
    ASSERT_FALSE(createButton.isNull()) << "the create section is kept across renders";
    EXPECT_EQ(find<QAbstractButton>("waste-create"), createButton.data());
    EXPECT_EQ(find<QLineEdit>("waste-lot-search"), lotSearchField.data());
}

// Latin names and batch numbers inside an Arabic line would otherwise be reordered with the text
// around them. Names take their direction from their first strong character; batch numbers are
// fixed left to right.
TEST_F(HumanWasteScreenTest, ArabicSummariesKeepNamesAndBatchNumbersInTheirOwnDirection) {
    open();
    createDraft();
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    const QString product = firstStrongIsolate(QStringLiteral("Panadol 500"));
    const QString batch = ltrIsolate(QStringLiteral("B-7"));
    const QString branch = firstStrongIsolate(QString::fromStdString(service_.branches().front().name));
    int lots = 0;
    int saved = 0;
    // The lines are recognised by their text, isolate characters included, so a summary that lacks
    // the isolates matches neither pattern and the counts stay at zero.
    for (TextView* view : screen_->findChildren<TextView*>()) {
        if (!view->isVisibleTo(screen_.get())) continue;
        if (view->text().startsWith(product + QStringLiteral(" · ") + batch + QStringLiteral(" · "))) ++lots;
        if (view->text().endsWith(QStringLiteral(" · ") + branch)) ++saved;
    }
    EXPECT_GE(lots, 1) << "the stock lot";
    EXPECT_GE(saved, 1) << "the saved creation";
}

// A lot's quantity is counted in its base unit when the service names it, in either language.
TEST_F(HumanWasteScreenTest, ALotsAvailableQuantityCarriesTheBaseUnitTheServiceNames) {
    waste_.addLot(branch_, "Fevrex 500 mg", "6221000000024", "3001", "200", "2028-03-03", "TABLET");
    struct Look {
        const char* locale;
        QString tablets;
        QString unnamed;
    };
    // The lot from SetUp has no named unit and gives the second text. Its quantity keeps the same
    // digits and separators in Arabic, 1,250.5, and just the words around it change.
    for (const Look& look : {Look{"en", QStringLiteral("200 ") + firstStrongIsolate(QStringLiteral("tablets")) + QStringLiteral(" available"),
                                  QStringLiteral("1,250.5 available")},
                             Look{"ar", QStringLiteral("200 ") + firstStrongIsolate(QStringLiteral("قرص")) + QStringLiteral(" متاح"),
                                  QStringLiteral("1,250.5 متاح")}}) {
        SCOPED_TRACE(look.locale);
        ToveraLook::instance().apply(QLocale(QString::fromLatin1(look.locale)), false);
        // Opened after the look is applied, so the summaries are built in the language under test.
        open();
        QStringList summaries;
        for (TextView* view : screen_->findChildren<TextView*>()) {
            if (view->isVisibleTo(screen_.get())) summaries << view->text();
        }
        const auto endingIn = [&summaries](const QString& end) {
            return std::any_of(summaries.begin(), summaries.end(), [&end](const QString& text) { return text.endsWith(end); });
        };
        EXPECT_TRUE(endingIn(look.tablets)) << summaries.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(endingIn(look.unnamed)) << "a lot whose unit the service does not name";
    }
}

TEST_F(HumanWasteScreenTest, EightLotsAreListedUntilShowMore) {
    // Together with the lot from SetUp that makes nine, one more than the first page holds.
    for (int i = 0; i < 8; ++i) waste_.addLot(branch_, "Lot " + std::to_string(i), "x" + std::to_string(i), std::nullopt);
    open();
    EXPECT_EQ(rowsNamed(QStringLiteral("^waste-lot-[0-9a-f]{8}-")), 8);
    click(QStringLiteral("waste-lots-more"));
    EXPECT_EQ(rowsNamed(QStringLiteral("^waste-lot-[0-9a-f]{8}-")), 9);
    EXPECT_EQ(find("waste-lots-more"), nullptr);
}

// Follows one Waste from draft to pending through a refused cancel, a confirmation, a retry and a
// cancellation, then cancels a second draft outright. At each stage the tick and the status must
// both allow a decision before its button is enabled.
TEST_F(HumanWasteScreenTest, TheDecisionButtonsFollowTheStatusAndTheTick) {
    open();
    createDraft();
    EXPECT_FALSE(enabled("waste-confirm")) << "not before the tick";
    EXPECT_FALSE(enabled("waste-cancel"));
    tick("waste-decision-review");
    EXPECT_TRUE(enabled("waste-confirm"));
    EXPECT_TRUE(enabled("waste-cancel"));
    EXPECT_EQ(textOf("waste-detail-stock"), QStringLiteral("Not taken off yet"));

    click(QStringLiteral("waste-cancel"));
    EXPECT_EQ(notice(), kInvalid) << "a blank reason is refused before sending";
    EXPECT_EQ(waste_.callsOf("cancel"), 0);

    // Starts over from the recent list after the refused cancel and ticks again, since confirm
    // needs a Waste on show and a current tick.
    click("waste-recent-open-" + QString::fromStdString(waste_.wastes().front().at("id").get<std::string>()));
    tick("waste-decision-review");
    click(QStringLiteral("waste-confirm"));
    EXPECT_EQ(textOf("waste-detail-status"), QStringLiteral("Waiting for Main"));
    EXPECT_TRUE(shown("waste-pending"));
    EXPECT_FALSE(find<QCheckBox>("waste-decision-review")->isChecked()) << "the re-read Waste differs";
    // Ticking again separates the two conditions: with the tick given, confirm stays shut purely
    // because the Waste is pending.
    tick("waste-decision-review");
    EXPECT_FALSE(enabled("waste-confirm"));
    EXPECT_TRUE(enabled("waste-cancel"));
    click(QStringLiteral("waste-retry-open"));
    EXPECT_TRUE(enabled("waste-retry"));

    const std::string wasteId = workflow_->target()->id();
    waste_.failMainCommand(wasteId);
    const Json command = waste_.mainCommand(wasteId);
    const QString hash = QString::fromStdString(command.at("payload_hash").get<std::string>());
    struct Row {
        QString version;
        QString attempt;
        QString hash;
        QString problem;
    };
    // The first two rows fail as numbers: "one" cannot be read and the attempt is blank. The other
    // two are well formed but unacceptable, with version 3 and a hash in capitals, so they get the
    // second sentence.
    const std::vector<Row> rows = {
        {"one", "0", hash, "Enter the version and the failed attempt number."},
        {"1", "", hash, "Enter the version and the failed attempt number."},
        {"3", "0", hash, "Check the values copied from Main."},
        {"1", "0", hash.toUpper(), "Check the values copied from Main."},
    };
    // Typed once for all rows, because a refused retry leaves the form as it was.
    type(QStringLiteral("waste-retry-command"), QString::fromStdString(command.at("operation_id").get<std::string>()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.problem.toStdString());
        type(QStringLiteral("waste-retry-version"), row.version);
        type(QStringLiteral("waste-retry-attempt"), row.attempt);
        type(QStringLiteral("waste-retry-hash"), row.hash);
        click(QStringLiteral("waste-retry"));
        ASSERT_NE(find<NoticeBanner>("waste-retry-problem"), nullptr);
        EXPECT_EQ(find<NoticeBanner>("waste-retry-problem")->detail()->text(), row.problem);
    }
    EXPECT_EQ(waste_.callsOf("retry"), 0);
    // The blanks are deliberate: " 1 " has to be read as 1 and still stay in the field as typed.
    type(QStringLiteral("waste-retry-version"), QStringLiteral(" 1 "));
    type(QStringLiteral("waste-retry-attempt"), QStringLiteral("0"));
    type(QStringLiteral("waste-retry-hash"), hash);
    click(QStringLiteral("waste-retry"));
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(waste_.callsOf("retry"), 1);
    EXPECT_EQ(find<QLineEdit>("waste-retry-version")->text(), QStringLiteral(" 1 ")) << "the values stay";

    tick("waste-decision-review");
    // The reason box is a multi-line editor, which type() cannot find, so its text is set
    // directly.
    find<QPlainTextEdit>("waste-cancel-reason")->setPlainText(QStringLiteral("Counted wrong"));
    click(QStringLiteral("waste-cancel"));
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(waste_.callsOf("cancel"), 1) << "a pending Waste's cancellation goes to Main";

    // The reason entered above is still in its box, so this cancel is accepted without typing it
    // again. Unlike the pending Waste, a draft becomes cancelled at once.
    createDraft();
    tick("waste-decision-review");
    click(QStringLiteral("waste-cancel"));
    EXPECT_EQ(textOf("waste-detail-status"), QStringLiteral("Cancelled before execution"));
    // Ticked once more to show that it is the cancelled status, not a missing tick, that keeps the
    // three buttons shut.
    tick("waste-decision-review");
    EXPECT_FALSE(enabled("waste-confirm"));
    EXPECT_FALSE(enabled("waste-cancel"));
    EXPECT_FALSE(enabled("waste-retry"));
}

// At 1280x720 the page stands beside the user account's sidebar, 1040 px wide and scrolled to the decision.
TEST_F(HumanWasteScreenTest, TheTickLeavesConfirmWhereThePointerIs) {
    open(1040);
    createDraft();
    // The height drops from 1600 to 720, so the decision falls below the fold and the page has to
    // be scrolled.
    showAt(*screen_, 1040, 720);
    // Active, so the press gives the tick the keyboard as it does for a person.
    screen_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    settle();
    auto* scroll = find<QScrollArea>(QStringLiteral("page-body-scroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(find(QStringLiteral("waste-confirm")), 0, 40);
    settle();
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0) << "the decision is below the first screen";
    // The button's place is taken relative to the screen, after scrolling. A shift in the layout
    // and a jump of the scroll area would therefore both change the rectangle.
    const auto placed = [this] {
        QWidget* confirm = find(QStringLiteral("waste-confirm"));
        return QRect(confirm->mapTo(screen_.get(), QPoint()), confirm->size());
    };
    const QRect before = placed();
    for (const bool on : {true, false}) {
        auto* box = find<QCheckBox>(QStringLiteral("waste-decision-review"));
        // A real mouse press instead of tick(), because the press also moves the keyboard focus,
        // which can make a scroll area jump.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        settle();
        settle();
        EXPECT_EQ(find<QCheckBox>(QStringLiteral("waste-decision-review"))->isChecked(), on);
        EXPECT_EQ(enabled(QStringLiteral("waste-confirm")), on);
        EXPECT_EQ(placed(), before) << (on ? "ticked" : "unticked");
    }
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            ASSERT_TRUE(resizeForImage(*screen_, QSize(1040, 720)));
            // The new look and size lay the page out again, so the button is scrolled back into
            // view before the image is taken.
            find<QScrollArea>(QStringLiteral("page-body-scroll"))->ensureWidgetVisible(find(QStringLiteral("waste-confirm")), 0, 40);
            settle();
            expectButtonLabelsFit(*screen_);
            expectWordsWhole(*screen_);
            EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("human-waste-decision"), QStringLiteral("desk")));
        }
    }
}

TEST_F(HumanWasteScreenTest, FiftySavedActionsAreListedNewestFirstThenShowMore) {
    const HumanLoginResponse login = *controller_->response();
    // 51 is one more than the first page holds. The quantities run from 1 to 51, so no two stored
    // requests are alike.
    for (int i = 0; i < 51; ++i) {
        const Json body{{"pharmacy_id", FakeHumanService::kPharmacy}, {"branch_id", branch_},
                        {"inventory_lot_id", lot_}, {"base_unit_quantity", std::to_string(i + 1)},
                        {"reason_code", "DAMAGED"}, {"notes", ""}};
        // Stored, then not sent: the binding that asked is gone.
        EXPECT_THROW(runTask(journal_.perform(
                         login, HumanPaymentIntents::newId(), branch_, "CREATE", WireJson::javascript(body),
                         []() -> QCoro::Task<WasteActionResponse> { throw WasteActionNotSent(); }, std::nullopt)),
                     WasteActionNotSent);
    }
    open();
    const QRegularExpression card(QStringLiteral("^waste-saved-[0-9a-f]{8}-"));
    EXPECT_EQ(rowsNamed(card.pattern()), 50);
    // The journal keeps the oldest action first while the page lists the newest first. So back()
    // is on the first page and front() is the one left for Show more.
    const std::vector<StoredWasteAction>& actions = workflow_->actions();
    EXPECT_TRUE(shown("waste-saved-" + QString::fromStdString(actions.back().id())));
    EXPECT_FALSE(shown("waste-saved-" + QString::fromStdString(actions.front().id()))) << "the oldest waits";
    EXPECT_EQ(textOf("waste-saved-state-" + QString::fromStdString(actions.back().id())), QStringLiteral("Not sent"));
    click(QStringLiteral("waste-saved-more"));
    EXPECT_EQ(rowsNamed(card.pattern()), 51);
    EXPECT_EQ(find("waste-saved-more"), nullptr);
    EXPECT_FALSE(shown("waste-create-unknown")) << "actions not sent block nothing";
}

TEST_F(HumanWasteScreenTest, ACreationInDoubtBlocksCreatingUntilItIsTakenFromTheBranchsDrafts) {
    open();
    // The draft is made at the service but its answer is lost, so the page has to help the user
    // find it rather than offer to create again.
    waste_.loseNextAnswer("create");
    createDraft("3");
    const std::string id = workflow_->actions().back().id();
    const QString key = QString::fromStdString(id);
    EXPECT_EQ(textOf("waste-saved-state-" + key), QStringLiteral("Outcome unknown"));
    EXPECT_TRUE(shown("waste-create-unknown"));
    EXPECT_FALSE(enabled("waste-create"));
    // Opens the saved action's card, where the ways out of the doubt are found. Recover stays
    // disabled because a creation must not be sent twice.
    click("waste-saved-toggle-" + key);
    EXPECT_EQ(find("waste-open-" + key), nullptr) << "no Waste is known";
    EXPECT_FALSE(enabled("waste-recover-" + key));
    EXPECT_TRUE(shown("waste-settle-none-" + key));

    // Reads the branch's recent list and offers its draft under a name made of the saved action's
    // id and the Waste's id, which keeps buttons apart when several creations are in doubt.
    click("waste-settle-find-" + key);
    const QString made = QString::fromStdString(waste_.wastes().front().at("id").get<std::string>());
    ASSERT_TRUE(shown("waste-settle-" + key + u'-' + made)) << "the recent list of the branch offers the draft";
    click("waste-settle-" + key + u'-' + made);
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(textOf("waste-saved-state-" + key), QStringLiteral("Response verified"));
    EXPECT_EQ(textOf("waste-detail-status"), QStringLiteral("Draft"));
    EXPECT_FALSE(shown("waste-create-unknown"));
    EXPECT_EQ(waste_.callsOf("create"), 1) << "never sent again";
}

TEST_F(HumanWasteScreenTest, NoDraftIsStatedOnlyAfterAFreshReadFindsNone) {
    open();
    // A 503 leaves the creation in doubt although nothing was made. The read behind the "none"
    // button then finds no draft, so the statement is accepted.
    waste_.refuseNext("create", FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    createDraft();
    const QString key = QString::fromStdString(workflow_->actions().back().id());
    click("waste-saved-toggle-" + key);
    click("waste-settle-none-" + key);
    EXPECT_EQ(workflow_->actions().back().state(), "NOT_CREATED");
    EXPECT_FALSE(shown("waste-create-unknown"));

    // This time the draft does exist. The same button must not close the action, because doing so
    // would allow a second draft for one intended creation.
    waste_.loseNextAnswer("create");
    createDraft("4");
    const QString second = QString::fromStdString(workflow_->actions().back().id());
    click("waste-saved-toggle-" + second);
    click("waste-settle-none-" + second);
    EXPECT_EQ(workflow_->actions().back().state(), "UNKNOWN") << "the fresh read found a draft that may be it";
    EXPECT_TRUE(shown("waste-settle-" + second + u'-' +
                      QString::fromStdString(waste_.wastes().back().at("id").get<std::string>())));
}

TEST_F(HumanWasteScreenTest, AFailedRecentListTurnsToTheTypedForm) {
    // Set before open(), because the screen loads the recent list by itself as it starts.
    waste_.refuseNext("recent", FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    open();
    EXPECT_TRUE(shown("waste-recent-failed"));
    EXPECT_TRUE(shown("waste-read-typed"));
    EXPECT_TRUE(shown("waste-read-id"));
    // The branch is already known here, so the id alone is typed. It is not a valid identity and
    // is refused with the general notice.
    type(QStringLiteral("waste-read-id"), QStringLiteral("12345"));
    click(QStringLiteral("waste-read-typed"));
    EXPECT_EQ(notice(), kInvalid);
    // The refusal held for one answer, so this reload succeeds. Nothing was created in this test,
    // hence the empty list.
    click(QStringLiteral("waste-read"));
    EXPECT_FALSE(shown("waste-read-typed")) << "the reloaded list replaces the typed form";
    EXPECT_TRUE(shown("waste-recent-none"));
}

// Images of the page in each state the issue names, in both languages, both themes, narrow and wide.
TEST_F(HumanWasteScreenTest, InEveryLook) {
    // With the lot from SetUp there are ten, so the lot list is cut off and its Show more button
    // is in the images. The long names put the narrow width under strain.
    for (int i = 0; i < 9; ++i) waste_.addLot(branch_, "Amoxil 250 mg capsules " + std::to_string(i), "y", "A" + std::to_string(i));
    // Takes eight images per state: two languages, two themes and two widths. It ends in English,
    // light and wide, so the steps between two states run in a known look.
    const auto shoot = [&](const char* state) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                    ASSERT_TRUE(resizeForImage(*screen_, {width, 2200}));
                    settle();
                    expectButtonLabelsFit(*screen_);
                    expectTextsWhole(*screen_);
                    EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("human-waste-") + state, form));
                }
            }
        }
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ASSERT_TRUE(resizeForImage(*screen_, {1280, 2200}));
        idle();
    };
    open();
    shoot("lots");

    createDraft();
    tick("waste-decision-review");
    shoot("draft");

    click(QStringLiteral("waste-confirm"));
    click(QStringLiteral("waste-retry-open"));
    shoot("pending");

    // Losing the answer leaves a creation in doubt beside the pending Waste, and its opened card
    // shows the choices for settling it.
    waste_.loseNextAnswer("create");
    createDraft("3");
    click("waste-saved-toggle-" + QString::fromStdString(workflow_->actions().back().id()));
    shoot("in-doubt");

    // Makes the list fail through the controller, since the page is already open and has loaded it
    // once.
    waste_.refuseNext("recent", FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    runTask(workflow_->loadRecent(branch_));
    idle();
    ASSERT_TRUE(shown("waste-read-typed"));
    shoot("typed");
}

}  // namespace
}  // namespace tovera::test
