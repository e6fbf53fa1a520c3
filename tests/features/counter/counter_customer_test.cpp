/*
 * Drives the counter screen over a test backend: nextView sets what the screen reads next, and
 * prepared collects the actions sent to it. A test therefore fills nextView before open() or
 * refresh(), sets the cashier's choices in state() or through the widgets, runs a task of
 * orderStart(), and compares the widgets, the state and the collected actions. Together the cases
 * follow a customer and an order type from draft to open order, including the moments when nothing
 * may be sent yet. The last case needs no screen and sorts failures into offline and refused.
 */
#include <gtest/gtest.h>

#include <QComboBox>

#include "counter_screen_fixture.h"
#include "features/counter/counter_customer.h"
#include "transport/lan_failures.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// The id doubles as the name, and the range is fixed at 0 to 5, so fees made here differ by id and
// price alone.
DeliveryFee feeOf(const char* id, const char* price) {
    return DeliveryFee::fromJson({{"id", id}, {"name", id}, {"price", price}, {"from_km", "0"}, {"to_km", "5"}});
}

// Both helpers look their target up again on each call, so a test holds no pointer from before a
// refresh.
class CounterCustomerTest : public CounterScreenTest {
protected:
    QComboBox* customers() { return keyed<QComboBox>(window(), "counter-customer"); }
    CounterOrderStart& start() { return screen().orderStart(); }
};

TEST_F(CounterCustomerTest, TheDraftListsSavedCustomersOnlyAndTellsWhetherAWalkInSaleIsPossible) {
    // Three customers go in and two are listed: the walk-in one is left out of the box and shows
    // itself through the placeholder instead.
    backend.nextView.customers = {walkInCustomer(), namedCustomer("c-mona", "Mona"), namedCustomer("c-sami", "Sami")};
    open();
    ASSERT_EQ(customers()->count(), 2);
    EXPECT_EQ(customers()->itemText(0), QStringLiteral("Mona"));
    EXPECT_EQ(customers()->placeholderText(), QStringLiteral("Walk-in sale"));
    EXPECT_FALSE(showing(window(), "counter-change-customer"));
    choose(customers(), QStringLiteral("Sami"));
    settle();
    EXPECT_EQ(state().customerId, "c-sami");
    EXPECT_TRUE(showing(window(), "counter-change-customer"));

    backend.nextView.customers = {namedCustomer("c-mona", "Mona")};
    // Sami was chosen above and is no longer among the customers. Clearing the choice lets the
    // checks below show what happens with nobody chosen and no walk-in customer to fall back on:
    // an empty placeholder and no customer for the scan.
    state().customerId.reset();
    runTask(controller().refresh());
    settle();
    EXPECT_EQ(customers()->placeholderText(), QString());
    EXPECT_EQ(screen().scan().customerFor(controller().view().get()), std::nullopt);
}

// A language chosen while the draft shows changes every one of its words.
TEST_F(CounterCustomerTest, TheDraftsWordsFollowALanguageChosenWhileItShows) {
    backend.nextView.customers = {walkInCustomer(), namedCustomer("c-mona", "Mona")};
    open();
    // Searches anew on each call, so it works whether the label is reworded or rebuilt. Looking at
    // direct children alone keeps text nested inside neighbouring widgets from being taken for the
    // label.
    const auto label = [this] { return customers()->parentWidget()->findChild<TextView*>(QString(), Qt::FindDirectChildrenOnly); };
    ASSERT_NE(label(), nullptr);
    EXPECT_EQ(label()->text(), QStringLiteral("Customer"));
    show("ar", false);
    settle();
    EXPECT_EQ(label()->text(), QStringLiteral("العميل"));
    EXPECT_EQ(customers()->accessibleName(), QStringLiteral("العميل"));
    EXPECT_EQ(customers()->placeholderText(), QStringLiteral("بيع بدون عميل"));
    EXPECT_EQ(keyed<TvButton>(window(), "counter-new-customer")->text(), QStringLiteral("عميل جديد"));
}

TEST_F(CounterCustomerTest, StartingTheOrderSendsTheChoicesAndKeepsOnlyTheCustomer) {
    backend.nextView.customers = {walkInCustomer(), namedCustomer("c-mona", "Mona")};
    backend.nextView.deliveryFees = {feeOf("f-1", "10"), feeOf("f-2", "20")};
    open();
    state().customerId = "c-mona";
    state().orderType = "DELIVERY";
    state().deliveryFeeId = "f-2";
    // Despite its name this hook throws nothing here. It puts the order into nextView when it
    // runs, so the screen is still on a draft when startOrder() begins.
    backend.executeFails = [this] { backend.nextView.order = orderOf(); };
    runTask(start().startOrder());
    ASSERT_EQ(preparedKinds(), std::vector<std::string>{"OPEN"});
    EXPECT_EQ(backend.prepared[0].customerId, "c-mona");
    EXPECT_EQ(backend.prepared[0].orderType, "DELIVERY");
    EXPECT_EQ(backend.prepared[0].deliveryFeeId, "f-2");
    // The order is opened without lines; starting it needs just the customer, the type and the
    // fee.
    EXPECT_TRUE(backend.prepared[0].lines.empty());
    // Type and fee belong to the order just started. Left in the state, they would be carried
    // silently into the next draft.
    EXPECT_EQ(state().orderType, std::nullopt);
    EXPECT_EQ(state().deliveryFeeId, std::nullopt);
    EXPECT_EQ(state().customerId, "c-mona");
}

