/*
 * Drives the call-centre page through its keyed widgets, over a real controller and a fake
 * service, and checks what the page shows, what reached the service and what stays in place under
 * a press. A page test sets up the service's data, calls open(), then types and clicks by key and
 * waits for the page to catch up. The page's timers stand still until pass() moves the manual
 * scheduler, and a lost, held or refused answer is armed just before the step that is to meet it.
 * An order needs a stock check, a customer, a line and an order type before it can go. The last
 * tests need no page: they check the functions that put shares, insurance and line counts into
 * words.
 */
#include <gtest/gtest.h>

#include <QScrollArea>

#include "call_center_screen_fixture.h"
#include "features/call_center/call_center_insurance_field.h"
#include "features/call_center/call_center_recheck.h"
#include "features/call_center/call_center_panels.h"
#include "features/counter/interaction_banner.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/call_center_order.h"
#include "support/screen_presses.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

// A customer's loyalty as the service reads it.
Json pointsOf(bool active, std::optional<const char*> expiry) {
    // The figures agree with one another: 1250 points at 0.0100 make 12.5000. A customer without
    // loyalty has a balance and a value of zero, and a missing expiry goes out as a JSON null, not
    // as a missing member.
    return {{"active", active},
            {"balance", active ? 1250 : 0},
            {"money_value", active ? "12.5000" : "0.0000"},
            {"point_value", "0.0100"},
            {"last_purchase_on", nullptr},
            {"expires_on", expiry ? Json(*expiry) : Json()},
            {"entries", Json::array()}};
}

// Adds to the fixture what the page itself cannot tell: the searches recorded by the cloud, and
// the banners alive anywhere in the application. Tests that move time or arm a lost answer build
// on these and on the fixture's keys.
class CallCenterScreenTest : public CallCenterScreenFixture {
protected:
    // A loss is armed by path, so this has to equal the path the controller asks. Both a stock
    // check and a choice of branch meet a loss armed here.
    std::string statusPath() const { return "/api/v1/pos/call-center/branches/" + branch_ + "/status"; }
    // How many customer searches reached the service, and the last text asked.
    std::vector<std::string> customerSearches() const {
        // New customers go to this same path, so a request counts as a search by its method and
        // its "q" value. The texts come back in the order asked, and comparing the whole list
        // shows both how many searches went and what they asked.
        std::vector<std::string> asked;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method != "GET" || request.path() != "/api/v1/pos/customers") continue;
            if (const std::optional<std::string> text = queryValue(request, "q")) asked.push_back(*text);
        }
        return asked;
    }
    // The interaction banners on show anywhere, in the page or on their own, and
    // the warning cards they show.
    static std::pair<int, int> bannersShown() {
        // Both counts start at zero, since a default-made pair sets its members to zero. The walk
        // goes over the whole application and not just window_, so a banner that left the page's
        // tree but is still visible is counted too.
        std::pair<int, int> shown;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!widget->isVisible()) continue;
            if (qobject_cast<InteractionBanner*>(widget) != nullptr) ++shown.first;
            if (widget->objectName().startsWith(QStringLiteral("interaction-warning-"))) ++shown.second;
        }
        return shown;
    }
};

// The state before any press. enabled() answers false for a key that is not on show as well as for
// a disabled one, so a false answer here says that the thing cannot be pressed, while shown() says
// whether it is there.
TEST_F(CallCenterScreenTest, TheEmptyPageShowsTheBranchItsMainAndNothingToSend) {
    open();
    auto* branch = visible<QComboBox>(QStringLiteral("cc-branch"));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->currentText(), QStringLiteral("Downtown"));
    EXPECT_EQ(textOf(QStringLiteral("cc-status")), QStringLiteral("Main is connected and taking orders."));
    EXPECT_TRUE(enabled(QStringLiteral("cc-check-stock")));
    EXPECT_TRUE(showsText(QStringLiteral("No medicines added yet.")));
    EXPECT_TRUE(showsText(QStringLiteral("None yet.")));
    EXPECT_FALSE(enabled(QStringLiteral("cc-send")));
    EXPECT_FALSE(shown(QStringLiteral("cc-send-needs"))) << "no lines: no note on what sending needs";
    EXPECT_FALSE(shown(QStringLiteral("cc-customer"))) << "no remembered customers: no drop-down";
    EXPECT_FALSE(shown(QStringLiteral("cc-failure")));
}

TEST_F(CallCenterScreenTest, AnAccountWithoutRetailBranchesCannotCheckStock) {
    // The choices are emptied and the controller rebuilt before open(), which loads whatever
    // controller cc() returns at that moment and builds the page over it. No page exists yet, so
    // none has to be taken down first.
    branchChoices_.clear();
    rebuild();
    open();
    EXPECT_TRUE(showsText(QStringLiteral("No retail branch is available to this account.")));
    EXPECT_FALSE(shown(QStringLiteral("cc-branch")));
    EXPECT_FALSE(enabled(QStringLiteral("cc-check-stock")));
}

