/*
 * Drives a PaymentStep through its widgets and checks the status words, the shares, the notes and
 * the lines it hands on. Most tests build a config from basic(), show it with open() and then
 * type, choose and click by widget key, where the number in a key is the row's position. What the
 * user confirms lands in `confirmed_`. After each edit the step splits the amount due again, so
 * the expectations depend on the order of the edits before them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>

#include "features/counter/payment_step.h"
#include "payment_fixture.h"
#include "support/each_look_images.h"
#include "support/pending_layouts.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"

namespace tovera {
namespace {

using namespace test;

// Holds one open step at a time. Opening another destroys the scroll area and the step inside it,
// so a reference returned by an earlier open() must not be used afterwards.
class PaymentStepTest : public LookTest {
protected:
    PaymentStep& open(PaymentStepConfig config) {
        if (config.currency.isEmpty()) config.currency = QStringLiteral("EGP");
        // Replaces whatever onConfirm the config came with; a test that needs its own callback or
        // parent has to build the step itself.
        config.onConfirm = [this](std::vector<PaymentLine> lines) -> QCoro::Task<void> {
            confirmed_ = std::move(lines);
            co_return;
        };
        // In a scrolling body shorter than its rows, as the payment dialog holds it.
        host_ = std::make_unique<QScrollArea>();
        host_->setWidgetResizable(true);
        step_ = new PaymentStep(std::move(config));
        host_->setWidget(step_);
        showAt(*host_, 560, 600);
        return *step_;
    }
    // The default of 150.0000 matches the total of the lines in insuredCredit(), so both can go
    // into one config.
    PaymentStepConfig basic(std::string due = "150.0000") {
        PaymentStepConfig config;
        config.methods = {cash(), card()};
        config.due = std::move(due);
        return config;
    }
    // Cash with nothing received, then a second row on Points.
    PaymentStep& openWithPointsRow() {
        PaymentStepConfig config = basic();
        config.points = pointsOffer();
        PaymentStep& step = open(config);
        // Blank cash received does not block the review, so tests on the points row are not held
        // up by the cash row.
        typeInto(field("payment-received-0"), "");
        QTest::mouseClick(keyed<TvButton>(step, "payment-add"), Qt::LeftButton);
        choose(keyed<QComboBox>(step, "payment-method-1"), "Points");
        return step;
    }
    QLineEdit* field(const QString& key) { return keyed<QLineEdit>(*step_, key); }
    QString status() { return shownText(*step_, "payment-status"); }
    // The button must exist: a step that shows only the no-method notice has none.
    bool reviewable() { return keyed<TvButton>(*step_, "payment-review")->isEnabled(); }

    std::unique_ptr<QScrollArea> host_;
    // Owned by `host_` through setWidget, so it is not deleted here and is valid only as long as
    // that scroll area.
    PaymentStep* step_ = nullptr;
    std::optional<std::vector<PaymentLine>> confirmed_;
};

// The first row starts on Cash with both fields filled with the amount due, so an exact payment
// can be reviewed without typing. Received cash is then moved above, below and far beyond the
// share of 150.00.
TEST_F(PaymentStepTest, CashFirstCoversTheAmountDueAndShowsTheChange) {
    PaymentStep& step = open(basic());
    EXPECT_EQ(field("payment-amount-0")->text(), "150.00");
    EXPECT_EQ(field("payment-received-0")->text(), "150.00");
    EXPECT_EQ(status(), "The payment methods cover the amount due exactly.");
    EXPECT_TRUE(reviewable());
    EXPECT_FALSE(showing(step, "payment-remove-0")) << "one row has no Remove";
    EXPECT_EQ(shownText(step, "payment-share-0"), "Paid now");
    EXPECT_TRUE(showing(step, "payment-quick-0-150"));
    EXPECT_TRUE(showing(step, "payment-quick-0-500"));

    typeInto(field("payment-received-0"), "200.00");
    EXPECT_EQ(shownText(step, "payment-change-0"), "Change to give back: EGP 50.00");
    typeInto(field("payment-received-0"), "100");
    EXPECT_EQ(status(), "Cash received is less than the cash share.");
    EXPECT_FALSE(reviewable());
    QTest::mouseClick(keyed<TvButton>(step, "payment-quick-0-200"), Qt::LeftButton);
    EXPECT_EQ(field("payment-received-0")->text(), "200.00");
    EXPECT_TRUE(reviewable());

    // Cash that does not read, or more change than a drawer hands over, is said as what it is.
    struct Case {
        const char* received;
        const char* words;
    };
    // The first text is no number at all; the second reads well but would give back
    // 999,999,850.00.
    const Case refused[] = {
        {"abc", "Type the cash received as an amount, like 200."},
        {"1000000000", "That gives back more than EGP 10,000.00 in change. Check the cash received."},
    };
    // The words stand under the cash field itself, in a room kept for them: the quick cash buttons under it stay put.
    const auto placed = [&step](const char* key) {
        // Positions are taken in the step's own coordinates, so scrolling the host does not change
        // them.
        auto* part = keyed<QWidget>(step, key);
        return QRect(part->mapTo(&step, QPoint()), part->size());
    };
    // Measured while the cash is accepted, as the place the button must keep when the words appear
    // above it.
    const QRect quick = placed("payment-quick-0-200");
    for (const Case& c : refused) {
        typeInto(field("payment-received-0"), c.received);
        EXPECT_EQ(status(), c.words) << c.received;
        EXPECT_EQ(shownText(step, "payment-cash-words-0"), c.words) << c.received;
        EXPECT_FALSE(reviewable()) << c.received;
        // QRect::bottom() is the last row inside the rectangle, so two parts that touch have a gap
        // of 1 and anything lower would overlap.
        const int gap = placed("payment-cash-words-0").top() - placed("payment-received-0").bottom();
        EXPECT_TRUE(gap > 0 && gap <= 12) << c.received << ": the words stand " << gap << " px from the field";
        EXPECT_EQ(placed("payment-quick-0-200"), quick) << c.received;
    }
    // 10,150.00 − 150.00 is 10,000.00, so the limit itself is still allowed.
    typeInto(field("payment-received-0"), "10150");
    EXPECT_TRUE(reviewable()) << "change of exactly the bound is given";
}

TEST_F(PaymentStepTest, AKeystrokeResplitsButKeepsTheFieldItsCursorAndFocus) {
    PaymentStep& step = open(basic());
    typeInto(field("payment-received-0"), "");
    QLineEdit* amount = field("payment-amount-0");
    typeInto(amount, "100");
    // The cursor goes from behind "100" to before its last zero, so the 5 makes "1050" and leaves
    // the cursor at 3. Had the edit rebuilt the row or rewritten its text, the pointer, cursor or
    // focus would differ. 1,050.00 − 150.00 gives the 900.00 in the status.
    QTest::keyClick(amount, Qt::Key_Left);
    QTest::keyClicks(amount, "5");
    EXPECT_EQ(field("payment-amount-0"), amount);
    EXPECT_EQ(amount->text(), "1050");
    EXPECT_EQ(amount->cursorPosition(), 3);
    EXPECT_TRUE(amount->hasFocus());
    EXPECT_EQ(status(), "EGP 900.00 more than the amount due.");
    typeInto(amount, "100.12345");
    EXPECT_EQ(status(), "Type an amount on every line.") << "a fifth decimal is no amount";
    typeInto(amount, "abc");
    EXPECT_EQ(status(), "Type an amount on every line.");
    // A text that does not read counts as zero in the allocated sum; the last good amount is not
    // kept.
    EXPECT_EQ(shownText(step, "payment-allocated"), "EGP 0.00");
}

// The two methods allow two rows at most. The new row takes the first method not yet used and the
// 50.00 still open, after which there is nothing left to add.
TEST_F(PaymentStepTest, AddPrefillsTheRemainingAndTheSameMethodTwiceIsRefused) {
    PaymentStep& step = open(basic());
    typeInto(field("payment-amount-0"), "100");
    typeInto(field("payment-received-0"), "");
    EXPECT_EQ(status(), "EGP 50.00 left to allocate.");
    QTest::mouseClick(keyed<TvButton>(step, "payment-add"), Qt::LeftButton);
    EXPECT_EQ(field("payment-amount-1")->text(), "50.00");
    EXPECT_EQ(keyed<QComboBox>(step, "payment-method-1")->currentText(), "Card");
    EXPECT_FALSE(showing(step, "payment-add")) << "every method is used";
    EXPECT_TRUE(showing(step, "payment-remove-0"));
    EXPECT_FALSE(showing(step, "payment-received-1"));
    EXPECT_TRUE(reviewable());
    // The drop-down offers only what no other row uses.
    EXPECT_EQ(keyed<QComboBox>(step, "payment-method-1")->count(), 1);

    // Rows are numbered by position, so removing the first makes the Card row number 0. It keeps
    // its 50.00, which leaves 100.00 open, and the rest button raises it to 150.00.
    QTest::mouseClick(keyed<TvButton>(step, "payment-remove-0"), Qt::LeftButton);
    EXPECT_EQ(keyed<QComboBox>(step, "payment-method-0")->currentText(), "Card");
    EXPECT_EQ(status(), "EGP 100.00 left to allocate.");
    QTest::mouseClick(keyed<TvButton>(step, "payment-rest-0"), Qt::LeftButton);
    EXPECT_EQ(field("payment-amount-0")->text(), "150.00");
}

// Half of 99.99 is 49.995. Rounded separately, both halves would be 50.00 and cover 0.01 too much,
// so the second share is what the first leaves: 99.99 − 50.00 = 49.99.
TEST_F(PaymentStepTest, PercentSharesOfAnOddAmountCoverItExactly) {
    PaymentStep& step = open(basic("99.9900"));
    typeInto(field("payment-received-0"), "");
    QTest::mouseClick(keyed<TvButton>(step, "payment-percent-0"), Qt::LeftButton);
    typeInto(field("payment-amount-0"), "50");
    QTest::mouseClick(keyed<TvButton>(step, "payment-add"), Qt::LeftButton);
    QTest::mouseClick(keyed<TvButton>(step, "payment-percent-1"), Qt::LeftButton);
    typeInto(field("payment-amount-1"), "50");
    EXPECT_EQ(shownText(step, "payment-share-0"), "= EGP 50.00");
    EXPECT_EQ(shownText(step, "payment-share-1"), "= EGP 49.99");
    EXPECT_EQ(status(), "The payment methods cover the amount due exactly.");
    typeInto(field("payment-amount-1"), "150");
    EXPECT_EQ(status(), "A percentage is more than 0 and at most 100.");
    // The currency toggle reads the same text as an amount again.
    QTest::mouseClick(keyed<TvButton>(step, "payment-currency-1"), Qt::LeftButton);
    EXPECT_EQ(shownText(step, "payment-share-1"), "Paid now");
    // The text "150" is kept and now means money: 50.00 + 150.00 − 99.99 = 100.01.
    EXPECT_EQ(status(), "EGP 100.01 more than the amount due.");
}

// A points row is typed in points but paid in money. The refusals come in turn: not whole, blank,
// under the minimum of 20, over the 400 held.
TEST_F(PaymentStepTest, PointsRowsTakeWholePointsAndRestFillsTheOthers) {
    PaymentStep& step = openWithPointsRow();
    EXPECT_FALSE(showing(step, "payment-currency-1"));
    typeInto(field("payment-amount-1"), "12.5");
    EXPECT_EQ(status(), "Type whole points.");
    typeInto(field("payment-amount-1"), "");
    EXPECT_EQ(status(), "Type an amount on every line.");
    typeInto(field("payment-amount-1"), "10");
    EXPECT_EQ(status(), "At least 20 points to spend.");
    typeInto(field("payment-amount-1"), "500");
    EXPECT_EQ(status(), "Mona has 400 points to spend.");
    typeInto(field("payment-amount-1"), "50");
    EXPECT_EQ(shownText(step, "payment-note-1-0"), "= EGP 25.00");
    EXPECT_EQ(shownText(step, "payment-note-1-1"), "Mona has 400 points (EGP 200.00). At least 20 to spend.");
    EXPECT_FALSE(showing(step, "payment-note-1-3")) << "available equals balance: three lines";
    // A points row cannot be filled with the rest; the cash row can, and takes 150.00 − 25.00 =
    // 125.00.
    EXPECT_FALSE(keyed<TvButton>(step, "payment-rest-1")->isEnabled());
    QTest::mouseClick(keyed<TvButton>(step, "payment-rest-0"), Qt::LeftButton);
    EXPECT_EQ(field("payment-amount-0")->text(), "125.00");
    EXPECT_TRUE(reviewable());
    const std::vector<PaymentLine> lines = step.lines();
    // The line carries the money value with four decimals, not the 50 points that were typed.
    EXPECT_EQ(lines[1].amount(), "25.0000");
}

TEST_F(PaymentStepTest, ALongRunOfDigitsInAPointsFieldIsRefusedInPlace) {
    PaymentStep& step = openWithPointsRow();
    // Taken before the long texts go in, as the width the step must still fit.
    const int width = step.width();
    // As a paste or a scanner's burst lands: the whole run at once, up to all a field holds.
    const QString runs[] = {QString(16, u'1'), QString(field("payment-amount-1")->maxLength(), u'9'),
                            QStringLiteral("12.5")};
    for (const QString& run : runs) {
        QLineEdit* amount = field("payment-amount-1");
        amount->selectAll();
        // One insert changes the text once, unlike typed keys, which would pass through shorter
        // numbers that are still accepted.
        amount->insert(run);
        layOutPending();
        EXPECT_EQ(amount->text(), run) << "refused, never cut to a different number";
        EXPECT_EQ(shownText(step, "payment-note-1-0"), "Type the points as a whole number of up to 15 digits.")
            << run.size();
        EXPECT_EQ(status(), "Type whole points.") << run.size();
        EXPECT_FALSE(reviewable());
        // A refused text adds nothing to the payment, so no part of the digit run reaches the
        // line.
        EXPECT_EQ(step.lines()[1].amount(), "0.0000");
        EXPECT_LE(step.minimumSizeHint().width(), width) << run.size() << " digits keep the step in its frame";
    }
    saveInEachLook(*host_, QStringLiteral("payment-points-refused"));
    // Fifteen digits are still read and valued at 0.50 a point, so the refusal now concerns the
    // balance and not the form of the number.
    typeInto(field("payment-amount-1"), "999999999999999");
    EXPECT_EQ(status(), "Mona has 400 points to spend.") << "15 digits read";
    EXPECT_EQ(shownText(step, "payment-note-1-0"), "= EGP 499,999,999,999,999.50");
}

// The limit of 5,000.00 less the balance of 1,200.00 leaves 3,800.00, so the due 4,000.00 is over
// by 200.00. The method comes from the credit context and not from `config.methods`, and is listed
// as "On account" although its ref is named "Account".
TEST_F(PaymentStepTest, OverTheCreditLimitTheErrorReplacesTheStatus) {
    PaymentStepConfig config = basic("4000.0000");
    config.customerName = QStringLiteral("Mona");
    CreditContext credit;
    credit.syncedTime = "14:30";
    credit.onAccount = onAccountMethod();
    CreditAccount account;
    account.limit = 50000000;
    account.balance = 12000000;
    credit.account = account;
    config.credit = credit;
    PaymentStep& step = open(config);
    choose(keyed<QComboBox>(step, "payment-method-0"), "On account");
    EXPECT_EQ(field("payment-received-0")->text(), "") << "no change on account";
    EXPECT_EQ(shownText(step, "payment-share-0"), "Paid later");
    EXPECT_EQ(shownText(step, "payment-note-0-0"), "Mona · limit 5,000.00");
    EXPECT_EQ(shownText(step, "payment-note-0-1"),
              "Available 3,800.00 = limit 5,000.00 − balance 1,200.00 (synced 14:30)");
    EXPECT_EQ(shownText(step, "payment-note-0-2"),
              "Over the credit limit by 200.00: lower the amount or add another payment method");
    EXPECT_TRUE(showing(step, "payment-over-limit"));
    EXPECT_FALSE(showing(step, "payment-status"));
    EXPECT_FALSE(reviewable());
    // Exactly the available sum is accepted; the ordinary status returns and asks for the
    // remaining 200.00.
    typeInto(field("payment-amount-0"), "3800");
    EXPECT_FALSE(showing(step, "payment-over-limit"));
    EXPECT_EQ(status(), "EGP 200.00 left to allocate.");
}

TEST_F(PaymentStepTest, AnOrderPricedForItsCompanyNeedsTheInsuranceLine) {
    PaymentStepConfig config = basic();
    CreditContext credit = insuredCredit();
    // The order is priced for the company but has no stored choice or card, so the Insurance row
    // comes first with a blank amount that cannot be typed in.
    credit.pricedCompany = credit.companies.front();
    config.credit = credit;
    PaymentStep& step = open(config);
    EXPECT_EQ(keyed<QComboBox>(step, "payment-method-0")->currentText(), "Insurance");
    EXPECT_EQ(field("payment-amount-0")->text(), "");
    EXPECT_TRUE(field("payment-amount-0")->isReadOnly());
    EXPECT_FALSE(showing(step, "payment-percent-0"));
    EXPECT_EQ(status(), "Add the insurance details.");
    EXPECT_EQ(keyed<TvButton>(step, "payment-insurance-0")->text(), "Add insurance details");
    // Moving the only row to Cash covers the sum but drops the insurance the prices depend on, so
    // the step still refuses.
    choose(keyed<QComboBox>(step, "payment-method-0"), "Cash");
    EXPECT_EQ(status(), "This order was priced for its insurance company: add the Insurance line.");
}

TEST_F(PaymentStepTest, AStoredCompleteChoiceGivesTheInsuranceRowItsShareAndDetails) {
    PaymentStepConfig config = basic();
    CreditContext credit = insuredCredit();
    // A co-pay of 20% of 150.00 is 30.00. The insurance row gets the other 120.00, and a second
    // row, with cash received filled in, gets the patient's 30.00.
    credit.choice = InsuranceChoice{credit.companies.front(), "20"};
    credit.card = InsuranceCard{std::nullopt, "CARD-7", "Mona Adel"};
    config.credit = credit;
    PaymentStep& step = open(config);
    EXPECT_EQ(field("payment-amount-0")->text(), "120.00");
    EXPECT_EQ(field("payment-amount-1")->text(), "30.00");
    EXPECT_EQ(field("payment-received-1")->text(), "30.00");
    EXPECT_EQ(shownText(step, "payment-note-0-0"), "Misr Health · co-pay 20% · card CARD-7");
    EXPECT_EQ(shownText(step, "payment-note-0-1"), "Company share 150.00 − 30.00 = 120.00");
    EXPECT_EQ(shownText(step, "payment-note-0-2"), "The patient pays the co-pay 30.00 with another method.");
    EXPECT_TRUE(reviewable());
    const std::vector<PaymentLine> lines = step.lines();
    ASSERT_TRUE(lines[0].insurance());
    // The dump is compared as text, so the order of the keys and the explicit null for the missing
    // approval number count too.
    EXPECT_EQ(lines[0].insurance()->dump(),
              R"({"company_id":"c0000000-0000-4000-8000-000000000001","card_number":"CARD-7","member_name":"Mona Adel","approval_number":null,"copay_percent":"20"})");

    // A blank member name leaves the row without details.
    credit.card = InsuranceCard{std::nullopt, "CARD-7", "  "};
    config.credit = credit;
    // This destroys the first step, so `step` is not used from here on.
    PaymentStep& again = open(config);
    EXPECT_EQ(shownText(again, "payment-status"), "Add the insurance details.");
}

TEST_F(PaymentStepTest, BusyDisablesEveryChoiceButNotTheFields) {
    PaymentStepConfig config = basic();
    // Points make a third method, so the add button is still there with two rows and can be
    // checked for being disabled.
    config.points = pointsOffer();
    PaymentStep& step = open(config);
    // Leaves 50.00 open for a second row, without which row 0 would show no remove button.
    typeInto(field("payment-amount-0"), "100");
    QTest::mouseClick(keyed<TvButton>(step, "payment-add"), Qt::LeftButton);
    step.setBusy(true);
    for (const char* key : {"payment-method-0", "payment-remove-0", "payment-currency-0", "payment-percent-0",
                            "payment-rest-0", "payment-quick-0-100", "payment-add", "payment-review", "payment-cancel"})
        EXPECT_FALSE(keyed(step, key)->isEnabled()) << key;
    EXPECT_TRUE(field("payment-amount-0")->isEnabled());
    EXPECT_FALSE(field("payment-amount-0")->isReadOnly());
    EXPECT_TRUE(field("payment-received-0")->isEnabled());
}

TEST_F(PaymentStepTest, WithoutAnOrdinaryMethodOnlyTheNoticeShows) {
    PaymentStepConfig config = basic();
    config.methods.clear();
    PaymentStep& step = open(config);
    EXPECT_TRUE(showing(step, "payment-no-method"));
    // The review button is not created at all in this state, so the lookup gives null and not a
    // hidden widget.
    EXPECT_EQ(keyed(step, "payment-review"), nullptr);
}

TEST_F(PaymentStepTest, ReviewOpensTheSummaryAndConfirmHandsOnTheLines) {
    PaymentStep& step = open(basic());
    typeInto(field("payment-received-0"), "200");
    QTest::mouseClick(keyed<TvButton>(step, "payment-review"), Qt::LeftButton);
    auto* summary = openDialog<TvFormDialog>("payment-summary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(shownText(*summary, "payment-summary-change"), "") << "texts are in the rows";
    QStringList texts;
    // The rows' texts are gathered from the whole dialog and looked up by their words, since they
    // are not found under a key of their own.
    for (auto* view : summary->findChildren<TextView*>()) texts << view->text();
    for (const char* text : {"Confirm payment", "Cash", "EGP 150.00", "Order total", "Cash received", "EGP 200.00",
                             "Change to give back", "EGP 50.00"})
        EXPECT_TRUE(texts.contains(text)) << text;
    // Cancelling must leave the step as it was, so the same payment can be reviewed and confirmed
    // a second time.
    QTest::mouseClick(summary->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(confirmed_);
    QTest::mouseClick(keyed<TvButton>(step, "payment-review"), Qt::LeftButton);
    QTest::mouseClick(openDialog<TvFormDialog>("payment-summary")->submitButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(confirmed_);
    ASSERT_EQ(confirmed_->size(), 1u);
    // The first row's prefilled amount goes out as "150.00" but the received cash exactly as
    // typed, "200" without decimals. A null percent marks a line entered as money.
    EXPECT_EQ((*confirmed_)[0].toJson().dump(), R"({"method_id":"m-cash","amount":"150.00","percent":null,"received":"200"})");
}

// The step gets a plain window as its parent instead of the fixture's scroll area, so the test can
// delete it while the window stays open.
TEST_F(PaymentStepTest, ASummaryLeftOpenWhenTheStepGoesAwayConfirmsNothing) {
    QWidget window;
    PaymentStepConfig config = basic();
    // open() would fill in the currency and the callback; here both are set by hand.
    config.currency = QStringLiteral("EGP");
    config.onConfirm = [this](std::vector<PaymentLine> lines) -> QCoro::Task<void> {
        confirmed_ = std::move(lines);
        co_return;
    };
    auto* step = new PaymentStep(std::move(config), &window);
    showAt(window, 560, 1400);
    QTest::mouseClick(keyed<TvButton>(*step, "payment-review"), Qt::LeftButton);
    auto* summary = openDialog<TvFormDialog>("payment-summary");
    ASSERT_NE(summary, nullptr);
    // The dialog must outlive the step for the next click to reach its button. That click then has
    // no step to confirm for, so the callback must not run.
    delete step;
    QTest::mouseClick(summary->submitButton(), Qt::LeftButton);
    // Gives a late confirmation the chance to arrive before its absence is checked.
    settle();
    EXPECT_FALSE(confirmed_);
}

}  // namespace
}  // namespace tovera
