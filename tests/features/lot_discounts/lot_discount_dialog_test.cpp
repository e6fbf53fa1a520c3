/*
 * Runs the discount dialog against a fake cloud service, from opening it for a stock id to the
 * true or false it answers with. The fixture seeds two lots, starts the dialog as a coroutine over
 * a host page and stores its answer, which the tests wait for. What was sent is read from the
 * recorded PUT requests, and what the service kept is read from the fake reports. A test has to
 * bring its dialog to an answer before it opens the next one, since the fixture has room for one
 * task and one answer.
 */
#include "features/lot_discounts/lot_discount_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "../reports/report_fixture.h"
#include "../reports/report_looks.h"
#include "features/lot_discounts/lot_discount_form.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// The lot with a price, a batch, an expiry and a 10% discount. kBare below is its opposite: all
// four are null, which exercises the dialog's missing-value paths.
constexpr char kStock[] = "5c5c5c5c-1111-4222-8333-444444444444";
constexpr char kBare[] = "6d6d6d6d-1111-4222-8333-444444444444";

class LotDiscountDialogTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_.addLot(north_, Json{{"branch_batch_stock_id", kStock}, {"product_name", "Amoxil 500"},
                                     {"batch_number", "B-7"}, {"expiry_date", "2025-01-31"},
                                     {"box_selling_price", "45.0000"}, {"percent", "10"},
                                     {"history", Json::array({{{"user_name", "Amal"}}})}});
        reports_.addLot(north_, Json{{"branch_batch_stock_id", kBare}, {"product_name", "Panadol"},
                                     {"batch_number", nullptr}, {"expiry_date", nullptr},
                                     {"box_selling_price", nullptr}, {"percent", nullptr}});
        // The window the dialog opens over, at the desk's size.
        page_.resize(1280, 720);
        page_.show();
    }
    // Dereferences the controller's response, so it may be called only after the base SetUp has
    // run and a response is there.
    CloudLotDiscounts calls() { return CloudLotDiscounts(client_, *controller_->response()); }
    // Opens the dialog for the stock and waits until it shows.
    QPointer<LotDiscountDialog> open(const char* stock) {
        settle();  // the dialog closed before is gone
        // Clears the last dialog's answer first; otherwise the wait below would end at once on the
        // old value.
        answer_.reset();
        // The lambda captures nothing and takes its values as parameters. A coroutine copies its
        // by-value parameters into its own frame, while captures live in the lambda object, which
        // is gone at the end of this statement although the coroutine is still suspended.
        task_.emplace([](LotDiscountDialogTest* test, CloudLotDiscounts calls, std::string branch,
                         std::string stock) -> QCoro::Task<void> {
            test->answer_ = co_await showLotDiscountDialog(&test->page_, calls, branch, stock, QStringLiteral("North"));
        }(this, calls(), north_, stock));
        // Ends on whichever comes first: the dialog, or an answer given without one. A lot that is
        // not listed takes the second way, and then the function returns null.
        waitUntil([&] { return answer_.has_value() || page_.findChild<LotDiscountDialog*>() != nullptr; });
        settle();
        return page_.findChild<LotDiscountDialog*>();
    }
    static TvButton* button(QWidget& dialog, const char* key) { return dialog.findChild<TvButton*>(QString::fromLatin1(key)); }
    static QLineEdit* field(QWidget& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("lot-discount-percent")); }
    // Selects the old text first so that the typed keys replace it. Key events are used instead of
    // setText so that the field changes the way it does under a user's hands.
    static void retype(QWidget& dialog, const QString& text) {
        field(dialog)->selectAll();
        QTest::keyClicks(field(dialog), text);
    }
    // Collects the bodies of the PUT requests in the order they were sent. The record runs on
    // through the whole test, so a second dialog's changes are counted after those of the first.
    std::vector<Json> changeBodies() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == "PUT") bodies.push_back(Json::parse(request.body));
        }
        return bodies;
    }

    QWidget page_;
    // Empty while the dialog is open; it gets its value when showLotDiscountDialog returns. A
    // value therefore means closed, and the value itself tells whether a change was saved.
    std::optional<bool> answer_;
    std::optional<QCoro::Task<void>> task_;
};

TEST_F(LotDiscountDialogTest, ALotTheServiceNoLongerListsAnswersFalseWithoutADialog) {
    EXPECT_EQ(open("7e7e7e7e-1111-4222-8333-444444444444"), nullptr);
    EXPECT_EQ(answer_, false);
    // The last request is the lookup of this one stock at the branch, so the false answer came
    // from asking the service.
    EXPECT_EQ(cloud_.requests().back().target,
              "/api/v1/inventory/branches/" + north_ + "/lot-discounts?stock=7e7e7e7e-1111-4222-8333-444444444444");
}