// One order's whole way: stock check, medicine, line, customer, order type, send, then the Main's
// decision. Later steps rest on earlier ones: the row and unit chosen here serve the quantity
// checks, and Send stays disabled until the line, the customer and the order type are all there.
TEST_F(CallCenterScreenTest, AnOrderIsBuiltSentAndSettledFromThePage) {
    // Without a delay the stock could be there before the page was seen asking. The delay leaves
    // the check open until the controller's poll, so the asking text and the disabled button can
    // be observed.
    callCenter().setStockDelay(std::chrono::seconds(2));
    open();
    click(QStringLiteral("cc-check-stock"));
    ASSERT_TRUE(reached([this] { return shown(QStringLiteral("cc-stock-asking")); }));
    EXPECT_FALSE(enabled(QStringLiteral("cc-check-stock"))) << "busy while asking";
    // The poll's pause, beside the page's 15 s re-check.
    ASSERT_TRUE(reached([this] { return scheduler_.activeTimers() > 1; }));
    // Time moves only once the poll's timer is on the scheduler. Passing the pause earlier would
    // fire nothing, and the timer set afterwards would wait for a pass that does not come.
    pass(HumanCallCenterController::kPollWait);
    ASSERT_TRUE(reached([this] { return shown(QStringLiteral("cc-stock-time")); }));
    EXPECT_TRUE(textOf(QStringLiteral("cc-stock-time")).startsWith(QStringLiteral("Stock checked at ")));
    EXPECT_FALSE(shown(QStringLiteral("cc-stock-asking")));

    // Choosing a medicine before anything else shows its batches, not yet addable.
    type(QStringLiteral("cc-search"), QStringLiteral("Warfarin"));
    submit(QStringLiteral("cc-search"));
    ASSERT_TRUE(reached([this] { return shown(QStringLiteral("cc-found-") + QString::fromStdString(warfarin_)); }));
    click(QStringLiteral("cc-found-") + QString::fromStdString(warfarin_));
    ASSERT_TRUE(reached([this] { return shown(QStringLiteral("cc-choice-0")); }));
    EXPECT_TRUE(showsText(QStringLiteral("Batch W-1")));
    EXPECT_TRUE(showsText(QStringLiteral("10 base units available")));
    EXPECT_TRUE(showsText(QStringLiteral("EGP 25.00"))) << "the box price, as money";
    EXPECT_FALSE(enabled(QStringLiteral("cc-add-line")));
    click(QStringLiteral("cc-choice-0"));
    choose(QStringLiteral("cc-unit"), 0);
    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("cc-add-line")); }));

    // The two texts are refused for different reasons, "0" because it is not above zero and "abc"
    // because it is no number, yet both get the same words. type() replaces what the field holds:
    // after "0", typing "abc" reads back as "abc".
    for (const QString& wrong : {QStringLiteral("0"), QStringLiteral("abc")}) {
        type(QStringLiteral("cc-quantity"), wrong);
        click(QStringLiteral("cc-add-line"));
        ASSERT_TRUE(waitText(QStringLiteral("cc-failure"), QStringLiteral("Enter a quantity greater than zero.")));
        EXPECT_EQ(fieldText(QStringLiteral("cc-quantity")), wrong) << "the typed text stays";
    }
    type(QStringLiteral("cc-quantity"), QStringLiteral("2"));
    click(QStringLiteral("cc-add-line"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-line-0")); }));
    // A successful add puts the quantity back to 1 but keeps the row and the unit, so another line
    // of the same batch needs just one more press. A refused add, as above, leaves the quantity as
    // typed.
    EXPECT_EQ(fieldText(QStringLiteral("cc-quantity")), QStringLiteral("1"));
    EXPECT_TRUE(enabled(QStringLiteral("cc-add-line"))) << "the row and unit stay chosen";
    // The unit's name stands between invisible direction isolates, so a name in a right-to-left
    // script cannot reorder the number beside it. The expected text has to carry the same
    // characters or the comparison fails.
    EXPECT_TRUE(showsText(QStringLiteral("2 × ") + firstStrongIsolate(QStringLiteral("Box"))));
    EXPECT_EQ(textOf(QStringLiteral("cc-line-0-amount")), QStringLiteral("EGP 50.00")) << "two boxes at the branch's 25.00";
    EXPECT_EQ(textOf(QStringLiteral("cc-order-total-amount")), QStringLiteral("EGP 50.00"));
    EXPECT_FALSE(enabled(QStringLiteral("cc-send")));
    EXPECT_TRUE(shown(QStringLiteral("cc-send-needs"))) << "a line but no customer";

    type(QStringLiteral("cc-customer-search"), QStringLiteral("Mona"));
    // Return is not pressed here: the search goes by itself once the typing delay has passed.
    // Other tests call submit(), which searches without moving time.
    pass(HumanCallCenterScreen::kCustomerSearchDelay);
    ASSERT_TRUE(reached([this] { return shown(QStringLiteral("cc-customer-found-") + QString::fromStdString(customerId_)); }));
    click(QStringLiteral("cc-customer-found-") + QString::fromStdString(customerId_));
    ASSERT_TRUE(reached([this] { return shown(QStringLiteral("cc-customer-selected")); }));
    // The phone number sits between U+2066 and U+2069, a left-to-right isolate and its end, which
    // keep the digits in order inside Arabic text.
    EXPECT_EQ(chosenText(QStringLiteral("cc-customer")), QStringLiteral("Mona Adel · \u206601000000001\u2069"));
    click(QStringLiteral("order-type-PICK_UP"));
    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("cc-send")); }));
    EXPECT_FALSE(shown(QStringLiteral("cc-send-needs")));
    EXPECT_EQ(textOf(QStringLiteral("cc-order-summary")), QStringLiteral("Mona Adel · Downtown · Pick-up"));

    click(QStringLiteral("cc-send"));
    ASSERT_TRUE(reached([this] { return textOf(QStringLiteral("cc-request-0-state")) == QStringLiteral("Waiting for Main"); }));
    EXPECT_EQ(textOf(QStringLiteral("cc-request-0-note")), QStringLiteral("Checks every 15 s"));
    EXPECT_TRUE(shown(QStringLiteral("cc-request-0-check")));
    EXPECT_TRUE(showsText(QStringLiteral("1 line · Pick-up")));
    EXPECT_TRUE(showsText(QStringLiteral("No medicines added yet."))) << "a sent order leaves an empty one";
    ASSERT_EQ(callCenter().orders().size(), 1u);

    // The Main approves; the page learns it at its next 15 s re-check, not before.
    const std::string requestId = callCenter().orders().begin()->first;
    // The decision is made at the service alone. idle() then gives the page every chance to draw,
    // and the old text still stands because no time has passed on the scheduler.
    callCenter().decide(requestId, "APPROVED");
    idle();
    EXPECT_EQ(textOf(QStringLiteral("cc-request-0-state")), QStringLiteral("Waiting for Main"));
    // The re-check starts at once; a failed one leaves the request as it was.
    pass(CallCenterRecheck::kEvery);
    settled();
    // The controller is checked before the page, so a failure tells whether the re-check missed
    // the decision or the page missed the controller's change.
    ASSERT_EQ(cc().requests().front().state(), "APPROVED");
    ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("Approved by Main")));
    // The card reads 25.00 where the cart came to 50.00 for two boxes, so the total on a decided
    // request is not the cart's sum carried over.
    EXPECT_EQ(textOf(QStringLiteral("cc-request-0-note")), QStringLiteral("total EGP 25.00"));
    EXPECT_FALSE(shown(QStringLiteral("cc-request-0-check")));
    EXPECT_EQ(callCenter().orders().size(), 1u);
}

// Time is passed in exact steps here, so the test depends on the search delay being 400 ms and on
// each keystroke starting that delay afresh.
TEST_F(CallCenterScreenTest, TheCustomerSearchWaitsForTwoLettersAndTheLastKeystroke) {
    open();
    type(QStringLiteral("cc-customer-search"), QStringLiteral("M"));
    pass(std::chrono::seconds(1));
    idle();
    EXPECT_TRUE(customerSearches().empty()) << "one letter searches nothing";

    typeMore(QStringLiteral("cc-customer-search"), QStringLiteral("o"));
    pass(std::chrono::milliseconds(399));
    typeMore(QStringLiteral("cc-customer-search"), QStringLiteral("na"));
    // The "o" was typed 798 ms ago by now, but "na" only 399 ms ago. A delay counted from the
    // first keystroke would have searched already; counted from the last, it needs the one more
    // millisecond passed below, and a single request goes out, for "Mona".
    pass(std::chrono::milliseconds(399));
    idle();
    EXPECT_TRUE(customerSearches().empty());
    pass(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-found-") + QString::fromStdString(customerId_)); }));
    EXPECT_EQ(customerSearches(), std::vector<std::string>{"Mona"});
    // The results arriving make the page draw again. If that replaced the field or took its focus,
    // the person's next keys would be lost, so the field is looked up afresh and compared with the
    // application's focus widget.
    EXPECT_TRUE(waitUntil([this] {
        auto* field = visible<QLineEdit>(QStringLiteral("cc-customer-search"));
        return field != nullptr && QApplication::focusWidget() == field;
    }))
        << "the page drew again around the field being typed in";

    // Nobody found: the note shows while the field still holds the text searched.
    type(QStringLiteral("cc-customer-search"), QStringLiteral("Zed"));
    submit(QStringLiteral("cc-customer-search"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-customer-none"), QStringLiteral("No customer of this pharmacy matches \"Zed\". Add them below.")));
    typeMore(QStringLiteral("cc-customer-search"), QStringLiteral(" "));
    EXPECT_TRUE(shown(QStringLiteral("cc-customer-none"))) << "surrounding spaces do not count";
    // The field now reads "Zed x", which is no longer the text searched, even with outer spaces
    // trimmed. The note is checked without waiting, so it has to hide as the key arrives and not
    // at a later redraw.
    typeMore(QStringLiteral("cc-customer-search"), QStringLiteral("x"));
    EXPECT_FALSE(shown(QStringLiteral("cc-customer-none")));
}

