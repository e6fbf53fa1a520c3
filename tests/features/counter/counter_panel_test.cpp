/*
 * Checks what the counter's panels show and send for an order in a given state. Pure functions
 * such as counterControls and counterTotals are called directly with a made-up view. Panel tests
 * call show to bring an order into the controller, render from controller.view(), then look up
 * child widgets by object name and click them. A click starts asynchronous work, so such tests
 * wait until the controller is idle before reading what backend.prepared or stored recorded.
 * Panels do not follow the controller by themselves here: after each change of order or state a
 * test renders again.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "counter_panel_fixture.h"
#include "features/counter/counter_customer.h"
#include "features/counter/counter_insurance_panel.h"
#include "features/counter/counter_order_actions.h"
#include "features/counter/counter_order_lines.h"
#include "features/counter/counter_order_panel.h"
#include "features/counter/counter_paid_panel.h"
#include "features/counter/counter_receipt.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/counter_totals.h"
#include "features/counter/till_counter_pages.h"
#include "payment_fixture.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"
#include "support/pharmacy_clock_sample.h"
#include "transport/lan_failures.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls_fixture.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

// A box of stock-1 (20 base units) of batch `batch`, whose first lot sells until `firstExpiry`.
CounterChoice boxOfStockOne(const std::string& batch, const std::string& firstExpiry) {
    // Only the fields the review reads are filled; name, price and available amount stay at their
    // defaults.
    CounterChoice box;
    box.stockId = "stock-1";
    box.unitId = "unit-box";
    box.unit = "BOX";
    box.unitName = "Box";
    box.batch = batch;
    // Base units in one box, so a line of 2 boxes comes to 40 base units in the review.
    box.factor = "20.000000";
    box.firstExpiry = firstExpiry;
    return box;
}

// Every text shown under the widget, in order, joined by " | ".
QString textsUnder(const QWidget* widget) {
    QStringList texts;
    // findChildren goes through the whole tree and includes hidden widgets, so a match shows that
    // the text exists, not that it can be seen.
    for (const auto* text : widget->findChildren<TextView*>()) texts << text->text();
    return texts.join(QStringLiteral(" | "));
}

// Each layout item under `root` that holds no live widget of its layout's own widget.
std::vector<std::string> strayLayoutItems(const QWidget* root) {
    // Returns descriptions, not a count, so a failure names the layout's owner, the item's index
    // and either the widget's name or "deleted".
    std::vector<std::string> stray;
    for (const QLayout* layout : root->findChildren<QLayout*>()) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            // Nested layouts and spacers rightly have no widget. The nested ones are not lost,
            // since findChildren visits them in their own turn.
            if (item->layout() != nullptr || item->spacerItem() != nullptr) continue;
            const QWidget* widget = item->widget();
            if (widget == nullptr || widget->parentWidget() != layout->parentWidget())
                stray.push_back(layout->parentWidget()->objectName().toStdString() + " #" + std::to_string(i) + " " +
                                (widget == nullptr ? std::string("deleted") : widget->objectName().toStdString()));
        }
    }
    return stray;
}

// Optional so that it fits beside the row without an order. The defaults describe an order of
// 100.0000 on which nothing has been paid.
std::optional<CounterOrder> orderIn(const char* status, const char* grand = "100.0000", const char* captured = "0.0000") {
    return CounterOrder(panelOrder(status, grand, captured));
}

// Controls are compared as a list, so their order on screen counts too. The order's state comes
// first: a declined order gets nextSale even where the terminal takes no payments, while an
// approved one there gets notPayingHere.
TEST(CounterOrderActions, FitTheOrderStateAndTheTerminal) {
    using enum CounterControl;
    // onTill tells a till from the Main, and paysHere whether this terminal takes the payment; the
    // two vary independently.
    struct Row {
        const char* name;
        std::optional<CounterOrder> order;
        bool onTill;
        bool paysHere;
        std::vector<CounterControl> controls;
    };
    // With 99.9900 of 100.0000 captured, 0.0100 is still due and takePayment stays; at 100.0000 it
    // gives way to closeLarge. On a till, payOnPaymentTerminal is offered at 0.0000 captured and
    // replaced by close at 40.0000. A state the function does not know, LOST, ends in nextSale.
    const std::vector<Row> rows = {
        {"no order", std::nullopt, false, true, {startOrder}},
        {"open on the Main", orderIn("OPEN"), false, true, {approve, decline}},
        {"open on a till", orderIn("OPEN"), true, true, {approve, decline, approveHereNote}},
        {"approved, paid elsewhere, Main", orderIn("APPROVED"), false, false, {notPayingHere}},
        {"approved, paid elsewhere, till", orderIn("APPROVED"), true, false, {notPayingHere, newSaleElsewhere}},
        {"covered", orderIn("PAYMENT_PENDING", "100.0000", "100.0000"), true, true, {closeLarge}},
        {"short by a piastre", orderIn("PAYMENT_PENDING", "100.0000", "99.9900"), false, true, {takePayment, close}},
        {"approved on a till", orderIn("APPROVED"), true, true, {takePayment, payOnPaymentTerminal, consumedNote}},
        {"partly paid on a till", orderIn("PAYMENT_PENDING", "100.0000", "40.0000"), true, true, {takePayment, close, consumedNote}},
        {"approved on the Main", orderIn("APPROVED"), false, true, {takePayment, close}},
        {"closed", orderIn("CLOSED"), false, true, {nextSale}},
        {"declined", orderIn("DECLINED"), true, false, {nextSale}},
        {"unknown state", orderIn("LOST"), false, true, {nextSale}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(counterControls(row.order, row.onTill, row.paysHere), row.controls);
    }
}

class CounterTotalsTest : public LookTest {
protected:
    // Keeps label and value only, so a whole list can be compared at once; key and grand are
    // checked separately where they matter.
    static std::vector<std::pair<QString, QString>> shown(const std::vector<CounterTotalsRow>& rows) {
        std::vector<std::pair<QString, QString>> texts;
        for (const auto& row : rows) texts.emplace_back(row.label, row.value);
        return texts;
    }
    // A currency is all the totals need when no insurer is involved; the credit stays empty.
    CounterView view() const {
        CounterView made;
        made.currency = "EGP";
        return made;
    }
};

TEST_F(CounterTotalsTest, TheMainShowsNetDiscountsTaxPaidSoFarAndTheTotal) {
    // The figures agree with one another: 125.0000 net less 12.5000 discount plus no tax is
    // 112.5000, also the sum of the two line totals.
    Json order = panelOrder("APPROVED", "112.5000", "20.0000");
    order["subtotal"] = "125.0000";
    order["discount_total"] = "12.5000";
    order["tax_total"] = "0.0000";
    order["lines"] = Json::array(
        {panelLine("line-1", "stock-1", "unit-1", "1.000000", "62.5000"), panelLine("line-2", "stock-2", "unit-1", "1.000000", "50.0000")});
    // 7.5000 is made up of 5.0000 from the lot and 2.5000 from the customer.
    order["lines"][0]["discount_snapshot"] = {{"amount", "7.5000"},           {"quoted_amount", "7.5000"},
                                              {"lot_quoted_amount", "5.0000"}, {"lot_amount", "5.0000"},
                                              {"customer_amount", "2.5000"}};
    // Here 2.5000 is the customer's and the other 2.5000 has no named source. So the "Includes"
    // rows give 5.00 for lots and 2.50 + 2.50 = 5.00 for the customer, and need not add up to the
    // full 12.50.
    order["lines"][1]["discount_snapshot"] = {{"amount", "5.0000"}, {"quoted_amount", "5.0000"}, {"customer_amount", "2.5000"}};
    const auto rows = counterTotals(view(), CounterOrder(order), false, std::nullopt);
    // The 20.00 already paid has a row of its own but does not lower the total, which stays at
    // 112.50.
    EXPECT_EQ(shown(rows), (std::vector<std::pair<QString, QString>>{
                               {QStringLiteral("Net subtotal"), QStringLiteral("EGP 125.00")},
                               {QStringLiteral("Discount before tax"), QStringLiteral("EGP -12.50")},
                               {QStringLiteral("Includes lot discounts"), QStringLiteral("EGP -5.00")},
                               {QStringLiteral("Includes customer discount"), QStringLiteral("EGP -5.00")},
                               {QStringLiteral("Tax"), QStringLiteral("EGP 0.00")},
                               {QStringLiteral("Paid so far"), QStringLiteral("EGP 20.00")},
                               {QStringLiteral("Total"), QStringLiteral("EGP 112.50")}}));
    EXPECT_TRUE(rows.back().grand);

    // No discount: no sign and no "Includes" rows; an open order has paid nothing yet.
    const auto open = counterTotals(view(), CounterOrder(panelOrder("OPEN", "100.0000", "0.0000")), false, std::nullopt);
    EXPECT_EQ(open[1].value, QStringLiteral("EGP 0.00"));
    // Net, discount, tax and total. The paid row is left out on an open order, not shown as zero,
    // which is why the tax sits at index 2 in both lists only when the "Includes" rows are gone.
    EXPECT_EQ(open.size(), 4u);
    EXPECT_EQ(open[2].label, QStringLiteral("Tax"));

    // A net taken out of a taxed price shows at the order's two places, as the discount and tax rows beside it do,
    // halves away from zero, in both languages.
    Json taxed = panelOrder("OPEN", "100.0000", "0.0000");
    // To two places 87.7193 becomes 87.72, 8.7719 becomes 8.77 and 12.2807 becomes 12.28.
    taxed["subtotal"] = "87.7193";
    taxed["discount_total"] = "8.7719";
    taxed["tax_total"] = "12.2807";
    // Works the rows out anew at each call, so the last check, made after the switch to Arabic,
    // gets Arabic text. An unknown key gives an empty string, which fails the comparison plainly.
    const auto value = [&](const char* key) {
        for (const CounterTotalsRow& row : counterTotals(view(), CounterOrder(taxed), false, std::nullopt))
            if (row.key == QLatin1String(key)) return row.value;
        return QString();
    };
    EXPECT_EQ(value("counter-total-net"), QStringLiteral("EGP 87.72"));
    EXPECT_EQ(value("counter-total-discount"), QStringLiteral("EGP -8.77"));
    EXPECT_EQ(value("counter-total-tax"), QStringLiteral("EGP 12.28"));
    show("ar", false);
    EXPECT_EQ(value("counter-total-net"), QStringLiteral("87.72 ج.م"));
}

TEST_F(CounterTotalsTest, AChosenInsurerSplitsTheLinesAndAPricingInsurerReplacesTheNet) {
    // Two stages: a company that is merely chosen adds its split below the usual rows, while one
    // whose prices are in force replaces net, discount and tax.
    CounterView insured = view();
    insured.credit = insuredCredit();
    // 600000 and 400000 are 60.0000 and 40.0000, so the insured lines add up to the order's
    // 100.0000.
    insured.credit->lines = {insuredLine("a", 600000), insuredLine("b", 400000)};
    const CreditCompany company = companyOf("company-1", "Misr Health", "مصر للصحة", "0");
    const CounterOrder order(panelOrder("OPEN", "100.0000", "0.0000"));
    const auto rows = counterTotals(insured, order, false, InsuranceChoice{company, "20"});
    // 20 percent of 100.00 is 20.00 for the patient, and the insurer bears the other 80.00. The
    // rows start at index 3, after net, discount and tax.
    EXPECT_EQ(rows[3].label, QStringLiteral("Co-pay 20% · the patient pays"));
    EXPECT_EQ(rows[3].value, QStringLiteral("EGP 20.00"));
    // The marks around the name are Unicode isolates, which stop a name in one script from
    // reordering the text around it in the other. They are part of the string, so comparisons need
    // them.
    EXPECT_EQ(rows[4].label, QStringLiteral("\u2068Misr Health\u2069's share = 100.00 − 20.00"));
    EXPECT_EQ(rows[4].value, QStringLiteral("EGP 80.00"));

    insured.credit->pricedCompany = company;
    // A co-pay of zero still gets its row, and the insurer's share is then the full 100.00.
    const auto priced = counterTotals(insured, order, false, InsuranceChoice{company, "0"});
    EXPECT_EQ(shown(priced), (std::vector<std::pair<QString, QString>>{
                                 {QStringLiteral("Lines at \u2068Misr Health\u2069 prices"), QStringLiteral("EGP 100.00")},
                                 {QStringLiteral("Co-pay 0% · the patient pays"), QStringLiteral("EGP 0.00")},
                                 {QStringLiteral("\u2068Misr Health\u2069's share = 100.00 − 0.00"), QStringLiteral("EGP 100.00")},
                                 {QStringLiteral("Total"), QStringLiteral("EGP 100.00")}}));
}

// The order has 20.0000 captured and a net, yet the till flag drops those rows. The delivery fee
// is part of the 115.00 and is not added on top of it.
TEST_F(CounterTotalsTest, ATillShowsOnlyTheFeeAndTheTotal) {
    Json order = panelOrder("APPROVED", "115.0000", "20.0000");
    order["order_type"] = "DELIVERY";
    order["delivery_fee"] = {{"id", "fee-1"}, {"name", "Near"}, {"price", "15.0000"}};
    EXPECT_EQ(shown(counterTotals(view(), CounterOrder(order), true, std::nullopt)),
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("Delivery fee · Near"), QStringLiteral("EGP 15.00")},
                                                        {QStringLiteral("Total"), QStringLiteral("EGP 115.00")}}));
}

class CounterPanelTest : public CounterPanelFixture {};

// A removal is sent as an edit holding the lines that stay, together with the customer and the
// version the edit is based on.
TEST_F(CounterPanelTest, RemoveSendsTheCartWithoutThatLine) {
    show(panelOrder("OPEN", "150.0000", "0.0000",
                 Json::array({panelLine("line-1", "stock-1", "unit-1", "2.000000", "100.0000"),
                              panelLine("line-2", "stock-2", "unit-1", "1.000000", "50.0000")})));
    CounterOrderLines lines(state);
    lines.render(*controller.view(), *controller.view()->order, state.editable());
    auto* remove = lines.findChild<TvButton*>(QStringLiteral("counter-remove-line-1"));
    ASSERT_NE(remove, nullptr);
    ASSERT_FALSE(remove->isHidden());
    remove->click();
    // The click only starts the work. Waiting for both conditions matters, because the controller
    // is also idle just before anything has been sent.
    ASSERT_TRUE(waitUntil([this] { return !controller.busy() && !backend.prepared.empty(); }));
    const CounterPreparation& edit = backend.prepared.back();
    EXPECT_EQ(edit.kind, "EDIT");
    EXPECT_EQ(edit.customerId, "customer-1");
    EXPECT_EQ(edit.expectedVersion, "3");
    ASSERT_EQ(edit.lines.size(), 1u);
    EXPECT_EQ(edit.lines[0].lineId, "line-2");

    show(panelOrder("OPEN", "50.0000", "0.0000", Json::array({panelLine("line-2", "stock-2", "unit-1", "1.000000", "50.0000")})));
    lines.render(*controller.view(), *controller.view()->order, state.editable());
    // The old line must be out of reach as soon as render returns, or a late click could act on a
    // line that has left the order.
    EXPECT_EQ(lines.findChild<TvButton*>(QStringLiteral("counter-remove-line-1")), nullptr);
    lines.findChild<TvButton*>(QStringLiteral("counter-remove-line-2"))->click();
    ASSERT_TRUE(waitUntil([this] { return !controller.busy() && backend.prepared.size() == 2; }));
    // Removing the last line still sends an edit, with an empty list, so the order is emptied and
    // not dropped.
    EXPECT_TRUE(backend.prepared.back().lines.empty());

    lines.render(*controller.view(), *controller.view()->order, false);
    // On an order that can't be edited the button is hidden, not destroyed: findChild still
    // returns it here.
    EXPECT_TRUE(lines.findChild<TvButton*>(QStringLiteral("counter-remove-line-2"))->isHidden());
}

// Every busy step renders the lines twice: what did not change stays as it is,
// and anything that did shows.
TEST_F(CounterPanelTest, ALineRenderedAgainKeepsWhatItShowsAndFollowsEachChange) {
    const auto order = [](Json line) { return panelOrder("OPEN", "100.0000", "0.0000", Json::array({std::move(line)})); };
    Json medicine = panelLine("line-1", "stock-1", "unit-1", "2.000000", "100.0000");
    // Gives the line an optional note, the part that the last change below takes away again.
    medicine["medicine_no_discount"] = true;
    show(order(medicine));
    CounterOrderLines lines(state);
    lines.render(*controller.view(), *controller.view()->order, true);
    // The pointer is kept to compare identity later: the same address after two renders means the
    // note was not rebuilt.
    auto* note = lines.findChild<TextView*>(QStringLiteral("counter-line-medicine-line-1"));
    ASSERT_NE(note, nullptr);
    // A line spreads its words over two widget classes, so both have to be collected to see the
    // whole of what it shows.
    const auto texts = [&] {
        QStringList all;
        for (const TextView* text : lines.findChildren<TextView*>()) all << text->text();
        for (const FittedText* text : lines.findChildren<FittedText*>()) all << text->text();
        return all.join(QStringLiteral(" | "));
    };

    // Busy and back: the Remove button follows, the note is the same widget.
    lines.render(*controller.view(), *controller.view()->order, false);
    EXPECT_TRUE(lines.findChild<TvButton*>(QStringLiteral("counter-remove-line-1"))->isHidden());
    lines.render(*controller.view(), *controller.view()->order, true);
    EXPECT_FALSE(lines.findChild<TvButton*>(QStringLiteral("counter-remove-line-1"))->isHidden());
    EXPECT_EQ(lines.findChild<TextView*>(QStringLiteral("counter-line-medicine-line-1")), note);

    // One field of the line's JSON with its new value. An empty shows means that the change
    // removes the note, so no text is looked for.
    struct Change {
        const char* what;
        const char* key;
        Json value;
        QString shows;
    };
    const std::vector<Change> changes{
        {"quantity", "sale_quantity", "3.000000", QStringLiteral("3 × ")},
        {"total", "line_total", "150.0000", QStringLiteral("150.00")},
        {"name", "name", "Brufen", QStringLiteral("Brufen")},
        {"note", "medicine_no_discount", false, QString()},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Starts from the unchanged medicine, so that only one field differs from what was last
        // rendered.
        Json changed = medicine;
        changed[change.key] = change.value;
        show(order(changed));
        lines.render(*controller.view(), *controller.view()->order, true);
        if (change.shows.isEmpty()) {
            EXPECT_EQ(lines.findChild<TextView*>(QStringLiteral("counter-line-medicine-line-1")), nullptr);
        } else {
            EXPECT_TRUE(texts().contains(change.shows)) << texts().toStdString();
        }
        // Going back to the original checks the return as well: the note has to reappear, and the
        // next change starts from a known state.
        show(order(medicine));
        lines.render(*controller.view(), *controller.view()->order, true);
    }
}

// While every Remove comes or goes the lines' layout waits; the lines taken off
// then must still leave it, or its next layout reaches a deleted line.
TEST_F(CounterPanelTest, LinesTakenOffWhileTheRemovesComeOrGoLeaveNothingBehind) {
    // Editable before and after the second render: when the two differ, the Remove buttons appear
    // or vanish in the same render that takes lines off. The last case, with no difference, is
    // there for comparison.
    struct Case {
        const char* what;
        bool editableBefore;
        bool editableAfter;
    };
    const Case cases[] = {{"the removes come", false, true}, {"the removes go", true, false}, {"the removes stay", true, true}};
    const Json before = panelOrder("OPEN", "150.0000", "0.0000",
                                   Json::array({panelLine("line-1", "stock-1", "unit-1", "2.000000", "100.0000"),
                                                panelLine("line-2", "stock-2", "unit-1", "1.000000", "50.0000")}));
    // line-3 has the same stock as line-2 but another id. Lines are matched by id, so both old
    // lines go and a new one comes.
    const Json after =
        panelOrder("OPEN", "50.0000", "0.0000", Json::array({panelLine("line-3", "stock-2", "unit-1", "1.000000", "50.0000")}));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh parent for each case keeps leftovers of one case out of the next. It is shown so
        // that layouts are really carried out, and it deletes the lines it owns at the end of the
        // pass.
        QWidget holder;
        auto* lines = new CounterOrderLines(state, &holder);
        holder.show();
        show(before);
        lines->render(*controller.view(), *controller.view()->order, each.editableBefore);
        show(after);
        lines->render(*controller.view(), *controller.view()->order, each.editableAfter);
        // Looked at straight after render, before the event loop gets a turn, when an item that
        // was not taken out would still be in place.
        EXPECT_EQ(strayLayoutItems(&holder), std::vector<std::string>{});
        EXPECT_EQ(lines->findChild<QWidget*>(QStringLiteral("counter-line-line-1")), nullptr);
        ASSERT_NE(lines->findChild<QWidget*>(QStringLiteral("counter-line-line-3")), nullptr);
        // The two earlier checks cover stray items and names; this one makes sure that the single
        // new line is the only item left.
        EXPECT_EQ(lines->layout()->count(), 1);
    }
}

TEST_F(CounterPanelTest, TheReviewShowsTheLotsAndTheirBaseUnits) {
    Json order = panelOrder("APPROVED", "150.0000", "0.0000",
                         Json::array({panelLine("line-1", "stock-1", "unit-box", "2.000000", "100.0000"),
                                      panelLine("line-2", "stock-9", "unit-box", "1.000000", "50.0000")}));
    // Built by hand and not through the controller, so the choices are exactly those given: one
    // for stock-1 and none for stock-9.
    CounterView view;
    view.currency = "EGP";
    view.choices = {boxOfStockOne("LOT-7", "2025-03-15")};
    view.order = CounterOrder(order);
    // References into view.order, valid only as long as that order is not replaced.
    const CounterOrderLine& first = view.order->lines()[0];
    const CounterOrderLine& second = view.order->lines()[1];
    EXPECT_EQ(quantityLine(view, first), QStringLiteral("2 × \u2068Box\u2069"));
    // The unit's name comes from the line itself, so the quantity reads the same for stock-9,
    // which has no choice in the view.
    EXPECT_EQ(quantityLine(view, second), QStringLiteral("1 × \u2068Box\u2069"));

    CounterReviewPanel panel;
    // Today is passed in, which keeps "10 days" fixed: 15 March less 5 March.
    panel.render(view, *view.order, QDate(2025, 3, 5), false, 0);
    auto* known = panel.findChild<TvTableRowView*>(QStringLiteral("counter-review-line-1"));
    ASSERT_NE(known, nullptr);
    const QString spoken = textsUnder(known);
    EXPECT_TRUE(spoken.contains(QStringLiteral("2 × \u2068Box\u2069 = 40 base units"))) << spoken.toStdString();
    EXPECT_TRUE(spoken.contains(QStringLiteral("LOT-7")));
    EXPECT_TRUE(spoken.contains(QStringLiteral("10 days")));
    // Without a choice there is no factor, so the review shows a missing batch and a dash and does
    // not work out base units.
    const QString missing = textsUnder(panel.findChild<TvTableRowView*>(QStringLiteral("counter-review-line-2")));
    EXPECT_TRUE(missing.contains(QStringLiteral("No batch")));
    EXPECT_TRUE(missing.contains(QStringLiteral("—")));
    EXPECT_FALSE(missing.contains(QStringLiteral("base units")));
}

// Approved, the line took its box from the March lot and one from June, while the stock's first lot is June's now:
// the review lists both lots, each with its own date and base units, wide and narrow.
TEST_F(CounterPanelTest, TheReviewListsEachLotTheApprovedLineTookWithItsDate) {
    Json order = panelOrder("APPROVED", "100.0000", "0.0000",
                            Json::array({panelLine("line-1", "stock-1", "unit-box", "2.000000", "100.0000")}));
    // The two lots of 20.000000 make up the line's 2 boxes of 20, or 40 base units.
    order["lots_taken"] = Json::array({{{"order_line_id", "line-1"}, {"inventory_lot_id", "lot-mar"},
                                        {"base_unit_quantity", "20.000000"}, {"sells_until", "2031-03-31"}},
                                       {{"order_line_id", "line-1"}, {"inventory_lot_id", "lot-jun"},
                                        {"base_unit_quantity", "20.000000"}, {"sells_until", "2031-06-30"}}});
    CounterView view;
    view.currency = "EGP";
    // The stock's own first expiry is June, so "Mar 2031" can only come from the lots taken, not
    // from this choice.
    view.choices = {boxOfStockOne("1001", "2031-06-30")};
    view.order = CounterOrder(order);

    CounterReviewPanel wide;
    wide.render(view, *view.order, QDate(2025, 3, 5), false, 0);
    const auto rowText = [&wide](const char* key) {
        const auto* row = wide.findChild<TvTableRowView*>(QString::fromLatin1(key));
        return row != nullptr ? textsUnder(row) : QStringLiteral("<none>");
    };
    const QString march = rowText("counter-review-line-1");
    EXPECT_TRUE(march.contains(QStringLiteral("2 × \u2068Box\u2069 = 40 base units"))) << march.toStdString();
    EXPECT_TRUE(march.contains(QStringLiteral("Mar 2031")) && !march.contains(QStringLiteral("Jun 2031"))) << march.toStdString();
    // The allocated cell holds the lot's share, not the line's 40.
    const auto cells = [](QString texts) {
        texts.remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]")));
        return texts.split(QStringLiteral(" | "));
    };
    EXPECT_TRUE(cells(march).contains(QStringLiteral("20")) && !cells(march).contains(QStringLiteral("40"))) << march.toStdString();
    const QString june = rowText("counter-review-line-1-lot-jun");
    EXPECT_TRUE(june.contains(QStringLiteral("1001")) && june.contains(QStringLiteral("Jun 2031"))) << june.toStdString();
    EXPECT_TRUE(cells(june).contains(QStringLiteral("20"))) << june.toStdString();
    // The sum of boxes and base units belongs to the line as a whole, so it stands in the first
    // row and is not repeated for the second lot.
    EXPECT_FALSE(june.contains(QStringLiteral("base units"))) << june.toStdString();

    // Narrow, each lot's batch, date and share run together in one text; 1001 appears twice
    // because the batch comes from the stock's choice.
    CounterReviewPanel narrow;
    narrow.render(view, *view.order, QDate(2025, 3, 5), true, 0);
    QStringList items;
    for (const char* key : {"counter-review-line-1", "counter-review-line-1-lot-jun"}) {
        const auto* item = narrow.findChild<QWidget*>(QString::fromLatin1(key));
        items << (item != nullptr ? textsUnder(item) : QStringLiteral("<none>"));
    }
    EXPECT_TRUE(items[0].contains(QStringLiteral("1001 · Mar 2031 · 20 base units"))) << items[0].toStdString();
    EXPECT_TRUE(items[1].contains(QStringLiteral("1001 · Jun 2031 · 20 base units"))) << items[1].toStdString();
}

TEST_F(CounterPanelTest, ThePaidPanelShowsWhatWasPaidAndTheChange) {
    CounterView view;
    view.currency = "EGP";
    Json order = paidOrder("100.0000", "150.0000");
    // No sync state at all is a case of its own, with the "unknown" chip, and must not pass for an
    // applied one.
    order.erase("sync_state");
    CounterPaidPanel panel(state, *actions);
    // The order is a temporary that ends with this statement, so the panel may not hold on to a
    // reference to it.
    panel.render(view, CounterOrder(order), 0);
    const auto value = [&](const char* key) {
        auto* label = panel.findChild<QLabel*>(QString::fromLatin1(key));
        return label == nullptr ? QStringLiteral("<none>") : label->text();
    };
    // The amount is the order's 100.00 and not the 150.00 handed over; the difference of 50.00 is
    // the change.
    EXPECT_EQ(value("counter-paid-amount"), QStringLiteral("EGP 100.00"));
    EXPECT_EQ(value("counter-paid-change"), QStringLiteral("EGP 50.00"));
    EXPECT_NE(panel.findChild<StatusChip*>(QStringLiteral("receipt-sync-unknown")), nullptr);

    Json exact = paidOrder("100.0000", "100.0000");
    exact["business_date"] = "2025-03-05";
    exact["sync_state"] = "applied";
    // The same panel is rendered a second time, which shows that rows from the first order are
    // taken away as well as added.
    panel.render(view, CounterOrder(exact), 0);
    settle();
    EXPECT_EQ(value("counter-paid-amount"), QStringLiteral("EGP 100.00"));
    // Paid exactly: the change row is absent, not shown as 0.00.
    EXPECT_EQ(value("counter-paid-change"), QStringLiteral("<none>"));
    EXPECT_NE(panel.findChild<StatusChip*>(QStringLiteral("receipt-sync-applied")), nullptr);

    // The paper does not simply take the width on offer: 600 gives 384, and 200 gives 240, which
    // is more than there is.
    EXPECT_EQ(CounterReceipt::paperWidth(600), 384);
    EXPECT_EQ(CounterReceipt::paperWidth(200), 240);
    EXPECT_EQ(receiptSyncLabel(QStringLiteral("incorporated")).second, TvTone::ok);
    EXPECT_EQ(receiptSyncLabel(QStringLiteral("rejected")).first, QStringLiteral("Sync refused: needs attention"));
}

TEST_F(CounterPanelTest, TheOrderPanelNamesTheOrderAndItsCustomer) {
    CounterOrderStart start(state);
    CounterOrderPanel panel(state, start, *actions, {});
    // The draft's own "Change phone and ID" carries the same key while it hides.
    const auto visible = [&](const char* key) {
        const auto found = panel.findChildren<QWidget*>(QString::fromLatin1(key));
        // isVisibleTo asks whether the widget would show if the panel did, so this works although
        // the panel is never put on screen.
        return std::any_of(found.begin(), found.end(), [&](QWidget* each) { return each->isVisibleTo(&panel); });
    };
    const auto number = [&] { return panel.findChild<QLabel*>(QStringLiteral("counter-order-number"))->text(); };
    backend.nextView.points = pointsOffer();

    Json named = panelOrder("OPEN", "100.0000", "0.0000");
    show(named);
    panel.render(0);
    EXPECT_EQ(number(), QStringLiteral("CAI01-20250305-000017"));
    EXPECT_TRUE(visible("counter-change-customer"));
    EXPECT_TRUE(visible("counter-customer-points"));

    Json walkIn = named;
    // A walk-in has no customer to change and no points to spend, even though the view still
    // offers points and the JSON still carries a customer id.
    walkIn["walk_in"] = true;
    walkIn.erase("order_number");
    show(walkIn);
    panel.render(0);
    EXPECT_EQ(number(), QStringLiteral("New order"));
    EXPECT_TRUE(textsUnder(&panel).contains(QStringLiteral("Walk-in sale")));
    EXPECT_FALSE(visible("counter-change-customer"));
    EXPECT_FALSE(visible("counter-customer-points"));

    Json unnamed = named;
    // The name alone is enough to be shown, but changing the customer needs the id.
    unnamed.erase("customer_id");
    show(unnamed);
    panel.render(0);
    EXPECT_TRUE(textsUnder(&panel).contains(QStringLiteral("Mona Adel")));
    EXPECT_FALSE(visible("counter-change-customer"));

    CounterScreenConfig till;
    till.controller = &controller;
    till.onTill = true;
    // Takes effect at the next render of the existing panel. The till shortens
    // CAI01-20250305-000017 to its two ends and drops the change of customer.
    state.setConfig(till);
    show(named);
    panel.render(0);
    EXPECT_EQ(number(), QStringLiteral("CAI01-…000017"));
    EXPECT_FALSE(visible("counter-change-customer"));
}

// The counts sit where the wording changes: Arabic has a singular, a dual without a numeral, a
// plural from 3 to 10 and another form from 11, while English only sets 1 apart.
TEST(TillOrderCount, CountsInBothLanguages) {
    struct Row {
        int count;
        const char* english;
        const char* arabic;
    };
    for (const Row& row : std::vector<Row>{{0, "0 orders", "0 طلب"},
                                           {1, "1 order", "طلب واحد"},
                                           {2, "2 orders", "طلبان"},
                                           {3, "3 orders", "3 طلبات"},
                                           {10, "10 orders", "10 طلبات"},
                                           {11, "11 orders", "11 طلبًا"}}) {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        EXPECT_EQ(ordersCount(row.count), QString::fromUtf8(row.english));
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(ordersCount(row.count), QString::fromUtf8(row.arabic));
    }
    // The look is one object for the whole process, so English is put back for tests that run
    // later. EXPECT does not leave the test, so this line is reached even after a mismatch.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

// A Payment terminal's state, whose payment side follows the shown order.
class TillPaymentPanelTest : public CounterPanelFixture {
protected:
    void SetUp() override {
        CounterPanelFixture::SetUp();
        // A new configuration, not a changed mainConfig, so nothing the Main offers is left in it.
        CounterScreenConfig config;
        config.controller = &controller;
        config.onTill = true;
        config.paymentTerminal = true;
        state.setConfig(config);
        backend.nextView.currency = "EGP";
        backend.nextView.paymentMethods = std::vector<PaymentMethodRef>{cash()};
    }
    void render() { panel.render(*controller.view(), true); }
    bool showing(const char* key) const {
        auto* found = panel.findChild<QWidget*>(QString::fromLatin1(key));
        // isHidden tells whether the widget itself was hidden, so the answer does not depend on
        // the panel being on screen. A widget that does not exist counts as not showing.
        return found != nullptr && !found->isHidden();
    }
    // Created with the fixture, before SetUp runs. It holds on to state, so the till configuration
    // set later still reaches it when it renders; actions must already exist at this point.
    CounterTillPaymentPanel panel{state, *actions};
};

TEST_F(TillPaymentPanelTest, OffersWhatFitsTheChosenOrder) {
    show(panelOrder("APPROVED", "100.0000", "0.0000"));
    render();
    EXPECT_TRUE(showing("counter-take-payment"));
    EXPECT_TRUE(showing("counter-close"));

    // Still APPROVED but fully paid, with 100.0000 of 100.0000 captured: nothing is left to take,
    // so only closing is offered.
    show(panelOrder("APPROVED", "100.0000", "100.0000"));
    render();
    EXPECT_FALSE(showing("counter-take-payment"));
    EXPECT_TRUE(showing("counter-close"));

    show(panelOrder("DECLINED", "100.0000", "0.0000"));
    render();
    EXPECT_FALSE(showing("counter-take-payment"));
    EXPECT_FALSE(showing("counter-close"));
    EXPECT_TRUE(showing("counter-next-sale"));
}

TEST_F(TillPaymentPanelTest, TakePaymentOpensTheStepAndAnOrderClosedElsewhereShowsItsReceipt) {
    show(panelOrder("PAYMENT_PENDING", "100.0000", "40.0000"));
    render();
    // The click records the order in state and fills in what is due, 100.00 less 40.00 captured.
    // The step itself appears only with the next render.
    panel.findChild<TvButton*>(QStringLiteral("counter-take-payment"))->click();
    EXPECT_EQ(state.payingOrderId, "order-1");
    EXPECT_EQ(state.payAmount.text(), QStringLiteral("60.00"));
    render();
    EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("payment-step-order-1")), nullptr);

    // Another terminal closed it meanwhile: the next refresh shows its receipt.
    show(paidOrder("100.0000", "100.0000"));
    render();
    // A closed order wins over a payment step that is still open, so nobody goes on taking money
    // for it.
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("payment-step-order-1")), nullptr);
    EXPECT_TRUE(showing("counter-next-sale"));
    panel.findChild<TvButton*>(QStringLiteral("counter-next-sale"))->click();
    // Next sale has to leave no paying order behind, or the step could open again for an order
    // that is done.
    EXPECT_FALSE(state.payingOrderId);
}

// A Payment terminal shows the closing time on the pharmacy's clock the Main sent with its view, whatever the
// till's own zone: 22:41 UTC reads 01:41 three hours ahead.
TEST_F(TillPaymentPanelTest, TheClosingTimeReadsOnThePharmacysClock) {
    backend.nextView.pharmacyClock = threeHoursAheadClockRow();
    Json order = paidOrder("100.0000", "100.0000");
    // UTC, with the Z. Three hours on it is already the next day, and the seconds are dropped from
    // what is shown.
    order["receipt"]["closed_at"] = "2025-03-05T22:41:30Z";
    show(order);
    render();
    QStringList shown;
    for (const TextView* view : panel.findChildren<TextView*>()) shown << view->text();
    // The value is the text right after its label in the collected list. value() gives an empty
    // string past the end, where an index would be out of range.
    const qsizetype label = shown.indexOf(QStringLiteral("Closed at"));
    ASSERT_GE(label, 0) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.value(label + 1), firstStrongIsolate(QStringLiteral("01:41")));
}

// The Main's insurance section over an open order, with a store that keeps each call.
class CounterInsuranceTest : public CounterPanelFixture {
protected:
    // One call of the store. No company id means that the order goes back to being without an
    // insurer.
    struct Stored {
        std::string orderId;
        std::optional<std::string> companyId;
        std::string percent;
    };
    void SetUp() override {
        CounterPanelFixture::SetUp();
        CounterScreenConfig config = mainConfig();
        config.setInsurancePrice = [this](std::string orderId, std::optional<std::string> companyId,
                                          std::string percent) -> QCoro::Task<void> {
            // Recorded before the failure is thrown, so stored counts attempts and not successes.
            stored.push_back({orderId, companyId, percent});
            if (storeFails) throw StateError("not stored");
            co_return;
        };
        state.setConfig(config);
        CreditContext credit = insuredCredit();
        credit.companies = {companyOf("company-a", "Misr Health", "مصر للصحة", "0"),
                            companyOf("company-b", "Nile Care", "رعاية النيل", "0", false, true)};
        // The starting point for the tests below: company-a at 12.5 percent, which a failed change
        // has to come back to.
        credit.choice = InsuranceChoice{credit.companies[0], "12.5"};
        backend.nextView.credit = credit;
        backend.nextView.currency = "EGP";
        show(panelOrder("OPEN", "100.0000", "0.0000", Json::array({panelLine("line-1", "stock-1", "unit-1", "1.000000", "100.0000")})));
        section.resize(600, 200);
        section.show();
        // Qt gives keyboard focus only within the active window, and the co-pay field behaves
        // differently with and without it.
        QApplication::setActiveWindow(&section);
        render();
    }
    void render() { section.render(*controller.view(), *controller.view()->order, state.editable()); }
    // Picks as a user would. The box's index 0 is no insurer, 1 is company-a and 2 is company-b.
    void chooseCompany(int index) {
        auto* companies = section.findChild<QComboBox*>(QStringLiteral("counter-insurance-price"));
        companies->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, the signal that stands for a choice by the
        // user, so it is sent by hand.
        emit companies->activated(index);
        ASSERT_TRUE(waitUntil([this] { return !controller.busy() && settled(); }));
    }
    // Idle alone does not end a choice: the co-pay's seed must be cleared as well, so that the
    // next render fills the field from the stored choice.
    bool settled() const { return !state.copaySeed; }
    QLineEdit* copay() const { return section.findChild<QLineEdit*>(QStringLiteral("counter-insurance-copay")); }

    std::vector<Stored> stored;
    bool storeFails = false;
    CounterInsuranceSection section{state};
};

TEST_F(CounterInsuranceTest, SeedsTheCoPayFromTheStoredChoiceOnlyWhileTheFieldIsNotFocused) {
    EXPECT_EQ(copay()->text(), QStringLiteral("12.5"));
    // Equal to the stored 12.5 but spelled differently, so a field that had been filled again
    // would give itself away by losing the zero.
    typeInto(copay(), QStringLiteral("12.50"));
    ASSERT_TRUE(state.copayFocus.hasFocus());
    // Asks for a new seed at the next render. With the focus in the field the render has to leave
    // the typed text alone.
    state.copaySeed.reset();
    render();
    EXPECT_EQ(copay()->text(), QStringLiteral("12.50"));
    // The filter refuses a fourth digit before the point and a fifth after it.
    typeInto(copay(), QStringLiteral("1000"));
    EXPECT_EQ(copay()->text(), QStringLiteral("100"));
    typeInto(copay(), QStringLiteral("1.23456"));
    EXPECT_EQ(copay()->text(), QStringLiteral("1.2345"));
}

TEST_F(CounterInsuranceTest, LeavingTheCoPaySendsOnlyAChangedValidPercent) {
    // Three leavings in a row on one order: 12.50 equals the stored 12.5 and is not sent, 150 is
    // over 100 and is marked invalid, and 20 is both new and valid. stored is not cleared between
    // them, so its size stays 0, 0 and then becomes 1.
    for (const auto& [typed, sent] : std::vector<std::pair<QString, bool>>{{QStringLiteral("12.50"), false},
                                                                           {QStringLiteral("150"), false},
                                                                           {QStringLiteral("20"), true}}) {
        SCOPED_TRACE(typed.toStdString());
        typeInto(copay(), typed);
        // Leaving the field is what triggers the check, not the typing.
        copay()->clearFocus();
        ASSERT_TRUE(waitUntil([this] { return !controller.busy(); }));
        EXPECT_EQ(stored.size(), sent ? 1u : 0u);
        // The mark is also cleared again: 20 comes after 150 and must not inherit its warning.
        EXPECT_EQ(state.copayInvalid, typed == QStringLiteral("150"));
        render();
        EXPECT_EQ(section.findChild<TextView*>(QStringLiteral("counter-insurance-copay-invalid"))->isHidden(),
                  typed != QStringLiteral("150"));
    }
    // The edit follows the store as a second step, so there is one more wait for it. A single EDIT
    // at the end shows that the two unsent values did not touch the cart either.
    ASSERT_TRUE(waitUntil([this] { return !controller.busy() && !kinds().empty(); }));
    EXPECT_EQ(stored[0].companyId, "company-a");
    EXPECT_EQ(stored[0].percent, "20");
    EXPECT_EQ(kinds(), (std::vector<std::string>{"EDIT"}));
}

TEST_F(CounterInsuranceTest, ARefusedEditRestoresTheStoredChoiceAndOneInDoubtDoesNot) {
    // A refusal is a definite answer: the order was not changed, so the price choice stored just
    // before it must be taken back.
    backend.executeFails = [] { throw StateError("refused"); };
    chooseCompany(2);
    // First the new company, then the old one again. The percentage of 12.5 goes with both calls.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].companyId, "company-b");
    EXPECT_EQ(stored[0].percent, "12.5");
    EXPECT_EQ(stored[1].companyId, "company-a");
    EXPECT_EQ(stored[1].percent, "12.5");
    EXPECT_FALSE(controller.pending());

    stored.clear();
    // With the connection lost the edit may or may not have arrived. Putting the old choice back
    // could then contradict an order that did change, so there is one store call only and the edit
    // stays pending.
    backend.executeFails = [] { throw MainLanDisconnected("gone"); };
    chooseCompany(0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].companyId, std::nullopt);
    EXPECT_TRUE(controller.pending());
}

TEST_F(CounterInsuranceTest, AFailedStoreIsLoggedAndTheSectionShowsWhatIsStored) {
    // Fails the first step, so the cart must not be sent at all: an edit would price the order by
    // a choice that was never stored.
    storeFails = true;
    FailureLogCapture log;
    const int reads = backend.reads;
    chooseCompany(2);
    EXPECT_TRUE(kinds().empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.counter_screen");
    // The view is read again after the failure, which is where the section gets the true choice
    // from.
    EXPECT_GT(backend.reads, reads);
    render();
    // The box had been moved to company-b by hand, so finding company-a here shows that render
    // corrects it.
    EXPECT_EQ(section.findChild<QComboBox*>(QStringLiteral("counter-insurance-price"))->currentData().toString(),
              QStringLiteral("company-a"));
    EXPECT_EQ(copay()->text(), QStringLiteral("12.5"));
}

TEST_F(CounterInsuranceTest, TheSectionAppliesOnlyWhereTheMainOffersInsurance) {
    EXPECT_FALSE(section.isHidden());
    Json walkIn = panelOrder("OPEN", "100.0000", "0.0000");
    walkIn["walk_in"] = true;
    // A copy, so the choice and company changed below do not reach the controller's view, which
    // the last render still uses.
    CounterView view = *controller.view();
    // Without a choice a walk-in has no use for the section and it hides. A company whose prices
    // are already in force brings it back, even on a walk-in.
    view.credit->choice.reset();
    section.render(view, CounterOrder(walkIn), true);
    EXPECT_TRUE(section.isHidden());
    view.credit->pricedCompany = view.credit->companies[1];
    section.render(view, CounterOrder(walkIn), true);
    EXPECT_FALSE(section.isHidden());

    CounterScreenConfig till;
    till.controller = &controller;
    till.onTill = true;
    state.setConfig(till);
    render();
    // On a till the section hides although the view still has the credit, the companies and the
    // choice that showed it at the start.
    EXPECT_TRUE(section.isHidden());
}

}  // namespace
}  // namespace tovera::test
