/*
 * Builds the paid return page over a real controller and a scripted backend, works its widgets and
 * checks the words, button states and backend calls that follow. A test writes sales, returns,
 * saved UI state or an approval into the shared script and then calls open(), which makes backend,
 * controller and screen anew; later changes reach the page through reload(). Widgets are found by
 * object name, and settle() waits for the controller to be idle before results are checked. The
 * page's timers run on a scheduler that moves only when a test advances it. Separate tests cover
 * the quantity arithmetic and the failure words.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/returns/paid_return_controller.h"
#include "features/returns/paid_return_screen.h"
#include "features/returns/paid_return_words.h"
#include "features/returns/return_quantities.h"
#include "features/returns/scripted_return_backend.h"
#include "protocol/core/problem_details.h"
#include "protocol/returns/paid_return_approval.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/pending_layouts.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The numbers fit together: 3 boxes at a factor of 2 are 6 base units, split into two lots of 3.
// One lot is thus 3 / 2 = 1.5 boxes, the quantity the page offers and the limit the tests type
// against. Only the first lot has a batch number and an expiry.
Json saleOf(const std::string& id, const std::string& number, const std::string& day, const Json& payments) {
    return Json{{"id", id},
                {"status", "CLOSED"},
                {"order", Json{{"order_number", number}, {"business_date", day}, {"grand_total", "30.0000"}}},
                {"lines", Json::array({Json{{"id", id + "-line"},
                                            {"name", "Panadol Extra"},
                                            {"name_ar", "بنادول إكسترا"},
                                            {"sale_unit_code_snapshot", "BOX"},
                                            {"unit_name", "Box"},
                                            {"sale_quantity", "3.000000"},
                                            {"line_total", "30.0000"},
                                            {"conversion_factor_snapshot", "2.000000"}}})},
                {"allocations", Json::array({Json{{"id", id + "-lot-1"},
                                                  {"order_line_id", id + "-line"},
                                                  {"base_unit_quantity", "3.000000"},
                                                  {"batch_number", "B-2291"},
                                                  {"expiry", "2027-05"}},
                                             Json{{"id", id + "-lot-2"},
                                                  {"order_line_id", id + "-line"},
                                                  {"base_unit_quantity", "3.000000"}}})},
                {"payments", payments}};
}

// One payment that covers the whole grand total of 30.0000 set in saleOf().
Json cash() {
    return Json::array({Json{{"name", nullptr}, {"method", "CASH"}, {"amount", "30.0000"}, {"percent", nullptr}, {"id", "pay-1"}}});
}

// The return carries its own whole copy of the sale order-new, so a test can strip the listed sale
// and still have the line's details here. Its intent gives back 1 of the 3 boxes sold. The quote
// may be null, as for a return whose preparation was rejected.
Json storedReturn(const std::string& id, const std::string& stage, const Json& quote) {
    return Json{{"order", saleOf("order-new", "ORD-200", "2025-03-02", cash())},
                {"payment_names", Json::object()},
                {"id", id},
                {"order_id", "order-new"},
                {"stage", stage},
                {"authorization_id", nullptr},
                {"quote", quote},
                {"intent", Json{{"original_order_id", "order-new"},
                                {"refund_method", "CASH"},
                                {"refund_id", "refund-1"},
                                {"lines", Json::array({Json{{"original_order_line_id", "order-new-line"},
                                                            {"sale_quantity", "1.000000"},
                                                            {"allocations", Json::array({Json::object()})}}})}}}};
}

// Only the total varies between tests; the tax stays at 1.4000 even when the total is zero.
Json quoteOf(const std::string& total) {
    return Json{{"grand_total", total}, {"tax_total", "1.4000"}, {"subtotal", total}};
}

class PaidReturnScreenTest : public ::testing::Test {
protected:
    // Also called inside tests that loop over cases: after they empty the script, it puts back the
    // two sales, one day apart, and the owner. It sets the look to English and light each time, so
    // a loop wanting another look must apply it afterwards.
    void SetUp() override {
        ToveraLook::instance().apply(QLocale("en"), false);
        script_->sales = {saleOf("order-new", "ORD-200", "2025-03-02", cash()),
                          saleOf("order-old", "ORD-100", "2025-03-01", cash())};
        script_->ownerUserId = "owner-1";
    }
    // The screen goes first because it was given a reference to the controller. The look is shared
    // by the whole process, so it is put back for the tests that follow.
    void TearDown() override {
        screen_.reset();
        controller_.reset();
        ToveraLook::instance().apply(QLocale("en"), false);
    }

    void open() {
        // The old screen must be gone before controller_ is replaced below, since that destroys
        // the controller the screen refers to.
        screen_.reset();
        auto backend = std::make_unique<ScriptedReturnBackend>(script_);
        backend_ = backend.get();
        controller_ = std::make_unique<PaidReturnController>(std::move(backend));
        // Choosing a day answers 2025-03-01 at once, so pressing return-day opens no calendar. The
        // missing user id matters too: drafts are then recorded under the owner's id from the
        // script.
        screen_ = std::make_unique<PaidReturnScreen>(PaidReturnScreen::Inputs{
            .controller = *controller_,
            .onMainStatus = [this] { ++mainStatus_; },
            .userId = std::nullopt,
            .userName = std::nullopt,
            .pickDay = [](QWidget*, QString, QStringList) -> QCoro::Task<std::optional<QString>> {
                co_return QString("2025-03-01");
            },
            .scheduler = scheduler_});
        screen_->resize(1280, 900);
        screen_->show();
        // No load is started here by hand; this waits out the one the screen starts itself.
        settle();
    }
    // A failed ASSERT leaves only this helper, not the test that called it. Events are processed
    // after the controller is idle, so that the widgets catch up with its last change.
    void settle() { ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); })); QCoreApplication::processEvents(); }
    // Brings a changed script to the page already open, keeping the screen and what was ticked or
    // chosen on it, which open() would throw away.
    void reload() {
        runTask(controller_->load());
        QCoreApplication::processEvents();
    }
    // Hidden widgets of the same name are passed over, so a null result means the page does not
    // show it, and tests rely on that. A widget scrolled out of sight still counts as visible
    // here; inView() is the check for that.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        for (T* found : screen_->findChildren<T*>(key)) {
            if (found->isVisibleTo(screen_.get())) return found;
        }
        return nullptr;
    }
    // A missing widget gives a marker with its key, so a failed comparison names what was not
    // found. For a banner the text is its detail, not its reason.
    QString textOf(const QString& key) const {
        if (auto* view = find<TextView>(key)) return view->text();
        if (auto* banner = find<NoticeBanner>(key)) return banner->detail()->text();
        return QStringLiteral("<missing %1>").arg(key);
    }
    // The button must be enabled first, because click() on a disabled button does nothing and the
    // failure would only show later, in some other check.
    void press(const QString& key) {
        auto* button = find<QPushButton>(key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        settle();
    }
    // The lot's quantity added to the return with its first reason and a sealed pack, ready to record.
    void draftPortion() {
        press("return-add-portion");
        auto* reason = find<QComboBox>("return-reason");
        reason->setFocus();
        // The key takes the same path as a person's choice and so also emits activated(), which
        // setting the index from code does not.
        QTest::keyClick(reason, Qt::Key_Down);
        QCoreApplication::processEvents();
        press("return-pack-SEALED");
    }
    // At 1280x720 the page stands beside the Main's sidebar, 1000 px wide; a portion drafted.
    void draftAtTheDesk() {
        open();
        ASSERT_TRUE(resizeForImage(*screen_, QSize(1000, 720)));
        draftPortion();
    }
    int callsOf(const std::string& name) const {
        return static_cast<int>(std::count(backend_->calls().begin(), backend_->calls().end(), name));
    }

    std::shared_ptr<ScriptedReturnBackend::Script> script_ = std::make_shared<ScriptedReturnBackend::Script>();
    // Declared before scheduler_, which is built from it. Both stand before the controller and the
    // screen, as members are destroyed in reverse order and the screen uses the scheduler.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    ScriptedReturnBackend* backend_ = nullptr;
    std::unique_ptr<PaidReturnController> controller_;
    std::unique_ptr<PaidReturnScreen> screen_;
    int mainStatus_ = 0;
};

TEST(ReturnQuantitiesTest, ExactQuantitiesOfTheScreen) {
    // 3 base units at a factor of 2 are 1.500000 sold units, and 1 / 3 is kept to six decimals. A
    // zero factor or text that is no number gives no value instead of an error.
    EXPECT_EQ(ReturnQuantities::soldFrom(std::string("3"), std::string("2")), "1.500000");
    EXPECT_EQ(ReturnQuantities::soldFrom(std::string("1"), std::string("3")), "0.333333");
    EXPECT_EQ(ReturnQuantities::soldFrom(std::string("1"), std::string("0")), std::nullopt);
    EXPECT_EQ(ReturnQuantities::soldFrom(std::string("x"), std::nullopt), std::nullopt);
    // An empty list sums to zero, but one unreadable quantity leaves the whole sum without a
    // value, so a partial sum is not taken for the full one.
    EXPECT_EQ(ReturnQuantities::sum({}), "0.000000");
    EXPECT_EQ(ReturnQuantities::sum({"1.5", "0.25"}), "1.750000");
    EXPECT_EQ(ReturnQuantities::sum({"1", "x"}), std::nullopt);
    EXPECT_TRUE(ReturnQuantities::everyLineWhole({}, {}));
    // Portions are summed by line: 1.5 + 0.5 covers the 2 of line a, and line b, with 0, needs
    // none. In the next check b has 1 and nothing returned, so the return is not whole.
    EXPECT_TRUE(ReturnQuantities::everyLineWhole({{"a", "2"}, {"b", "0"}}, {{"a", "1.5"}, {"a", "0.5"}}));
    EXPECT_FALSE(ReturnQuantities::everyLineWhole({{"a", "2"}, {"b", "1"}}, {{"a", "2"}}));
}

TEST(ReturnQuantitiesTest, ATypedQuantityFitsWhenItIsWholeBaseUnitsAndNoMoreThanTheLotSold) {
    using Fit = ReturnQuantities::Fit;
    struct Case {
        const char* typed;
        std::optional<std::string> sold;
        std::optional<std::string> factor;
        Fit fit;
    };
    // At a factor of 2, 1.5 is 3 base units and fits, while 1.25 is 2.5 and is not whole. 2 is 4
    // whole units but more than the 1.5 sold. 1e9 gives notWhole rather than pastSold, so the
    // exponent form is not read as a large number. Without a sold quantity or a factor, 1 is
    // accepted.
    const Case cases[] = {
        {"1.5", "1.5", "2", Fit::fits},     {"1", std::nullopt, std::nullopt, Fit::fits},
        {"1.25", "1.5", "2", Fit::notWhole}, {"0", "1.5", "2", Fit::notWhole},
        {"-1", "1.5", "2", Fit::notWhole},   {"abc", "1.5", "2", Fit::notWhole},
        {"1e9", "1.5", "2", Fit::notWhole},  {"2", "1.5", "2", Fit::pastSold},
        {"2", "1", std::nullopt, Fit::pastSold},
    };
    for (const Case& c : cases) EXPECT_EQ(ReturnQuantities::fit(c.typed, c.sold, c.factor), c.fit) << c.typed;
}

TEST(PaidReturnWordsTest, TheClockDelayIsRoundedHalfAwayFromZero) {
    ToveraLook::instance().apply(QLocale("en"), false);
    // 2500 ms must give 3: rounding halves to the even number would give 2. The -1500 case shows
    // that a negative half moves away from zero as well, to -2.
    for (const auto& [delay, seconds] : {std::pair{1500, 2}, {2400, 2}, {2500, 3}, {499, 0}, {-1500, -2}}) {
        EXPECT_EQ(roundedSeconds(std::chrono::milliseconds(delay)), seconds) << delay;
    }
    EXPECT_EQ(failureWords(std::make_exception_ptr(PaidReturnClockBehind(std::chrono::milliseconds(1500)))).first,
              "This device's clock is 2 seconds behind the server. Nothing was recorded.");
    // Status 0 with an empty body is worded as a server that was not reached, not as a refusal.
    EXPECT_EQ(failureWords(std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(0, Json::object())))).first,
              "Main could not reach the server. Nothing was recorded.");
    // Any other error gets the general words and no second text; the message inside the StateError
    // is not shown.
    const auto other = failureWords(std::make_exception_ptr(StateError("Original return required")));
    EXPECT_EQ(other.first, "That did not finish or was refused. Use Check the result before preparing or refunding again.");
    EXPECT_TRUE(other.second.isEmpty());
}

TEST_F(PaidReturnScreenTest, ThePageOpensOnTheLatestDayItsNewestOrderAndTheLotsQuantity) {
    open();
    EXPECT_EQ(find<QComboBox>("return-order")->currentText(), "ORD-200");
    // The script holds two sales, but the list offers only those of the day shown, here the later
    // one.
    EXPECT_EQ(find<QComboBox>("return-order")->count(), 1);
    // 3 base units / 2 gives 1.500000, shown without its trailing zeros.
    EXPECT_EQ(find<QLineEdit>("return-quantity")->text(), "1.5");
    EXPECT_TRUE(find<QWidget>("return-line-row-order-new-line"));
    EXPECT_EQ(textOf("return-human"), "Done on Main and recorded under the pharmacy owner.");

    // A receipt code in another case with blanks around it moves to its day.
    screen_->findScanned("  ord-100 ");
    QCoreApplication::processEvents();
    EXPECT_EQ(find<QComboBox>("return-order")->currentText(), "ORD-100");
    // The picker answers with the day already reached by the scan, and the chosen order must
    // survive that.
    press("return-day");
    EXPECT_EQ(find<QComboBox>("return-order")->currentText(), "ORD-100");
}

TEST_F(PaidReturnScreenTest, AQuantityThatCannotComeBackSaysWhyUnderItsFieldBeforeAnythingIsSent) {
    open();
    // The pointer is kept through every case, to compare with the field found after each typing.
    QLineEdit* quantity = find<QLineEdit>("return-quantity");
    ASSERT_TRUE(quantity);
    const QString whole = QStringLiteral("Enter a whole number of boxes");
    struct Case {
        const char* typed;
        QString words;
        bool add;
    };
    const Case cases[] = {{"abc", whole, false},
                          {"-1", whole, false},
                          {"1e9", whole, false},
                          {"1.25", whole, false},
                          {"2", QStringLiteral("Only 1.5 boxes of this lot were sold"), false},
                          {"1.5", {}, true}};
    // The words come in a room kept for them under the field: Add to return stays where it was.
    const auto placed = [this] {
        QWidget* add = find("return-add-portion");
        return add ? QRect(add->mapTo(screen_.get(), QPoint()), add->size()) : QRect();
    };
    // Measured before any error is shown; each case below must leave the button at this same place
    // and size.
    const QRect add = placed();
    for (const Case& c : cases) {
        // Selecting the old text makes the typed keys replace it instead of adding to it.
        quantity->selectAll();
        QTest::keyClicks(quantity, QString::fromLatin1(c.typed));
        QCoreApplication::processEvents();
        EXPECT_EQ(find<QLineEdit>("return-quantity"), quantity) << "the field is never made again";
        EXPECT_EQ(quantity->text(), QString::fromLatin1(c.typed));
        // The shown words carry invisible direction marks, U+2066 to U+2069, which are taken out
        // before the comparison. A quantity that fits must show no error at all.
        if (c.words.isEmpty()) EXPECT_FALSE(find("return-quantity-error")) << c.typed;
        else EXPECT_EQ(textOf("return-quantity-error").remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]"))), c.words) << c.typed;
        ASSERT_TRUE(find<QPushButton>("return-add-portion"));
        EXPECT_EQ(find<QPushButton>("return-add-portion")->isEnabled(), c.add) << c.typed;
        // Waiting layout changes are carried out first, or the button would be measured at its old
        // place and a shift would go unseen.
        layOutPending();
        EXPECT_EQ(placed(), add) << c.typed;
    }
    EXPECT_EQ(callsOf("prepare"), 0);

    // The note's limit shows as it fills; nothing typed past it goes unseen.
    press("return-add-portion");
    QLineEdit* note = find<QLineEdit>("return-reason-note");
    ASSERT_TRUE(note);
    // 205 keys are typed and 200 characters stay, so the last five are dropped and the count
    // stands at its limit.
    QTest::keyClicks(note, QString(205, u'x'));
    QCoreApplication::processEvents();
    EXPECT_EQ(note->text().size(), 200);
    EXPECT_EQ(textOf("return-reason-note-count"), "200 of 200 characters");
}

// The list carries every sale without its lines; the page has the one it shows read in full.
TEST_F(PaidReturnScreenTest, TheSaleThePageShowsIsOpenedWhereverTheChoiceComesFrom) {
    // Only the older sale is stripped; the newer one keeps its lines and can be shown at once.
    Json listed = saleOf("order-old", "ORD-100", "2025-03-01", cash());
    listed.erase("lines");
    listed.erase("allocations");
    script_->sales.back() = listed;
    open();
    // Nobody has chosen an order yet: the page's own first choice must open the sale too.
    ASSERT_TRUE(waitUntil([this] { return backend_->lastOpened == "order-new"; }));
    EXPECT_EQ(controller_->openedOrderId(), "order-new");

    screen_->findScanned("ORD-100");
    // findScanned() hands back no task to run, so the test waits until the backend has been asked
    // for the older sale.
    ASSERT_TRUE(waitUntil([this] { return backend_->lastOpened == "order-old"; }));
    settle();
    EXPECT_EQ(find<QComboBox>("return-order")->currentIndex(), -1) << "no order shown before its lines";
    // The sale now has its lines in the script, and a plain refresh is enough to show it; the scan
    // is not repeated.
    script_->sales.back() = saleOf("order-old", "ORD-100", "2025-03-01", cash());
    reload();
    EXPECT_EQ(find<QComboBox>("return-order")->currentText(), "ORD-100");
    EXPECT_TRUE(find<QWidget>("return-line-row-order-old-line"));
    EXPECT_EQ(find<QLineEdit>("return-quantity")->text(), "1.5");
}

// The list may hold the return's sale by its number alone; the return's own copy names the line.
TEST_F(PaidReturnScreenTest, AReturnWhoseSaleTheListHoldsByNumberAloneShowsItsLineWhole) {
    Json listed = saleOf("order-new", "ORD-200", "2025-03-02", cash());
    listed.erase("lines");
    listed.erase("allocations");
    // The only listed sale has no lines, so whatever the row shows of its name and total must come
    // from the copy inside the return.
    script_->sales = {listed};
    script_->returns = {storedReturn("r-1", "COMMITTED_PENDING_UPLOAD", quoteOf("10.0000"))};
    script_->ui = Json{{"version", 1}, {"active_id", "r-1"}, {"raw_result", nullptr}};
    open();
    QWidget* row = find<QWidget>("return-line-row-order-new-line");
    ASSERT_TRUE(row);
    QStringList shown;
    // The row's texts are joined into one string, so the checks do not depend on which label holds
    // the name or the total.
    for (TextView* view : row->findChildren<TextView*>()) shown << view->text();
    const QString all = shown.join(u'|');
    EXPECT_TRUE(all.contains(u"Panadol Extra")) << all.toStdString();
    EXPECT_TRUE(all.contains(u"30.00")) << all.toStdString();
    EXPECT_FALSE(all.contains(u"A line")) << all.toStdString();
}

// Scrolled to its button at the desk.
TEST_F(PaidReturnScreenTest, ARefusedRecordLeavesEveryButtonWhereThePressWas) {
    // A failed assertion in the helper would only leave the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(draftAtTheDesk());
    auto* scroll = find<QScrollArea>("return-scroll");
    ASSERT_TRUE(scroll);
    // Scrolled to its end, as a person reaching the button does.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(inView(find("return-prepare")));
    const auto placed = [this](const char* key) {
        QWidget* button = find(QString::fromLatin1(key));
        return button ? QRect(button->mapTo(screen_.get(), QPoint()), button->size()) : QRect();
    };
    // Measured against the screen and not the scrolled page, so a change of scroll position counts
    // as a move just as a change of layout does.
    const QRect prepare = placed("return-prepare");
    const QRect add = placed("return-add-portion");
    // Must be set before the press, since it fails the next backend call, here the prepare.
    script_->failNext = std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(409, Json::object())));
    press("return-prepare");
    ASSERT_TRUE(find<NoticeBanner>("return-failure"));
    EXPECT_TRUE(inView(find("return-failure")));
    EXPECT_EQ(placed("return-prepare"), prepare);
    EXPECT_EQ(placed("return-add-portion"), add);
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            // The refusal stays up while language and theme change. Words differ in length between
            // languages, so the page is sized again and the scroll area is looked up and scrolled
            // to its end anew before labels are checked.
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            ASSERT_TRUE(resizeForImage(*screen_, QSize(1000, 720)));
            scroll = find<QScrollArea>("return-scroll");
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            expectButtonLabelsFit(*screen_);
            expectWordsWhole(*screen_);
            EXPECT_TRUE(saveScreenImage(screen_.get(), "main-paid-return-refused", "desk"));
        }
    }
}

// Scrolled just far enough to reach the button, so that it sits at the window's bottom edge: the refusal said
// under it is scrolled into sight, the button still in view above it and where it was on the page.
TEST_F(PaidReturnScreenTest, ARefusalUnderAButtonAtTheWindowsBottomIsScrolledIntoSight) {
    ASSERT_NO_FATAL_FAILURE(draftAtTheDesk());
    auto* scroll = find<QScrollArea>("return-scroll");
    ASSERT_TRUE(scroll);
    QWidget* button = find("return-prepare");
    ASSERT_TRUE(button);
    // The button's lower edge in page coordinates. Scrolling to that edge less the window's height
    // sets it on the window's bottom: an edge at 1300 in a window 700 high gives 600. A page short
    // enough to need no scrolling gives 0.
    const int bottom = button->mapTo(scroll->widget(), QPoint(0, button->height())).y();
    scroll->verticalScrollBar()->setValue(std::max(0, bottom - scroll->viewport()->height()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(inView(button));
    // The left side is the gap below the button. With more than a few pixels there, the refusal
    // could fit without any scrolling and the test would show nothing.
    ASSERT_LE(scroll->viewport()->height() - (bottom - scroll->verticalScrollBar()->value()), 8)
        << "the button sits at the window's bottom";
    // Taken on the page, not on the screen: here the view is expected to scroll, while the
    // button's place in the layout must not change.
    const QPoint onPage = button->mapTo(scroll->widget(), QPoint());
    script_->failNext = std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(409, Json::object())));
    press("return-prepare");
    ASSERT_TRUE(find<NoticeBanner>("return-failure"));
    EXPECT_TRUE(inView(find("return-failure")));
    // Looked up again after the press instead of trusting the earlier pointer.
    button = find("return-prepare");
    ASSERT_TRUE(button);
    EXPECT_TRUE(inView(button));
    EXPECT_EQ(button->mapTo(scroll->widget(), QPoint()), onPage);
}

TEST_F(PaidReturnScreenTest, TheExecuteButtonWaitsForTheBoxAndANewQuoteClearsIt) {
    script_->returns = {storedReturn("r-1", "AUTHORIZED", quoteOf("10.0000"))};
    script_->ui = Json{{"version", 1}, {"active_id", "r-1"}, {"raw_result", nullptr}};
    open();
    // AUTHORIZED alone is not enough: with money to hand back, the box must be ticked first.
    EXPECT_FALSE(find<QPushButton>("return-execute")->isEnabled());
    // The words beside the box tick it too.
    QTest::mouseClick(find<QWidget>("return-confirm-label"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(find<QCheckBox>("return-confirm-box")->isChecked());
    EXPECT_TRUE(screen_->refundConfirmed());
    EXPECT_TRUE(find<QPushButton>("return-execute")->isEnabled());
    // The same return now has a total of 12 instead of 10. The tick was given for the old amount,
    // so it must not carry over.
    script_->returns = {storedReturn("r-1", "AUTHORIZED", quoteOf("12.0000"))};
    reload();
    EXPECT_FALSE(screen_->refundConfirmed());

    // With a total of zero no money goes back, so there is no box to tick and the button is open
    // at once.
    script_->returns = {storedReturn("r-1", "AUTHORIZED", quoteOf("0.0000"))};
    reload();
    EXPECT_FALSE(find<QCheckBox>("return-confirm-box"));
    EXPECT_TRUE(find<QPushButton>("return-execute")->isEnabled());

    // In this stage the refund is barred and cancelling is the step that stays open.
    script_->returns = {storedReturn("r-1", "CANCEL_UNKNOWN", quoteOf("10.0000"))};
    reload();
    EXPECT_FALSE(find<QPushButton>("return-execute")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("return-cancel")->isEnabled());
}

TEST_F(PaidReturnScreenTest, RecordReturnAsksOnceWithTheRefundAndRecordsOnlyWhenConfirmed) {
    struct Case {
        std::string total;
        std::string method;
        QString message;
        bool confirm;
    };
    const std::vector<Case> cases{
        {"10.0000", "CASH", "Hand back 10.00 in cash.", true},
        {"10.0000", "ORDER_PAYMENTS", "Hand back 10.00 the way the order was paid.", true},
        {"0.0000", "CASH", "No money goes back for this return.", true},
        {"10.0000", "CASH", "Hand back 10.00 in cash.", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.message.toStdString() + (row.confirm ? " confirmed" : " not now"));
        *script_ = ScriptedReturnBackend::Script{};
        // The script was emptied by assignment, which keeps the object shared with the backend;
        // the sales and the owner have to be put back before open().
        SetUp();
        // Stored beforehand under the id in preparedId, so that once prepare has run the page
        // finds the return there with its quote and refund method.
        Json prepared = storedReturn(script_->preparedId, "PREPARED", quoteOf(row.total));
        prepared["intent"]["refund_method"] = row.method;
        script_->returns = {prepared};
        open();
        draftPortion();
        press("return-prepare");
        TvConfirmDialog* dialog = nullptr;
        // The confirmation is a window of its own and not a child of the screen, so find() cannot
        // reach it. It is looked for among the top-level windows until it appears.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == u"return-confirm-refund" && top->isVisible()) dialog = qobject_cast<TvConfirmDialog*>(top);
            }
            return dialog != nullptr;
        })) << "no confirmation";
        EXPECT_EQ(callsOf("prepare"), 1);
        // The screen was opened without a user id, so the draft is created under the owner's.
        EXPECT_EQ(backend_->lastDraft->createdByUserId(), "owner-1");
        QStringList texts;
        for (const TextView* view : dialog->findChildren<TextView*>()) texts << view->text();
        EXPECT_TRUE(texts.contains(row.message)) << texts.join(u" | ").toStdString();
        (row.confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        settle();
        if (row.confirm) {
            EXPECT_EQ(callsOf("execute"), 1);
            // A refund by the order's own payments sends true just as cash does; only a zero total
            // sends false.
            EXPECT_EQ(backend_->lastCash, row.total != "0.0000");
        } else {
            EXPECT_EQ(callsOf("execute"), 0);
            // Not now leaves the prepared return to record from its panel.
            EXPECT_TRUE(find<QPushButton>("return-execute"));
        }
    }
}

TEST_F(PaidReturnScreenTest, EachApprovalAnswerHasItsNoticeAndOneButton) {
    script_->needApproval = true;
    struct Case {
        Json answer;
        QString notice;
        QString button;
        QString second;
    };
    // A null answer shows as ASKING. Both open states offer to check again, an approval offers to
    // prepare, and both refusals offer only to drop the request.
    const std::vector<Case> cases{
        {nullptr, "return-approval-ASKING", "return-check-approval", {}},
        {Json{{"state", "WAITING"}}, "return-approval-WAITING", "return-check-approval", {}},
        {Json{{"state", "APPROVED"}, {"decided_by_name", "Mona"}}, "return-approval-APPROVED", "return-prepare-approved", {}},
        {Json{{"state", "REFUSED"}}, "return-approval-REFUSED", "return-drop-approval", "Nothing was returned."},
        {Json{{"state", "NOT_ACCEPTED"}, {"code", "X"}, {"reason", "سبب"}, {"reason_language", "ar"}},
         "return-approval-NOT_ACCEPTED", "return-drop-approval", "Nothing was returned. Check the order, then start again."},
    };
    for (const Case& row : cases) {
        // The request is for the older sale, not the one the page would open on, so the last check
        // of the loop proves that the page moved.
        script_->approval = Json{{"order_id", "order-old"}, {"intent", Json::object()}, {"display", Json::object()}, {"answer", row.answer}};
        open();
        auto* notice = find<NoticeBanner>(row.notice);
        ASSERT_TRUE(notice) << row.notice.toStdString();
        if (!row.second.isEmpty()) EXPECT_EQ(notice->reason()->text(), row.second);
        EXPECT_TRUE(find<QPushButton>(row.button)) << row.button.toStdString();
        // The draft is locked while a request stands, whatever its answer.
        EXPECT_FALSE(find<QPushButton>("return-add-portion")->isEnabled());
        // The page goes to the request's sale.
        EXPECT_EQ(find<QComboBox>("return-order")->currentText(), "ORD-100");
    }
    // The request's lines are counted, not the draft it was sent from.
    script_->approval = Json{{"order_id", "order-old"},
                             {"intent", Json{{"lines", Json::array({Json::object(), Json::object()})}}},
                             {"display", Json::object()},
                             {"answer", Json{{"state", "APPROVED"}, {"decided_by_name", "Mona"}}}};
    open();
    // This screen is new and has no draft portions, so the 2 can only come from the two lines in
    // the request.
    auto* lines = find<QLabel>("return-lines");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->text().remove(QChar(0x2068)).remove(QChar(0x2069)), QStringLiteral("2"));
}

TEST_F(PaidReturnScreenTest, TheTimersAskOnlyWhileSomethingWaits) {
    script_->needApproval = true;
    script_->approval = Json{{"order_id", "order-old"}, {"intent", Json::object()}, {"display", Json::object()},
                             {"answer", Json{{"state", "WAITING"}}}};
    script_->returns = {storedReturn("r-1", "COMMITTED_PENDING_UPLOAD", quoteOf("10.0000"))};
    open();
    // Opening the page makes reads of its own, so the timer's read is counted from here.
    const int reads = callsOf("read");
    // The return still waiting for upload makes the page read again after 15 seconds.
    scheduler_.advance(std::chrono::seconds(15));
    settle();
    EXPECT_EQ(callsOf("read"), reads + 1);
    // 20 seconds after opening, the waiting approval has been asked about exactly once.
    scheduler_.advance(std::chrono::seconds(5));
    settle();
    EXPECT_EQ(callsOf("checkApproval"), 1);

    // The approval is now decided and the return applied, so nothing waits any more. After the
    // reload a whole minute must pass without another call.
    script_->approval->at("answer")["state"] = "APPROVED";
    script_->returns = {storedReturn("r-1", "APPLIED", quoteOf("10.0000"))};
    reload();
    const int later = callsOf("read");
    scheduler_.advance(std::chrono::seconds(60));
    settle();
    EXPECT_EQ(callsOf("checkApproval"), 1);
    EXPECT_EQ(callsOf("read"), later);
}

TEST_F(PaidReturnScreenTest, ImagesOfEveryState) {
    struct State {
        QString name;
        std::function<void()> arrange;
    };
    // Puts the active return at the given stage beside an applied one, with a saved note, so the
    // images show these filled in.
    const auto active = [this](const std::string& stage, const Json& quote) {
        script_->returns = {storedReturn("r-1", stage, quote), storedReturn("r-0", "APPLIED", quoteOf("5.0000"))};
        script_->ui = Json{{"version", 1}, {"active_id", "r-1"}, {"raw_result", nullptr},
                           {"notes", Json{{"r-1", Json{{"reason", "SIDE_EFFECTS"}, {"pack", "SEALED"}, {"note", "rash"}}}}}};
    };
    // The request is for the older sale, so these images also show the page moved to that day.
    const auto approval = [this](const Json& answer) {
        script_->needApproval = true;
        script_->approval = Json{{"order_id", "order-old"}, {"intent", Json::object()}, {"display", Json::object()}, {"answer", answer}};
    };
    const std::vector<State> states{
        {"draft", [] {}},
        {"blocked", [this] { script_->blocked = "MAIN_TRANSITION_BLOCKED"; }},
        {"approval-asking", [&] { approval(nullptr); }},
        {"approval-waiting", [&] { approval(Json{{"state", "WAITING"}}); }},
        {"approval-approved", [&] { approval(Json{{"state", "APPROVED"}, {"decided_by_name", "Mona"}, {"quote", quoteOf("10.0000")}}); }},
        {"approval-refused", [&] { approval(Json{{"state", "REFUSED"}, {"decided_by_name", "Mona"}, {"reason", "Box was opened"}}); }},
        {"approval-not-accepted", [&] { approval(Json{{"state", "NOT_ACCEPTED"}, {"code", "RETURN_UNRESOLVED"}}); }},
        {"prepared", [&] { active("PREPARED", quoteOf("10.0000")); }},
        {"unknown", [&] { active("AUTHORIZE_UNKNOWN", quoteOf("10.0000")); }},
        {"started", [&] { active("STARTED", quoteOf("10.0000")); }},
        {"cancel-unknown", [&] { active("CANCEL_UNKNOWN", quoteOf("10.0000")); }},
        {"recorded", [&] { active("COMMITTED_PENDING_UPLOAD", quoteOf("10.0000")); }},
        {"applied", [&] { active("APPLIED", quoteOf("10.0000")); }},
        {"cancelled", [&] { active("CANCELLED", quoteOf("10.0000")); }},
        {"rejected", [&] { active("PREPARE_REJECTED", nullptr); }},
    };
    // 15 states in 2 themes, 2 languages and 3 sizes make 180 images, from 60 openings of the
    // page: the sizes share one screen.
    for (const State& state : states) {
        for (const bool dark : {false, true}) {
            for (const char* locale : {"en", "ar"}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                *script_ = ScriptedReturnBackend::Script{};
                SetUp();
                // SetUp() has just set English and light again, so the look of this round is
                // applied once more before the screen is built.
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                // Has to come after the script was emptied and refilled, or its changes would be
                // lost, and before open(), which loads them.
                state.arrange();
                open();
                if (state.name == "draft") {
                    press("return-add-portion");
                    // The draft image also shows a failure: the approval check fails with a clock
                    // 1500 ms behind, while a portion is already in the return.
                    script_->failNext = std::make_exception_ptr(PaidReturnClockBehind(std::chrono::milliseconds(1500)));
                    runTask(controller_->checkApproval());
                    QCoreApplication::processEvents();
                }
                // The page beside the Main's sidebar in a 1280 px window.
                for (const auto& [size, variant] : {std::pair{QSize(1280, 1100), QStringLiteral("wide")},
                                                    std::pair{QSize(1000, 1400), QStringLiteral("desk")},
                                                    std::pair{QSize(480, 2200), QStringLiteral("narrow")}}) {
                    ASSERT_TRUE(resizeForImage(*screen_, size));
                    expectButtonLabelsFit(*screen_);
                    // States without a confirmation skip this check. At its present width the
                    // wrapped text needs heightForWidth(); a lower label would lose its last
                    // lines.
                    if (auto* confirm = find<TextView>("return-confirm-label")) {
                        EXPECT_GE(confirm->height(), confirm->heightForWidth(confirm->width())) << "the confirmation is cut";
                    }
                    EXPECT_TRUE(saveScreenImage(screen_.get(), "main-paid-return-" + state.name, variant));
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