TEST_F(CounterCustomerTest, DeliveryWithSeveralFeesWaitsForOneAndWithOneGoesAtOnce) {
    backend.nextView.order = orderOf("OPEN", Json::array({lineOf("l-1", "s-1", "u-1", "2")}));
    backend.nextView.deliveryFees = {feeOf("f-1", "10"), feeOf("f-2", "20")};
    open();
    // A copy, so it stays valid when the refresh further down replaces the view.
    const CounterOrder order = *controller().view()->order;
    // Two fees are in use and none is named, so nothing may be sent. The order's id is remembered
    // as waiting, and that is what makes the fee field ask.
    runTask(start().changeType(order, "DELIVERY", std::nullopt));
    EXPECT_TRUE(backend.prepared.empty());
    EXPECT_EQ(state().feePendingOrderId, "o-1");
    settle();
    EXPECT_TRUE(showing(window(), "delivery-fee-needed"));

    // Naming the fee releases the change. It travels as a full EDIT with the order's existing line
    // and its version 3, and the waiting mark is cleared.
    runTask(start().changeType(order, "DELIVERY", std::string("f-1")));
    ASSERT_EQ(preparedKinds(), std::vector<std::string>{"EDIT"});
    EXPECT_EQ(backend.prepared[0].orderType, "DELIVERY");
    EXPECT_EQ(backend.prepared[0].deliveryFeeId, "f-1");
    EXPECT_EQ(backend.prepared[0].expectedVersion, "3");
    ASSERT_EQ(backend.prepared[0].lines.size(), 1u);
    EXPECT_EQ(backend.prepared[0].lines[0].lineId, "l-1");
    EXPECT_EQ(state().feePendingOrderId, std::nullopt);

    // With a single fee there is nothing to ask, so the change goes at once and the action leaves
    // the fee id empty. The refresh has to come first, since the view still holds two fees.
    backend.nextView.deliveryFees = {feeOf("f-1", "10")};
    runTask(controller().refresh());
    runTask(start().changeType(order, "DELIVERY", std::nullopt));
    ASSERT_EQ(backend.prepared.size(), 2u);
    EXPECT_EQ(backend.prepared[1].deliveryFeeId, std::nullopt);
}

TEST_F(CounterCustomerTest, APaymentTerminalNeverChangesCustomersOrTheOrderType) {
    backend.nextView.customers = {walkInCustomer()};
    CounterScreenConfig payment;
    payment.paymentTerminal = true;
    payment.onTill = true;
    open(payment);
    EXPECT_FALSE(keyed<QPushButton>(window(), "counter-new-customer")->isEnabled());
    EXPECT_FALSE(start().canChangeCustomers());

    // The note depends on the order state passed in, and a state without advice gives nullopt, not
    // an empty text.
    EXPECT_EQ(CounterOrderStart::orderNote(OrderState::declined), std::nullopt);
    EXPECT_EQ(CounterOrderStart::orderNote(OrderState::paymentPending),
              QStringLiteral("Lines are locked. Decline is no longer possible; use a paid return after payment."));
}

TEST(CounterCustomerWords, OfflineMeansNoServiceAnswerAMainWithoutInternetOrNoMain) {
    EXPECT_TRUE(CounterOrderStart::offline(std::make_exception_ptr(MainLanDisconnected("gone"))));
    // This and the next case are the same exception type, so the type alone cannot decide: 503
    // with MAIN_OFFLINE counts as offline, while 409 with CUSTOMER_REFUSED is a real answer. A
    // null pointer means no failure and so is not offline.
    EXPECT_TRUE(CounterOrderStart::offline(std::make_exception_ptr(MainLanRefused(503, "MAIN_OFFLINE", ""))));
    EXPECT_FALSE(CounterOrderStart::offline(std::make_exception_ptr(MainLanRefused(409, "CUSTOMER_REFUSED", ""))));
    EXPECT_FALSE(CounterOrderStart::offline(std::make_exception_ptr(StateError("odd"))));
    EXPECT_FALSE(CounterOrderStart::offline(nullptr));
}

}  // namespace
}  // namespace tovera::test
