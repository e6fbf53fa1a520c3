/*
 * Checks how bills, bill pages, bills due and aged payables are read from JSON answers. fromJson
 * takes what has the right type and gives a default for the rest, so a partly malformed answer
 * still yields an object. Money stays as the text that was sent, and counts are cut to whole
 * numbers. The tests also pin rules computed from the fields that were read, above all when a bill
 * is payable.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/bills.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

TEST(Bill, AnEmptyAnswerIsABillOfDefaults) {
    const Bill bill = Bill::fromJson(parseJsonText("{}"));
    // The fields are joined, so the sum is empty only if each one is. A failure prints whatever
    // text slipped in.
    EXPECT_EQ(bill.id + bill.number + bill.supplier.id + bill.supplier.name + bill.source + bill.billDate +
                  bill.netTotal + bill.vatTotal + bill.total + bill.status + bill.paid + bill.outstanding +
                  bill.vatBasis,
              "");
    // Optional fields have to be absent, not merely empty, so that "not sent" can be told from an
    // empty text.
    EXPECT_FALSE(bill.branchId || bill.invoiceNumber || bill.invoiceDate || bill.dueDate ||
                 bill.withholdingTypeSnapshot || bill.paperTotal || bill.holdReason || bill.note ||
                 bill.declineReason || bill.reverseReason || bill.createdByName || bill.approvedByName ||
                 bill.overdueDays || bill.approvalLimit || bill.entryNumber);
    EXPECT_FALSE(bill.vatDeductible || bill.onHold || bill.payable() || bill.fromReceipt());
    EXPECT_FALSE(bill.paperGap);
    // The due basis is an object even for an empty answer; only the number inside it is absent.
    EXPECT_FALSE(bill.dueBasis.paymentDays);
    EXPECT_TRUE(bill.lines.empty() && bill.payments.empty());
}

TEST(Bill, ReadsAReceiptBillWithItsNestedParts) {
    const Bill bill = Bill::fromJson(parseJsonText(R"({
        "id": "b1", "number": "BL-12", "supplier": {"id": "s1", "name": "Delta"}, "branchId": "br1",
        "source": "RECEIPT", "invoiceNumber": "INV-9", "billDate": "2024-03-01", "dueDate": "2024-03-31",
        "netTotal": "100.0000", "vatTotal": "14.0000", "total": "114.0000", "withholdingTypeSnapshot": "SUPPLIES",
        "vatDeductible": true, "paperTotal": "120.0000", "status": "PARTLY_PAID", "paid": "14.0000",
        "outstanding": "100.0000", "overdueDays": 3.9, "receiptId": "r1",
        "statusBasis": {"approval": {"approvalLimit": "5000.0000"}, "due": {"paymentDays": 30, "dueDate": "x"},
                        "vat": {"basis": "deductible"}, "paper": {"kind": "SHORT", "amount": "6.0000"}},
        "lines": [{"id": "l1", "lineNo": 2, "account": {"name": "Stock", "code": "1300"}, "net": "100.0000",
                   "vat": "14.0000", "paidQuantity": "10", "asset": {"id": "a1", "number": "FA-1"},
                   "fixedAsset": {}},
                  {"id": "l2", "fixedAsset": true}, 7],
        "payments": [{"id": "p1", "number": "PAY-1", "amount": "14.0000", "withholding": null}],
        "entry": {"number": "JE-4"}, "reversalEntry": {"number": "JE-5"}})"));
    EXPECT_EQ(bill.supplier.name, "Delta");
    EXPECT_TRUE(bill.fromReceipt());
    EXPECT_TRUE(bill.vatDeductible);
    // 3.9 days is cut to 3, not rounded to 4.
    EXPECT_EQ(bill.overdueDays, 3);
    // The limit sits two levels down, in statusBasis.approval, and is lifted onto the bill.
    EXPECT_EQ(bill.approvalLimit, "5000.0000");
    EXPECT_EQ(bill.dueBasis.paymentDays, 30);
    EXPECT_EQ(bill.vatBasis, "deductible");
    ASSERT_TRUE(bill.paperGap);
    EXPECT_TRUE(bill.paperGap->isShort);
    EXPECT_EQ(bill.paperGap->amount, "6.0000");
    ASSERT_EQ(bill.lines.size(), 3u);
    EXPECT_EQ(bill.lines[0].lineNo, 2);
    EXPECT_EQ(bill.lines[0].accountCode, "1300");
    EXPECT_EQ(bill.lines[0].assetNumber, "FA-1");
    // What counts is that fixedAsset is an object: the empty one on the first line means yes,
    // while a bare true on the second means no.
    EXPECT_TRUE(bill.lines[0].fixedAsset);
    EXPECT_FALSE(bill.lines[1].fixedAsset);
    // The stray 7 in the list turns into a line of defaults, numbered 0, so the other lines keep
    // their positions.
    EXPECT_EQ(bill.lines[2].id + bill.lines[2].net, "");
    EXPECT_EQ(bill.lines[2].lineNo, 0);
    ASSERT_EQ(bill.payments.size(), 1u);
    EXPECT_FALSE(bill.payments[0].withholding);
    // The number comes from entry; the reversal entry JE-5 in the same answer does not replace it.
    EXPECT_EQ(bill.entryNumber, "JE-4");
    // Part paid, not held and 100.0000 still owed, so more can be paid.
    EXPECT_TRUE(bill.payable());
}

TEST(Bill, MistypedMembersTakeTheirDefaults) {
    const Bill bill = Bill::fromJson(parseJsonText(R"({
        "overdueDays": "3", "vatDeductible": "true", "onHold": 1, "supplier": "Delta", "lines": {"id": "l1"},
        "statusBasis": {"paper": {}, "due": []}, "entry": "JE-4"})"));
    // The text "3" is not read as a number, and below neither "true" nor 1 is read as a boolean.
    EXPECT_FALSE(bill.overdueDays);
    EXPECT_FALSE(bill.vatDeductible || bill.onHold);
    EXPECT_EQ(bill.supplier.name, "");
    EXPECT_TRUE(bill.lines.empty());
    // An empty paper object still means there is a gap, only without a kind or amount. When paper
    // is a string, as in the check further down, there is no gap at all.
    ASSERT_TRUE(bill.paperGap);
    EXPECT_FALSE(bill.paperGap->isShort);
    EXPECT_EQ(bill.paperGap->amount, "");
    EXPECT_FALSE(bill.dueBasis.paymentDays);
    EXPECT_FALSE(bill.entryNumber);
    EXPECT_FALSE(Bill::fromJson(parseJsonText(R"({"statusBasis": {"paper": "SHORT"}})")).paperGap);
    EXPECT_FALSE(Bill::fromJson(parseJsonText(R"({"statusBasis": {"paper": {"kind": "OVER"}}})")).paperGap->isShort);
}

TEST(Bill, PayableOnlyWhenConfirmedOrPartPaidNotHeldAndOwingSomething) {
    const struct {
        const char* status;
        bool onHold;
        const char* outstanding;
        // The first two rows differ from the refused ones in one thing each: the amount is zero,
        // negative or empty, the bill is held, or its status is another one. Lower-case
        // "confirmed" counts as another status.
        bool payable;
    } cases[] = {{"CONFIRMED", false, "0.0100", true},   {"PARTLY_PAID", false, "12", true},
                 {"CONFIRMED", false, "0.0000", false},  {"CONFIRMED", false, "-5.0000", false},
                 {"CONFIRMED", false, "", false},        {"CONFIRMED", true, "10.0000", false},
                 {"PAID", false, "10.0000", false},      {"WAITING_APPROVAL", false, "10.0000", false},
                 {"confirmed", false, "10.0000", false}};
    for (const auto& c : cases) {
        Json answer = {{"status", c.status}, {"onHold", c.onHold}, {"outstanding", c.outstanding}};
        EXPECT_EQ(Bill::fromJson(answer).payable(), c.payable) << c.status << " " << c.outstanding;
    }
}

TEST(BillPage, ReadsBillsAndTheirCount) {
    const BillPage page = BillPage::fromJson(parseJsonText(R"({"items": [{"id": "b1"}, null], "total": 250.5})"));
    // The null item is kept as a bill of defaults, so the page has as many bills as the answer had
    // items.
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].id, "b1");
    EXPECT_EQ(page.items[1].id, "");
    EXPECT_EQ(page.total, 250);
    // When items is not a list the page is empty, with no attempt to read the text as a bill.
    EXPECT_TRUE(BillPage::fromJson(parseJsonText(R"({"items": "b1", "total": "3"})")).items.empty());
}

TEST(BillsDue, ReadsTotalsHoldsAndWaitingBills) {
    const BillsDue due = BillsDue::fromJson(parseJsonText(R"({
        "through": "2024-03-31", "today": "2024-03-10", "total": 3,
        "totals": {"leftToPay": "500.0000", "overdue": {"count": 1, "leftToPay": "200.0000"}},
        "noDueDate": {"count": 2.0, "total": "90.0000"}, "basis": {"x": "y"},
        "items": [{"billId": "b1", "number": "BL-1", "supplier": {"id": "s1", "name": "Delta"},
                   "dueDate": "2024-03-05", "daysLate": 5, "leftToPay": "200.0000",
                   "onHold": {"reason": "disputed"}},
                  {"billId": "b2", "dueIn": 4.2, "onHold": true},
                  {"billId": "b3", "onHold": {"reason": 5}},
                  {"billId": "b4", "onHold": null}],
        "waitingApproval": [{"number": "BL-9", "supplier": {"id": "s2", "name": "Nile"}, "total": "7000.0000"}, 1]})"));
    EXPECT_EQ(due.today, "2024-03-10");
    // The total is taken from the answer, not counted: it says 3 although four items follow.
    EXPECT_EQ(due.total, 3);
    EXPECT_EQ(due.leftToPay, "500.0000");
    EXPECT_EQ(due.overdueCount, 1);
    EXPECT_EQ(due.overdueLeftToPay, "200.0000");
    EXPECT_EQ(due.noDueDateCount, 2);
    EXPECT_EQ(due.noDueDateTotal, "90.0000");
    ASSERT_EQ(due.items.size(), 4u);
    EXPECT_EQ(due.items[0].supplier.name, "Delta");
    EXPECT_EQ(due.items[0].daysLate, 5);
    // A hold reason exists only when onHold is an object. A reason of the wrong type, as on the
    // third item, gives empty text, so the bill still shows as held; a bare true or null gives no
    // reason.
    EXPECT_EQ(due.items[0].holdReason, "disputed");
    EXPECT_EQ(due.items[1].dueIn, 4);
    EXPECT_FALSE(due.items[1].holdReason);
    EXPECT_EQ(due.items[2].holdReason, "");
    EXPECT_FALSE(due.items[3].holdReason);
    ASSERT_EQ(due.waitingApproval.size(), 2u);
    // A waiting bill keeps just the supplier's name, unlike the items above, which keep the id as
    // well.
    EXPECT_EQ(due.waitingApproval[0].supplier, "Nile");
    EXPECT_EQ(due.waitingApproval[0].total, "7000.0000");
    EXPECT_EQ(due.waitingApproval[1].number, "");
}

TEST(AgedPayables, TheTotalsRowNamesNoSupplierAndOnlyTextExplanationsAreKept) {
    const AgedPayables aged = AgedPayables::fromJson(parseJsonText(R"({
        "asOf": "2024-03-10",
        "rows": [{"supplier": {"id": "s1", "name": "Delta"}, "notDue": "10.0000", "d1_30": "1.0000",
                  "d31_60": "2.0000", "d61_90": "3.0000", "over90": "4.0000", "noDueDate": "5.0000",
                  "creditsNotUsed": "-6.0000", "total": "19.0000"}],
        "totals": {"supplier": {"id": "s1", "name": "Delta"}, "total": "19.0000"},
        "basis": {"daysLate": "days past the due date", "count": 3, "total": "all bills"},
        "ledgerCheck": {"difference": "0.0000", "basis": "x"}})"));
    ASSERT_EQ(aged.rows.size(), 1u);
    EXPECT_EQ(aged.rows[0].supplier.id, "s1");
    EXPECT_EQ(aged.rows[0].d61_90, "3.0000");
    // Unused credits are negative and lower the row's total: 10 + 1 + 2 + 3 + 4 + 5 - 6 = 19.
    EXPECT_EQ(aged.rows[0].creditsNotUsed, "-6.0000");
    // The answer does name a supplier in its totals, but it is left out, so the sum over all
    // suppliers can't be taken for one supplier's row.
    EXPECT_EQ(aged.totals.supplier.id + aged.totals.supplier.name, "");
    EXPECT_EQ(aged.totals.total, "19.0000");
    // The explanation for count is the number 3 and is dropped, so basisOf finds nothing for that
    // key.
    const std::vector<std::pair<std::string, std::string>> basis = {{"daysLate", "days past the due date"},
                                                                    {"total", "all bills"}};
    EXPECT_EQ(aged.basis, basis);
    EXPECT_EQ(aged.basisOf("total"), "all bills");
    EXPECT_FALSE(aged.basisOf("count"));
    EXPECT_EQ(aged.ledgerDifference, "0.0000");
    // A basis that is a list and a ledger check that is a number both read as missing.
    const AgedPayables empty = AgedPayables::fromJson(parseJsonText(R"({"basis": [], "ledgerCheck": 5})"));
    EXPECT_TRUE(empty.rows.empty() && empty.basis.empty());
    EXPECT_FALSE(empty.ledgerDifference);
}

}  // namespace
}  // namespace tovera