TEST_F(CallCenterScreenTest, ANewCustomerNeedsANameAndIsRememberedOnceAdded) {
    open();
    type(QStringLiteral("cc-customer-phone"), QStringLiteral("0111"));
    click(QStringLiteral("cc-add-customer"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-failure"), QStringLiteral("Enter the customer name.")));
    EXPECT_EQ(fieldText(QStringLiteral("cc-customer-phone")), QStringLiteral("0111"));

    // The phone is not typed again. "0111" shows up in the chosen customer below, so the text that
    // outlived the refusal is also the text that was sent with the new name.
    type(QStringLiteral("cc-customer-name"), QStringLiteral("Hany Samir"));
    click(QStringLiteral("cc-add-customer"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-selected")); }));
    idle();
    EXPECT_EQ(chosenText(QStringLiteral("cc-customer")), QStringLiteral("Hany Samir · \u20660111\u2069"));
    EXPECT_TRUE(fieldText(QStringLiteral("cc-customer-name")).isEmpty());
    EXPECT_TRUE(fieldText(QStringLiteral("cc-customer-phone")).isEmpty());
    EXPECT_FALSE(shown(QStringLiteral("cc-failure")));
}

// What a press on the page is refused for stands under the button or choice pressed, which stays where it was
// pressed, as does the page above it: Add customer, Add to order, Check stock now, the branch, a customer search,
// a medicine found, Send and a request's Check now.
enum class RefusedAdd {
    // blankName and noQuantity are refused for what was typed, with no loss armed. The others are
    // refused because the answer to the press is lost. A new value needs a branch in pressOf() and
    // prepare(), and an entry and a name where the suite is instantiated below.
    blankName,
    unreachable,
    noQuantity,
    stockUnreachable,
    branchUnreachable,
    customerSearchUnreachable,
    medicineUnreachable,
    sendUnreachable,
    checkUnreachable
};

// Runs one check over many kinds of press. pressOf() tells what is pressed, where the refusal
// belongs and its words; prepare() brings the page to where that press is possible and arms its
// failure; press() makes the gesture that fits the widget; place() measures where things stand
// before and after.
class CallCenterRefusedAddTest : public CallCenterScreenTest, public ::testing::WithParamInterface<RefusedAdd> {
protected:
    // What one case presses and expects. The button is a widget key and may also name a drop-down
    // or a search field, which press() tells apart.
    struct Press {
        QString button;
        // The part the notice stands in; none for the branch row, which is the page's own.
        QString panel;
        QString words;
    };
    // Built at run time and not held in a constant table, because the key of a found medicine
    // contains the id that the fixture's service gave it.
    Press pressOf(RefusedAdd refused) const {
        const QString unreachable = QStringLiteral("The server cannot be reached. Check the internet connection.");
        switch (refused) {
            case RefusedAdd::blankName:
                return {QStringLiteral("cc-add-customer"), QStringLiteral("cc-customer-panel"), QStringLiteral("Enter the customer name.")};
            case RefusedAdd::unreachable: return {QStringLiteral("cc-add-customer"), QStringLiteral("cc-customer-panel"), unreachable};
            case RefusedAdd::noQuantity:
                return {QStringLiteral("cc-add-line"), QStringLiteral("cc-medicines-panel"), QStringLiteral("Enter a quantity greater than zero.")};
            case RefusedAdd::stockUnreachable: return {QStringLiteral("cc-check-stock"), {}, unreachable};
            case RefusedAdd::branchUnreachable: return {QStringLiteral("cc-branch"), {}, unreachable};
            case RefusedAdd::customerSearchUnreachable:
                return {QStringLiteral("cc-customer-search"), QStringLiteral("cc-customer-panel"), unreachable};
            case RefusedAdd::medicineUnreachable:
                return {QStringLiteral("cc-found-") + QString::fromStdString(warfarin_), QStringLiteral("cc-medicines-panel"), unreachable};
            case RefusedAdd::sendUnreachable: return {QStringLiteral("cc-send"), QStringLiteral("cc-order-panel"), unreachable};
            case RefusedAdd::checkUnreachable: return {QStringLiteral("cc-request-0-check"), QStringLiteral("cc-request-0"), unreachable};
        }
        return {};
    }
    // Fills the page up to the press.
    void prepare(RefusedAdd refused) {
        // Stops short of the press itself, so the test can measure the page first. The assertions
        // in here leave this method only, which is why the test calls it inside
        // ASSERT_NO_FATAL_FAILURE.
        switch (refused) {
            case RefusedAdd::blankName:
                type(QStringLiteral("cc-customer-phone"), QStringLiteral("0111"));
                break;
            case RefusedAdd::unreachable:
                type(QStringLiteral("cc-customer-name"), QStringLiteral("Hany Samir"));
                accounts_.deliverNext("/api/v1/pos/customers", FakeAnswer::Delivery::closeAfterRequest);
                break;
            case RefusedAdd::noQuantity:
                ready();
                runStep([this] { return cc().selectMedicine("CENTRAL", warfarin_); });
                click(QStringLiteral("cc-choice-0"));
                choose(QStringLiteral("cc-unit"), 0);
                type(QStringLiteral("cc-quantity"), QStringLiteral("0"));
                break;
            case RefusedAdd::stockUnreachable:
            case RefusedAdd::branchUnreachable:
                // Both presses begin by reading the branch's status, so the same armed loss
                // refuses either of them.
                accounts_.deliverNext(statusPath(), FakeAnswer::Delivery::closeAfterRequest);
                break;
            case RefusedAdd::customerSearchUnreachable:
                // Typing sends nothing yet: the search delay runs on the manual scheduler and no
                // time is passed. The loss armed next is therefore still unused when press()
                // submits the field.
                type(QStringLiteral("cc-customer-search"), QStringLiteral("Mona"));
                accounts_.deliverNext("/api/v1/pos/customers", FakeAnswer::Delivery::closeAfterRequest);
                break;
            case RefusedAdd::medicineUnreachable:
                type(QStringLiteral("cc-search"), QStringLiteral("Warfarin"));
                submit(QStringLiteral("cc-search"));
                // The search has to succeed first, because its result is what gets pressed. The
                // loss is then armed on this one product's path, so that opening the medicine
                // fails while the list stays on the page.
                ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-found-") + QString::fromStdString(warfarin_)); }));
                catalogue_.deliverNext("/api/v1/catalog/products/" + warfarin_, FakeAnswer::Delivery::closeAfterRequest);
                break;
            case RefusedAdd::sendUnreachable:
            case RefusedAdd::checkUnreachable:
                ASSERT_NO_FATAL_FAILURE(buildOrder(QStringLiteral("Warfarin")));
                click(QStringLiteral("order-type-PICK_UP"));
                ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("cc-send")); }));
                // The cases part here. A refused send loses the answer of the orders path. A
                // refused check first needs a request that went through, and its path ends in that
                // request's id, which is known only after the send.
                if (refused == RefusedAdd::sendUnreachable) {
                    accounts_.deliverNext(ordersPath(), FakeAnswer::Delivery::closeAfterRequest);
                    break;
                }
                click(QStringLiteral("cc-send"));
                ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("Waiting for Main")));
                accounts_.deliverNext("/api/v1/pos/call-center/orders/" + cc().requests().front().id(),
                                      FakeAnswer::Delivery::closeAfterRequest);
                break;
        }
    }
    // A drop-down is chosen from, a search field submitted, a button clicked.
    void press(const QString& key) {
        // Asking for the key as a given type doubles as the test for that type: a key on show
        // under another type gives null. Choosing entry 0 works even when it is the current one,
        // because choose() emits activated itself, where setCurrentIndex() alone would not.
        if (visible<QComboBox>(key) != nullptr) {
            choose(key, 0);
        } else if (visible<QLineEdit>(key) != nullptr) {
            submit(key);
        } else {
            click(key);
        }
    }
    // Positions are taken relative to the window and not to the parent, so a shift of any panel or
    // scroll area in between shows up in the comparison. A widget that is not on show gives an
    // empty rectangle.
    QRect place(const QString& key) const {
        QWidget* widget = visible(key);
        return widget != nullptr ? QRect(widget->mapTo(&window_, QPoint(0, 0)), widget->size()) : QRect();
    }
};

