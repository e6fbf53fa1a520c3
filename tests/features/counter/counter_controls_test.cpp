/*
 * Puts the counter's order type field, delivery fee field, quantity dialog and sale notice into
 * shown widgets, then clicks, types or moves time on and checks what they display and hand back.
 * The two fields report through a callback that appends to a local vector, so a click that was
 * ignored leaves a visible gap there; given an empty callback, the same field becomes a plain
 * value line. The dialog answers through a coroutine, which needs settle() before its result can
 * be read. The notice test runs on a manual clock, so its five seconds pass without waiting.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "features/counter/counter_fields_dialog.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/sale_notice.h"
#include "payment_fixture.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

using namespace test;

class CounterControls : public LookTest {};

TEST_F(CounterControls, OrderTypeFieldOffersPickUpAndDeliveryOnly) {
    std::vector<QString> chosen;
    OrderTypeField field(std::nullopt, [&](const QString& type) { chosen.push_back(type); });
    showAt(field, 400, 200);
    auto* pickUp = keyed<ToggleButton>(field, "order-type-PICK_UP");
    auto* delivery = keyed<ToggleButton>(field, "order-type-DELIVERY");
    EXPECT_EQ(keyed(field, "order-type-ONLINE"), nullptr);
    EXPECT_FALSE(pickUp->selected());
    EXPECT_EQ(shownText(field, "order-type-needed"), "Choose Pick-up or Delivery for every order.");
    field.setValue(QStringLiteral("DELIVERY"));
    EXPECT_EQ(delivery->text(), QStringLiteral("✓  Delivery"));
    EXPECT_TRUE(delivery->selected());
    EXPECT_EQ(pickUp->text(), "Pick-up");
    EXPECT_FALSE(showing(field, "order-type-needed"));
    // Delivery is already the field's value here, so the first click must report nothing and the
    // second must report PICK_UP. A field that reported both would give two entries.
    QTest::mouseClick(delivery, Qt::LeftButton);
    QTest::mouseClick(pickUp, Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<QString>{"PICK_UP"}) << "the chosen one does nothing";
    // ONLINE has no button, yet the field accepts it as a value. Both buttons must then lose their
    // mark, or the field would go on showing a choice the order does not have.
    field.setValue(QStringLiteral("ONLINE"));
    EXPECT_FALSE(pickUp->selected());
    EXPECT_FALSE(delivery->selected());

    // The empty callback makes the field read-only: a value line stands in for the buttons, and a
    // missing type reads as Pick-up there instead of asking for a choice.
    OrderTypeField shown(std::nullopt, {});
    showAt(shown, 400, 100);
    EXPECT_EQ(shownText(shown, "order-type-value"), "Pick-up");
    EXPECT_EQ(keyed(shown, "order-type-PICK_UP"), nullptr);
}

TEST_F(CounterControls, DeliveryFeeFieldChoosesAmongTheFeesOrShowsOne) {
    const auto money = [](const QString& price) { return displayMoney("EGP", price, false); };
    const std::vector<DeliveryFee> fees = {
        DeliveryFee::fromJson({{"id", "f1"}, {"name", "Near"}, {"price", "15"}, {"from_km", "0"}, {"to_km", "5"}}),
        DeliveryFee::fromJson({{"id", "f2"}, {"name", "City"}, {"price", "30"}})};
    std::vector<std::string> chosen;
    // The field starts on f1, so clicking f1 is ignored and clicking f2 is reported, which leaves
    // f2 alone in the vector.
    DeliveryFeeField choosing(fees, fees[0], money, [&](const DeliveryFee& fee) { chosen.push_back(*fee.id()); });
    showAt(choosing, 400, 300);
    QTest::mouseClick(keyed(choosing, "delivery-fee-f1"), Qt::LeftButton);
    QTest::mouseClick(keyed(choosing, "delivery-fee-f2"), Qt::LeftButton);
    settle();
    EXPECT_EQ(chosen, std::vector<std::string>{"f2"});
    EXPECT_FALSE(showing(choosing, "delivery-fee-needed"));

    // With no fees there is nothing to pick even though a callback is given, so the field falls
    // back to a value line with a zero amount and says why.
    DeliveryFeeField none({}, std::nullopt, money, [](const DeliveryFee&) {});
    showAt(none, 400, 200);
    QStringList texts;
    for (auto* view : keyed(none, "delivery-fee-value")->findChildren<TextView*>()) texts << view->text();
    EXPECT_EQ(texts, (QStringList{"Delivery", "EGP 0.00"}));
    EXPECT_EQ(shownText(none, "delivery-fee-none"), "No delivery fee is in use: the delivery line is 0.");

    // Fees and a chosen one but no callback: the name is joined with its distance range, so Near
    // from 0 to 5 reads "Near · 0–5 km" and the price 15 reads "EGP 15.00". The no-fee note must
    // stay away because fees exist.
    DeliveryFeeField readOnly(fees, fees[0], money, {});
    showAt(readOnly, 400, 200);
    texts.clear();
    for (auto* view : keyed(readOnly, "delivery-fee-value")->findChildren<TextView*>()) texts << view->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Near · 0\u20135 km"), "EGP 15.00"}));
    EXPECT_FALSE(showing(readOnly, "delivery-fee-none"));
}

TEST_F(CounterControls, TheQuantityDialogGivesBackTheTextAsTypedAndTheDiscountUnchanged) {
    QWidget window;
    showAt(window, 800, 600);
    // Holds three outcomes: an empty outer optional means the dialog has not answered, an empty
    // inner one means it was cancelled, and a map carries the saved texts.
    std::optional<std::optional<std::map<QString, QString>>> result;
    // The coroutine reaches window and result through this closure, which therefore has to be a
    // named local that outlives both tasks; a temporary lambda would be gone when the coroutine
    // resumes.
    auto ask = [&]() -> QCoro::Task<void> {
        CounterFields fields{QStringLiteral("Panadol"), QStringLiteral("1"), QStringLiteral("2.5000"), QStringLiteral("Box")};
        QCoro::Task<std::optional<std::map<QString, QString>>> asking = showCounterFields(&window, std::move(fields));
        result = co_await std::move(asking);
    };
    // A QCoro task starts running at once, so the dialog can be looked up as soon as the call
    // returns, while the task waits for the answer.
    QCoro::Task<void> first = ask();
    auto* dialog = openDialog<TvFormDialog>("counter-fields");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);

    // Back to unanswered, so the checks below judge the second dialog and not the cancelled first
    // one.
    result.reset();
    QCoro::Task<void> second = ask();
    dialog = openDialog<TvFormDialog>("counter-fields");
    settle();
    auto* quantity = keyed<QLineEdit>(*dialog, "counter-quantity");
    EXPECT_EQ(quantity->text(), "1");
    EXPECT_TRUE(quantity->hasFocus());
    // The spaces must come back with the digit: the dialog neither trims nor parses, so whoever
    // reads the map receives raw text.
    typeInto(quantity, " 3 ");
    QTest::mouseClick(keyed<TvButton>(*dialog, "counter-save-line"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((**result).at("quantity"), " 3 ");
    EXPECT_EQ((**result).at("discount"), "2.5000");
    // Just quantity and discount come back; the name and the packaging passed in are not part of
    // the answer.
    EXPECT_EQ((**result).size(), 2u);
}

TEST_F(CounterControls, ASaleNoticeReplacesTheOneShownAndLastsFiveSeconds) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    // Declared after the scheduler and so destroyed before it, which keeps the scheduler alive for
    // as long as the window exists.
    QWidget window;
    showAt(window, 800, 600);
    showSaleNotice(&window, "Nowhere to show");
    EXPECT_EQ(window.findChild<NoticeBanner*>("sale-notice"), nullptr) << "no place, no notice";

    auto* notices = new SaleNotices(&window, scheduler);
    showSaleNotice(&window, "First", QStringLiteral("counter-notice-first"));
    scheduler.advance(std::chrono::seconds(3));
    showSaleNotice(&window, "Second", std::nullopt, TvTone::error);
    settle();
    const auto banners = window.findChildren<NoticeBanner*>("sale-notice");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]->detail()->text(), "Second");
    EXPECT_EQ(window.findChild<QWidget*>("counter-notice-first"), nullptr);
    // First appears at 0 s and Second at 3 s. This step reaches 7.999 s, passing the 5 s mark
    // where First would have ended, so a timer left over from First would wrongly take Second
    // away. One more millisecond makes 8 s, and Second goes.
    scheduler.advance(std::chrono::milliseconds(4999));
    EXPECT_NE(notices->shown(), nullptr) << "the second has its own full five seconds";
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(notices->shown(), nullptr);
}

}  // namespace
}  // namespace tovera
