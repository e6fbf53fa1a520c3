#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/counter/counter_order_lines.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/counter_totals.h"
#include "features/printing/paper_widgets.h"
#include "features/printing/receipt_document.h"
#include "features/printing/receipt_layout.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printed_pictures.h"
#include "support/run_task.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

// One line as the counter prices it: the lot's and the customer's parts of its discount.
struct ArithmeticLine {
    std::string unit;
    std::string quantity;
    std::string lot = "0";
    std::string customer = "0";
};

// What the counter and the receipt show of one order.
struct ArithmeticCase {
    const char* name;
    // The box of 50.0000 holds a 14 % VAT; with `stampOnTop` a 5 % stamp on net plus VAT is added on top.
    bool stampOnTop;
    ArithmeticLine line;
    bool delivered;
    std::vector<std::pair<const char*, const char*>> screenRows;
    const char* lineTotal;
    std::vector<const char*> lineNotes;
    // The receipt's line, its discount ("" for none), the table's last row (the lines before their
    // discounts), the rows under it in print order, and the change from the 200.00 handed over.
    const char* receiptLine;
    const char* receiptDiscount;
    const char* linesTotal;
    std::vector<std::pair<const char*, const char*>> receiptRows;
    const char* change;
};

const std::string kArithmeticFee = R"({"id":"fee-1","name":"Near","price":"15.0000"})";

// An order priced by the Main's quote builder, as the counter holds it after payment.
Json arithmeticOrder(const ArithmeticCase& c) {
    SaleCatalogueRecords records;
    if (!c.stampOnTop) records.kinds["catalog.product_tax_rules"].pop_back();
    const SaleCatalogueSnapshot catalogue = records.snapshot();
    const MainQuoteBuilder builder(catalogue, ProtocolInstant::parse("2024-05-01T09:30:00Z"));
    const BigInteger lot = Money(c.line.lot).units();
    const BigInteger customer = Money(c.line.customer).units();
    const auto part = [](const BigInteger& amount, const std::string& text) {
        return amount > 0 ? std::optional(text) : std::nullopt;
    };
    const QuotedSaleLine line = builder.line({.id = countedId(0x9, 1), .discount = moneyText(lot + customer),
                                              .saleQuantity = c.line.quantity, .stockId = kCentralStock,
                                              .packagingUnitId = c.line.unit,
                                              .customerDiscount = part(customer, c.line.customer),
                                              .lotDiscount = part(lot, c.line.lot),
                                              .lotPercent = part(lot, std::string("10"))});
    std::optional<DeliveryFee> fee;
    if (c.delivered) fee = DeliveryFee::fromJson(Json::parse(kArithmeticFee));
    const Json priced = builder
                            .order({.businessDate = "2024-05-01", .customerId = kCustomer, .deliveryFee = fee,
                                    .orderId = countedId(0x7, 1), .orderNumber = "MN-20240501-0001",
                                    .orderType = c.delivered ? "DELIVERY" : "PICK_UP"},
                                   {line})
                            .toJson();
    Json order = priced.at("order");
    order["status"] = "CLOSED";
    order["lines"] = priced.at("lines");
    order["lines"][0]["name"] = "Calmol";
    // Paid from a 200.00 note, as the Main records a cash share: what was handed over and the share it paid.
    order["receipt"] = {{"order", priced.at("order")},
                        {"lines", priced.at("lines")},
                        {"payments", Json::array({{{"id", countedId(0xc, 1)},
                                                   {"method", "CASH"},
                                                   {"amount", "200.0000"},
                                                   {"name", "Cash"},
                                                   {"kind", "CASH"},
                                                   {"share", priced.at("order").at("grand_total")}}})}};
    return order;
}

QStringList arithmeticTexts(const QWidget& page) {
    QStringList texts;
    for (const PaperText* text : page.findChildren<PaperText*>()) texts << text->text();
    return texts;
}

// The value printed right after the label.
QString printedAfter(const QStringList& texts, const QString& label) {
    const qsizetype at = texts.indexOf(label);
    return at < 0 ? QStringLiteral("<no %1>").arg(label) : texts.value(at + 1);
}

using SalesArithmeticTest = LookTest;

