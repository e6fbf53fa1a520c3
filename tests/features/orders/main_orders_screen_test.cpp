/*
 * Checks the wording helpers for orders and the MainOrdersView page that lists, filters and
 * details them. The plain tests call the helpers on orders built from JSON. The fixture tests put
 * orders into a scripted backend's nextView, open the view over a real CounterController, then
 * click, scan or refresh and read the result back from widgets found by object name. Posted work
 * waits in a manual scheduler and widget work in Qt's event queue, so a test has to run them
 * before it looks. The interface language is shared by the whole process, so tests that switch it
 * set English again at the end.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "features/counter/counter_controller.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/order_words.h"
#include "features/counter/scripted_counter_backend.h"
#include "features/orders/main_orders_screen.h"
#include "features/orders/orders_words.h"
#include "protocol/core/new_id.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "transport/lan_failures.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/unit_words.h"

namespace tovera::test {
namespace {

// The look is one shared instance, so a change here reaches a view that is already open and stays
// until the next call. The false keeps the light colours; the image test passes its own dark flag
// instead.
void showArabic(bool arabic) { ToveraLook::instance().apply(QLocale(arabic ? "ar" : "en"), false); }

// Builds an order with a single line whose total, 10.0000, agrees with the subtotal and the grand
// total. Amounts, quantity and version are strings. The line id comes from the order id, so o-1
// gets o-1-l.
CounterOrder order(const std::string& id, const char* status, const char* number, const char* day = "2025-03-01",
                   Json more = Json::object()) {
    Json object = {{"order_id", id},        {"status", status},       {"order_number", number},
                   {"business_date", day},  {"order_type", "PICK_UP"}, {"grand_total", "10.0000"},
                   {"subtotal", "10.0000"}, {"version", "1"},          {"customer_name", "Mona"},
                   {"lines", Json::array({{{"id", id + "-l"}, {"name", "Paracetamol 500"}, {"name_ar", "باراسيتامول"},
                                           {"sale_quantity", "2"}, {"sale_unit_code_snapshot", "STRIP"},
                                           {"line_total", "10.0000"}}})}};
    // Runs after the defaults so that a key in more wins: {"version", "2"} replaces version 1, and
    // a new key such as receipt is added. A value is replaced whole, not merged, so a test that
    // passes lines must give the full array.
    for (auto& [key, value] : more.items()) object[key] = value;
    return CounterOrder(std::move(object));
}

TEST(OrdersWordsTest, FiltersNumbersCountsAndSyncWords) {
    showArabic(false);
    const std::optional<std::string> day = "2025-03-01";
    // The list holds the filters that must accept the status. Its first entry is also what
    // filterForStatus must return, so it may not be empty.
    struct Case {
        const char* status;
        std::vector<OrdersFilter> in;
    };
    for (const Case& item : std::vector<Case>{{"OPEN", {OrdersFilter::open}},
                                              {"APPROVED", {OrdersFilter::approved}},
                                              {"PAYMENT_PENDING", {OrdersFilter::approved}},
                                              {"CLOSED", {OrdersFilter::closed}},
                                              {"RETURNED_PARTIALLY", {OrdersFilter::closed}},
                                              {"RETURNED_FULLY", {OrdersFilter::closed}},
                                              {"DECLINED", {OrdersFilter::declined}}}) {
        const CounterOrder listed = order("o", item.status, "N");
        // The today filter is left out because it goes by the business date and has its own checks
        // below. No row names callCenter, so it must refuse every status in the table.
        for (const OrdersFilter filter : {OrdersFilter::open, OrdersFilter::approved, OrdersFilter::closed,
                                          OrdersFilter::declined, OrdersFilter::callCenter}) {
            const bool wanted = std::find(item.in.begin(), item.in.end(), filter) != item.in.end();
            EXPECT_EQ(inOrdersFilter(listed, filter, day), wanted) << item.status;
        }
        EXPECT_EQ(filterForStatus(listed.status()), item.in.front()) << item.status;
    }
    // With the day known, an order of 2025-02-28 is not part of 2025-03-01. With no day there is
    // nothing to compare, and the filter lets the order through instead of hiding it.
    EXPECT_TRUE(inOrdersFilter(order("o", "OPEN", "N", "2025-03-01"), OrdersFilter::today, day));
    EXPECT_FALSE(inOrdersFilter(order("o", "OPEN", "N", "2025-02-28"), OrdersFilter::today, day));
    EXPECT_TRUE(inOrdersFilter(order("o", "OPEN", "N", "2025-02-28"), OrdersFilter::today, std::nullopt));

    // The date part becomes an ellipsis and leading zeros go, but at least four digits stay: 0042
    // is kept, 000001 becomes 0001, 012345 becomes 12345 and 1234567 is not cut.
    EXPECT_EQ(shortOrderNumber("MAADI-20250301-0042"), "MAADI-…0042");
    EXPECT_EQ(shortOrderNumber("CAI01-20270103-000001"), "CAI01-…0001");
    EXPECT_EQ(shortOrderNumber("CAI01-20270103-012345"), "CAI01-…12345");
    EXPECT_EQ(shortOrderNumber("CAI01-20270103-1234567"), "CAI01-…1234567");
    // A number that does not fit the pattern exactly comes back unchanged. Here the date has seven
    // digits instead of eight, and in the next case a line break follows the last digit.
    EXPECT_EQ(shortOrderNumber("MAADI-2025031-0042"), "MAADI-2025031-0042");
    EXPECT_EQ(shortOrderNumber("MAADI-20250301-0042\n"), "MAADI-20250301-0042\n");
    // A number made of spaces counts as no number, so the title falls back to the bare word.
    EXPECT_EQ(orderTitle(order("o", "OPEN", "  ")), "Order");

    struct Count {
        std::size_t n;
        const char* english;
        const char* arabic;
    };
    // English only separates one from the rest. Arabic needs more forms: one and two are words
    // without a digit, 3 to 10 share a plural, and 11 takes another ending. The rows sit on both
    // sides of those borders.
    for (const Count& item : std::vector<Count>{{0, "0 orders", "0 طلب"},
                                                {1, "1 order", "طلب واحد"},
                                                {2, "2 orders", "طلبان"},
                                                {3, "3 orders", "3 طلبات"},
                                                {7, "7 orders", "7 طلبات"},
                                                {10, "10 orders", "10 طلبات"},
                                                {11, "11 orders", "11 طلبًا"}}) {
        // ordersCount takes no language argument and reads the current one, so the switch has to
        // come before each call.
        showArabic(false);
        EXPECT_EQ(ordersCount(item.n), QString::fromUtf8(item.english));
        showArabic(true);
        EXPECT_EQ(ordersCount(item.n), QString::fromUtf8(item.arabic));
    }
    showArabic(false);
    struct Sync {
        std::optional<std::string> state;
        const char* words;
        TvTone tone;
    };
    // Two states share the word Synced. A state that is not known and a missing state both end as
    // a neutral Unknown, so a new state name never reads as success or failure.
    for (const Sync& item : std::vector<Sync>{{"incorporated", "Synced", TvTone::ok},
                                              {"applied", "Synced", TvTone::ok},
                                              {"pending", "Waiting to sync", TvTone::warn},
                                              {"rejected", "Sync refused", TvTone::error},
                                              {"serverTooOld", "Waiting for the server update", TvTone::warn},
                                              {"other", "Unknown", TvTone::neutral},
                                              {std::nullopt, "Unknown", TvTone::neutral}}) {
        EXPECT_EQ(orderSyncChip(item.state).text, QString::fromUtf8(item.words));
        EXPECT_EQ(orderSyncChip(item.state).tone, item.tone);
    }
    // The detail chip says more than the state alone: for an approved order it adds what the order
    // is waiting for.
    EXPECT_EQ(orderDetailChip(OrderState::approved).text, "Approved · waiting for payment");
    EXPECT_EQ(orderStateChip(OrderState::paymentPending).tone, TvTone::ok);
}

TEST(OrdersWordsTest, SearchAndScanFindOrdersByNameNumberOrReceiptCode) {
    const CounterOrder closed = order("o-1", "CLOSED", "MAADI-20250301-0042");
    const CounterOrder other = order("o-2", "OPEN", "MAADI-20250301-0043", "2025-03-01", {{"customer_name", "Ali"}});
    // The search looks into the line names in both languages and into the customer name. It
    // ignores case and outer spaces, so " MONA " finds Mona, and an empty search matches.
    EXPECT_TRUE(matchesOrderSearch(closed, "para"));
    EXPECT_TRUE(matchesOrderSearch(closed, "باراسيت"));
    EXPECT_TRUE(matchesOrderSearch(closed, " MONA "));
    EXPECT_TRUE(matchesOrderSearch(closed, ""));
    // Only the digits, as the receipt's code carries them.
    EXPECT_TRUE(matchesOrderSearch(closed, "202503010042"));
    EXPECT_FALSE(matchesOrderSearch(other, "202503010042"));
    EXPECT_FALSE(matchesOrderSearch(other, "mona"));
    // The result is the position in the list that was passed in, here 1 because the closed order
    // comes second. A code that fits no order gives an empty optional, not position 0.
    EXPECT_EQ(scannedOrder({other, closed}, "202503010042"), 1u);
    EXPECT_FALSE(scannedOrder({other, closed}, "999"));
}

// Holds a view together with all it refers to. Orders must be in backend_.nextView before open(),
// and a test that wants its own warnings answers must set warningsOf_ before open() as well.
class MainOrdersViewTest : public ::testing::Test {
protected:
    void SetUp() override { showArabic(false); }
    // The view refers to the controller, so it has to go before the controller is disposed of.
    void TearDown() override {
        view_.reset();
        controller_.dispose();
    }
    // May be called again within a test. The new view is built while the old one still exists, and
    // the old one is destroyed when view_ takes the new pointer. The controller and the backend
    // carry over, with whatever state they hold.
    void open(OrdersFilter filter, std::optional<QString> day = QStringLiteral("2025-03-01")) {
        day_ = std::move(day);
        // The callbacks capture the fixture and read its members when called, not now. A test can
        // therefore change day_ after opening and the next question gets the new value. Each
        // request for the sale page only adds one to sales_.
        view_ = std::make_unique<MainOrdersView>(MainOrdersView::Inputs{
            .controller = controller_,
            .callCenter = [] { return new QWidget; },
            .openSale = [this] { ++sales_; },
            .businessDate = [this] { return day_; },
            .warningsOf = [this](std::string orderId) { return warningsOf_(std::move(orderId)); },
            .filter = filter,
            .scheduler = scheduler_,
        });
        view_->resize(1280, 900);
        view_->show();
        // Posted work first, then the event queue: running the posted work can leave new events
        // behind, and the turns after it give them time to be handled.
        scheduler_.runPosted();
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    }
    // Gives the order ids in row order, so a comparison checks both which orders are listed and
    // their sequence. An order without an id appears as an empty string instead of shortening the
    // list.
    std::vector<std::string> listed() {
        std::vector<std::string> ids;
        for (std::size_t row = 0; row < view_->shown().rows().size(); ++row) {
            ids.push_back(view_->shown().order(row).orderId().value_or(""));
        }
        return ids;
    }
    // A missing widget gives a null string, so a comparison with expected words fails without a
    // crash.
    QString text(const char* key) const {
        auto* found = view_->findChild<TextView*>(QString::fromLatin1(key));
        return found ? found->text() : QString();
    }
    // The assertion leaves only this helper when the button is missing. The test itself goes on
    // with the failure recorded.
    void click(const char* key) {
        auto* button = view_->findChild<TvButton*>(QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        button->click();
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    }

    // Order matters in this block: members are destroyed from the bottom up, so the view goes
    // first and the controller goes before the backend it uses. The scheduler takes the clock when
    // it is built, so the clock stands above it.
    ScriptedCounterBackend backend_;
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    // The last argument takes a callback and drops it, returning an empty connection, so nothing
    // from that side ever calls back during a test.
    CounterController controller_{backend_, newId, [](std::function<void()>) { return QMetaObject::Connection(); }};
    std::optional<QString> day_;
    int sales_ = 0;
    // By default the question goes to the real controller. The test of late answers replaces this
    // function to decide for itself when each answer arrives.
    std::function<QCoro::Task<OrderWarnings>(std::string)> warningsOf_ = [this](std::string orderId) {
        return controller_.warningsOf(std::move(orderId));
    };
    std::unique_ptr<MainOrdersView> view_;
};

TEST_F(MainOrdersViewTest, TodayAndTheFiltersListTheirOrdersNewestFirst) {
    // The orders are given newest first and must be listed in that sequence. The last one belongs
    // to the day before, so the today filter has to leave it out.
    backend_.nextView.currency = "EGP";
    backend_.nextView.orders = {order("o-3", "PAYMENT_PENDING", "M-20250301-3"), order("o-2", "OPEN", "M-20250301-2"),
                                order("o-1", "CLOSED", "M-20250228-1", "2025-02-28")};
    open(OrdersFilter::today);
    EXPECT_EQ(listed(), (std::vector<std::string>{"o-3", "o-2"}));
    auto* table = view_->findChild<TvRowsTable*>(QStringLiteral("orders-table"));
    ASSERT_NE(table, nullptr);
    // The cell holds several lines and only the first is the number. The two invisible marks
    // around it isolate it as left-to-right text, so it keeps its order inside Arabic. A counter
    // of one digit stays 3 and is not padded.
    EXPECT_EQ(table->model().textOf(0, QStringLiteral("orders-number")).section(u'\n', 0, 0), QStringLiteral("\u2066M-…3\u2069"));
    EXPECT_EQ(table->model().row(0).key, QStringLiteral("orders-row-o-3"));
    EXPECT_EQ(table->model().row(0).cells.at(4).lines.at(0).parts.at(0).kind, TvCellPart::Kind::chip) << "the state on a chip";
    const std::optional<QRect> second = table->rowRect(QStringLiteral("orders-row-o-2"));
    ASSERT_TRUE(second.has_value());
    // The click goes to the viewport of the list, because that is the widget which receives mouse
    // events for rows. Clicking the real position also tests the row's rectangle, which a direct
    // call to select it would not.
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, second->center());
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(view_->selected(), "o-2") << "a tap on a row opens its order";
    EXPECT_TRUE(table->model().row(1).selected);
    EXPECT_FALSE(table->model().row(0).selected);
    // The selected o-2 is open and not part of this filter, so the detail has to move to o-3, the
    // one order left in the list.
    click("orders-filter-approved");
    EXPECT_EQ(listed(), std::vector<std::string>{"o-3"});
    EXPECT_EQ(view_->findChild<StatusChip*>("orders-detail-status")->label()->text(),
              orderStateWord(OrderState::paymentPending));
    EXPECT_EQ(view_->findChild<StatusChip*>("orders-detail-status")->tone(), TvTone::ok);
    EXPECT_TRUE(view_->findChild<QWidget*>("orders-detail-approved-note"));
    // The view asks for the day again through its callback. With none known, the today filter
    // accepts all three orders, the one of 28 February included.
    day_.reset();
    click("orders-filter-today");
    EXPECT_EQ(listed().size(), 3u);
}

// The order was closed late in the evening by UTC, the small hours of the next morning at a pharmacy three hours
// ahead, still inside its business day of 1 March: the time is the pharmacy's, whatever the computer's zone.
TEST_F(MainOrdersViewTest, TheDetailShowsEveryAmountAtTheCurrencysPlacesAndItsTimeOnThePharmacysClock) {
    backend_.nextView.currency = "EGP";
    backend_.nextView.pharmacyClock = Json{{"country_code", "SA"}, {"business_day_start_time", "06:00"}, {"dst_enabled", false}};
    // The amounts have four places to make rounding visible: 21.0526 shows as 21.05, 2.9474 as
    // 2.95 and 2.1053 as 2.11. Subtotal and tax together make the grand total of 24.0000.
    backend_.nextView.orders = {order("o-1", "CLOSED", "M-20250301-1", "2025-03-01",
                                      {{"subtotal", "21.0526"}, {"discount_total", "2.1053"}, {"tax_total", "2.9474"},
                                       {"grand_total", "24.0000"},
                                       {"receipt",
                                        {{"closed_at", "2025-03-01T22:41:30Z"},
                                         {"payments", Json::array({{{"method", "CASH"}, {"amount", "24.0000"}}})}}}})};
    for (const bool arabic : {false, true}) {
        showArabic(arabic);
        open(OrdersFilter::today);
        // The code is the date and the counter without dashes: 20250301 followed by 1.
        view_->scanSearch(QStringLiteral("202503011"));
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        EXPECT_EQ(text("orders-detail-subtotal"), arabic ? QStringLiteral("21.05 ج.م") : QStringLiteral("EGP 21.05"));
        EXPECT_EQ(text("orders-detail-tax"), arabic ? QStringLiteral("2.95 ج.م") : QStringLiteral("EGP 2.95"));
        // A discount reads as what it takes off, as on the counter and the receipt.
        EXPECT_EQ(text("orders-detail-discount"), arabic ? QStringLiteral("-2.11 ج.م") : QStringLiteral("EGP -2.11"));
        // 22:41:30 UTC plus three hours is 01:41:30 on 2 March. That is before the 06:00 start of
        // the day, so the date shown is still 1 March, and the seconds are dropped.
        EXPECT_EQ(text("orders-detail-closed"), arabic ? QStringLiteral("دُفع وأُغلق 1 مارس 2025 · 01:41")
                                                       : QStringLiteral("Paid and closed 1 Mar 2025 · 01:41"));
        // A line reads its quantity in its unit, as the counter's review does.
        const QString name = arabic ? QStringLiteral("باراسيتامول") : QStringLiteral("Paracetamol 500");
        QString line;
        // The line's text has no object name to search for, so it is found by its content: the
        // medicine name together with the multiplication sign. If none is visible the string stays
        // empty and the check below fails.
        for (const TextView* shown : view_->findChildren<TextView*>()) {
            if (shown->isVisible() && shown->text().contains(name) && shown->text().contains(QStringLiteral(" × "))) line = shown->text();
        }
        // Unit and name are each wrapped in direction isolates, so a Latin word beside an Arabic
        // one cannot reorder the line. The expected text is built with the same helpers.
        EXPECT_TRUE(line.contains(firstStrongIsolate(unitWord(arabic, QStringLiteral("STRIP"))) + u' ' + firstStrongIsolate(name)))
            << line.toStdString();
    }
    showArabic(false);
}

TEST_F(MainOrdersViewTest, TheOpenPageFollowsALanguageChange) {
    backend_.nextView.orders = {order("o-1", "OPEN", "M-20250301-1")};
    open(OrdersFilter::today);
    const auto settle = [] {
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    };
    // The language changes while the view is open and no new view is built, so each text below
    // must have been renewed in place. The title, a button, the placeholder and the table header
    // are checked separately because each is a different kind of widget.
    showArabic(true);
    settle();
    EXPECT_EQ(text("orders-title"), QStringLiteral("الطلبات"));
    EXPECT_EQ(view_->findChild<TvButton*>(QStringLiteral("orders-filter-today"))->text(), QStringLiteral("اليوم"));
    EXPECT_EQ(view_->findChild<QLineEdit*>(QStringLiteral("orders-search"))->placeholderText(),
              QStringLiteral("ابحث أو امسح رقم الطلب أو العميل أو الدواء"));
    auto* table = view_->findChild<TvRowsTable*>(QStringLiteral("orders-table"));
    ASSERT_NE(table, nullptr);
    const QList<TextView*> labels = table->header()->findChildren<TextView*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text(), QStringLiteral("الطلب"));
    showArabic(false);
    settle();
    EXPECT_EQ(text("orders-title"), QStringLiteral("Orders"));
}

TEST_F(MainOrdersViewTest, AScanSwitchesToTheOrdersFilterAndSelectsIt) {
    // The receipt splits 10.0000 into 4.0000 in cash and 6.0000 on account. The third payment is a
    // plain string on purpose: it must get no row and must not stop the two before it from
    // showing.
    backend_.nextView.orders = {order("o-2", "OPEN", "M-20250301-0002"),
                                order("o-1", "CLOSED", "M-20250301-0001", "2025-03-01",
                                      {{"receipt", {{"payments", Json::array({{{"method", "CASH"}, {"amount", "4.0000"}},
                                                                              {{"credit", "ON_ACCOUNT"},
                                                                               {"amount", "6.0000"}},
                                                                              "not an object"})}}}})};
    open(OrdersFilter::open);
    // The open filter does not list this closed order, so the scan has to look through all orders
    // and then change the filter to one that contains the match.
    view_->scanSearch(QStringLiteral("202503010001"));
    EXPECT_EQ(view_->filter(), OrdersFilter::closed);
    EXPECT_EQ(view_->selected(), "o-1");
    EXPECT_EQ(view_->findChild<QLineEdit*>("orders-search")->text(), "202503010001");
    EXPECT_EQ(listed(), std::vector<std::string>{"o-1"});
    EXPECT_TRUE(view_->findChild<QWidget*>("orders-detail-paid-0"));
    EXPECT_TRUE(view_->findChild<QWidget*>("orders-detail-paid-1"));
    EXPECT_FALSE(view_->findChild<QWidget*>("orders-detail-paid-2"));
    EXPECT_TRUE(text("orders-detail-owed").contains("6.00"));

    // Nothing found: filter, search and selection stay.
    view_->scanSearch(QStringLiteral("999"));
    EXPECT_EQ(view_->filter(), OrdersFilter::closed);
    EXPECT_EQ(view_->selected(), "o-1");
    // Under Call Center a scan does nothing.
    click("main-open-call-center");
    // This code belongs to o-2, which does exist, so staying on the Call Center shows that the
    // scan was ignored and not merely without a match.
    view_->scanSearch(QStringLiteral("202503010002"));
    EXPECT_EQ(view_->filter(), OrdersFilter::callCenter);
    EXPECT_FALSE(view_->findChild<QLineEdit*>("orders-search")->isEnabled());
    EXPECT_FALSE(view_->findChild<QWidget*>("orders-pending"));
}

TEST_F(MainOrdersViewTest, TheCallCenterStartsUnderTheToolbarWhereTheListStarts) {
    open(OrdersFilter::today);
    // Measures from the bottom edge of the toolbar to the top of the named widget, both in the
    // view's coordinates because their parents may differ. It returns a value, so it cannot use a
    // fatal assertion; it records the failure and returns -1 before a null pointer is used.
    const auto belowToolbar = [this](const char* key) {
        const QWidget* toolbar = view_->findChild<QWidget*>("orders-toolbar");
        const QWidget* shown = view_->findChild<QWidget*>(QString::fromLatin1(key));
        EXPECT_TRUE(toolbar && shown && shown->isVisible()) << key;
        if (!toolbar || !shown) return -1;
        return shown->mapTo(view_.get(), QPoint()).y() - toolbar->mapTo(view_.get(), QPoint(0, toolbar->height())).y();
    };
    // The panel's own offset inside its parent is taken away, which leaves the top of the area
    // that holds it. This is measured before the click, while the list is still visible.
    const int list = belowToolbar("orders-list-panel") - view_->findChild<QWidget*>("orders-list-panel")->y();
    click("main-open-call-center");
    EXPECT_EQ(belowToolbar("orders-call-center"), list);
}

TEST_F(MainOrdersViewTest, OpenInSaleWritesTheJournalThenOpensTheSalePage) {
    backend_.nextView.orders = {order("o-1", "APPROVED", "M-20250301-0001")};
    open(OrdersFilter::today);
    EXPECT_EQ(view_->findChild<StatusChip*>("orders-detail-status")->label()->text(), "Approved · waiting for payment");
    // Opening the view may already have saved something, so the count is taken just before the
    // click and compared with the count after it.
    const std::size_t saved = backend_.saved.size();
    click("orders-open-in-sale");
    // The hand-off can take longer than the turns that click() runs, so the test waits for the
    // sale page to be requested. By then the journal entry must exist and name this order.
    ASSERT_TRUE(waitUntil([&] { return sales_ == 1; }));
    EXPECT_GT(backend_.saved.size(), saved);
    EXPECT_EQ(backend_.saved.back().at("order_id"), "o-1");
}

TEST_F(MainOrdersViewTest, APendingActionLocksTheHandOffAndSendsToTheSalePage) {
    backend_.nextView.orders = {order("o-1", "OPEN", "M-20250301-0001")};
    open(OrdersFilter::today);
    // The connection breaks while the action runs, so its outcome is unknown and the controller
    // keeps it as pending. New hand-offs stay locked meanwhile, and the one way on is the button
    // that leads to the sale page.
    backend_.executeFails = [] { throw MainLanDisconnected("reset"); };
    runTask(controller_.perform({.kind = "EDIT"}));
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    ASSERT_TRUE(controller_.pending());
    EXPECT_TRUE(view_->findChild<QWidget*>("orders-pending"));
    EXPECT_FALSE(view_->findChild<TvButton*>("orders-new-sale")->isEnabled());
    EXPECT_FALSE(view_->findChild<TvButton*>("orders-open-in-sale")->isEnabled());
    click("orders-pending-sale");
    EXPECT_EQ(sales_, 1);
    // The error notice reads again once the view cannot be read.
    backend_.readFails = [] { throw MainLanDisconnected("reset"); };
    runTask(controller_.refresh());
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(view_->findChild<QWidget*>("orders-error"));
    // A failed read does not empty the page: the orders of the last good view stay listed under
    // the error.
    EXPECT_EQ(listed(), std::vector<std::string>{"o-1"});
}

TEST_F(MainOrdersViewTest, AWarningsAnswerForAnOrderOrVersionNoLongerShownIsDropped) {
    // Every answer asks for the medical data, so any answer that lands shows a banner.
    struct Asked {
        std::string orderId;
        CallGate gate;
    };
    // One entry for each question in the order asked: first o-2, then o-1 at version 1, then o-1
    // at version 2. Each has its own gate, so the test can answer them at any time.
    std::vector<Asked> asked;
    warningsOf_ = [&asked](std::string orderId) -> QCoro::Task<OrderWarnings> {
        asked.push_back({orderId, CallGate()});
        // The future is taken into a local before waiting. While this call is suspended further
        // questions are added to the list, so back() would then mean another entry.
        QFuture<void> gate = asked.back().gate.future();
        co_await gate;
        co_return OrderWarnings{.warnings = {}, .needMedicalData = true};
    };
    const auto settle = [&] {
        scheduler_.runPosted();
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    };
    const auto banner = [&](const char* orderId) {
        return view_->findChild<InteractionBanner*>(QStringLiteral("interaction-banner-") + QString::fromLatin1(orderId));
    };
    backend_.nextView.warningsEnabled = true;
    backend_.nextView.orders = {order("o-2", "OPEN", "M-20250301-0002"), order("o-1", "OPEN", "M-20250301-0001")};
    open(OrdersFilter::today);
    // The newest order is shown first.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].orderId, "o-2");

    // Another order is shown before the first answer comes.
    view_->scanSearch(QStringLiteral("202503010001"));
    settle();
    ASSERT_EQ(view_->selected(), "o-1");
    ASSERT_EQ(asked.size(), 2u);
    // The answer is for o-2 while o-1 is on show. A banner under either id would mean that a late
    // answer was attached to the wrong page.
    asked[0].gate.open();
    settle();
    EXPECT_FALSE(banner("o-1"));
    EXPECT_FALSE(banner("o-2"));

    // The shown order moves to a new version before its answer comes.
    backend_.nextView.orders = {order("o-2", "OPEN", "M-20250301-0002"),
                                order("o-1", "OPEN", "M-20250301-0001", "2025-03-01", {{"version", "2"}})};
    runTask(controller_.refresh());
    settle();
    ASSERT_EQ(asked.size(), 3u);
    // This answer has the right order id but was asked for version 1, while version 2 is shown.
    // Comparing ids alone would let it through.
    asked[1].gate.open();
    settle();
    EXPECT_FALSE(banner("o-1"));

    // The answer for what is shown lands.
    asked[2].gate.open();
    settle();
    EXPECT_EQ(asked[2].orderId, "o-1");
    EXPECT_TRUE(banner("o-1"));
}

TEST_F(MainOrdersViewTest, ImagesOfTheListTheDetailAndTheNotices) {
    backend_.nextView.currency = "EGP";
    // The insured order adds up: a copay of 20 percent on 10.0000 is the 2.0000 paid in cash, and
    // the insurer owes the other 8.0000. The three orders cover approved, closed and declined
    // details.
    backend_.nextView.orders = {
        order("o-3", "APPROVED", "MAADI-20250301-0003"),
        order("o-2", "CLOSED", "MAADI-20250301-0002", "2025-03-01",
              {{"receipt",
                {{"closed_at", "2025-03-01T10:15:00Z"},
                 {"payments", Json::array({{{"method", "CASH"}, {"amount", "2.0000"}},
                                           {{"credit", "INSURANCE"},
                                            {"amount", "8.0000"},
                                            {"insurer_name", "Misr Insurance"},
                                            {"insurance",
                                             {{"company_name", "Misr Insurance"}, {"company_name_ar", "مصر للتأمين"},
                                              {"card_number", "C-77"}, {"member_name", "Mona Adel"},
                                              {"approval_number", "A-12"}, {"copay_percent", "20"}}}}})}}}}),
        order("o-1", "DECLINED", "MAADI-20250301-0001", "2025-03-01", {{"walk_in", true}}),
    };
    for (const bool dark : {false, true}) {
        for (const char* locale : {"en", "ar"}) {
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            open(OrdersFilter::today);
            view_->scanSearch(QStringLiteral("202503010002"));
            for (const auto& [size, variant] : {std::pair{QSize(1320, 1000), QStringLiteral("wide")},
                                                std::pair{QSize(520, 1800), QStringLiteral("narrow")}}) {
                // The size has to be in place before the labels are measured, since a label that
                // fits at 1320 pixels may not fit at 520.
                ASSERT_TRUE(resizeForImage(*view_, size));
                expectButtonLabelsFit(*view_);
                EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("main-orders-detail"), variant));
            }
            click("orders-filter-approved");
            ASSERT_TRUE(resizeForImage(*view_, QSize(1320, 1000)));
            EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("main-orders-approved"), QStringLiteral("wide")));
            click("orders-filter-declined");
            EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("main-orders-declined"), QStringLiteral("wide")));
            backend_.readFails = [] { throw MainLanDisconnected("reset"); };
            runTask(controller_.refresh());
            for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("main-orders-error"), QStringLiteral("wide")));
            // The backend is shared by all four passes, so the failure is removed here to let the
            // reads of the next pass succeed.
            backend_.readFails = {};
        }
    }
    showArabic(false);
}

}  // namespace
}  // namespace tovera::test
