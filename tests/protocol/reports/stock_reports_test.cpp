/*
 * Checks the decoding of the transfers, receiving and expiration answers, and the language choice
 * for a lot's name. Builders return complete valid answers; the tests read them back through
 * fromJson and then give expectRefusals a table of changes with the message each must cause.
 * Several members are read leniently while their neighbours are strict, and the tests fix which is
 * which. Where a row breaks two members, the expected message shows the one read first.
 */
#include "protocol/reports/stock_reports.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/mutation_table.h"

namespace tovera {
namespace {

using test::expectRefusals;

Json quantityValue() { return Json{{"quantity", "2"}, {"value", "10.00"}}; }

Json transfersAnswer() {
    // The date is a leap day, valid because 2024 is a leap year; the refusal table uses the day
    // after it, which does not exist.
    Json line = Json::parse(R"({"transfer_number": "T-1", "date": "2024-02-29", "name": "Aspirin",
        "unit_name": "Box", "from_branch": "North", "to_branch": "South"})");
    // All six stages share one shape, a quantity and a value, and each must be present: the table
    // below removes on_the_way and expects a refusal.
    for (const char* key : {"requested", "approved", "received", "on_the_way", "returned", "difference"}) {
        line[key] = quantityValue();
    }
    // A negative value sets the difference apart from the other five stages, so the check on it
    // cannot pass by reading one of them.
    line["difference"]["value"] = "-1.5";
    Json answer = Json::parse(R"({"totals": {"approved_value": "100", "received_value": "90",
        "difference_value": "-10"},
        "routes": [{"from_branch": "North", "to_branch": "South", "approved_value": "100", "received_value": "90",
                    "approved_quantity": "5", "received_quantity": "4.5"}]})");
    answer["lines"] = Json::array({line});
    return answer;
}

TEST(TransfersReport, DecodesTotalsRoutesAndLines) {
    const TransfersReport report = TransfersReport::fromJson(transfersAnswer());
    EXPECT_EQ(report.differenceValue().toWire(), "-10.00");
    EXPECT_EQ(report.routes()[0].fromBranch(), "North");
    EXPECT_EQ(report.routes()[0].receivedValue().toWire(), "90.00");
    const TransferLine& line = report.lines()[0];
    EXPECT_EQ(line.transferNumber(), "T-1");
    // The quantity stays the text "2", while the value beside it becomes an amount: "-1.5" is
    // written back as "-1.50".
    EXPECT_EQ(line.onTheWay().quantity(), "2");
    EXPECT_EQ(line.difference().value().toWire(), "-1.50");
}

TEST(TransfersReport, RefusalsInReadingOrder) {
    // Totals, routes and lines all take part, so one bad line refuses the whole report. Numbers in
    // place of texts, exponents and decimal commas are refused.
    expectRefusals(transfersAnswer(), TransfersReport::fromJson, {
        {[](Json& a) { a.erase("totals"); }, "Expected object totals"},
        {[](Json& a) { a["totals"]["difference_value"] = 1; }, "Expected string difference_value"},
        {[](Json& a) { a["routes"][0]["approved_quantity"] = "1e2"; }, "Expected quantity approved_quantity"},
        {[](Json& a) { a["lines"][0]["date"] = "2024-02-30"; }, "Invalid calendar date"},
        {[](Json& a) { a["lines"][0].erase("on_the_way"); }, "Expected object on_the_way"},
        {[](Json& a) { a["lines"][0]["returned"]["value"] = "1,0"; }, "Expected an amount, got 1,0"},
        {[](Json& a) { a["lines"] = Json::array({1}); }, "Expected objects in lines"},
    });
}

Json receivingAnswer() {
    return Json::parse(R"({"totals": {"total_value": "500", "average_cost": "12.5"}, "source": "TRANSFER",
        "products": [{"product_id": "p1", "name": "Aspirin", "unit_name": "Box", "category": "PAIN",
                      "quantity": "40", "average_cost": "12.5", "total_value": "500"}]})");
}