// Compares the page before and after the refusal. Both measurements are taken once the window has
// settled, since a place read during a layout or an animation would differ for no real reason. The
// window is tall because a scroll would count as a move in window coordinates.
TEST_P(CallCenterRefusedAddTest, TheProblemStandsUnderTheButtonPressed) {
    const Press pressed = pressOf(GetParam());
    open(1400, 2000);
    ASSERT_NO_FATAL_FAILURE(prepare(GetParam()));
    ASSERT_TRUE(waitUntil([&] { return enabled(pressed.button); }));
    ASSERT_TRUE(waitSettled(window_));
    const QRect button = place(pressed.button);
    const QRect title = place(QStringLiteral("cc-title"));
    press(pressed.button);
    ASSERT_TRUE(waitText(QStringLiteral("cc-failure"), pressed.words));
    settled();
    ASSERT_TRUE(waitSettled(window_));
    // A drop-down is chosen from in a window of its own and a search is submitted by a key: the watch leaves both alone.
    if (visible<QComboBox>(pressed.button) == nullptr && visible<QLineEdit>(pressed.button) == nullptr) {
        EXPECT_TRUE(placesKeptUnderPress(window_));
    }
    EXPECT_EQ(place(pressed.button), button);
    EXPECT_EQ(place(QStringLiteral("cc-title")), title) << "nothing came above the page";
    const QRect notice = place(QStringLiteral("cc-failure"));
    EXPECT_GT(notice.top(), button.bottom()) << "the notice stands under the button";
    // QRect::bottom() is the last row inside the rectangle. For a button from 100 with a height of
    // 30 it is 129, so a notice passes with its top from 130 to 168: below the button, and by less
    // than 40.
    EXPECT_LT(notice.top() - button.bottom(), 40) << "right under it";
    EXPECT_TRUE(notice.left() <= button.right() && notice.right() >= button.left()) << "under it, not beside it";
    // The branch row has no panel of its own, so its two cases are judged by distance alone. For
    // the others the notice must also belong to the panel, not just happen to be drawn near it.
    if (!pressed.panel.isEmpty()) {
        EXPECT_TRUE(visible(pressed.panel)->isAncestorOf(visible(QStringLiteral("cc-failure"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Adds, CallCenterRefusedAddTest,
                         ::testing::Values(RefusedAdd::blankName, RefusedAdd::unreachable, RefusedAdd::noQuantity,
                                           RefusedAdd::stockUnreachable, RefusedAdd::branchUnreachable,
                                           RefusedAdd::customerSearchUnreachable, RefusedAdd::medicineUnreachable,
                                           RefusedAdd::sendUnreachable, RefusedAdd::checkUnreachable),
                         [](const ::testing::TestParamInfo<RefusedAdd>& info) {
                             // GoogleTest wants every case name to be non-empty, unique and made
                             // of letters, digits or underscores. A value missing from this switch
                             // would get the empty name below and be turned down.
                             switch (info.param) {
                                 case RefusedAdd::blankName: return std::string("BlankName");
                                 case RefusedAdd::unreachable: return std::string("ServiceUnreachable");
                                 case RefusedAdd::noQuantity: return std::string("NoQuantity");
                                 case RefusedAdd::stockUnreachable: return std::string("StockCheckUnreachable");
                                 case RefusedAdd::branchUnreachable: return std::string("BranchUnreachable");
                                 case RefusedAdd::customerSearchUnreachable: return std::string("CustomerSearchUnreachable");
                                 case RefusedAdd::medicineUnreachable: return std::string("MedicineUnreachable");
                                 case RefusedAdd::sendUnreachable: return std::string("SendUnreachable");
                                 case RefusedAdd::checkUnreachable: return std::string("RequestCheckUnreachable");
                             }
                             return std::string();
                         });

// A refusal stands under its part until that part is pressed again: a press under it, refused or not, leaves it
// where it is, so what was pressed stays under the pointer.
TEST_F(CallCenterScreenTest, ARefusalStandsUntilItsOwnPartIsPressedAgain) {
    // textOf() would read one notice, but here two can stand at once. The texts come in the order
    // of the widget tree, and the comparisons below depend on it: the stock check's notice is
    // listed before the customer's.
    const auto notices = [this] {
        QStringList shown;
        for (QWidget* widget : window_.findChildren<QWidget*>(QStringLiteral("cc-failure"))) {
            if (widget->isVisible()) shown << widget->findChild<TextView*>()->text();
        }
        return shown;
    };
    // Presses a key and requires that it is still on show at the same point once everything has
    // settled. Its assertions end just this lambda, so each call is wrapped to stop the test as
    // well.
    const auto pressKept = [this](const QString& key) {
        ASSERT_TRUE(waitSettled(window_));
        const QPoint at = visible(key)->mapTo(&window_, QPoint());
        click(key);
        settled();
        ASSERT_TRUE(waitSettled(window_));
        EXPECT_TRUE(placesKeptUnderPress(window_)) << key.toStdString();
        ASSERT_TRUE(shown(key));
        EXPECT_EQ(visible(key)->mapTo(&window_, QPoint()), at) << key.toStdString();
    };
    const QString unreachable = QStringLiteral("The server cannot be reached. Check the internet connection.");
    // The list of notices goes through four states: the stock refusal alone, the same after a
    // medicine is pressed, both refusals after a blank name, and the name's alone after the second
    // stock check. The search is done before the loss is armed, so that its result is there to
    // press.
    open(1400, 2000);
    type(QStringLiteral("cc-search"), QStringLiteral("Warfarin"));
    submit(QStringLiteral("cc-search"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-found-") + QString::fromStdString(warfarin_)); }));
    accounts_.deliverNext(statusPath(), FakeAnswer::Delivery::closeAfterRequest);
    ASSERT_NO_FATAL_FAILURE(pressKept(QStringLiteral("cc-check-stock")));
    EXPECT_EQ(notices(), QStringList{unreachable});

    ASSERT_NO_FATAL_FAILURE(pressKept(QStringLiteral("cc-found-") + QString::fromStdString(warfarin_)));
    // The medicine opens even though the stock check failed, but without stock figures the page
    // can just ask for a check. So this press is answered and still leaves the refusal above it
    // alone.
    ASSERT_TRUE(shown(QStringLiteral("cc-check-first")));
    EXPECT_EQ(notices(), QStringList{unreachable}) << "a press under the refusal leaves it";

    ASSERT_NO_FATAL_FAILURE(pressKept(QStringLiteral("cc-add-customer")));
    EXPECT_EQ(notices(), (QStringList{unreachable, QStringLiteral("Enter the customer name.")})) << "each under its own part";

    // An armed loss serves one answer, so this second check gets through. It removes the notice of
    // its own part and has no say over the customer's.
    ASSERT_NO_FATAL_FAILURE(pressKept(QStringLiteral("cc-check-stock")));
    ASSERT_TRUE(shown(QStringLiteral("cc-stock-time")));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Enter the customer name.")}) << "the stock check went through this time";
}

// A refusal goes with what it refused: the order a Send left in doubt, sent again from its card, takes the Send's
// notice along, and nothing comes under the pointer that pressed "Send again".
TEST_F(CallCenterScreenTest, ASendsRefusalGoesOnceItsOrderIsSentAgain) {
    const auto failures = [this] {
        int shown = 0;
        for (QWidget* widget : window_.findChildren<QWidget*>(QStringLiteral("cc-failure"))) shown += widget->isVisible() ? 1 : 0;
        return shown;
    };
    // In a window this low the card has to be scrolled to, so the pressed place depends on the
    // scroll position as well as on the layout above it.
    open(1280, 720);
    ASSERT_NO_FATAL_FAILURE(buildOrder(QStringLiteral("Warfarin")));
    click(QStringLiteral("order-type-PICK_UP"));
    // The service receives the request and the connection closes before the answer. The controller
    // cannot tell whether the order arrived, so the request stays in doubt with "Send again" on
    // its card, and the refusal stands under Send.
    accounts_.deliverNext(ordersPath(), FakeAnswer::Delivery::closeAfterRequest);
    click(QStringLiteral("cc-send"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("No answer received")));
    ASSERT_TRUE(waitText(QStringLiteral("cc-failure"), QStringLiteral("The server cannot be reached. Check the internet connection.")));

    // Scrolled down to the card, as a person reaches it.
    auto* area = visible<QScrollArea>(QStringLiteral("page-body-scroll"));
    ASSERT_NE(area, nullptr);
    // The margin of 200 pixels keeps room around the card, so that its buttons are inside the
    // visible area and not at its very edge.
    area->ensureWidgetVisible(visible(QStringLiteral("cc-request-0")), 0, 200);
    ASSERT_TRUE(waitSettled(window_));
    click(QStringLiteral("cc-request-0-again"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("Waiting for Main")));
    settled();
    ASSERT_TRUE(waitSettled(window_));
    EXPECT_FALSE(shown(QStringLiteral("cc-line-0")));
    EXPECT_EQ(failures(), 0) << "the order went: nothing says it did not";
    // Sending again empties the cart and removes the notice, so the page changes height while the
    // pointer rests on the card. This checks that the change did not slide something else under
    // the pointer.
    EXPECT_TRUE(placesKeptUnderPress(window_));
}

// A request's refusal goes once the request settles, though no press followed: the periodic re-check finds it
// approved, and neither its card nor the page's banner says the check failed.
TEST_F(CallCenterScreenTest, ARequestsRefusalGoesOnceTheRequestSettles) {
    open();
    ASSERT_NO_FATAL_FAILURE(buildOrder(QStringLiteral("Warfarin")));
    click(QStringLiteral("order-type-PICK_UP"));
    click(QStringLiteral("cc-send"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("Waiting for Main")));
    const std::string requestId = cc().requests().front().id();
    accounts_.deliverNext("/api/v1/pos/call-center/orders/" + requestId, FakeAnswer::Delivery::closeAfterRequest);
    click(QStringLiteral("cc-request-0-check"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-failure"), QStringLiteral("The server cannot be reached. Check the internet connection.")));

    // At this point the service has decided but the page has not asked again, so the refusal of
    // the lost check still stands. It may go only through the re-check below.
    callCenter().decide(requestId, "APPROVED");
    idle();
    // The re-check is run directly, with neither a click nor time passed. That makes the settled
    // request itself the sole cause for the notice to go.
    runStep([this, requestId] { return cc().recheckRequest(requestId); });
    ASSERT_EQ(cc().requests().front().state(), "APPROVED");
    ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("Approved by Main")));
    idle();
    EXPECT_FALSE(shown(QStringLiteral("cc-failure")));
}

// The chosen customer's points, read after the choice, keep their room from the choice on: whether they come
// before or after the next press, the order type pressed under them stays where it was.
class CallCenterPointsTest : public CallCenterScreenTest, public ::testing::WithParamInterface<bool> {};

// The parameter says whether the points come before the press or after it. Either way the order
// type's place is measured while the answer is still held, and compared at the end, when the
// points are on show. If their room were not kept, they would push the order types down.
TEST_P(CallCenterPointsTest, ThePointsMoveNothingWhenEverTheyCome) {
    const bool beforePress = GetParam();
    accounts_.people().setPoints(customerId_, pointsOf(true, "2026-06-30"));
    open(1400, 2000);
    // Held, not lost: the request reaches the cloud and its answer waits until releaseHeld(). The
    // test can so choose on which side of the press the points arrive.
    accounts_.deliverNext("/api/v1/pos/customers/" + customerId_ + "/loyalty", FakeAnswer::Delivery::held);
    type(QStringLiteral("cc-customer-search"), QStringLiteral("Mona"));
    submit(QStringLiteral("cc-customer-search"));
    click(QStringLiteral("cc-customer-found-") + QString::fromStdString(customerId_));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-selected")) && cloud_.holding(); }));
    settled();
    // Settling is asked for with Shows::itsLoad while the answer is held, and without it once the
    // points have come. The same pairing is kept in both orders below.
    ASSERT_TRUE(waitSettled(window_, Shows::itsLoad));
    const QPoint awaiting = visible(QStringLiteral("order-type-PICK_UP"))->mapTo(&window_, QPoint(0, 0));
    // Releases the answer and waits for the points to be drawn and at rest. Called once per run,
    // either just before or just after the press.
    const auto answer = [this] {
        cloud_.releaseHeld();
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-points-label")); }));
        ASSERT_TRUE(waitSettled(window_));
    };
    if (beforePress) ASSERT_NO_FATAL_FAILURE(answer());
    click(QStringLiteral("order-type-PICK_UP"));
    ASSERT_TRUE(waitUntil([this] { return cc().orderType() == "PICK_UP"; }));
    if (!beforePress) {
        ASSERT_TRUE(waitSettled(window_, Shows::itsLoad));
        ASSERT_NO_FATAL_FAILURE(answer());
    }
    ASSERT_TRUE(waitSettled(window_));
    EXPECT_TRUE(placesKeptUnderPress(window_));
    EXPECT_EQ(visible(QStringLiteral("order-type-PICK_UP"))->mapTo(&window_, QPoint(0, 0)), awaiting);
}

INSTANTIATE_TEST_SUITE_P(Answers, CallCenterPointsTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "BeforeThePress" : "AfterThePress");
});

TEST_F(CallCenterScreenTest, TheChosenCustomersPointsShowBesideTheChoice) {
    // The second and third cases differ in width alone: at 700 the chip leaves out the expiry, at
    // 1400 it has it. A customer whose loyalty is off gets neither a balance nor a value, whatever
    // the answer holds.
    const struct {
        Json loyalty;
        int width;
        QString chip;
    } cases[] = {
        {pointsOf(false, std::nullopt), 1400, QStringLiteral("Loyalty points: off")},
        {pointsOf(true, "2026-06-30"), 1400, QStringLiteral("Loyalty points: 1,250 · EGP 12.50 · expires 30 Jun 2026")},
        {pointsOf(true, "2026-06-30"), 700, QStringLiteral("Loyalty points: 1,250 · EGP 12.50")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip.toStdString());
        accounts_.people().setPoints(customerId_, c.loyalty);
        // The page was built over the controller that rebuild() replaces, so the page goes first.
        // The pointer is cleared because TearDown() deletes it as well, and a test that stops
        // before open() sets it again would otherwise delete it twice.
        delete screen_;
        screen_ = nullptr;
        rebuild();
        open(c.width);
        type(QStringLiteral("cc-customer-search"), QStringLiteral("Mona"));
        submit(QStringLiteral("cc-customer-search"));
        click(QStringLiteral("cc-customer-found-") + QString::fromStdString(customerId_));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-points-label")); }));
        EXPECT_EQ(textOf(QStringLiteral("cc-customer-points-label")), c.chip);
        EXPECT_FALSE(shown(QStringLiteral("cc-customer-none"))) << "the picked customer is said to match nobody";
    }
}

TEST_F(CallCenterScreenTest, DeliveryAsksForItsFeeAndPickUpHidesIt) {
    // The fee exists at the service before the page opens, so that a delivery has one to offer.
    // The same page then goes back to pick-up, which shows that the field follows the current type
    // and not the first choice.
    accounts_.addDeliveryFee("Near", "15.00", "0", "5");
    open();
    click(QStringLiteral("order-type-DELIVERY"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("delivery-fee")); }));
    click(QStringLiteral("order-type-PICK_UP"));
    ASSERT_TRUE(waitUntil([this] { return !shown(QStringLiteral("delivery-fee")); }));
}

TEST_F(CallCenterScreenTest, TheMedicinePanelSaysWhatTheBranchCanSell) {
    // This medicine has a unit and a batch but a stock of zero, so it can be found and checked and
    // still has nothing to sell. That keeps "none available" apart from "check the stock first",
    // which comes from not having asked at all.
    const std::string none = catalogue_.addProduct("Coumadin");
    catalogue_.addUnit(none, "Box", "1");
    callCenter().addStock(branch_, "5a000000-0000-4000-8000-000000000009", catalogue_.addBatch(none, "C-1"), "0");
    open();
    type(QStringLiteral("cc-search"), QStringLiteral("Warfarin"));
    submit(QStringLiteral("cc-search"));
    click(QStringLiteral("cc-found-") + QString::fromStdString(warfarin_));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-check-first")); }));
    EXPECT_EQ(textOf(QStringLiteral("cc-medicine")), QStringLiteral("Warfarin"));
    EXPECT_FALSE(shown(QStringLiteral("cc-choice-0")));

    click(QStringLiteral("cc-check-stock"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-choice-0")); }));
    click(QStringLiteral("cc-choice-0"));
    choose(QStringLiteral("cc-unit"), 0);
    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("cc-add-line")); }));

    // Another medicine clears the chosen row and unit.
    type(QStringLiteral("cc-search"), QStringLiteral("Coumadin"));
    submit(QStringLiteral("cc-search"));
    click(QStringLiteral("cc-found-") + QString::fromStdString(none));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-none-available")); }));
    EXPECT_TRUE(shown(QStringLiteral("cc-alternatives"))) << "a central medicine offers its alternatives";
    // The name is wrapped in U+2068 and U+2069, an isolate that takes its direction from the name
    // itself and the character that ends it.
    EXPECT_EQ(visible(QStringLiteral("cc-alternatives"))->toolTip(),
              QStringLiteral("Alternatives for ") + QChar(0x2068) + QStringLiteral("Coumadin") + QChar(0x2069));
    type(QStringLiteral("cc-search"), QStringLiteral("Warfarin"));
    submit(QStringLiteral("cc-search"));
    click(QStringLiteral("cc-found-") + QString::fromStdString(warfarin_));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-choice-0")); }));
    // The row is on show again but its choice did not come back. Keeping it would let a line be
    // added from a row nobody chose since the medicine changed.
    EXPECT_FALSE(enabled(QStringLiteral("cc-add-line")));
}

// Follows one request through a lost answer. The first send is stored by the service although the
// page hears nothing, and the second carries the same identity, so the service finds the order it
// has.
TEST_F(CallCenterScreenTest, ALostAnswerIsSentAgainAsTheSameRequest) {
    open();
    ASSERT_NO_FATAL_FAILURE(buildOrder(QStringLiteral("Warfarin")));
    click(QStringLiteral("order-type-PICK_UP"));
    accounts_.deliverNext(ordersPath(), FakeAnswer::Delivery::closeAfterRequest);
    click(QStringLiteral("cc-send"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("No answer received")));
    EXPECT_FALSE(shown(QStringLiteral("cc-request-0-note")));
    EXPECT_TRUE(showsText(QStringLiteral("\"Send again\" sends the very same request, never a new one.")));
    EXPECT_TRUE(shown(QStringLiteral("cc-line-0"))) << "a failed send keeps the order";
    EXPECT_FALSE(enabled(QStringLiteral("cc-send"))) << "the same cart never goes under a new request";

    click(QStringLiteral("cc-request-0-again"));
    ASSERT_TRUE(waitText(QStringLiteral("cc-request-0-state"), QStringLiteral("Waiting for Main")));
    EXPECT_FALSE(shown(QStringLiteral("cc-request-0-again")));
    EXPECT_FALSE(shown(QStringLiteral("cc-line-0"))) << "the service holds the order: its cart is emptied";
    EXPECT_EQ(callCenter().orders().size(), 1u) << "the order the service kept first, never a second";
    // Two sends reached the orders path, the lost one and the repeat, against one stored order.
    // The pair of numbers is what proves the repeat was neither skipped nor taken as new.
    EXPECT_EQ(sentTo(ordersPath()), 2);
}

TEST_F(CallCenterScreenTest, TheInsuranceFieldFollowsTheController) {
    const struct {
        bool approvalRequired;
        QString approvalLabel;
    } companies[] = {{true, QStringLiteral("Approval number")}, {false, QStringLiteral("Approval number (optional)")}};
    for (const auto& company : companies) {
        SCOPED_TRACE(company.approvalLabel.toStdString());
        callCenter().addInsuranceCompany({{"id", company.approvalRequired ? "1c000000-0000-4000-8000-000000000001"
                                                                          : "1c000000-0000-4000-8000-000000000002"},
                                          {"name_en", "Misr Health"},
                                          {"name_ar", ""},
                                          {"discount_percent", "0"},
                                          {"approval_required", company.approvalRequired},
                                          {"charges_market_price", false},
                                          {"status", "ACTIVE"}});
    }
    open();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-insurance")); }));
    EXPECT_FALSE(shown(QStringLiteral("cc-insurance-copay"))) << "no company, no details";
    int requiring = 0;
    // Both companies have the same name, so the drop-down does not tell them apart, and the test
    // assumes no order. It picks each in turn, asks the controller which one requires an approval
    // number, and keeps that index. Entry 0 means no company, so 0 can stand for "not found".
    for (int index : {1, 2}) {
        choose(QStringLiteral("cc-insurance"), index);
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-insurance-approval")) && cc().insuranceCompany(); }));
        const bool required = cc().insuranceCompany()->approvalRequired;
        if (required) requiring = index;
        EXPECT_TRUE(waitUntil([&] { return showsText(companies[required ? 0 : 1].approvalLabel); }));
    }
    ASSERT_NE(requiring, 0);
    choose(QStringLiteral("cc-insurance"), requiring);
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-insurance-copay")); }));
    type(QStringLiteral("cc-insurance-copay"), QStringLiteral("15%"));
    // The percent sign is typed but not kept: the controller holds the bare number, the form the
    // order later carries.
    EXPECT_EQ(cc().copay(), "15");
    // The note names one thing at a time, and each entry moves it on: first the card and the
    // member, then the approval number, and with all of them filled in, a remark about the co-pay,
    // which is 15 here and not 0.
    EXPECT_TRUE(waitText(QStringLiteral("cc-insurance-note"), QStringLiteral("Type the card number and the member name.")));
    type(QStringLiteral("cc-insurance-card"), QStringLiteral("C-77"));
    type(QStringLiteral("cc-insurance-member"), QStringLiteral("Mona Adel"));
    EXPECT_TRUE(waitText(QStringLiteral("cc-insurance-note"), QStringLiteral("This company needs an approval number.")));
    type(QStringLiteral("cc-insurance-approval"), QStringLiteral("A1"));
    EXPECT_TRUE(waitText(QStringLiteral("cc-insurance-note"), QStringLiteral("Market price rule applies only at co-pay 0%.")));

    choose(QStringLiteral("cc-insurance"), 0);
    ASSERT_TRUE(waitUntil([this] { return !shown(QStringLiteral("cc-insurance-copay")); }));
    EXPECT_EQ(cc().copay(), "");
    EXPECT_EQ(cc().card(), "");
    // The same company is chosen again on purpose. If leaving it had just hidden the fields, the
    // old card and approval number would be back now, ready to go out with another customer's
    // order.
    choose(QStringLiteral("cc-insurance"), requiring);
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-insurance-card")); }));
    for (const char* key : {"cc-insurance-copay", "cc-insurance-card", "cc-insurance-member", "cc-insurance-approval"}) {
        EXPECT_TRUE(fieldText(QString::fromLatin1(key)).isEmpty()) << key;
    }
}

// Every amount reads as money: the branch's currency, rounded to the cent.
TEST_F(CallCenterScreenTest, AmountsReadInTheBranchsCurrencyRoundedToTheCent) {
    // The third decimal is what makes rounding visible. The line is worked out from the exact
    // price, 3 × 12.345 = 37.035, and then reads 37.04. Multiplying the rounded box price would
    // give 3 × 12.35 = 37.05.
    callCenter().setStockPrice(branch_, warfarinStock_, "12.3450");
    open(1400, 2600);
    ASSERT_NO_FATAL_FAILURE(buildOrder(QStringLiteral("Warfarin"), QStringLiteral("3")));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-line-0")); }));
    EXPECT_TRUE(showsText(QStringLiteral("EGP 12.35"))) << "the box price";
    EXPECT_EQ(textOf(QStringLiteral("cc-line-0-amount")), QStringLiteral("EGP 37.04")) << "3 × 12.345";
    EXPECT_EQ(textOf(QStringLiteral("cc-order-total-amount")), QStringLiteral("EGP 37.04"));
}

// The service's interaction check knows what the Main's medical data knows, so the two medicines that interact
// show their warning on the order before it goes.
TEST_F(CallCenterScreenTest, TheOrderShowsTheWarningTheMainsMedicalDataGivesBeforeItIsSent) {
    callCenter().knowMedicine(sevenMedicalParts(warfarin_, aspirin_), {{warfarin_, "Warfarin"}, {aspirin_, "Aspirin"}});
    open(1400, 2600);
    ready();
    addMedicine(aspirin_);
    addMedicine(warfarin_, "1");
    // The interaction check is asked for after a pause that follows the last change of the cart,
    // and that pause runs on the manual scheduler. Without this pass the warnings would not come.
    pass(HumanCallCenterController::kWarningsDelay);
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-warnings")); }));
    // A warning is spread over several text views. Joining them lets the test look for the risk
    // and both medicine names without depending on which view holds what.
    QStringList words;
    for (const TextView* text : window_.findChild<QWidget*>(QStringLiteral("cc-warnings"))->findChildren<TextView*>()) {
        words << text->text();
    }
    const QString warned = words.join(u' ');
    EXPECT_TRUE(warned.contains(QStringLiteral("Risk of bleeding"))) << warned.toStdString();
    EXPECT_TRUE(warned.contains(QStringLiteral("Aspirin")) && warned.contains(QStringLiteral("Warfarin"))) << warned.toStdString();
    EXPECT_TRUE(callCenter().orders().empty()) << "nothing was sent";
}

// The order's warnings show in one banner, wide and narrow, and after each
// switch between the two layouts.
TEST_F(CallCenterScreenTest, TheWarningsShowInOneBannerAtEveryWidth) {
    callCenter().setInteractions(bleedingWarning(aspirin_, "Aspirin", warfarin_, "Warfarin"));
    open(1400, 2600);
    ready();
    addMedicine(aspirin_);
    runStep([this] { return cc().selectMedicine("CENTRAL", warfarin_); });
    ASSERT_TRUE(cc().addLine(cc().choices().front(), cc().units().front(), "1"));
    pass(HumanCallCenterController::kWarningsDelay);
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-warnings")); }));
    // The widths go back and forth so that each layout is built more than once. A banner left
    // behind by an earlier layout would raise the count at the next width.
    for (const int width : {1400, 420, 1400, 420, 800}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeForImage(window_, {width, 2600}));
        idle();
        // The extra parentheses are needed because the preprocessor would take the comma inside
        // the braces as the start of another macro argument.
        EXPECT_EQ(bannersShown(), (std::pair{1, 1})) << "banners, warning cards";
        EXPECT_TRUE(shown(QStringLiteral("cc-warnings")));
    }
}