// Each case is sold through the quote builder and read as the counter shows it and as the receipt prints it:
// every amount at the two places money is shown; on the counter the lot and customer parts never exceed the
// discount they are part of, and a tax charged on top of the shelf's price is named on the line; on the
// receipt a line's amount before its discount less its discount row gives what the line came to.
TEST_F(SalesArithmeticTest, TheCounterAndTheReceiptAgreeWithTheOrdersArithmetic) {
    const std::vector<ArithmeticCase> cases = {
        {"tax included, a lot discount", false, {kBox, "1", "5.0000"}, false,
         {{"Net subtotal", "EGP 43.86"}, {"Discount before tax", "EGP -4.39"}, {"Includes lot discounts", "EGP -4.39"},
          {"Tax", "EGP 5.53"}, {"Total", "EGP 45.00"}},
         "EGP 45.00", {"Lot discount 10% -5.00"},
         "50.00", "-5.00", "50.00", {{"Discount :", "-5.00"}, {"Total :", "45.00"}, {"Tax :", "5.53"}}, "155.00"},
        {"a tax on top, a lot discount", true, {kBox, "1", "5.0000"}, false,
         {{"Net subtotal", "EGP 43.86"}, {"Discount before tax", "EGP -4.39"}, {"Includes lot discounts", "EGP -4.39"},
          {"Tax", "EGP 7.78"}, {"Total", "EGP 47.25"}},
         "EGP 47.25", {"Lot discount 10% -5.00", "Tax on top +2.25"},
         // The box is 52.50 with its stamp; the discount took 5.00 and the stamp on it.
         "52.50", "-5.25", "52.50", {{"Discount :", "-5.25"}, {"Total :", "47.25"}, {"Tax :", "7.78"}}, "152.75"},
        {"lot and customer discounts, a delivery fee", false, {kBox, "2", "10.0000", "4.5000"}, true,
         {{"Net subtotal", "EGP 87.72"}, {"Discount before tax", "EGP -12.72"}, {"Includes lot discounts", "EGP -8.77"},
          {"Includes customer discount", "EGP -3.95"}, {"Tax", "EGP 10.50"}, {"Delivery fee · Near", "EGP 15.00"},
          {"Total", "EGP 100.50"}},
         "EGP 85.50", {"Lot discount 10% -10.00 · customer -4.50"},
         "100.00", "-14.50", "100.00",
         {{"Delivery fees :", "15.00"}, {"Discount :", "-14.50"}, {"Total :", "100.50"}, {"Tax :", "10.50"}}, "99.50"},
        {"a tablet whose total has four decimals", true, {kTablet, "1"}, false,
         {{"Net subtotal", "EGP 2.19"}, {"Discount before tax", "EGP 0.00"}, {"Tax", "EGP 0.43"}, {"Total", "EGP 2.63"}},
         "EGP 2.63", {"Tax on top +0.13"},
         "2.63", "", "2.63", {{"Total :", "2.63"}, {"Tax :", "0.43"}}, "197.37"},
    };
    CounterView view;
    view.currency = "EGP";
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Json paid = arithmeticOrder(c);
        const CounterOrder order(paid);

        std::vector<std::string> screen;
        for (const CounterTotalsRow& row : counterTotals(view, order, false, std::nullopt))
            screen.push_back((row.label + QStringLiteral(": ") + row.value).toStdString());
        std::vector<std::string> expected;
        for (const auto& [label, value] : c.screenRows) expected.push_back(std::string(label) + ": " + value);
        EXPECT_EQ(screen, expected);
        ASSERT_EQ(order.lines().size(), 1u);
        const CounterOrderLine& line = order.lines().front();
        EXPECT_EQ(CounterScreenState::money(QStringLiteral("EGP"), QString::fromStdString(*line.lineTotal())).toStdString(),
                  c.lineTotal);
        std::vector<std::string> notes;
        for (const CounterLineNote& note : counterLineNotes(line)) notes.push_back(note.text.toStdString());
        EXPECT_EQ(notes, std::vector<std::string>(c.lineNotes.begin(), c.lineNotes.end()));

        const ReceiptDocument document = ReceiptDocument::fromOrder(paid, QStringLiteral("EGP"), std::nullopt);
        const std::unique_ptr<QWidget> page(receiptWidget(document, false, 384));
        const auto* table = page->findChild<QWidget*>(QStringLiteral("receipt-lines"));
        ASSERT_NE(table, nullptr);
        const QStringList cells = arithmeticTexts(*table);
        const bool discounted = *c.receiptDiscount != '\0';
        ASSERT_EQ(cells.size(), discounted ? 16 : 12) << cells.join(u'|').toStdString();
        EXPECT_EQ(cells[7].toStdString(), c.receiptLine);
        if (discounted) {
            EXPECT_EQ(cells[8].toStdString(), "Discount");
            EXPECT_EQ(cells[11].toStdString(), c.receiptDiscount);
        }
        EXPECT_EQ(cells[cells.size() - 4].toStdString(), "Lines total");
        EXPECT_EQ(cells.back().toStdString(), c.linesTotal);
        const QStringList shown = arithmeticTexts(*page);
        qsizetype previous = -1;
        for (const auto& [label, value] : c.receiptRows) {
            EXPECT_EQ(printedAfter(shown, QString::fromUtf8(label)).toStdString(), value) << label;
            EXPECT_GT(shown.indexOf(QString::fromUtf8(label)), previous) << label << " is out of its place";
            previous = shown.indexOf(QString::fromUtf8(label));
        }
        EXPECT_EQ(shown.contains(QStringLiteral("Discount :")), discounted);
        // Read down the paper, the lines, the fee and the discount add up to the total: nothing is taken twice.
        const auto printed = [&](const char* label) {
            const QString text = printedAfter(shown, QString::fromUtf8(label)).remove(u',');
            return shown.contains(QString::fromUtf8(label)) ? Money(text.toStdString()).units() : BigInteger(0);
        };
        const BigInteger total = printed("Total :");
        EXPECT_EQ(Money(std::string(c.linesTotal)).units() + printed("Delivery fees :") + printed("Discount :"), total);
        EXPECT_EQ(printedAfter(shown, QStringLiteral("Due :")), printedAfter(shown, QStringLiteral("Total :")) + " EGP");
        // A cash receipt says what was handed over and what went back.
        EXPECT_EQ(printedAfter(shown, QStringLiteral("Cash :")), printedAfter(shown, QStringLiteral("Total :")));
        EXPECT_EQ(printedAfter(shown, QStringLiteral("Cash received :")).toStdString(), "200.00");
        EXPECT_EQ(printedAfter(shown, QStringLiteral("Change to give back :")).toStdString(), c.change);
        for (const bool arabic : {false, true}) {
            const QString name = QStringLiteral("receipt-arithmetic-%1-%2").arg(&c - cases.data()).arg(arabic ? "ar" : "en");
            EXPECT_TRUE(savePrinted(runTask(renderReceipt(document, arabic, 384)), name));
        }
    }
}

}  // namespace
}  // namespace tovera::test