TEST(ReceivingReport, DecodesTheSourceLeniently) {
    const ReceivingReport report = ReceivingReport::fromJson(receivingAnswer());
    EXPECT_EQ(report.source(), ReceivingSource::transfer);
    EXPECT_EQ(report.averageCost().toWire(), "12.50");
    EXPECT_EQ(report.products()[0].productId(), "p1");
    EXPECT_EQ(report.products()[0].quantity(), "40");
    // Only the exact text "TRANSFER" gives the transfer source; lower case and unknown words fall
    // back to supplier without an error.
    for (const char* other : {"transfer", "SUPPLIER", "ANY"}) {
        Json answer = receivingAnswer();
        answer["source"] = other;
        EXPECT_EQ(ReceivingReport::fromJson(answer).source(), ReceivingSource::supplier) << other;
    }
    // The leniency covers the word, not the member: an answer without source is still refused.
    expectRefusals(receivingAnswer(), ReceivingReport::fromJson, {
        {[](Json& a) { a.erase("source"); }, "Expected string source"},
        {[](Json& a) { a["totals"].erase("average_cost"); }, "Expected string average_cost"},
        {[](Json& a) { a["products"][0]["category"] = nullptr; }, "Expected string category"},
    });
}

TEST(ReceivingEntries, DecodesTheEntriesOfOneProduct) {
    // The product is an object from which the name is read, so a bare string in its place is
    // refused below. Dates of entries are checked as calendar dates and need two-digit months.
    const Json answer = Json::parse(R"({"product": {"name": "Aspirin"},
        "entries": [{"reference": "R-1", "date": "2024-03-01", "received_by": "Mona", "from_name": "Pharma Co",
                     "unit_name": "Box", "quantity": "10", "unit_cost": "2.5", "total_cost": "25"}]})");
    const ReceivingEntries entries = ReceivingEntries::fromJson(answer);
    EXPECT_EQ(entries.productName(), "Aspirin");
    EXPECT_EQ(entries.entries()[0].date(), "2024-03-01");
    EXPECT_EQ(entries.entries()[0].fromName(), "Pharma Co");
    EXPECT_EQ(entries.entries()[0].totalCost().toWire(), "25.00");
    expectRefusals(answer, ReceivingEntries::fromJson, {
        {[](Json& a) { a["product"] = "Aspirin"; }, "Expected object product"},
        {[](Json& a) { a["entries"][0]["date"] = "2024-3-01"; }, "Expected calendar date"},
        {[](Json& a) { a["entries"][0]["received_by"] = 1; }, "Expected string received_by"},
    });
}

// Several members hold the wrong type on purpose: a number for name_ar and branch_id, and a text
// for month_only. The lot must still decode. The days agree with the report's date: expiry on 1
// February is 12 days before 13 February, hence -12.
Json expiryLot() {
    return Json::parse(R"({"lot_id": "L1", "branch_name": "North", "name": "Aspirin", "name_ar": 5,
        "unit_name": "Box", "category": "PAIN", "receipt_number": null, "quantity": "3", "cost": "7.5",
        "received_at": "2024-01-01", "expiry_date": "2024-02-01", "month_only": "true", "days_left": -12,
        "status": "EXPIRED", "branch_batch_stock_id": "b1", "branch_id": 7})");
}

Json expirationAnswer() {
    // All three groups are present even though at_risk has no lots, since a missing group is
    // refused. A week carries its figures under flat keys, one value and one count per status.
    Json answer = Json::parse(R"({"today": "2024-02-13",
        "groups": {"expired": {"lots": 1, "value": "7.5"}, "at_risk": {"lots": 0, "value": "0"},
                   "expiry_soon": {"lots": 2, "value": "3"}},
        "weeks": [{"week_start": "2024-02-12", "expired_value": "7.5", "at_risk_value": "0",
                   "expiry_soon_value": "3", "expired_lots": 1, "at_risk_lots": 0, "expiry_soon_lots": 2}]})");
    answer["lots"] = Json::array({expiryLot()});
    return answer;
}