// Takes a single page through its states in an order that matters, because each step builds on the
// cart, the refusals and the requests left by the one before. Besides saving images it checks that
// the texts are whole and that the requests end in the expected states.
TEST_F(CallCenterScreenTest, ImagesOfThePageEmptyBuildingWarnedAndWithEveryState) {
    callCenter().setInteractions(bleedingWarning(aspirin_, "Aspirin", warfarin_, "Warfarin"));
    accounts_.people().setPoints(customerId_, pointsOf(true, "2026-06-30"));
    accounts_.addDeliveryFee("Near", "15.00", "0", "5");
    // One call makes eight images: English and Arabic, light and dark, each at 1400 and 420 wide.
    // It then puts back light English at full width, so the next step starts from the same page
    // whatever was drawn last.
    const auto save = [this](const QString& name) {
        for (const auto& [locale, dark] : {std::pair{"en", false}, std::pair{"ar", false}, std::pair{"en", true}, std::pair{"ar", true}}) {
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            for (const auto& [width, form] : {std::pair{1400, QStringLiteral("wide")}, std::pair{420, QStringLiteral("narrow")}}) {
                ASSERT_TRUE(resizeForImage(window_, {width, 2600}));
                idle();
                expectTextsWhole(window_);
                EXPECT_TRUE(saveScreenImage(&window_, QStringLiteral("call-center-") + name, form));
            }
        }
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ASSERT_TRUE(resizeForImage(window_, {1400, 2600}));
        idle();
    };
    open(1400, 2600);
    save(QStringLiteral("empty"));

    ready();
    addMedicine(aspirin_);
    // The second medicine is opened but not added, so the picture has a line in the cart and a
    // batch list to choose from at the same time.
    runStep([this] { return cc().selectMedicine("CENTRAL", warfarin_); });
    cc().chooseOrderType("DELIVERY");
    idle();
    save(QStringLiteral("building"));
    // A refused add says why under its button.
    ASSERT_FALSE(cc().addLine(cc().choices().front(), cc().units().front(), "0"));
    idle();
    save(QStringLiteral("refused-line"));
    runStep([this] { return cc().addCustomer("", "0111"); });
    idle();
    save(QStringLiteral("refused-customer"));
    accounts_.deliverNext(statusPath(), FakeAnswer::Delivery::closeAfterRequest);
    runStep([this] { return cc().checkStock(); });
    idle();
    save(QStringLiteral("refused-stock-check"));
    catalogue_.deliverNext("/api/v1/catalog/products/" + warfarin_, FakeAnswer::Delivery::closeAfterRequest);
    runStep([this] { return cc().selectMedicine("CENTRAL", warfarin_); });
    idle();
    save(QStringLiteral("refused-medicine"));
    // Loaded again with no loss armed. The add below takes the front of choices() and units(), and
    // front() on an empty vector is undefined.
    runStep([this] { return cc().selectMedicine("CENTRAL", warfarin_); });

    ASSERT_TRUE(cc().addLine(cc().choices().front(), cc().units().front(), "1"));
    pass(HumanCallCenterController::kWarningsDelay);
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-warnings")); }));
    save(QStringLiteral("warnings"));

    // One request in each state: approved, rejected, refused to sell this batch first, no answer, waiting.
    cc().chooseOrderType("PICK_UP");
    // Leaves a cart ready for the next send. A send that empties the cart gets a new aspirin line
    // and the order type chosen again, while one that keeps its lines is left alone, as with a
    // lost answer.
    const auto sendNow = [this] {
        runStep([this] { return cc().send(); });
        if (cc().lines().empty()) {
            addMedicine(aspirin_);
            cc().chooseOrderType("PICK_UP");
        }
    };
    sendNow();
    callCenter().decide(cc().requests().front().id(), "APPROVED");
    sendNow();
    callCenter().decide(cc().requests().front().id(), "REJECTED");
    // The decisions were made at the service, so the page has to ask for them. The newest request
    // is row 0. The id is read inside the step from the controller's current rows, since a check
    // may replace them.
    for (int row = 0; row < 2; ++row) runStep([this, row] { return cc().checkRequest(cc().requests()[row].id()); });
    // The card's note is worded from the details, not from the general text: the batch number A-0
    // and its expiry 2026-01-31 come back in the note checked below.
    Json refusal{{"status", 409}, {"code", "SELL_FIRST"}, {"detail", "Older batch"},
                 {"details", {{"batch_number", "A-0"}, {"first_expiry", "2026-01-31"}}}};
    accounts_.refuseNext(ordersPath(), FakeAnswer::json(409, WireJson::javascript(refusal)));
    sendNow();
    // sendNow() leaves a line in the cart whether or not the refusal emptied it, so there is a
    // first line to remove. Warfarin then takes the place of aspirin for the next send.
    cc().removeLine(0);
    addMedicine(warfarin_);
    sendNow();
    // Last: a send in doubt keeps its cart from going again.
    accounts_.deliverNext(ordersPath(), FakeAnswer::Delivery::closeAfterRequest);
    sendNow();
    idle();
    ASSERT_EQ(cc().requests().size(), 5u);
    std::vector<std::string> states;
    for (const SentCallCenterRequest& request : cc().requests()) states.push_back(request.state());
    // Newest first, the reverse of the order sent. The row numbers used below follow from it: row
    // 1 waits for the Main, row 2 was refused by the service and row 3 was rejected.
    EXPECT_EQ(states, (std::vector<std::string>{"UNKNOWN", "PENDING", "REFUSED", "REJECTED", "APPROVED"}));
    EXPECT_FALSE(enabled(QStringLiteral("cc-send")));
    EXPECT_FALSE(shown(QStringLiteral("cc-send-needs"))) << "nothing is missing: the send waits for its answer";
    EXPECT_TRUE(waitText(QStringLiteral("cc-request-2-note"), QStringLiteral("Sell batch A-0 first: it expires 2026-01-31.")));
    EXPECT_TRUE(waitText(QStringLiteral("cc-request-3-note"), QStringLiteral("Not approved: not enough stock at the branch")));
    // The send in doubt says why under Send.
    save(QStringLiteral("requests"));
    // Row 1 is the request still waiting for the Main. Losing the answer to its check adds a
    // refusal on the card while the request itself stays as it was.
    accounts_.deliverNext("/api/v1/pos/call-center/orders/" + cc().requests()[1].id(), FakeAnswer::Delivery::closeAfterRequest);
    runStep([this] { return cc().checkRequest(cc().requests()[1].id()); });
    idle();
    save(QStringLiteral("refused-request-check"));
}