TEST_F(LotDiscountDialogTest, SavesADifferentPercentAndClosesTrue) {
    QPointer<LotDiscountDialog> dialog = open(kStock);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<TextView*>(QStringLiteral("lot-discount-now"))->text(), QStringLiteral("10%"));
    EXPECT_EQ(field(*dialog)->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog->focusWidget(), field(*dialog)) << "the field takes the focus at once";
    EXPECT_FALSE(button(*dialog, "lot-discount-save")->isEnabled()) << "the percent it has";
    retype(*dialog, QStringLiteral("10.00"));
    EXPECT_FALSE(button(*dialog, "lot-discount-save")->isEnabled()) << "10.00 is 10";
    // A discount of the whole price is not accepted: 100 leaves Save disabled although it differs
    // from the present 10.
    retype(*dialog, QStringLiteral("100"));
    EXPECT_FALSE(button(*dialog, "lot-discount-save")->isEnabled());
    retype(*dialog, QStringLiteral("12.5"));
    // 45 less 12.5% is 45 - 5.625 = 39.375. The third decimal is shown and not rounded away.
    EXPECT_EQ(dialog->findChild<TextView*>(QStringLiteral("lot-discount-after"))->text(),
              QStringLiteral("Price after the discount: EGP 39.375 a box"));
    button(*dialog, "lot-discount-save")->click();
    ASSERT_TRUE(waitUntil([&] { return answer_.has_value(); }));
    EXPECT_EQ(answer_, true);
    ASSERT_EQ(changeBodies().size(), 1u);
    EXPECT_EQ(changeBodies()[0].at("percent"), "12.5");
    // The percent the dialog was opened with goes along with the new one, so the service can
    // refuse the change if the lot no longer has it.
    EXPECT_EQ(changeBodies()[0].at("expected_percent"), "10");
    EXPECT_EQ(reports_.lot(kStock)->at("percent"), "12.5");
}

// A refused Save is told under it: Save stays where it was pressed and the dialog grows to show the words.
TEST_F(LotDiscountDialogTest, ARefusedSaveIsToldUnderSaveWhichStaysUnderThePointer) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    QPointer<LotDiscountDialog> dialog = open(kStock);
    ASSERT_TRUE(dialog);
    // Prepares the answer for the coming save only; it must be set before Save is pressed.
    reports_.answerNext(std::string("/api/v1/inventory/lot-discounts/") + kStock,
                        FakeAnswer::problem(409, "DISCOUNT_CHANGED", "changed"));
    retype(*dialog, QStringLiteral("15"));
    settle();
    TvButton* save = button(*dialog, "lot-discount-save");
    // Measured in screen coordinates, so a move of the dialog itself would show up as well as a
    // shift of the button inside it.
    const auto saveRect = [&] { return QRect(save->mapToGlobal(QPoint()), save->size()); };
    const QRect pressed = saveRect();
    const int height = dialog->height();
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(save->width() / 2, save->height() / 2));
    // Waits for the notice and for the form to finish saving, since a measurement between the two
    // could catch a layout that is still changing.
    ASSERT_TRUE(waitUntil([&] { return dialog->problem()->isVisibleTo(dialog) && !dialog->form()->saving(); }));
    settle();
    EXPECT_EQ(saveRect(), pressed);
    EXPECT_GE(dialog->problem()->mapToGlobal(QPoint()).y(), pressed.bottom()) << "told under Save";
    EXPECT_GT(dialog->height(), height) << "the dialog fits the words";
    EXPECT_EQ(dialog->problem()->objectName(), QStringLiteral("lot-discount-problem"));
    EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("lot-discount-dialog"), "refused"));
    // A refusal leaves the dialog open, so it is cancelled here to let the waiting coroutine
    // finish.
    button(*dialog, "lot-discount-cancel")->click();
    ASSERT_TRUE(waitUntil([&] { return answer_.has_value(); }));
}