TEST(ExpirationReport, DecodesGroupsWeeksAndLots) {
    const ExpirationReport report = ExpirationReport::fromJson(expirationAnswer());
    EXPECT_EQ(report.groups().at(ExpiryStatus::expirySoon).lots(), 2);
    // The flat keys of a week end up in two maps keyed by status, one for values and one for
    // counts; at() would throw if a status had been left out.
    EXPECT_EQ(report.weeks()[0].values().at(ExpiryStatus::expired).toWire(), "7.50");
    EXPECT_EQ(report.weeks()[0].lots().at(ExpiryStatus::expirySoon), 2);
    const ExpiryLot& lot = report.lots()[0];
    EXPECT_EQ(lot.daysLeft(), -12);
    EXPECT_EQ(lot.status(), ExpiryStatus::expired);
    EXPECT_FALSE(lot.monthOnly());  // the text "true" is not true
    EXPECT_FALSE(lot.nameAr());     // a number reads as no name
    // Like the name, the numeric branch id is dropped without a refusal. The receipt number is
    // stricter: null is accepted, but a number is refused below.
    EXPECT_FALSE(lot.branchId());
    EXPECT_EQ(lot.branchBatchStockId(), "b1");
    EXPECT_FALSE(lot.receiptNumber());
    EXPECT_EQ(lot.cost().toWire(), "7.50");

    Json answer = expirationAnswer();
    // The JSON boolean true is what sets the flag.
    answer["lots"][0]["month_only"] = true;
    answer["lots"][0]["status"] = "AT_RISK";
    EXPECT_TRUE(ExpirationReport::fromJson(answer).lots()[0].monthOnly());
    EXPECT_EQ(ExpirationReport::fromJson(answer).lots()[0].status(), ExpiryStatus::atRisk);
}

TEST(ExpirationReport, RefusalsInReadingOrder) {
    // The groups are read before today, as the first row shows by breaking both. Unlike the
    // receiving source, an unknown status is refused, and case counts: "expired" is not "EXPIRED".
    // Lot counts must be integers, not texts.
    expectRefusals(expirationAnswer(), ExpirationReport::fromJson, {
        {[](Json& a) { a["groups"] = nullptr; a.erase("today"); }, "Expected object groups"},
        {[](Json& a) { a.erase("today"); }, "Expected string today"},
        {[](Json& a) { a["groups"].erase("at_risk"); }, "Expected object at_risk"},
        {[](Json& a) { a["groups"]["expiry_soon"].erase("value"); }, "Expected string value"},
        {[](Json& a) { a["groups"]["expired"]["lots"] = "1"; }, "Expected integer lots"},
        {[](Json& a) { a["weeks"][0]["at_risk_lots"] = "3"; }, "Expected integer at_risk_lots"},
        {[](Json& a) { a["weeks"][0]["expiry_soon_value"] = nullptr; }, "Expected string expiry_soon_value"},
        {[](Json& a) { a["lots"][0]["status"] = "expired"; }, "Expiry status expired"},
        {[](Json& a) { a["lots"][0]["receipt_number"] = 3; }, "Expected nullable string receipt_number"},
        {[](Json& a) { a["lots"][0]["category"] = 3; }, "Expected string category"},
        {[](Json& a) { a["lots"][0]["expiry_date"] = "2024-02-30"; }, "Invalid calendar date"},
    });
}

TEST(ExpiryLot, NameInTheChosenLanguage) {
    // Builds a lot in which just the second name varies, so each result below depends on that name
    // and the flag.
    const auto lot = [](std::optional<std::string> nameAr) {
        return ExpiryLot(std::nullopt, std::nullopt, "L1", "North", "Aspirin", "Box", "1", "2024-01-01",
                         "2024-02-01", std::move(nameAr), std::nullopt, ReportAmount::zero(), false, 3,
                         ExpiryStatus::atRisk);
    };
    // The name comes back byte for byte, with its multi-byte UTF-8 characters intact.
    EXPECT_EQ(lot("\xD8\xA3\xD8\xB3\xD8\xA8\xD8\xB1\xD9\x8A\xD9\x86").nameIn(true), "\xD8\xA3\xD8\xB3\xD8\xA8\xD8\xB1\xD9\x8A\xD9\x86");
    // A name of nothing but spaces counts as absent, so the lot falls back to its main name
    // instead of showing a blank.
    EXPECT_EQ(lot("  ").nameIn(true), "Aspirin");
    EXPECT_EQ(lot(std::nullopt).nameIn(true), "Aspirin");
    // With the flag off the second name is ignored even when it is filled in.
    EXPECT_EQ(lot("x").nameIn(false), "Aspirin");
    EXPECT_EQ(wireText(ExpiryStatus::expirySoon), "EXPIRY_SOON");
}

}  // namespace
}  // namespace tovera