// Builds an insured order in the form it has on the wire. A null fee makes it a pick-up with no
// delivery fee, any other fee a delivery. A null company leaves out the "company" member, which is
// the service's own copy of the company and not the id the order names.
Json insuredIntent(const char* fee, const char* copay, Json company) {
    Json insurance{{"company_id", "1c000000-0000-4000-8000-000000000001"},
                   {"copay_percent", copay},
                   {"card_number", "C-1"},
                   {"member_name", "Mona"}};
    if (!company.is_null()) insurance["company"] = std::move(company);
    Json intent{{"request_id", "10000000-0000-4000-8000-000000000001"},
                {"inventory_refresh_id", "77777777-7777-4777-8777-777777777777"},
                {"order_id", "20000000-0000-4000-8000-000000000001"},
                {"customer_id", "44444444-4444-4444-8444-444444444444"},
                {"order_type", fee ? "DELIVERY" : "PICK_UP"},
                {"insurance", insurance},
                {"lines", Json::array({{{"id", "30000000-0000-4000-8000-000000000001"},
                                        {"branch_batch_stock_id", "55555555-5555-4555-8555-555555555555"},
                                        {"packaging_unit_id", "66666666-6666-4666-8666-666666666666"},
                                        {"sale_quantity", "2"}}})}};
    if (fee) intent["delivery_fee"] = {{"id", "f0000000-0000-4000-8000-000000000001"}, {"name", "Near"}, {"price", fee}};
    return intent;
}