// The request id names one intended change. Three presses with the same text send the same id: the
// first is refused, the second is applied but its answer is lost, and the third gets through
// without applying it again. Editing the field makes it another change with another id.
TEST_F(LotDiscountDialogTest, AFailedChangeKeepsItsRequestIdUntilTheFieldIsEdited) {
    QPointer<LotDiscountDialog> dialog = open(kStock);
    ASSERT_TRUE(dialog);
    const std::string path = std::string("/api/v1/inventory/lot-discounts/") + kStock;
    reports_.answerNext(path, FakeAnswer::problem(409, "DISCOUNT_CHANGED", "changed"));
    retype(*dialog, QStringLiteral("15"));
    button(*dialog, "lot-discount-save")->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->problem()->isVisibleTo(dialog); }));
    EXPECT_EQ(dialog->problem()->detail()->text(),
              QStringLiteral("Someone changed this lot's discount meanwhile. Search again to see it now."));
    // The notice can be seen before the save has wound down, so the next press waits until the
    // form is free.
    ASSERT_TRUE(waitUntil([&] { return !dialog->form()->saving(); }));
    reports_.loseNextChange();
    button(*dialog, "lot-discount-save")->click();
    // An earlier notice is already visible here, so the wait counts requests instead of looking
    // for the banner.
    ASSERT_TRUE(waitUntil([&] { return changeBodies().size() == 2 && !dialog->form()->saving(); }));
    EXPECT_EQ(dialog->problem()->detail()->text(),
              QStringLiteral("Tovera cannot be reached. Check the internet and try again; pressing again never changes "
                             "the discount twice."));
    button(*dialog, "lot-discount-save")->click();
    ASSERT_TRUE(waitUntil([&] { return answer_.has_value(); }));
    const std::vector<Json> bodies = changeBodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0].at("request_id"), bodies[1].at("request_id"));
    EXPECT_EQ(bodies[1].at("request_id"), bodies[2].at("request_id"));
    EXPECT_EQ(reports_.discountChanges(), 1) << "the lost answer's change applied once";
    EXPECT_EQ(answer_, true);

    dialog = open(kStock);
    ASSERT_TRUE(dialog);
    reports_.answerNext(path, FakeAnswer::problem(403, "FORBIDDEN", "no"));
    retype(*dialog, QStringLiteral("20"));
    button(*dialog, "lot-discount-save")->click();
    // The first dialog sent three changes, so this dialog's first one is the fourth, at index 3,
    // and the one after the edit is at index 4.
    ASSERT_TRUE(waitUntil([&] { return changeBodies().size() == 4 && !dialog->form()->saving(); }));
    retype(*dialog, QStringLiteral("21"));
    button(*dialog, "lot-discount-save")->click();
    ASSERT_TRUE(waitUntil([&] { return answer_.has_value(); }));
    EXPECT_NE(changeBodies()[3].at("request_id"), changeBodies()[4].at("request_id")) << "an edit starts a new change";
}

// A removal is the same PUT with a null percent. It still carries the expected 10, so it is
// guarded against a change made meanwhile just as a save is.
TEST_F(LotDiscountDialogTest, RemovingSendsNoPercentAgainstTheOneShown) {
    QPointer<LotDiscountDialog> dialog = open(kStock);
    ASSERT_TRUE(dialog);
    button(*dialog, "lot-discount-remove")->click();
    ASSERT_TRUE(waitUntil([&] { return answer_.has_value(); }));
    ASSERT_EQ(changeBodies().size(), 1u);
    EXPECT_TRUE(changeBodies()[0].at("percent").is_null());
    EXPECT_EQ(changeBodies()[0].at("expected_percent"), "10");

    // A lot without a discount has nothing to remove, so the button is not made at all.
    dialog = open(kBare);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(button(*dialog, "lot-discount-remove"), nullptr);
    EXPECT_EQ(dialog->findChild<TextView*>(QStringLiteral("lot-discount-now"))->text(), QStringLiteral("No discount"));
    retype(*dialog, QStringLiteral("5"));
    EXPECT_FALSE(dialog->findChild<TextView*>(QStringLiteral("lot-discount-after"))->isVisibleTo(dialog))
        << "no box price, no price after";
    button(*dialog, "lot-discount-cancel")->click();
    ASSERT_TRUE(waitUntil([&] { return answer_.has_value(); }));
    EXPECT_EQ(answer_, false);
}

TEST_F(LotDiscountDialogTest, Images) {
    inEveryLook([&](bool, bool) {
        QPointer<LotDiscountDialog> dialog = open(kStock);
        ASSERT_TRUE(dialog);
        // Three decimals make longer texts than a whole percent would, which gives the fit checks
        // below more to hold.
        retype(*dialog, QStringLiteral("12.345"));
        settle();
        expectButtonLabelsFit(*dialog);
        expectTextsWhole(*dialog);
        expectFieldsShowText(*dialog);
        // The form's own actions show whole above the dialog's Cancel.
        EXPECT_TRUE(inView(button(*dialog, "lot-discount-save")));
        EXPECT_TRUE(inView(button(*dialog, "lot-discount-remove")));
        EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("lot-discount-dialog")));
        // Each look opens its own dialog, so this one is closed and its answer awaited before the
        // next look begins.
        dialog->reject();
        waitUntil([&] { return answer_.has_value(); });
    });
}

}  // namespace
}  // namespace tovera::test
