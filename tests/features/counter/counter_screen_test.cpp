/*
 * Checks the counter screen on three levels: free helper functions fed with plain values, the
 * screen's state object built without a window, and a whole counter opened in a window over a fake
 * backend. The window tests first fill the backend's next view, then open the screen or refresh
 * its controller, let the event loop settle, and look widgets up by their string keys. The order
 * matters: a view changed after opening shows only once something makes the controller read again.
 * Later tests compare pixel positions before and after a press, so they settle the layout on both
 * sides of it. The shared sale data is built once and copied before it is changed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

#include "counter_screen_fixture.h"
#include "support/manual_clock.h"
#include "support/pharmacy_clock_sample.h"
#include "support/screen_images.h"
#include "support/event_loop_wait.h"
#include "support/pending_layouts.h"
#include "support/screen_presses.h"
#include "support/settled_window.h"
#include "features/counter/counter_catalogue_panel.h"
#include "features/counter/counter_receipt.h"
#include "features/counter/counter_notices.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/counter_toggles.h"
#include "features/counter/order_words.h"
#include "features/counter/sheet_overlay.h"
#include "features/credit/credit_texts.h"
#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "transport/lan_failures.h"
#include "ui/display_formats.h"
#include "updates/update_hold.h"

namespace tovera::test {
namespace {

// Only the full pattern is shortened: upper-case letters, an eight-digit day and a sequence. With
// seven digits in the day, or a lower-case prefix, the number comes back whole. An order number
// made of a space and a no-break space counts as no number at all.
TEST(CounterScreenHelpers, ShortNumbersZeroAmountsAndPlainAmounts) {
    EXPECT_EQ(shortCounterNumber("BR1-20250305-17"), QStringLiteral("BR1-…17"));
    EXPECT_EQ(shortCounterNumber("BR1-2025035-17"), QStringLiteral("BR1-2025035-17"));
    EXPECT_EQ(shortCounterNumber("br1-20250305-17"), QStringLiteral("br1-20250305-17"));
    EXPECT_EQ(counterNumberOf(orderOf("OPEN", Json::array(), {{"order_number", " \u00a0"}})), std::nullopt);

    // A text counts as zero when it holds no digit from 1 to 9, so the empty text, a lone point
    // and a lone minus sign are zero along with the signed and padded forms.
    for (const char* zero : {"", "0", "-0", "-0.00", "0.0000", ".", "-"}) EXPECT_TRUE(zeroAmount(QString(zero))) << zero;
    EXPECT_TRUE(zeroAmount(std::nullopt));
    // The smallest step, 0.0001, must not be rounded away to zero, and a negative amount is not
    // zero either.
    for (const char* some : {"0.0001", "0.01", "1", "-0.5"}) EXPECT_FALSE(zeroAmount(QString(some))) << some;

    // Trailing zeros go only down to two decimals: 1234.5000 keeps one of them as 1234.50, while
    // 1234567.1250 keeps its third decimal because it is not zero. No thousands separators are
    // added here, unlike the base units below.
    EXPECT_EQ(plainAmount("1234.5000"), QStringLiteral("1234.50"));
    EXPECT_EQ(plainAmount("1234567.1250"), QStringLiteral("1234567.125"));
}

TEST(CounterScreenHelpers, BaseUnitsMultiplyExactly) {
    struct Case {
        const char* quantity;
        std::optional<std::string> factor;
        std::optional<QString> shown;
    };
    // The products are decimal, with nothing rounded: 1.5 times 0.333333 is exactly 0.4999995. In
    // the third row the operands have six decimals each, so their raw product is about 3.7e25,
    // past what 64 bits hold. No factor, a quantity that is not a number, or a factor with seven
    // decimals gives no result instead of an approximate one.
    const std::vector<Case> cases = {
        {"2.000000", "20.000000", QStringLiteral("40")},
        {"1.500000", "0.333333", QStringLiteral("0.4999995")},
        {"12345678901234.000000", "3.000000", QStringLiteral("37,037,036,703,702")},
        {"-1.000000", "2.500000", QStringLiteral("-2.5")},
        {"2.000000", std::nullopt, std::nullopt},
        {"two", "20.000000", std::nullopt},
        {"2.000000", "1.0000001", std::nullopt},
    };
    for (const Case& row : cases) {
        const CounterOrderLine line(lineOf("l-1", "s-1", "u-1", row.quantity));
        CounterChoice choice = choiceOf("s-1", "u-1", "Panadol", "p-1");
        choice.factor = row.factor;
        EXPECT_EQ(baseUnits(line, &choice), row.shown) << row.quantity;
    }
    // A line whose choice was not found passes null, which must give no base units and not count
    // as a factor of one.
    EXPECT_EQ(baseUnits(CounterOrderLine(lineOf("l-1", "s-1", "u-1", "2")), nullptr), std::nullopt);
}

// Each line's choice is the one the view holds now, wherever the view moved it since the last.
TEST(CounterScreenHelpers, OrderLineChoicesAreTheViewsOwnWhereverTheyStand) {
    // The lines ask for s-3, s-2 and s-9, in an order unlike the view's. No view below holds s-9,
    // so the third answer is none throughout.
    const std::vector<CounterOrderLine> lines{CounterOrderLine(lineOf("l-1", "s-3", "u-1", "1")),
                                              CounterOrderLine(lineOf("l-2", "s-2", "u-1", "1")),
                                              CounterOrderLine(lineOf("l-3", "s-9", "u-1", "1"))};
    const auto viewOf = [](std::vector<CounterChoice> choices) {
        CounterView view;
        view.choices = std::move(choices);
        return view;
    };
    // The finder comes in by reference because what it keeps between calls is the thing under
    // test. The found pointers are turned into text at once, while the view they point into is
    // still alive.
    const auto pricesOf = [&lines](OrderLineChoices& finder, const CounterView& view) {
        std::vector<std::string> prices;
        for (const CounterChoice* choice : finder.of(view, lines)) prices.push_back(choice ? choice->stockId + " " + choice->price : "none");
        return prices;
    };
    CounterChoice first = choiceOf("s-1", "u-1", "A", "p-1");
    CounterChoice second = choiceOf("s-2", "u-1", "B", "p-2");
    CounterChoice third = choiceOf("s-3", "u-1", "C", "p-3");
    OrderLineChoices finder;
    const CounterView held = viewOf({first, second, third});
    EXPECT_EQ(pricesOf(finder, held), (std::vector<std::string>{"s-3 " + third.price, "s-2 " + second.price, "none"}));
    // A choice put before them, and one of theirs priced anew: the places found last hold others now.
    CounterChoice repriced = third;
    repriced.price = "99.0000";
    // The new first choice shifts s-2 from place 1 to 2 and s-3 from place 2 to 3. Trusting the
    // old places would give s-1 and s-2 instead.
    const CounterView moved = viewOf({choiceOf("s-0", "u-1", "Z", "p-0"), first, second, repriced});
    EXPECT_EQ(pricesOf(finder, moved), (std::vector<std::string>{"s-3 99.0000", "s-2 " + second.price, "none"}));
    // Now the view has two choices, so the places 2 and 3 found last both lie past its end. The
    // line for s-3 must fall back to none, and s-2 must be found again at place 1.
    const CounterView gone = viewOf({first, second});
    EXPECT_EQ(pricesOf(finder, gone), (std::vector<std::string>{"none", "s-2 " + second.price, "none"}));
    // The pointer itself is compared because s-2 reads the same in all three views; equal text
    // could not show that the answer still pointed into an earlier view.
    for (const CounterChoice* choice : finder.of(gone, lines)) {
        if (choice) EXPECT_EQ(choice, &gone.choices[1]) << "a choice of the view asked about";
    }
}

TEST(CounterScreenHelpers, DaysRollOverAndExpiryTexts) {
    const QDate today(2025, 3, 5);
    // Offsets are written as ISO dates counted from 5 March 2025, so 30 is 2025-04-04 and 31 is
    // 2025-04-05.
    const auto dayFromToday = [&today](int days) { return today.addDays(days).toString(Qt::ISODate); };
    EXPECT_EQ(daysUntil(dayFromToday(30), today), 30);
    // Only the day part counts: the time and zone after the T change nothing, and a past day gives
    // a negative count.
    EXPECT_EQ(daysUntil(dayFromToday(-3) + "T10:00:00Z", today), -3);
    // Month 13 is January of the next year, day 0 the last day of the month before.
    EXPECT_EQ(daysUntil("2025-13-01", today), today.daysTo(QDate(2026, 1, 1)));
    // Day 0 of March is 28 February 2025, five days before 5 March.
    EXPECT_EQ(daysUntil("2025-03-00", today), -5);
    EXPECT_EQ(daysUntil("soon", today), std::nullopt);

    // Thirty days is the last distance that gets a countdown. From 31 on there is no countdown,
    // and the expiry text falls back to month and year, which for 5 April is Apr 2025.
    EXPECT_EQ(CounterScreenState::soon(dayFromToday(30), today), QStringLiteral("30 days"));
    EXPECT_EQ(CounterScreenState::soon(dayFromToday(-2), today), daysLeft(-2));
    EXPECT_EQ(CounterScreenState::soon(dayFromToday(31), today), std::nullopt);
    EXPECT_EQ(CounterScreenState::expiry(dayFromToday(31), today), QStringLiteral("Apr 2025"));
    EXPECT_EQ(CounterScreenState::expiry(std::nullopt, today), QStringLiteral("No expiry"));
    // A missing batch and a missing expiry each have their own words, so the line never has an
    // empty half.
    EXPECT_EQ(CounterScreenState::batchLine(std::nullopt, std::nullopt, today), QStringLiteral("No batch · No expiry"));
}

// Reads a protocol instant and rewraps its microsecond count as the time type that the manual
// clock takes.
UtcDateTime utcAt(const char* text) {
    return UtcDateTime{std::chrono::microseconds{ProtocolInstant::parse(text).microseconds()}};
}

// The days left count from the pharmacy's today, whatever date UTC or the
// computer has reached: 22:41 UTC three hours ahead is already the next day.
TEST(CounterScreenHelpers, DaysLeftCountFromThePharmacysToday) {
    // This row gives a country and a summer time flag but no offset, so the offset must follow
    // from the country and the instant. The business day starts at 06:00, yet at 00:30 on 2 July
    // in Cairo that date is already today: the days left count from midnight, not from the start
    // of business.
    const Json egypt{{"country_code", "EG"}, {"business_day_start_time", "06:00"}, {"dst_enabled", true}};
    struct Case {
        const char* now;
        std::optional<Json> clock;
        const char* expires;
        std::optional<QString> soon;
        QString expiry;
    };
    const std::vector<Case> cases{
        {"2025-03-05T22:41:30Z", threeHoursAheadClockRow(), "2025-03-05", QStringLiteral("Expired"), QStringLiteral("Expired")},
        {"2025-03-05T22:41:30Z", threeHoursAheadClockRow(), "2025-03-06", QStringLiteral("Today"), QStringLiteral("Today")},
        {"2025-03-05T22:41:30Z", threeHoursAheadClockRow(), "2025-03-16", QStringLiteral("10 days"), QStringLiteral("10 days")},
        // 31 days by UTC, 30 at the pharmacy.
        {"2025-03-05T22:41:30Z", threeHoursAheadClockRow(), "2025-04-05", QStringLiteral("30 days"), QStringLiteral("30 days")},
        {"2025-03-05T22:41:30Z", threeHoursAheadClockRow(), "2025-04-06", std::nullopt, QStringLiteral("Apr 2025")},
        // A minute before the pharmacy's midnight, and on it.
        {"2025-03-05T20:59:00Z", threeHoursAheadClockRow(), "2025-03-06", QStringLiteral("1 day"), QStringLiteral("1 day")},
        {"2025-03-05T21:00:00Z", threeHoursAheadClockRow(), "2025-03-06", QStringLiteral("Today"), QStringLiteral("Today")},
        // Cairo is two hours ahead in winter and three in summer.
        {"2025-01-15T21:30:00Z", egypt, "2025-01-16", QStringLiteral("1 day"), QStringLiteral("1 day")},
        {"2025-07-01T21:30:00Z", egypt, "2025-07-02", QStringLiteral("Today"), QStringLiteral("Today")},
    };
    // While a countdown exists, the expiry text repeats it. Only the row with no countdown,
    // 2025-04-06 seen from 6 March and so 31 days away, shows the two apart.
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.now) + " to " + each.expires);
        const ManualClock clock(utcAt(each.now));
        CounterView view;
        view.pharmacyClock = each.clock;
        const QDate today = pharmacyToday(view, clock);
        EXPECT_EQ(CounterScreenState::soon(QString(each.expires), today), each.soon);
        EXPECT_EQ(CounterScreenState::expiry(QString(each.expires), today), each.expiry);
    }

    // Until the pharmacy's clock is known, the computer's.
    const ManualClock late(utcAt("2025-03-05T22:41:30Z"));
    // The expected day goes through the local time zone of the machine running the test, so the
    // check holds whether 22:41 UTC is there still 5 March or already 6 March.
    const QDate computers = QDateTime(QDate(2025, 3, 5), QTime(22, 41, 30), Qt::UTC).toLocalTime().date();
    EXPECT_EQ(pharmacyToday(CounterView{}, late), computers);
}

// The decision is made for each product, not each choice. The second choice is sold out, but it
// shares product p-1 with one that can be sold, so neither of the two offers alternatives.
TEST(CounterScreenHelpers, AlternativesAreOfferedOnlyForProductsWithNothingSaleable) {
    CounterView view;
    view.alternativesEnabled = true;
    CounterChoice sold = choiceOf("s-1", "u-1", "Panadol", "p-1");
    CounterChoice soldOut = choiceOf("s-2", "u-1", "Panadol", "p-1");
    soldOut.blocked = "NO_AVAILABLE_STOCK";
    CounterChoice gone = choiceOf("s-3", "u-1", "Brufen", "p-2");
    gone.blocked = "NO_AVAILABLE_STOCK";
    // A blocked choice without a product id has no product to seek alternatives for, so it offers
    // none even though it has nothing saleable.
    CounterChoice local = gone;
    local.productId.reset();
    view.choices = {sold, soldOut, gone, local};
    // The view is turned into a predicate that is then asked about each choice. After the setting
    // changes below, a new predicate is built from the view.
    const auto offers = offersAlternatives(view);
    EXPECT_FALSE(offers(sold));
    EXPECT_FALSE(offers(soldOut));
    EXPECT_TRUE(offers(gone));
    EXPECT_FALSE(offers(local));
    view.alternativesEnabled = false;
    EXPECT_FALSE(offersAlternatives(view)(gone));
}

TEST_F(CounterScreenTest, ChipsFollowTheTerminal) {
    // The chip's words depend on the kind of terminal as well as the order state. A null label
    // means that the expected text is the shared state word followed by the suffix, as with a
    // pending payment on a payment terminal.
    struct Case {
        bool payment;
        bool till;
        std::optional<OrderState> status;
        const char* label;  // none: the state word
        TvTone tone;
        QString suffix = {};
    };
    // An approved order reads three ways: with the stock consumed on Main where payment is taken,
    // as plain Approved on a till that takes none, and with the stock consumed once where neither
    // flag is set. A state that could not be read has its own neutral chip.
    const std::vector<Case> cases = {
        {true, true, OrderState::approved, "Approved · stock consumed on Main", TvTone::ok},
        {true, true, OrderState::paymentPending, nullptr, TvTone::warn, QStringLiteral(" · not closed")},
        {true, true, OrderState::closed, "Closed · payment recorded", TvTone::ok},
        {true, true, OrderState::open, "Open · nothing reserved", TvTone::neutral},
        {false, true, OrderState::approved, "Approved", TvTone::ok},
        {false, false, OrderState::approved, "Approved · stock consumed once", TvTone::ok},
        {false, false, OrderState::closed, nullptr, TvTone::ok},
        {false, false, OrderState::returnedPartially, nullptr, TvTone::warn},
        {false, false, OrderState::declined, nullptr, TvTone::error},
        {false, false, std::nullopt, "Unknown state", TvTone::neutral},
    };
    for (const Case& row : cases) {
        CounterScreenConfig config;
        config.controller = &controller();
        config.paymentTerminal = row.payment;
        config.onTill = row.till;
        // The state object needs only a config and a scheduler, so the chips are checked for each
        // pair of flags without opening a window.
        const CounterScreenState chipping(config, scheduler);
        const auto [label, tone] = chipping.chip(row.status);
        if (row.label != nullptr) EXPECT_EQ(label, QString::fromUtf8(row.label));
        else EXPECT_EQ(label, orderStateWord(row.status) + row.suffix);
        EXPECT_EQ(tone, row.tone) << label.toStdString();
    }
    // CLOSE has a sentence of its own. PAY has none and falls back to the general one.
    EXPECT_EQ(CounterScreenState::unfinished("CLOSE"), QStringLiteral("Closing the order did not finish."));
    EXPECT_EQ(CounterScreenState::unfinished("PAY"), QStringLiteral("The last action did not finish."));
}

TEST(CounterScreenWords, TheErrorNoticeNamesWhatWentWrong) {
    // The batch and expiry are set because the refusal carries the choice, and its sentence names
    // both.
    CounterChoice first = choiceOf("s-1", "u-1", "Panadol", "p-1");
    first.batch = "A1";
    first.firstExpiry = "2026-04-30";
    const QString changeIt = QStringLiteral("Main did not accept this. Change the order, then send it again.");
    const QString tryAgain = QStringLiteral("The last action did not finish. Check the order, then try again.");
    // The words follow the type of the failure first, then its status and code. A 409 with a known
    // credit code gets the credit text, and any other 409 asks for a changed order. A 401, a 503,
    // a lost connection and an unexpected error share the advice to check and try again. The bare
    // SELL_FIRST code comes without a choice, so no batch can be named.
    const std::vector<std::pair<std::exception_ptr, QString>> cases = {
        {std::make_exception_ptr(SellFirstRefused(first)), QStringLiteral("Sell batch A1 first: it expires 30 Apr 2026.")},
        {std::make_exception_ptr(CreditPaymentRefused("OVER_CREDIT_LIMIT")), creditRefusalText("OVER_CREDIT_LIMIT")},
        {std::make_exception_ptr(MainLanRefused(409, "INSURANCE_PRICE_NOT_SET", "")),
         creditRefusalText("INSURANCE_PRICE_NOT_SET")},
        {std::make_exception_ptr(MainLanRefused(409, "SELL_FIRST", "")), changeIt},
        {std::make_exception_ptr(MainLanRefused(401, "SESSION", "")), tryAgain},
        {std::make_exception_ptr(MainLanRefused(503, "MAIN_FAILURE", "")), tryAgain},
        {std::make_exception_ptr(MainLanDisconnected("gone")), tryAgain},
        {std::make_exception_ptr(StateError("odd")), tryAgain},
    };
    for (const auto& [failure, words] : cases) EXPECT_EQ(counterErrorText(failure), words);
}

TEST_F(CounterScreenTest, APendingActionHidesTheErrorAndOffersOnlyItsRecovery) {
    backend.nextView.order = orderOf();
    open();
    // A timeout leaves it unknown whether the edit was committed. That is why the controller keeps
    // the action pending besides holding an error, and why the two assertions below ask for both
    // before the notices are looked at.
    backend.executeFails = [] { throw CounterTimedOut("no answer"); };
    runTask(controller().perform({.kind = "EDIT", .customerId = "c-walk", .reviewedVersion = "3"}));
    settle();
    ASSERT_TRUE(controller().pending());
    ASSERT_TRUE(controller().error());
    EXPECT_TRUE(shows("counter-unfinished"));
    // The error is set in the controller but stays off the screen: the unfinished notice replaces
    // it, so that one problem does not show as two.
    EXPECT_FALSE(shows("counter-error"));
    EXPECT_EQ(keyed<QWidget>(window(), "counter-unfinished")->findChild<NoticeBanner*>()->detail()->text(),
              QStringLiteral("Saving the order change did not finish."));
    EXPECT_TRUE(keyed<QPushButton>(window(), "counter-recover")->isEnabled());
    // A new sale stays disabled while the outcome is unknown. Recovering or discarding the pending
    // action has to come first.
    EXPECT_FALSE(keyed<QPushButton>(window(), "counter-new-sale")->isEnabled());

    // Once the backend confirms the action never committed, the notice goes.
    backend.executeFails = nullptr;
    click("counter-discard");
    EXPECT_FALSE(controller().pending());
    EXPECT_FALSE(shows("counter-unfinished"));
}

TEST_F(CounterScreenTest, BlockedSalesLeadToTheMainsStatusOnlyOnTheMain) {
    backend.nextView.blocked = "MAIN_BLOCKED";
    int statusOpened = 0;
    CounterScreenConfig main;
    main.onOrders = [] {};
    main.onMainStatus = [&statusOpened] { ++statusOpened; };
    open(main);
    EXPECT_TRUE(shows("counter-blocked"));
    click("counter-main-status");
    EXPECT_EQ(statusOpened, 1);

    // The same blocked view on a till still shows the notice, but the button to the Main's status
    // is not there at all, so the lookup returns null.
    CounterScreenConfig till;
    till.onTill = true;
    open(till);
    EXPECT_TRUE(shows("counter-blocked"));
    EXPECT_EQ(keyed<QWidget>(window(), "counter-main-status"), nullptr);
}

TEST_F(CounterScreenTest, TheOrdersToggleCountsTheBusinessDayAndOpensOrdersOnTheMain) {
    int number = 0;
    // The ids run from o-1 to o-3, and o-3 is the one order of the day before. The till's list is
    // later checked for exactly that order.
    for (const char* day : {"2025-03-05", "2025-03-05", "2025-03-04"})
        backend.nextView.orders.push_back(orderOf(
            "CLOSED", Json::array(), {{"business_date", day}, {"order_id", "o-" + std::to_string(++number)}}));
    EXPECT_EQ(CounterToggles::ordersCounted(backend.nextView, QStringLiteral("2025-03-05")), 2);
    // Without a business date nothing is filtered out, so the order from 4 March counts too: three
    // instead of two.
    EXPECT_EQ(CounterToggles::ordersCounted(backend.nextView, std::nullopt), 3);

    int ordersOpened = 0;
    CounterScreenConfig main;
    main.onOrders = [&ordersOpened] { ++ordersOpened; };
    main.businessDate = QStringLiteral("2025-03-05");
    open(main);
    EXPECT_EQ(keyed<QPushButton>(window(), "counter-orders")->text(), QStringLiteral("Orders today · 2"));
    click("counter-orders");
    EXPECT_EQ(ordersOpened, 1);
    // On the Main the press only calls the callback. The list inside the counter must stay closed,
    // or the orders would open twice.
    EXPECT_FALSE(state().showSavedOrders);

    CounterScreenConfig till;
    till.onTill = true;
    open(till);
    // This config has no business date, so the label counts all three orders and leaves out the
    // word today.
    EXPECT_EQ(keyed<QPushButton>(window(), "counter-orders")->text(), QStringLiteral("Orders · 3"));
    click("counter-orders");
    EXPECT_TRUE(shows("counter-saved-o-3"));
    // Starting a new sale also closes the saved orders, both in the state and on the screen.
    click("counter-new-sale");
    EXPECT_FALSE(state().showSavedOrders);
    EXPECT_FALSE(shows("counter-saved-o-3"));
}

TEST_F(CounterScreenTest, WideWindowsWithoutNoticesStretchTheWorkingPanels) {
    // A wide window without notices gives its height less 100, so 900 becomes 800. At 60 the
    // result stops at 0 instead of going to -40. A notice, or a narrow window, gives 0, which
    // leaves the panels at their natural height.
    EXPECT_EQ(CounterScreen::fillHeight(true, false, 900), 800);
    EXPECT_EQ(CounterScreen::fillHeight(true, false, 60), 0);
    EXPECT_EQ(CounterScreen::fillHeight(true, true, 900), 0);
    EXPECT_EQ(CounterScreen::fillHeight(false, false, 900), 0);

    backend.nextView.choices = {choiceOf("s-1", "u-1", "Panadol", "p-1")};
    open({}, {1200, 900});
    auto* catalogue = keyed<QWidget>(window(), "counter-catalogue");
    ASSERT_NE(catalogue, nullptr);
    // One row of medicines, and the panel reaches down to the window's end.
    EXPECT_GT(catalogue->height(), 500);
    // The panel's own height is mapped as a point into the window, which gives its lower edge in
    // window coordinates whatever parents lie between them.
    EXPECT_EQ(catalogue->mapTo(&window(), QPoint(0, catalogue->height())).y(), window().height());

    // The blocked notice takes room above the panels, so the minimum height set for the stretch
    // must be cleared again. Left in place, it would push the page past the window's end.
    backend.nextView.blocked = "MAIN_BLOCKED";
    runTask(controller().refresh());
    settle();
    EXPECT_EQ(keyed<QWidget>(window(), "counter-catalogue")->minimumHeight(), 0);
}

TEST_F(CounterScreenTest, TheCounterTakesTwoColumnsByTheWindowsWidthWhateverStandsBesideIt) {
    struct Case {
        int window;
        int besideIt;
        bool twoColumns;
    };
    // A sidebar beside the counter leaves it less than the window; the window decides.
    for (const Case each : {Case{1200, 0, true}, Case{1100, 0, true}, Case{1099, 0, false}, Case{1280, 320, true},
                            Case{1100, 240, true}, Case{1099, 240, false}}) {
        SCOPED_TRACE(std::to_string(each.window) + " less " + std::to_string(each.besideIt));
        restart();
        backend.nextView.choices = {choiceOf("s-1", "u-1", "Panadol", "p-1")};
        open({}, {each.window, 900});
        // The left margin plays the sidebar. At 1280 less 320 the counter has only 960 to itself
        // and still takes two columns, while 1099 with nothing beside it takes one: the limit is
        // 1100, measured on the window.
        window().layout()->setContentsMargins(each.besideIt, 0, 0, 0);
        ASSERT_TRUE(resizeForImage(window(), {each.window, 900}));
        auto* order = keyed<QWidget>(window(), "counter-order-panel");
        auto* catalogue = keyed<QWidget>(window(), "counter-catalogue");
        ASSERT_TRUE(order != nullptr && catalogue != nullptr);
        // Both boxes are mapped into the window's coordinates, because positions relative to
        // different parents could not be compared.
        const QRect orderBox(order->mapTo(&window(), QPoint()), order->size());
        const QRect catalogueBox(catalogue->mapTo(&window(), QPoint()), catalogue->size());
        // Two panels side by side share some of their height; stacked, one ends before the other
        // begins. The test for overlap therefore tells the columns apart without fixing any exact
        // position.
        EXPECT_EQ(orderBox.top() < catalogueBox.bottom() && catalogueBox.top() < orderBox.bottom(), each.twoColumns);
    }
}

// The deepest widgets that cannot shrink to end inside the page's width, to say what pushes it wider.
std::string tooWide(QWidget& page, int width) {
    // A part overflows when its left edge plus its smallest width passes the limit: at 300 with a
    // minimum of 150 it ends at 450, too far for a page of 420. Hidden parts are left out since
    // they take no room.
    const auto overflows = [&](QWidget* part) {
        return part->isVisibleTo(&page) && part->mapTo(&page, QPoint()).x() + part->minimumSizeHint().width() > width;
    };
    std::string named;
    for (QWidget* part : page.findChildren<QWidget*>()) {
        // A wide child usually makes its parents overflow as well. Keeping only the parts with no
        // overflowing descendant names the cause and not the whole chain above it.
        if (overflows(part) && std::ranges::none_of(part->findChildren<QWidget*>(), overflows))
            named += std::string(part->metaObject()->className()) + " '" + part->objectName().toStdString() + "' " +
                     std::to_string(part->minimumSizeHint().width()) + "; ";
    }
    return named;
}

// Mona's sale of two boxes, paid half in cash and half by card.
const Json& monasLines() {
    // Built on the first call and shared by reference afterwards, so callers that need a variation
    // must copy it.
    static const Json lines = Json::array({lineOf("l-1", "s-1", "u-1", "2")});
    return lines;
}

// The amounts agree with each other: 87.7193 less 8.7719 plus 11.0526 is 90.0000. The captured
// 100.0000 is 10 more than the total. Keep the sum right when changing any of them.
const Json& monasMoney() {
    static const Json money{{"customer_name", "Mona Adel"}, {"customer_id", "c-mona"}, {"order_number", "CAI01-20250305-000017"},
                            {"subtotal", "87.7193"}, {"discount_total", "8.7719"}, {"tax_total", "11.0526"},
                            {"grand_total", "90.0000"}, {"captured_total", "100.0000"}, {"business_date", "2025-03-05"}};
    return money;
}

// The same sale closed, with its receipt on its way to the cloud.
CounterOrder monasPaidSale() {
    // This is a copy, so the receipt and sync state added here do not leak into the open and
    // approved orders made from the same shared object.
    Json paid = monasMoney();
    paid["receipt"] = {{"closed_at", "2025-03-05T12:30:00Z"},
                       {"payments", Json::array({{{"method", "CASH"}, {"amount", "50.0000"}},
                                                 {{"method", "CARD"}, {"amount", "50.0000"}}})},
                       {"lines", monasLines()},
                       {"order", {{"subtotal", "87.7193"}, {"discount_total", "8.7719"}, {"tax_total", "11.0526"},
                                  {"grand_total", "90.0000"}}}};
    paid["sync_state"] = "pending";
    return orderOf("CLOSED", monasLines(), paid);
}

TEST_F(CounterScreenTest, TheNarrowPageFitsItsWindowInEveryState) {
    const Json& lines = monasLines();
    const Json& money = monasMoney();
    struct Case {
        const char* name;
        std::optional<CounterOrder> order;
        const char* shownPart;
    };
    // Each state names a part that only needs to be present when the page really shows that state,
    // from the empty draft to the printed receipt.
    const std::vector<Case> cases = {{"draft", std::nullopt, "counter-new-order"},
                                     {"open", orderOf("OPEN", lines, money), "counter-approve"},
                                     {"review", orderOf("APPROVED", lines, money), "counter-review-l-1"},
                                     {"paid", monasPaidSale(), "receipt-paper"}};
    for (const char* locale : {"en", "ar"})
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(locale) + " " + each.name);
            show(locale, false);
            restart();
            CounterChoice choice = choiceOf("s-1", "u-1", "Panadol Extra 500 mg", "p-1", {"9501101530003"});
            choice.batch = "PX2291";
            backend.nextView.currency = "EGP";
            backend.nextView.pharmacyName = "Nile Pharmacy";
            backend.nextView.branchName = "Dokki";
            backend.nextView.choices = {choice};
            backend.nextView.customers = {walkInCustomer(), namedCustomer("c-mona", "Mona Adel")};
            backend.nextView.order = each.order;
            backend.nextView.orders = {orderOf("CLOSED", lines, money)};
            CounterScreenConfig config;
            config.onOrders = [] {};
            config.onCustomerPayment = [] {};
            config.onMainStatus = [] {};
            config.businessDate = QStringLiteral("2025-03-05");
            // Laid out wide first, as a window that a person then narrows.
            open(config, {1280, 860});
            ASSERT_TRUE(resizeForImage(window(), {420, 860}));
            // Without this check a page that failed to reach its state could pass the width checks
            // merely by being emptier.
            ASSERT_TRUE(shows(QString::fromLatin1(each.shownPart)));
            auto* scroll = keyed<QScrollArea>(window(), "counter-scroll");
            ASSERT_NE(scroll, nullptr);
            QWidget& page = *scroll->widget();
            // The room is the viewport's width, not the window's, because margins and a vertical
            // scroll bar may take some of the 420 pixels.
            const int room = scroll->viewport()->width();
            // The smallest width the page asks for and the width it was given are checked apart.
            // When the first is too large, the message lists the widgets responsible.
            EXPECT_LE(page.minimumSizeHint().width(), room) << tooWide(page, room);
            EXPECT_LE(page.width(), room);
            // Only the paid state has a receipt. It is measured against its own parent, since a
            // page that fits can still hold a paper wider than its place.
            if (auto* paper = keyed<QWidget>(window(), "receipt-paper")) {
                EXPECT_LE(paper->width(), paper->parentWidget()->width()) << "the receipt is laid wider than its room";
            }
        }
}

TEST_F(CounterScreenTest, TheReceiptLaidOutAgainAtANewWidthKeepsItsLastPaperUntilTheEventEnds) {
    backend.nextView.currency = "EGP";
    backend.nextView.order = monasPaidSale();
    open({}, {1280, 860});
    ASSERT_TRUE(shows(QStringLiteral("receipt-paper")));
    const auto* receipt = window().findChild<CounterReceipt*>();
    ASSERT_NE(receipt, nullptr);
    const int laidAt = receipt->laidWidth();
    // A look change resizes the page while Qt walks every widget there was before it.
    std::vector<QPointer<QWidget>> walked;
    // Each pointer turns null by itself when its widget is destroyed, so the list can be checked
    // afterwards without touching freed memory.
    for (QWidget* widget : QApplication::allWidgets()) walked.emplace_back(widget);
    window().resize(420, 860);
    // Only layout requests are delivered here. Widgets marked for later deletion stay alive
    // through this call, so a null pointer below would mean that the old paper was deleted on the
    // spot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // If the paper had not been laid out again, nothing would have been replaced and the count of
    // zero below would prove nothing.
    ASSERT_NE(receipt->laidWidth(), laidAt) << "the paper was laid out again";
    EXPECT_EQ(std::ranges::count_if(walked, [](const QPointer<QWidget>& widget) { return widget.isNull(); }), 0);
}

TEST_F(CounterScreenTest, UpdatesWaitWhileAnOrderIsOpenOrBeingPaid) {
    backend.nextView.order = orderOf("CLOSED");
    open();
    EXPECT_FALSE(state().orderOpen());
    EXPECT_FALSE(window().findChild<UpdateHold*>()->holding());
    // The order shown is still closed, so what holds updates back here is the payment alone.
    state().payingOrderId = "o-1";
    // Setting the field directly tells no one. The notification is what makes the screen look at
    // its state again and take the hold.
    state().notify();
    EXPECT_TRUE(window().findChild<UpdateHold*>()->holding());

    state().payingOrderId.reset();
    // An approved order counts as open and in review but can no longer be edited, so the three
    // answers are checked together.
    backend.nextView.order = orderOf("APPROVED");
    runTask(controller().refresh());
    EXPECT_TRUE(state().orderOpen());
    EXPECT_TRUE(state().inReview());
    EXPECT_FALSE(state().editable());
}

// The counter goes while one of its dialogs or sheets is open (the Main's session ends under it): each goes with
// it, and does not stay over the window, modal, holding the next counter's input and scans.
TEST_F(CounterScreenTest, EachDialogAndSheetOfTheCounterClosesWithIt) {
    const Json lines = Json::array({lineOf("l-1", "s-1", "u-1", "2")});
    const Json money{{"grand_total", "150.0000"}, {"captured_total", "0.0000"}};
    // The priced company is one of the context's own companies, so the insurance case starts from
    // a consistent pair.
    CreditContext insured = insuredCredit();
    insured.pricedCompany = insured.companies.front();
    // The choice is blocked and alternatives are enabled in the loop below; both are needed for
    // the catalogue to offer the alternatives button.
    CounterChoice gone = choiceOf("s-1", "u-1", "Brufen", "p-1");
    gone.blocked = "NO_AVAILABLE_STOCK";
    // Presses each button in turn, in the dialog on top once one is open.
    const auto clicks = [this](std::vector<const char*> keys) {
        // The keys are captured by value because the returned function runs later, after the
        // parameter is gone. An assertion that fails inside it ends only that function, so the
        // caller checks for itself that something opened.
        return [this, keys] {
            for (const char* key : keys) {
                QWidget* top = QApplication::activeModalWidget();
                auto* button = keyed<QPushButton>(top != nullptr ? *top : window(), key);
                ASSERT_NE(button, nullptr) << key;
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
            }
        };
    };
    const auto catalogue = [this](const char* part) {
        return [this, part] { clickCataloguePart(QString::fromLatin1(part)); };
    };
    // Each row gives the order state that makes its button available, the presses that lead there,
    // and a part that only the expected dialog or sheet should hold, so that another one opening
    // by mistake is noticed.
    const struct {
        const char* asked;
        const char* status;
        std::optional<CreditContext> credit;
        bool onMain;
        QSize size;
        std::function<void()> ask;
        const char* shown;  // a part of what it asked
    } cases[] = {
        {"the approval", "OPEN", std::nullopt, false, {1200, 900}, clicks({"counter-approve"}), "counter-approve-question"},
        {"the decline", "OPEN", std::nullopt, false, {1200, 900}, clicks({"counter-decline"}), "counter-decline-confirm"},
        {"a new customer", "OPEN", std::nullopt, false, {1200, 900}, clicks({"counter-new-customer"}), "customer-form-save"},
        {"the payment", "APPROVED", std::nullopt, false, {1200, 900}, clicks({"counter-take-payment"}),
         "counter-payment-title"},
        {"the payment's summary", "APPROVED", std::nullopt, false, {1200, 900},
         clicks({"counter-take-payment", "payment-review"}), "payment-summary-confirm"},
        {"the insurance details", "APPROVED", insured, false, {1200, 900},
         clicks({"counter-take-payment", "payment-insurance-0"}), "insurance-use"},
        {"the payment page of a narrow Main", "APPROVED", std::nullopt, true, {420, 860},
         clicks({"counter-take-payment"}), "payment-review"},
        {"the alternatives", "OPEN", std::nullopt, false, {1200, 900}, catalogue("counter-alternatives-s-1-u-1"),
         "alternatives-sheet"},
        {"the product's details", "OPEN", std::nullopt, false, {1200, 900}, catalogue("counter-details-s-1-u-1"),
         "product-medical-sheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        restart();
        backend.nextView.currency = "EGP";
        backend.nextView.customers = {walkInCustomer()};
        backend.nextView.choices = {gone};
        backend.nextView.alternativesEnabled = true;
        backend.nextView.paymentMethods = std::vector<PaymentMethodRef>{cash()};
        backend.nextView.credit = c.credit;
        backend.nextView.order = orderOf(c.status, lines, money);
        CounterScreenConfig config;
        // Setting the orders callback is what makes this counter a Main one for the narrow payment
        // page.
        if (c.onMain) config.onOrders = [] {};
        open(config, c.size);
        c.ask();
        // Dialogs are found as the active modal widget. Sheets lie inside the window and are not
        // modal windows, so they are looked up there next.
        QPointer<QWidget> asked = QApplication::activeModalWidget();
        if (asked == nullptr) asked = window().findChild<SheetOverlay*>();
        ASSERT_NE(asked, nullptr) << "nothing was asked";
        ASSERT_NE(asked->findChild<QWidget*>(QString::fromLatin1(c.shown)), nullptr) << "something else was asked";
        // The screen is deleted while the window lives on, as when a session ends. The dialog or
        // sheet gets no answer first; it has to go because its counter goes.
        delete &screen();
        settle();
        // Being destroyed or merely hidden both count as closed, since a widget may be deleted a
        // little later than it disappears.
        EXPECT_TRUE(asked.isNull() || !asked->isVisible()) << "it outlived its counter";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const auto* sheet = window().findChild<SheetOverlay*>();
        EXPECT_TRUE(sheet == nullptr || !sheet->isVisible()) << "a sheet stays over the window";
    }
    // Closing is not an answer: no approval, decline or payment may have been prepared by it.
    EXPECT_TRUE(backend.prepared.empty());
}

// Where a control stands in the counter's window, to the pixel.
QRect placeOf(QWidget& window, const char* key) {
    // A missing control gives an empty rectangle, and two missing controls would compare equal.
    // Make sure the control exists before comparing places.
    auto* control = keyed<QWidget>(window, key);
    return control != nullptr ? QRect(control->mapTo(&window, QPoint()), control->size()) : QRect();
}

// Lets the counter lay itself out and hold its order panel to the room it has, as it is before a person presses.
void settledCounter(QWidget& window) {
    // A failed assertion leaves only this function, which is why callers wrap it in a check for
    // fatal failures. The layouts still pending are run after the window settles, and the events
    // they cause are handled last.
    ASSERT_TRUE(waitSettled(window));
    layOutPending();
    settle();
}

// A type pressed for the next order stays under the pointer: the hint that asked for it leaves its room, and
// Delivery's fees show under the choice.
TEST_F(CounterScreenTest, TheOrderTypePressedForTheNextOrderStaysUnderThePointer) {
    for (const char* type : {"order-type-PICK_UP", "order-type-DELIVERY"}) {
        SCOPED_TRACE(type);
        restart();
        backend.nextView.currency = "EGP";
        backend.nextView.customers = {walkInCustomer(), namedCustomer("c-1", "Mona")};
        open({}, {1200, 900});
        ASSERT_NO_FATAL_FAILURE(settledCounter(window()));
        ASSERT_TRUE(showing(window(), "order-type-needed"));
        // Taken after the layout has settled and before the press. Measured earlier, the place
        // could still move for reasons that have nothing to do with the press.
        const QRect before = placeOf(window(), type);
        QTest::mouseClick(keyed<QPushButton>(window(), type), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(settledCounter(window()));
        EXPECT_FALSE(showing(window(), "order-type-needed"));
        EXPECT_TRUE(placesKeptUnderPress(window()));
        // Delivery's fees may bring the panel's scroll bar, which narrows the choice; it stays at its height.
        EXPECT_EQ(placeOf(window(), type).top(), before.top());
        EXPECT_EQ(placeOf(window(), type).height(), before.height());
    }
}

// New sale on a paid order gives its place to Start open order, to the pixel, even on a counter opened on that
// order: the order panel is held again once the page has placed it.
TEST_F(CounterScreenTest, NewSaleGivesItsPlaceToStartOpenOrder) {
    backend.nextView.currency = "EGP";
    backend.nextView.customers = {walkInCustomer()};
    backend.nextView.paymentMethods = std::vector<PaymentMethodRef>{cash()};
    backend.nextView.order = orderOf("CLOSED", Json::array({lineOf("l-1", "s-1", "u-1", "1")}));
    open({}, {1200, 900});
    ASSERT_NO_FATAL_FAILURE(settledCounter(window()));
    const QRect newSale = placeOf(window(), "counter-next-sale");
    ASSERT_FALSE(newSale.isEmpty());
    // The next answer must hold no order before the press happens, because the read that follows
    // the press decides which button takes the place.
    backend.nextView.order.reset();
    QTest::mouseClick(keyed<QPushButton>(window(), "counter-next-sale"), Qt::LeftButton);
    // The new button appears only after the answer has been read and drawn, so its place is
    // measured after this wait and a second settling.
    ASSERT_TRUE(waitUntil([this] { return showing(window(), "counter-new-order"); }));
    ASSERT_NO_FATAL_FAILURE(settledCounter(window()));
    EXPECT_TRUE(placesKeptUnderPress(window()));
    // The whole rectangle must match, width included, so that a second press at any point of the
    // old button lands on the new one.
    EXPECT_EQ(placeOf(window(), "counter-new-order"), newSale);
}

// A counter shows the button a person presses first where it stays from the first turn of the event loop it can be
// pressed in, though its page is still laying itself out: pressed then, what follows stands in that place.
TEST_F(CounterScreenTest, TheFirstButtonPressedStandsWhereItStaysFromTheFirstTurnItCanBePressed) {
    // In the first case another button takes the pressed place. In the second the button stays and
    // opens a form, so it is expected in its own place.
    const struct {
        const char* pressed;
        const char* status;  // of the order the counter opens on; none when null
        const char* after;   // what stands in the pressed place once the press is answered
    } cases[] = {
        {"counter-next-sale", "CLOSED", "counter-new-order"},
        {"counter-new-customer", nullptr, "counter-new-customer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        restart();
        backend.nextView.currency = "EGP";
        backend.nextView.customers = {walkInCustomer(), namedCustomer("c-1", "Mona")};
        backend.nextView.paymentMethods = std::vector<PaymentMethodRef>{cash()};
        if (c.status != nullptr) backend.nextView.order = orderOf(c.status, Json::array({lineOf("l-1", "s-1", "u-1", "1")}));
        open({}, {1200, 900}, false);
        // Where the button stands in a turn a person can press it in: shown, laid out and not covered.
        const auto pressable = [&]() -> std::optional<QRect> {
            // The button must exist, be visible and have a size before its place means anything.
            // Until then there is no place to report and the loop below goes on waiting.
            auto* button = keyed<QPushButton>(window(), c.pressed);
            if (button == nullptr || !button->isVisible() || button->rect().isEmpty()) return std::nullopt;
            const QRect at = placeOf(window(), c.pressed);
            QWidget* under = window().childAt(at.center());
            // The widget found at the centre may be a child drawn inside the button, which still
            // counts as the button. Anything else there covers it.
            if (under != button && !button->isAncestorOf(under)) return std::nullopt;
            return at;
        };
        // The load is started here instead of being waited for, so the loop below can look at the
        // screen after each turn and catch the earliest one in which a press is possible.
        runCounterStep(controller().load());
        std::optional<QRect> first;
        const QDeadlineTimer hang(kHangBound);
        while (!(first = pressable())) {
            ASSERT_FALSE(hang.hasExpired()) << "the button never showed";
            // Sleeps until an event arrives instead of spinning. The deadline is looked at between
            // turns, so it ends a wait in which events keep coming without the button showing.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        backend.nextView.order.reset();
        // Pressed at once, without settling first. Settling here would hide a button that still
        // moves after it can be pressed.
        QTest::mouseClick(keyed<QPushButton>(window(), c.pressed), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return showing(window(), c.after) && (c.after != c.pressed || QApplication::activeModalWidget() != nullptr);
        }));
        QPointer<QWidget> form = QApplication::activeModalWidget();
        ASSERT_NO_FATAL_FAILURE(settledCounter(window()));
        EXPECT_TRUE(placesKeptUnderPress(window()));
        // The place is compared with the one in the first pressable turn, not with a settled one:
        // a button that shows early and then shifts would fail here.
        EXPECT_EQ(placeOf(window(), c.after).top(), first->top());
        EXPECT_EQ(placeOf(window(), c.after).height(), first->height());
        // After the new sale no dialog is open, the pointer is null and the cast gives null, so
        // only the customer form is rejected. It must be closed before the next case starts.
        if (auto* dialog = qobject_cast<QDialog*>(form.data())) dialog->reject();
        settle();
    }
}

// New customer stays under the pointer while its form is open, though the counter draws itself again meanwhile,
// as an answer read then makes it do.
TEST_F(CounterScreenTest, NewCustomerStaysUnderThePointerWhileItsFormIsOpen) {
    backend.nextView.currency = "EGP";
    backend.nextView.customers = {walkInCustomer(), namedCustomer("c-1", "Mona")};
    open({}, {1200, 900});
    ASSERT_NO_FATAL_FAILURE(settledCounter(window()));
    const QRect before = placeOf(window(), "counter-new-customer");
    QTest::mouseClick(keyed<QPushButton>(window(), "counter-new-customer"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    QPointer<QWidget> form = QApplication::activeModalWidget();
    // Draws the counter again while the form is open, as an answer arriving in the background
    // would.
    state().notify();
    ASSERT_NO_FATAL_FAILURE(settledCounter(window()));
    EXPECT_TRUE(placesKeptUnderPress(window()));
    EXPECT_EQ(placeOf(window(), "counter-new-customer"), before);
    // The form is closed before the test ends, so that no modal dialog is left to take the input
    // of the tests that follow.
    if (auto* dialog = qobject_cast<QDialog*>(form.data())) dialog->reject();
    settle();
}

}  // namespace
}  // namespace tovera::test