// The patient pays the fee plus the co-pay on the rest: of 110.00 with a fee of 10.00 at 25%, that
// is 10.00 + 25.00 = 35.00, and the company gets the remaining 75.00. At 100% the company's share
// is zero, and without a fee the co-pay covers the whole total.
TEST(CallCenterInsuranceWords, SharesLeaveTheWholeFeeToThePatient) {
    const struct {
        const char* fee;
        const char* copay;
        QString total;
        QString patient;
        QString company;
    } cases[] = {
        {"10.00", "25", QStringLiteral("110.00"), QStringLiteral("EGP 35.00"), QStringLiteral("EGP 75.00")},
        {nullptr, "25", QStringLiteral("0.10"), QStringLiteral("EGP 0.03"), QStringLiteral("EGP 0.07")},
        {nullptr, "0", QStringLiteral("1234.50"), QStringLiteral("EGP 0.00"), QStringLiteral("EGP 1,234.50")},
        {"5.00", "100", QStringLiteral("50.00"), QStringLiteral("EGP 50.00"), QStringLiteral("EGP 0.00")},
        // A total of four places: each share is money, rounded to the cent.
        {nullptr, "50", QStringLiteral("2.3250"), QStringLiteral("EGP 1.16"), QStringLiteral("EGP 1.17")},
    };
    // The company's share is what the patient's rounded share leaves. Of 0.10 at 25%, the
    // patient's 0.025 reads 0.03 and leaves 0.07, where rounding 0.075 on its own would give 0.08.
    // Of 2.3250 at 50%, the patient's 1.1625 reads 1.16 and leaves 1.165, which reads 1.17.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total.toStdString());
        const std::optional<CallCenterShares> shares =
            callCenterShares(CallCenterOrderIntent(insuredIntent(c.fee, c.copay, nullptr)), c.total, "EGP");
        ASSERT_TRUE(shares);
        EXPECT_EQ(shares->patient, c.patient);
        EXPECT_EQ(shares->company, c.company);
    }
    // An order without insurance has no shares at all: the function gives an empty optional, not a
    // split with zero for the company.
    Json plain = insuredIntent(nullptr, "25", nullptr);
    plain.erase("insurance");
    EXPECT_FALSE(callCenterShares(CallCenterOrderIntent(plain), QStringLiteral("10.00"), "EGP"));
}

