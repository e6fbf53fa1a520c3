/*
 * Checks the cash arithmetic of a closed shift on small hand-built shifts. The helpers turn short
 * texts into a ClosingShift, and expectFigures compares five of its results as wire texts, then
 * tests the balance that ties the drawer figures together. The cases run from a full worked shift
 * through the edges to supplier cash. Payouts and supplier cash appear both in the cash row and in
 * their own lists, and each case here states the same sum in both places.
 */
#include "protocol/reports/closing_shift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovera {
namespace {

ReportAmount amount(const char* text) { return ReportAmount::parse(text); }

// The defaults leave every column after collected at zero, so a case names just what it needs. All
// five columns share one type, so a swapped pair would still compile.
ShiftMethod method(const char* name, const char* collected, const char* refunds = "0",
                   const char* customerPayments = "0", const char* payouts = "0", const char* supplierCash = "0") {
    return ShiftMethod(name, amount(collected), amount(refunds), amount(customerPayments), amount(payouts),
                       amount(supplierCash));
}

ShiftPayout payout(const char* value) { return ShiftPayout("Mona", "12:00", amount(value), std::nullopt); }

ClosingShift shift(std::vector<ShiftMethod> methods, std::vector<ShiftPayout> payouts = {},
                   std::vector<ShiftSupplierCash> supplierCash = {}) {
    return ClosingShift("2024-03-01", "08:00", "16:00", std::move(methods), std::move(payouts), true,
                        std::move(supplierCash));
}

struct Figures {
    const char* total;
    const char* cashTaken;
    const char* expectedCash;
    const char* fromOpeningCash;
    const char* cashCustomerPayments;
};

void expectFigures(const ClosingShift& closing, const Figures& figures) {
    EXPECT_EQ(closing.total().toWire(), figures.total);
    EXPECT_EQ(closing.cashTaken().toWire(), figures.cashTaken);
    EXPECT_EQ(closing.expectedCash().toWire(), figures.expectedCash);
    EXPECT_EQ(closing.fromOpeningCash().toWire(), figures.fromOpeningCash);
    EXPECT_EQ(closing.cashCustomerPayments().toWire(), figures.cashCustomerPayments);
    // At most one side of the drawer is above zero, and together they make the balance.
    EXPECT_EQ(closing.expectedCash() - closing.fromOpeningCash(),
              closing.cashTaken() - closing.payoutTotal() - closing.supplierCashTotal());
}

TEST(ClosingShift, WorkedExample) {
    // Cash nets 1500 - 100 - 300 - 250 = 850; the 200 of customer payments is not added. Card's
    // 900 brings the total to 1750. Cash taken is 1500 - 100 = 1400, and the drawer should hold
    // 1400 - 300 - 250 = 850.
    const ClosingShift closing = shift({method("Cash", "1500.00", "100.00", "200.00", "300.00", "250.00"),
                                        method("Card", "900.00")},
                                       {payout("100.00"), payout("200.00")},
                                       {ShiftSupplierCash("Pharma Co", {{amount("250.00"), "INV-1", "09:30"}})});
    EXPECT_EQ(closing.payoutTotal().toWire(), "300.00");
    EXPECT_EQ(closing.methods()[0].net().toWire(), "850.00");
    expectFigures(closing, {"1750.00", "1400.00", "850.00", "0.00", "200.00"});
    EXPECT_EQ(closing.shiftId(), "2024-03-01/08:00-16:00");
}

TEST(ClosingShift, DrawerFiguresAtTheEdges) {
    // A negative balance moves to the other side: 30 less 50 refunded is -20, so expected cash is
    // 0.00 and 20.00 comes from the opening cash. A balance of exactly zero leaves both at 0.00.
    // Drawer figures come from the first row named exactly "Cash", while the total still adds both
    // rows: 10 + 99 = 109.
    const struct {
        const char* name;
        ClosingShift closing;
        Figures figures;
    } cases[] = {
        {"no rows", shift({}), {"0.00", "0.00", "0.00", "0.00", "0.00"}},
        {"card only", shift({method("Card", "120.00", "20.00")}), {"100.00", "0.00", "0.00", "0.00", "0.00"}},
        {"refunds above cash taken", shift({method("Cash", "30.00", "50.00")}),
         {"-20.00", "-20.00", "0.00", "20.00", "0.00"}},
        {"payouts above cash taken", shift({method("Cash", "300.00", "0", "0", "500.00")}, {payout("500.00")}),
         {"-200.00", "300.00", "0.00", "200.00", "0.00"}},
        {"payouts equal cash taken", shift({method("Cash", "300.00", "0", "0", "300.00")}, {payout("300.00")}),
         {"0.00", "300.00", "0.00", "0.00", "0.00"}},
        {"lower-case cash is another method", shift({method("cash", "40.00", "0", "10.00")}),
         {"40.00", "0.00", "0.00", "0.00", "0.00"}},
        {"the first cash row counts", shift({method("Cash", "10.00", "0", "1.00"), method("Cash", "99.00")}),
         {"109.00", "10.00", "10.00", "0.00", "1.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFigures(c.closing, c.figures);
    }
}

TEST(ClosingShift, SupplierCashCountsOnceAndLowersTheTotal) {
    const ShiftSupplierCash supplier("Pharma Co", {{amount("10.00"), "INV-1", "09:00"},
                                                   {amount("20.50"), "INV-2", "10:00"},
                                                   {amount("5.00"), "INV-3", "11:00"}});
    EXPECT_EQ(supplier.total().toWire(), "35.50");
    EXPECT_EQ(ShiftSupplierCash("Empty", {}).total(), ReportAmount::zero());
    // The 35.50 stands in the row and in the list, yet comes off once: 100.00 - 35.50 = 64.50.
    const ClosingShift closing =
        shift({method("Cash", "100.00", "0", "0", "0", "35.50")}, {}, {supplier});
    EXPECT_EQ(closing.supplierCashTotal().toWire(), "35.50");
    expectFigures(closing, {"64.50", "100.00", "64.50", "0.00", "0.00"});
}

}  // namespace
}  // namespace tovera