TEST(CallCenterInsuranceWords, TheLabelNamesTheServicesCopyOfTheCompany) {
    // The Arabic name is a single space. The Arabic label below still says "Misr Health", so a
    // blank name counts as missing and the English one takes its place.
    const Json company{{"id", "1c000000-0000-4000-8000-000000000001"}, {"name_en", "Misr Health"}, {"name_ar", " "}};
    // With just the company's id there is no name to show, so no label is made and the caller gets
    // an empty optional.
    EXPECT_FALSE(callCenterInsuranceLabel(false, CallCenterOrderIntent(insuredIntent(nullptr, "15", nullptr))));
    // The co-pay loses its trailing zero, 12.50 reading as 12.5%, while a whole number such as 15
    // stays as it is.
    EXPECT_EQ(callCenterInsuranceLabel(false, CallCenterOrderIntent(insuredIntent(nullptr, "12.50", company))),
              QStringLiteral("Insurance · Misr Health · Co-pay 12.5%"));
    EXPECT_EQ(callCenterInsuranceLabel(true, CallCenterOrderIntent(insuredIntent(nullptr, "15", company))),
              QStringLiteral("التأمين · Misr Health · نسبة التحمل 15%"));
}

TEST(CallCenterOrderWords, LinesInWords) {
    const struct {
        int count;
        QString en;
        QString ar;
    } cases[] = {
        {0, QStringLiteral("0 lines"), QStringLiteral("0 سطرًا")},     {1, QStringLiteral("1 line"), QStringLiteral("سطر واحد")},
        {2, QStringLiteral("2 lines"), QStringLiteral("سطران")},       {7, QStringLiteral("7 lines"), QStringLiteral("7 سطور")},
        {10, QStringLiteral("10 lines"), QStringLiteral("10 سطور")},   {12, QStringLiteral("12 lines"), QStringLiteral("12 سطرًا")},
    };
    // The function takes no language: it reads the one ToveraLook has at the time, so the look is
    // applied before each call. English sets just 1 apart. Arabic has words of its own for 1 and
    // 2, one form with the number for 7 and 10, and another for 0 and 12.
    for (const auto& c : cases) {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        EXPECT_EQ(callCenterLinesWords(c.count), c.en);
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(callCenterLinesWords(c.count), c.ar);
    }
    // The look belongs to the whole application, and a plain TEST has no fixture to restore it.
    // Without this line the tests run afterwards would start in Arabic.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace
}  // namespace tovera::test
