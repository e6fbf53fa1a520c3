/*
 * Checks how MainReportSource turns stored order, return and customer payment documents, together
 * with installed checkpoint rows, into the sales and refunds a report counts. The first tests call
 * its static share and naming rules directly; the later ones write documents or rows to a seeded
 * database, run a fresh read and compare amounts, names and times as text. Where a read should
 * fail, its exact message is compared instead. One test puts the schema back to an earlier
 * user_version and reopens the database, so that the upgrade has to rebuild the report columns.
 * The last tests close sales through the payment fixture rather than writing documents by hand.
 * Within a test the storage is shared, so documents stay in place for later reads unless a step
 * replaces or deletes them.
 */
#include "main_runtime/reports/main_report_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/reports/main_reports.h"
#include "main_runtime/sales/payment_fixture.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// Stored amounts carry four decimals and the expectations two. The comparisons below hold because
// equality is by value, so a stored 120.0000 equals amount("120.00").
ReportAmount amount(const char* text) { return ReportAmount::parse(text); }

// A payment's id, name, share and time, as one text per payment.
std::vector<std::string> paymentsOf(const ReportOrder& order) {
    std::vector<std::string> texts;
    for (const ReportPayment& payment : order.payments) {
        // The time is kept exactly as it was written, not normalized, so "2025-03-01 10:05:00+00"
        // and the T...Z form stay distinct. A payment without a time shows "-".
        texts.push_back(payment.id + " " + payment.name + " " + payment.share.toWire() + " " +
                        (payment.at ? payment.at->text() : "-"));
    }
    return texts;
}

// A refund's lines as "name amount" texts, in the order the source gave them, so that one
// comparison checks names, amounts and order together.
std::vector<std::string> linesOf(const ReportRefund& refund) {
    std::vector<std::string> texts;
    for (const ReportRefundLine& line : refund.lines) texts.push_back(line.methodName + " " + line.amount.toWire());
    return texts;
}

// The change is what was paid beyond the total. It is taken from cash payments from the first on,
// each down to zero at most, and payments by other methods are left as they are. Payment order is
// kept in the result.
TEST(SharesOfTest, ChangeComesOutOfCashPaymentsInOrderAndTheRestIsDropped) {
    struct Case {
        const char* name;
        const char* total;
        std::vector<ShiftPaymentShare> payments;
        std::vector<std::string> shares;
    };
    // These payments carry no time, since sharesOf works from the amounts, the methods and the
    // order alone.
    const auto pay = [](const char* id, const char* method, const char* paid) {
        return ShiftPaymentShare{amount(paid), std::nullopt, id, method};
    };
    // Traced: 100 + 50 - 120 leaves 30.00 of change, so cash falls to 70.00. With 5 + 3 + 4
    // against 10, the 2.00 comes off c1 alone. With 60 + 10 against 50, the change is 20.00 but
    // cash covers only 10.00, so cash ends at zero, the card keeps 60.00 and the shares add up to
    // more than the total.
    const Case cases[] = {
        {"cash and card over the total", "120.00", {pay("c", "CASH", "100.00"), pay("v", "CARD", "50.00")},
         {"c Cash 70.00", "v Other payment 50.00"}},
        {"two cash payments", "10.00", {pay("v", "VISA", "5.00"), pay("c1", "CASH", "3.00"), pay("c2", "CASH", "4.00")},
         {"v Other payment 5.00", "c1 Cash 1.00", "c2 Cash 4.00"}},
        {"change beyond all cash", "50.00", {pay("v", "CARD", "60.00"), pay("c", "CASH", "10.00")},
         {"v Other payment 60.00", "c Cash 0.00"}},
        {"exact", "7.00", {pay("c", "CASH", "7.00")}, {"c Cash 7.00"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shares;
        for (const ReportPayment& share : MainReportSource::sharesOf(amount(c.total), c.payments)) {
            shares.push_back(share.id + " " + share.name + " " + share.share.toWire());
        }
        EXPECT_EQ(shares, c.shares) << c.name;
    }
}

// A stored name wins over the method, even where the two disagree, as "Visa" on CASH shows.
// Without a name there are two outcomes here: CASH becomes "Cash" and CARD becomes "Other
// payment".
TEST(MethodOfTest, AMissingNameFollowsTheMethod) {
    EXPECT_EQ(MainReportSource::methodOf("Visa", "CASH"), "Visa");
    EXPECT_EQ(MainReportSource::methodOf(std::nullopt, "CASH"), "Cash");
    EXPECT_EQ(MainReportSource::methodOf(std::nullopt, "CARD"), "Other payment");
}

// The default lower bound of the reads. It is inclusive: orders dated exactly on this day are
// expected back.
const std::string kFrom = "2025-03-01";

// A receipt payment without "share" or "name", which makes the source work the share out from the
// amount. Tests that need stored shares add those members afterwards.
Json payment(const std::string& id, const char* method, const char* paid, const char* at = "2025-03-01T10:00:00Z") {
    return Json{{"id", id}, {"method", method}, {"amount", paid}, {"captured_at", at}};
}

// Builds the document of an order recorded locally. A null payments argument leaves out the
// receipt altogether, while an empty array gives a receipt with no payments. The two differ for
// the reports: a closed order without a receipt is not counted, one with an empty payment list is.
Json localOrder(const std::string& id, const char* status, const std::string& day, Json payments,
                Json allocations = nullptr, const char* grandTotal = "120.0000") {
    const Json order{{"id", id},
                     {"business_date", day},
                     {"order_type", "DELIVERY"},
                     {"grand_total", grandTotal},
                     {"tax_total", "5.0000"},
                     {"discount_total", "1.2500"},
                     {"delivery_fee", {{"price", "10.0000"}}}};
    // The commercial part is JSON text held inside the JSON document, so a reader has to parse
    // twice. The tests of malformed input rely on this to break the inner text while the outer
    // document stays readable.
    Json document{{"order_id", id}, {"status", status}, {"commercial", WireJson::javascript(Json{{"order", order}})}};
    if (!payments.is_null()) document["receipt"] = Json{{"payments", std::move(payments)}};
    if (!allocations.is_null()) document["allocations"] = std::move(allocations);
    return document;
}

// The cost is passed as Json rather than text so that tests can store it as a number as well. The
// cost of an order is the sum of quantity times unit cost over its allocations.
Json allocation(const char* quantity, const Json& cost) {
    return Json{{"base_unit_quantity", quantity}, {"unit_cost_snapshot", cost}};
}

class MainReportSourceTest : public SeededMainTest {
protected:
    // This override replaces the base SetUp, so the base version has to be called explicitly, and
    // it runs before install().
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
    }

    // Each call builds a new MainReportSource over the same storage, so no state of an earlier
    // source object can reach a later read.
    ReportSales sales(const std::string& from = kFrom) { return runTask(MainReportSource(*storage_).sales(from)); }
    std::vector<ReportOrder> orders(const std::string& from = kFrom) { return sales(from).orders; }
    // Gives "done" when the read succeeds and the failure's message when it does not, so tables of
    // cases can hold both outcomes in one string. Only ToveraFailure is turned into text; another
    // kind of exception leaves this method and fails the test.
    std::string ordersFailure() {
        try {
            orders();
            return "done";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    }

    // Files the document under its own order_id, which therefore has to be text. Writing the same
    // id again replaces the earlier document, which several tests use to change an order in place.
    void putOrder(const Json& document) { putDocument("MAIN_LOCAL_ORDER", document.at("order_id"), document); }
};

// One order is known to all three sources, one to the POS_ORDER documents and the installed rows,
// and one to the rows alone. The copies differ in date and total, so the values read show which
// source won: the local document first, then the POS_ORDER document, then the row.
TEST_F(MainReportSourceTest, EachOrderCountsOnceFromItsFirstSourceAndOnlyClosedOnesFromTheDate) {
    const std::string local = countedId(0x70, 1);
    const std::string echoed = countedId(0x70, 2);
    const std::string installed = countedId(0x70, 3);
    // Receipt payments without shares: the shares are worked out, change out of cash.
    putOrder(localOrder(local, "CLOSED", kFrom,
                        {payment("c", "CASH", "100.0000"), payment("v", "CARD", "50.0000", "2025-03-01 10:05:00+00")},
                        {allocation("2.000000", "1.5000"), allocation("1.500000", 3)}));
    // Three local orders that must not appear: one only approved, one closed but without a
    // receipt, and one returned in full whose date is a day before the range.
    putOrder(localOrder(countedId(0x70, 4), "APPROVED", kFrom, Json::array()));
    putOrder(localOrder(countedId(0x70, 5), "CLOSED", kFrom, nullptr));
    putOrder(localOrder(countedId(0x70, 6), "RETURNED_FULLY", "2025-02-28", Json::array()));
    // Cash of 40.00 against a total of 30.00 makes change necessary here too, so the expected
    // share is 30.00. There is no delivery fee, which has to read as zero.
    const auto projection = [](const std::string& id, const char* status) {
        return Json{{"id", id},
                    {"status", status},
                    {"business_date", "2025-03-02"},
                    {"grand_total", "30.0000"},
                    {"tax_total", "0.0000"},
                    {"discount_total", "0.0000"},
                    {"captured_payments", {payment("e1", "CASH", "40.0000", "2025-03-02T09:00:00Z")}},
                    {"allocations", {allocation("1.000000", "2.2500")}}};
    };
    putDocument("POS_ORDER", local, projection(local, "CLOSED"));
    putDocument("POS_ORDER", echoed, projection(echoed, "RETURNED_PARTIALLY"));
    putDocument("POS_ORDER", countedId(0x70, 7), projection(countedId(0x70, 7), "APPROVED"));
    const auto row = [](const std::string& id, const char* status) {
        return Json{{"id", id},           {"status", status},          {"business_date", "2025-03-03"},
                    {"order_type", nullptr}, {"grand_total", "9.9900"}, {"tax_total", "0.9000"},
                    {"discount_total", "0.0000"}};
    };
    installRow("pos.pos_orders", row(local, "CLOSED"));
    installRow("pos.pos_orders", row(echoed, "CLOSED"));
    installRow("pos.pos_orders", row(installed, "CLOSED"));
    installRow("pos.pos_orders", row(countedId(0x70, 8), "OPEN"));
    // An installed allocation reaches its order through its order line, so this line is what ties
    // the 3 x 1.10 = 3.30 below to the installed order.
    installRow("pos.order_lines", Json{{"id", countedId(0x71, 1)}, {"order_id", installed}});
    installRow("pos.sale_allocations", Json{{"id", countedId(0x72, 1)}, {"order_line_id", countedId(0x71, 1)},
                                            {"base_unit_quantity", "3.000000"}, {"unit_cost_snapshot", "1.1000"}});
    // This allocation names an order line that is not installed. Its cost of 300.00 would stand
    // out in the total if it were counted for the order.
    installRow("pos.sale_allocations", Json{{"id", countedId(0x72, 2)}, {"order_line_id", countedId(0x71, 9)},
                                            {"base_unit_quantity", "3.000000"}, {"unit_cost_snapshot", "100.0000"}});
    // A captured payment with no completed_at takes its requested_at as its time, hence 08:00
    // below. The failed payment after it has a completion time and the full amount, and still must
    // not appear.
    installRow("pos.payments", Json{{"id", "k1"}, {"order_id", installed}, {"status", "CAPTURED"}, {"method", "CARD"},
                                    {"amount", "9.9900"}, {"requested_at", "2025-03-03T08:00:00Z"},
                                    {"completed_at", nullptr}});
    installRow("pos.payments", Json{{"id", "k2"}, {"order_id", installed}, {"status", "FAILED"}, {"method", "CASH"},
                                    {"amount", "9.9900"}, {"requested_at", "2025-03-03T08:00:00Z"},
                                    {"completed_at", "2025-03-03T08:01:00Z"}});

    const std::vector<ReportOrder> found = orders();
    ASSERT_EQ(found.size(), 3u);
    const ReportOrder& first = found[0];
    EXPECT_EQ(first.id, local);
    EXPECT_EQ(first.businessDate, kFrom);
    EXPECT_EQ(first.orderType, "DELIVERY");
    EXPECT_EQ(first.grandTotal, amount("120.00"));
    EXPECT_EQ(first.taxTotal, amount("5.00"));
    EXPECT_EQ(first.discountTotal, amount("1.25"));
    EXPECT_EQ(first.deliveryFee, amount("10.00"));
    // 2 x 1.50 from a text cost plus 1.5 x 3 from a numeric one.
    EXPECT_EQ(first.cost, amount("7.50"));
    EXPECT_EQ(paymentsOf(first), (std::vector<std::string>{"c Cash 70.00 2025-03-01T10:00:00Z",
                                                           "v Other payment 50.00 2025-03-01 10:05:00+00"}));
    EXPECT_EQ(found[1].id, echoed);
    EXPECT_EQ(found[1].cost, amount("2.25"));
    EXPECT_EQ(found[1].deliveryFee, ReportAmount::zero());
    EXPECT_EQ(paymentsOf(found[1]), (std::vector<std::string>{"e1 Cash 30.00 2025-03-02T09:00:00Z"}));
    EXPECT_EQ(found[2].id, installed);
    // The installed row's order_type is null, which reads as PICK_UP.
    EXPECT_EQ(found[2].orderType, "PICK_UP");
    EXPECT_EQ(found[2].cost, amount("3.30"));
    EXPECT_EQ(paymentsOf(found[2]), (std::vector<std::string>{"k1 Other payment 9.99 2025-03-03T08:00:00Z"}));

    // The day before the first is left out; nothing bounds the range above.
    // A copy outside the range shadows nothing: from the 3rd the checkpoint's rows count.
    const std::vector<ReportOrder> later = orders("2025-03-03");
    // Read from the 3rd, the local document of the 1st and the POS_ORDER documents of the 2nd fall
    // out of range, so all three closed rows of the 3rd count. The first order now shows the row's
    // 9.99 instead of 120.00.
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[0].id, local);
    EXPECT_EQ(later[0].grandTotal, amount("9.99"));
    // One day earlier the order returned in full on the 28th joins the three others, while the
    // approved one and the one without a receipt still stay out.
    EXPECT_EQ(orders("2025-02-28").size(), 4u);
}

// However the orders of the dates lie among older ones as stored, each is read
// once, in order of its id, and no older one is.
TEST_F(MainReportSourceTest, OrdersOfTheDatesReadAlikeWhereverOlderOnesAreStored) {
    const struct {
        const char* name;
        int olderBefore;
        int olderBetween;
    } cases[] = {
        {"older ones before the first, one between", 20, 1},
        {"many older ones between", 0, 20},
    };
    std::vector<std::string> expected;
    // Older orders take their ids from this running counter, and the ids of the orders in range
    // are derived from it too. Each case stores at least one older order, so the counter moves on
    // and ids do not repeat between cases.
    unsigned long long next = 1;
    const auto putOlder = [&](int count) {
        for (int n = 0; n < count; ++n) {
            putOrder(localOrder(countedId(0x71, next++), "CLOSED", "2025-02-28", Json::array()));
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putOlder(c.olderBefore);
        // Stored with the larger id first.
        const std::string later = countedId(0x70, 1000 + next);
        const std::string earlier = countedId(0x70, next);
        putOrder(localOrder(later, "CLOSED", kFrom, Json::array()));
        putOlder(c.olderBetween);
        putOrder(localOrder(earlier, "RETURNED_PARTIALLY", "2025-03-02", Json::array()));
        // The database is not emptied between cases, so the expected ids build up: two after the
        // first case, four after the second. Sorting them makes the test independent of the order
        // in which they were stored.
        expected.insert(expected.end(), {later, earlier});
        std::sort(expected.begin(), expected.end());

        std::vector<std::string> ids;
        for (const ReportOrder& order : orders()) {
            ids.push_back(order.id);
            EXPECT_EQ(order.grandTotal, amount("120.00")) << order.id;
        }
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(MainReportSourceTest, ReceiptSharesKeepTheirMethodNames) {
    Json card = payment("v", "CARD", "80.0000");
    card["share"] = "80.0000";
    card["name"] = "Visa";
    Json cash = payment("c", "CASH", "50.0000", "not a time");
    cash["share"] = "40.0000";
    cash["name"] = nullptr;
    putOrder(localOrder(countedId(0x70, 1), "CLOSED", kFrom, {card, cash}));
    const std::vector<ReportOrder> found = orders();
    ASSERT_EQ(found.size(), 1u);
    // An unreadable time leaves the payment out of every time window only.
    EXPECT_EQ(paymentsOf(found[0]), (std::vector<std::string>{"v Visa 80.00 2025-03-01T10:00:00Z", "c Cash 40.00 -"}));
    // The order was stored without allocations, which gives a cost of zero rather than a failure.
    EXPECT_EQ(found[0].cost, ReportAmount::zero());
}

// Receipt payments of any shape read as their decoded document says, whether
// or not they are the flat objects of text the order service writes.
TEST_F(MainReportSourceTest, ReceiptPaymentsOfEveryShapeReadAsTheirDocument) {
    struct Case {
        const char* name;
        const char* payments;
        std::vector<std::string> shares;
        // Either "done" or the exact message of the failed read. The shares of a case are compared
        // only when it is "done".
        const char* failure;
    };
    // A single missing share makes the whole receipt fall back to amounts, names included: 80 + 50
    // - 120 leaves 10.00 of change, so cash becomes 40.00 and "Visa" reads "Other payment". An
    // amount that is no text counts as zero, and a method that is no text is not cash, so 130.00
    // stays whole against a total of 120.00. Of two equal keys the later one counts. A missing or
    // non-text id fails the read, as does a share with five decimals.
    const Case cases[] = {
        {"shares with escaped and Arabic names",
         R"([{"id":"v","method":"CARD","amount":"80.0000","share":"80.0000","name":"Visa \"Gold\""},)"
         R"({"id":"c","method":"CASH","amount":"50.0000","share":"40.0000","name":"نقدي","kind":null}])",
         {"v Visa \"Gold\" 80.00 -", "c نقدي 40.00 -"}, "done"},
        {"one share missing", R"([{"id":"v","method":"CARD","amount":"80.0000","share":"80.0000","name":"Visa"},)"
                              R"({"id":"c","method":"CASH","amount":"50.0000","captured_at":"2025-03-01T10:00:00Z"}])",
         {"v Other payment 80.00 -", "c Cash 40.00 2025-03-01T10:00:00Z"}, "done"},
        {"an amount that is no text", R"([{"id":"c","method":"CASH","amount":100}])", {"c Cash 0.00 -"}, "done"},
        {"a method that is no text", R"([{"id":"c","method":1,"amount":"130.0000"}])", {"c Other payment 130.00 -"},
         "done"},
        {"a time that is no text", R"([{"id":"c","method":"CASH","amount":"120.0000","captured_at":5}])",
         {"c Cash 120.00 -"}, "done"},
        {"a nested member not read", R"([{"id":"c","method":"CASH","amount":"150.0000","card":{"last4":"1234"}}])",
         {"c Cash 120.00 -"}, "done"},
        {"a payment without an id", R"([{"method":"CASH","amount":"120.0000"}])", {}, "Expected string id"},
        {"an id that is no text", R"([{"id":3,"method":"CASH","amount":"120.0000","share":"120.0000"}])", {},
         "Expected string id"},
        {"an entry that is no object", R"(["x"])", {}, "Expected string id"},
        {"a malformed share", R"([{"id":"c","method":"CASH","amount":"1.0000","share":"1.00000"}])", {},
         "Expected an amount, got 1.00000"},
        {"null members and plain values", R"([{"id":"c","method":"CASH","amount":"90.0000","share":"90.0000",)"
                                          R"("name":null,"provider":null,"tries":-2.50,"ok":true}])",
         {"c Cash 90.00 -"}, "done"},
        {"a later equal key", R"([{"id":"c","method":"CARD","amount":"70.0000","method":"CASH"}])", {"c Cash 70.00 -"},
         "done"},
        {"escapes and spaces", "[ {\"id\" : \"v\", \"method\":\"CARD\",\"amount\":\"80.0000\",\"share\":\"80.0000\","
                               "\"name\":\"Visa\\n\\/Gold\"} ]",
         {"v Visa\n/Gold 80.00 -"}, "done"},
        {"a null id", R"([{"id":null,"method":"CASH","amount":"120.0000"}])", {}, "Expected string id"},
    };
    const std::string id = countedId(0x70, 1);
    const std::string document = WireJson::javascript(localOrder(id, "CLOSED", kFrom, Json::array()));
    // The payments are spliced into the document as raw text. Passing them through Json first
    // would normalize them and lose what these cases are about, such as repeated keys, escapes and
    // spacing.
    const std::string empty = "\"payments\":[]";
    // The splice depends on this exact text being in the written document. The assertion ends the
    // test here if it is not, before replace() is called with a position that does not exist.
    ASSERT_NE(document.find(empty), std::string::npos);
    for (const Case& c : cases) {
        std::string text = document;
        text.replace(text.find(empty), empty.size(), std::string("\"payments\":") + c.payments);
        // The text goes directly to LocalDocuments, since putOrder takes a Json value and would
        // write it out anew.
        inJob([&](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection()).put("MAIN_LOCAL_ORDER", id, text);
        });
        EXPECT_EQ(ordersFailure(), c.failure) << c.name;
        if (std::string(c.failure) == "done") EXPECT_EQ(paymentsOf(orders().at(0)), c.shares) << c.name;
    }
}

TEST_F(MainReportSourceTest, AllocationCostsOfEveryShapeReadAsTheirDocument) {
    struct Case {
        const char* name;
        Json allocations;
        // Holds the expected cost in its wire form or, for a case that fails, the message of the
        // read.
        const char* cost;
    };
    // The first case gives 3.0000 + 0.0075 = 3.0075, which reads as 3.01 at two decimals. A line
    // break after the digits is tolerated, while a missing cost or one that is no number fails
    // with the same message. No allocations at all cost 0.00.
    const Case cases[] = {
        {"texts", {allocation("2.000000", "1.5000"), allocation("0.500000", "0.0150")}, "3.01"},
        {"a number", {allocation("1.500000", 3)}, "4.50"},
        {"escaped text", {allocation("1.000000", "2.25\n")}, "2.25"},
        {"none", Json::array(), "0.00"},
        {"a missing cost", {Json{{"base_unit_quantity", "1.000000"}}}, "Expected decimal text"},
        {"a cost that is no decimal", {allocation("1.000000", "abc")}, "Expected decimal text"},
    };
    for (const Case& c : cases) {
        putOrder(localOrder(countedId(0x70, 1), "CLOSED", kFrom, Json::array(), c.allocations));
        const std::string failure = ordersFailure();
        EXPECT_EQ(failure == "done" ? orders().at(0).cost.toWire() : failure, c.cost) << c.name;
    }
}

// A report is given in full or not at all: one record that cannot be read makes sales() fail
// instead of leaving that record out. This is tried for a payment amount, for the commercial part
// and for an installed row.
TEST_F(MainReportSourceTest, AMalformedRecordFailsTheWholeRead) {
    Json odd = localOrder(countedId(0x70, 1), "CLOSED", kFrom, {payment("c", "CASH", "1.00000")});
    putOrder(odd);
    EXPECT_EQ(ordersFailure(), "Expected an amount, got 1.00000");
    // The malformed payment is still in the document, yet the failure named is that of the
    // commercial part, so that one is reported first when both are wrong.
    odd["commercial"] = Json::object();
    putOrder(odd);
    EXPECT_EQ(ordersFailure(), "Expected string commercial");
    // The local order is made readable again first, so that the failure below can come only from
    // the installed row with its numeric id.
    putOrder(localOrder(countedId(0x70, 1), "CLOSED", kFrom, {payment("c", "CASH", "1.0000")}));
    installRow("pos.pos_orders", Json{{"id", 7}, {"status", "CLOSED"}});
    EXPECT_EQ(ordersFailure(), "Expected string id");
}

// Documents the reports cannot date still fail the read, or are skipped where
// the reports never look at them.
TEST_F(MainReportSourceTest, UndatableOrderDocumentsFailTheReadOnlyWhereTheyAreRead) {
    struct Case {
        const char* name;
        const char* kind;
        std::string document;
        const char* failure;
    };
    const std::string id = countedId(0x70, 1);
    // The commercial part and the order id are replaced after the document is built, because
    // localOrder can only produce well-formed ones. Passing "{order" stores a text that does not
    // parse as the inner document.
    const auto local = [&](const char* status, const Json& commercial, const Json& orderId) {
        Json document = localOrder(id, status, kFrom, Json::array());
        document["commercial"] = commercial;
        document["order_id"] = orderId;
        return WireJson::javascript(document);
    };
    const auto echo = [&](const char* status, const Json& businessDate) {
        return WireJson::javascript(Json{{"id", id}, {"status", status}, {"business_date", businessDate}});
    };
    const std::string undatedOrder = WireJson::javascript(Json{{"order", {{"business_date", 20250301}}}});
    const std::string earlier = WireJson::javascript(Json{{"order", {{"business_date", "2025-02-28"}}}});
    // What is checked depends on status and date. Broken commercial text fails a closed order but
    // not an approved one, and a numeric order id fails an order in the range but not one of the
    // 28th. An echo without a date likewise matters only once it is closed. A document that is not
    // JSON at all fails regardless, as its status cannot be read.
    const Case cases[] = {
        {"not JSON at all", "MAIN_LOCAL_ORDER", "{\"status\":", "malformed JSON"},
        {"commercial not JSON", "MAIN_LOCAL_ORDER", local("CLOSED", "{order", id), "malformed JSON"},
        {"commercial not JSON, not closed", "MAIN_LOCAL_ORDER", local("APPROVED", "{order", id), "done"},
        {"order not an object", "MAIN_LOCAL_ORDER", local("CLOSED", "{\"order\":[]}", id), "Expected object order"},
        {"business date not text", "MAIN_LOCAL_ORDER", local("CLOSED", undatedOrder, id),
         "Expected string business_date"},
        {"order id not text", "MAIN_LOCAL_ORDER", local("RETURNED_FULLY", WireJson::javascript(Json{{"order", {{"business_date", kFrom}}}}), 7),
         "Expected string order_id"},
        {"order id not text, earlier", "MAIN_LOCAL_ORDER", local("CLOSED", earlier, 7), "done"},
        {"echo not an object", "POS_ORDER", "[\"x\"]", "Expected direct Full Sync object"},
        {"echo date not text", "POS_ORDER", echo("CLOSED", nullptr), "Expected string business_date"},
        {"echo date not text, not closed", "POS_ORDER", echo("OPEN", nullptr), "done"},
    };
    // Clears both kinds before writing, so each case is read alone and its message cannot come
    // from the document before it. The storage key is passed separately from the document, which
    // lets a case hold a numeric order_id under a text key.
    const auto only = [&](const char* kind, const std::string& document) {
        inJob([&](StorageTransaction& transaction) {
            transaction.connection().exec("DELETE FROM local_documents WHERE kind IN ('MAIN_LOCAL_ORDER','POS_ORDER')");
            LocalDocuments(transaction.connection()).put(kind, id, document);
        });
    };
    for (const Case& c : cases) {
        only(c.kind, c.document);
        EXPECT_EQ(ordersFailure(), c.failure) << c.name;
    }
    // The echo of an order the Main recorded itself is never read.
    only("POS_ORDER", echo("CLOSED", nullptr));
    putOrder(localOrder(id, "CLOSED", kFrom, Json::array()));
    EXPECT_EQ(ordersFailure(), "done");
}

// Turns each row into one text with a "|" after every column and NULL for a missing value, so
// whole tables can be compared without naming their columns.
std::vector<std::string> rowsOfTable(StorageTransaction& transaction, const char* query) {
    std::vector<std::string> rows;
    auto statement = transaction.connection().prepare(query);
    while (statement.step()) {
        std::string row;
        for (int column = 0; column < statement.columnCount(); ++column) {
            row += statement.optionalText(column).value_or("NULL") + "|";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Selecting every column makes the comparison cover ones added later too, and the ordering makes
// it independent of the order in which rows were inserted.
constexpr const char* kReportRows = "SELECT * FROM local_report_orders ORDER BY kind,id";

// A file of the release before the report columns: its upgrade fills them
// from the documents it holds, as writing those documents now would.
TEST_F(MainReportSourceTest, AnUpgradedDatabaseGivesTheSameOrdersAsDocumentsWrittenSince) {
    // The tables, triggers, views and indexes have to go before the documents are written. With
    // the triggers gone, writing a document fills no report columns, so the rows found after
    // reopening can come only from the upgrade, which user_version=27 makes due.
    inJob([](StorageTransaction& transaction) {
        transaction.connection().exec(
            "DROP TRIGGER report_order_document; DROP TRIGGER report_order_document_change;"
            "DROP TRIGGER report_order_document_removal; DROP VIEW local_report_order_view;"
            "DROP TABLE local_report_orders; DROP INDEX local_replica_rows_expiring;"
            "DROP TRIGGER return_order_document; DROP TRIGGER return_order_document_change;"
            "DROP TRIGGER return_order_document_removal; DROP TRIGGER return_order_approval; DROP VIEW local_return_order_view;"
            "DROP TABLE local_return_orders; DROP TABLE local_medical_live_slots;"
            "DROP INDEX local_documents_transfer_receipts; PRAGMA user_version=27");
        dropCounterChoices(transaction.connection());
    });
    Json shares = payment("v", "CARD", "80.0000");
    shares["share"] = "80.0000";
    shares["name"] = "Visa";
    // Of these six documents three should be reported: the closed and the partly returned local
    // order, and the POS_ORDER with its own id. The rest are an approved order, one dated before
    // the range and an echo of the first local order.
    const std::vector<std::pair<std::string, Json>> documents = {
        {"MAIN_LOCAL_ORDER", localOrder(countedId(0x70, 1), "CLOSED", kFrom,
                                        {payment("c", "CASH", "100.0000"), payment("w", "CARD", "50.0000")},
                                        {allocation("2.000000", "1.5000"), allocation("1.500000", 3)})},
        {"MAIN_LOCAL_ORDER", localOrder(countedId(0x70, 2), "RETURNED_PARTIALLY", "2025-03-04", {shares})},
        {"MAIN_LOCAL_ORDER", localOrder(countedId(0x70, 3), "APPROVED", kFrom, Json::array())},
        {"MAIN_LOCAL_ORDER", localOrder(countedId(0x70, 4), "CLOSED", "2025-02-28", Json::array())},
        {"POS_ORDER", Json{{"id", countedId(0x70, 1)}, {"status", "CLOSED"}, {"business_date", kFrom}}},
        {"POS_ORDER", Json{{"id", countedId(0x70, 5)},
                           {"status", "CLOSED"},
                           {"business_date", "2025-03-02"},
                           {"grand_total", "30.0000"},
                           {"captured_payments", {payment("e1", "CASH", "40.0000", "2025-03-02T09:00:00Z")}}}},
    };
    for (const auto& [kind, document] : documents) {
        putDocument(kind, document.contains("order_id") ? document.at("order_id") : document.at("id"), document);
    }
    // Reopening runs the upgrade. The orders and the rows have to be read right after it, before
    // the loop below replaces what the upgrade filled in.
    reopen();

    const std::vector<ReportOrder> upgraded = orders();
    std::vector<std::string> filled;
    inJob([&](StorageTransaction& transaction) { filled = rowsOfTable(transaction, kReportRows); });
    // Each document is deleted and added again under the upgraded schema, so its report row is now
    // written along with the document and can be compared with the one the upgrade made.
    for (const auto& [kind, document] : documents) {
        // The names of a structured binding are captured as copies here, since capturing them by
        // reference is not possible before C++20.
        inJob([&, kind = kind, document = document](StorageTransaction& transaction) {
            const std::string id = document.contains("order_id") ? document.at("order_id") : document.at("id");
            transaction.connection().prepare("DELETE FROM local_documents WHERE kind=? AND id=?")
                .bindText(1, kind).bindText(2, id).run();
            LocalDocuments(transaction.connection()).add(kind, id, WireJson::javascript(document));
        });
    }
    std::vector<std::string> written;
    inJob([&](StorageTransaction& transaction) { written = rowsOfTable(transaction, kReportRows); });
    // Every document gets a row, the approved and the earlier one included; leaving those out is
    // up to the read. The count also keeps the comparison below from passing on two empty tables.
    EXPECT_EQ(filled.size(), documents.size());
    EXPECT_EQ(filled, written);

    const std::vector<ReportOrder> current = orders();
    // Comparing the sizes first keeps the index in the loop below valid for both lists.
    ASSERT_EQ(upgraded.size(), 3u);
    ASSERT_EQ(current.size(), upgraded.size());
    for (std::size_t at = 0; at < upgraded.size(); ++at) {
        EXPECT_EQ(upgraded[at].id, current[at].id);
        EXPECT_EQ(upgraded[at].businessDate, current[at].businessDate);
        EXPECT_EQ(upgraded[at].grandTotal, current[at].grandTotal);
        EXPECT_EQ(upgraded[at].cost, current[at].cost);
        EXPECT_EQ(paymentsOf(upgraded[at]), paymentsOf(current[at]));
    }
    EXPECT_EQ(upgraded[0].id, countedId(0x70, 1));
    EXPECT_EQ(upgraded[0].cost, amount("7.50"));
    EXPECT_EQ(upgraded[0].deliveryFee, amount("10.00"));
    EXPECT_EQ(paymentsOf(upgraded[0]), (std::vector<std::string>{"c Cash 70.00 2025-03-01T10:00:00Z",
                                                                 "w Other payment 50.00 2025-03-01T10:00:00Z"}));
    EXPECT_EQ(paymentsOf(upgraded[1]), (std::vector<std::string>{"v Visa 80.00 2025-03-01T10:00:00Z"}));
    EXPECT_EQ(upgraded[2].id, countedId(0x70, 5));
    EXPECT_EQ(paymentsOf(upgraded[2]), (std::vector<std::string>{"e1 Cash 30.00 2025-03-02T09:00:00Z"}));
}

// The report columns are written, changed and removed in the statement that
// writes the document, so a failing job leaves neither.
TEST_F(MainReportSourceTest, AnOrderAndItsReportColumnsAreWrittenAndUndoneTogether) {
    const std::string id = countedId(0x70, 1);
    // Reads the report row through the connection of the running job, so it sees changes that are
    // not committed yet. The grand total is held as the document's own text, with four decimals.
    const auto columns = [&](StorageTransaction& transaction) {
        auto statement = transaction.connection().prepare(
            "SELECT status,day,grand_total FROM local_report_orders WHERE kind='MAIN_LOCAL_ORDER' AND id=?");
        statement.bindText(1, id);
        return statement.step() ? statement.text(0) + " " + statement.text(1) + " " + statement.text(2)
                                : std::string("none");
    };
    const Json closed = localOrder(id, "CLOSED", kFrom, Json::array());
    // The row is visible inside the job directly after the document is added. The exception then
    // ends the job, which has to undo both, as the next job checks.
    EXPECT_THROW(inJob([&](StorageTransaction& transaction) {
                     LocalDocuments(transaction.connection()).add("MAIN_LOCAL_ORDER", id, WireJson::javascript(closed));
                     EXPECT_EQ(columns(transaction), "CLOSED 2025-03-01 120.0000");
                     throw StateError("Stopped");
                 }),
                 StateError);
    inJob([&](StorageTransaction& transaction) {
        EXPECT_FALSE(LocalDocuments(transaction.connection()).one("MAIN_LOCAL_ORDER", id));
        EXPECT_EQ(columns(transaction), "none");
    });
    EXPECT_TRUE(orders().empty());

    putOrder(closed);
    EXPECT_EQ(orders().size(), 1u);
    // Writing the order again as approved updates its existing row, and the read no longer returns
    // it. The row itself stays, with the new status.
    putOrder(localOrder(id, "APPROVED", kFrom, Json::array()));
    EXPECT_TRUE(orders().empty());
    inJob([&](StorageTransaction& transaction) {
        EXPECT_EQ(columns(transaction), "APPROVED 2025-03-01 120.0000");
        transaction.connection().exec("DELETE FROM local_documents WHERE kind='MAIN_LOCAL_ORDER'");
        EXPECT_EQ(columns(transaction), "none");
    });
}

// By default an insured return of 30.0000 of which 25.0000 was paid out.
Json localReturn(const std::string& id, const std::string& order, const std::string& day, Json intent,
                 std::optional<std::string> confirmedAt,
                 Json quote = {{"delivery_fee_refund", "4.0000"}, {"grand_total", "30.0000"},
                               {"insurance_share", "5.0000"}},
                 const char* paidOut = "25.0000") {
    // The date of the return goes into the intent, which is held with the quote in raw_payload as
    // JSON text inside the document. Tests therefore pass an intent without a date.
    intent["business_date"] = day;
    Json payload{{"intent", std::move(intent)}, {"quote", std::move(quote)}, {"confirmed_at", "2025-03-01T12:00:00Z"}};
    Json document{{"return_id", id},          {"original_order_id", order}, {"refund_amount", paidOut},
                  {"tax_total", "1.5000"},    {"status", "COMMITTED_LOCALLY"},
                  {"raw_payload", WireJson::javascript(payload)}};
    // Without an argument the document has no time of its own, and the source falls back to the
    // 12:00 confirmation in the payload.
    if (confirmedAt) document["confirmed_at"] = *confirmedAt;
    return document;
}

// Covers returns from both sources. A local return refunded to the order's payments gives one line
// for each part of its split, and a cash one gives a single line for the amount paid out. An
// installed return gets its lines from its completed refund rows.
TEST_F(MainReportSourceTest, RefundsArePaidOutBySplitOrAsOneCashLine) {
    const std::string order = countedId(0x70, 1);
    Json named = payment("v", "CARD", "80.0000");
    named["share"] = "80.0000";
    named["name"] = "Visa";
    // An earlier order's receipt names a payment the orders read do not hold.
    putOrder(localOrder(order, "RETURNED_PARTIALLY", kFrom, {named}));
    Json older = payment("w", "WALLET", "5.0000");
    older["name"] = "Wallet";
    putOrder(localOrder(countedId(0x70, 2), "OPEN", "2025-01-01", {older}));
    // The split adds up to the 25.00 paid out and names its payments by id: one on the order
    // itself, one on an open order from January and one that no receipt holds. The last reads
    // "Other payment" instead of failing.
    const Json split{{"refund_method", "ORDER_PAYMENTS"},
                     {"refund_split", {{{"id", "s1"}, {"payment_id", "v"}, {"amount", "20.0000"}},
                                       {{"id", "s2"}, {"payment_id", "w"}, {"amount", "3.0000"}},
                                       {{"id", "s3"}, {"payment_id", "gone"}, {"amount", "2.0000"}}}}};
    putDocument("MAIN_LOCAL_PAID_RETURN", "r1",
                localReturn("r1", order, kFrom, split, std::string("2025-03-01T11:00:00Z")));
    putDocument("MAIN_LOCAL_PAID_RETURN", "r2",
                localReturn("r2", order, "2025-03-02", Json{{"refund_method", "CASH"}}, std::nullopt));
    // Dated a day before the range, so this return must not be among the four expected.
    putDocument("MAIN_LOCAL_PAID_RETURN", "r0",
                localReturn("r0", order, "2025-02-28", Json{{"refund_method", "CASH"}}, std::nullopt));
    const auto returnRow = [&](const std::string& id, const char* status, Json confirmedAt) {
        return Json{{"id", id},          {"original_order_id", order}, {"status", status},
                    {"business_date", "2025-03-03"}, {"confirmed_at", std::move(confirmedAt)},
                    {"grand_total", "12.0000"},      {"tax_total", "0.5000"}};
    };
    // r1 is installed as well as recorded locally, so this row must not add a second refund.
    installRow("pos.sale_returns", returnRow("r1", "CONFIRMED", "2025-03-01T11:00:00Z"));
    installRow("pos.sale_returns", returnRow("c1", "CONFIRMED", nullptr));
    installRow("pos.sale_returns", returnRow("c2", "CONFIRMED", nullptr));
    installRow("pos.sale_returns", returnRow("c3", "DRAFT", nullptr));
    const auto refundRow = [](const char* id, const char* saleReturn, const char* status, const char* method,
                              Json paymentId, Json completedAt) {
        return Json{{"id", id},         {"sale_return_id", saleReturn}, {"status", status},
                    {"method", method}, {"amount", "6.0000"},           {"original_payment_id", std::move(paymentId)},
                    {"completed_at", std::move(completedAt)}};
    };
    // The failed refund has the earliest time. If it were taken into account, the return would
    // read 07:00 and have a fourth line.
    installRow("pos.refunds", refundRow("f0", "c1", "FAILED", "CASH", nullptr, "2025-03-03T07:00:00Z"));
    installRow("pos.refunds", refundRow("f1", "c1", "COMPLETED", "CARD", "v", "2025-03-03T09:00:00Z"));
    installRow("pos.refunds", refundRow("f2", "c1", "COMPLETED", "CASH", nullptr, "2025-03-03T09:30:00Z"));
    // A completed refund without a time still gives a line. Its payment id matches no known
    // payment, so its name falls back to the method, and CARD reads "Other payment".
    installRow("pos.refunds", refundRow("f3", "c1", "COMPLETED", "CARD", "unknown", nullptr));

    const ReportSales read = sales();
    // The orders the refunds were named from come back with them; the older open one is no sale of the period.
    ASSERT_EQ(read.orders.size(), 1u);
    EXPECT_EQ(read.orders[0].id, order);
    const std::vector<ReportRefund>& found = read.refunds;
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].originalOrderId, order);
    EXPECT_EQ(found[0].businessDate, kFrom);
    EXPECT_EQ(found[0].at->text(), "2025-03-01T11:00:00Z");
    // The amount is the quote's grand total: the 25.00 paid out plus the insurer's 5.00.
    EXPECT_EQ(found[0].amount, amount("30.00")) << "what came back, the insurer's share with it";
    EXPECT_EQ(found[0].taxTotal, amount("1.50"));
    EXPECT_EQ(found[0].deliveryFeeRefund, amount("4.00"));
    EXPECT_EQ(linesOf(found[0]), (std::vector<std::string>{"Visa 20.00", "Wallet 3.00", "Other payment 2.00"}));
    // Without its own time the document takes the payload's.
    EXPECT_EQ(found[1].at->text(), "2025-03-01T12:00:00Z");
    EXPECT_EQ(linesOf(found[1]), (std::vector<std::string>{"Cash 25.00"}));
    // The checkpoint's returns the Main recorded itself count once, from the Main's copy.
    EXPECT_EQ(found[2].businessDate, "2025-03-03");
    EXPECT_EQ(found[2].at->text(), "2025-03-03T09:00:00Z");
    // The amount comes from the return row itself. The three completed refunds of 6.00 add up to
    // 18.00 and do not change it.
    EXPECT_EQ(found[2].amount, amount("12.00"));
    EXPECT_EQ(found[2].deliveryFeeRefund, ReportAmount::zero());
    EXPECT_EQ(linesOf(found[2]), (std::vector<std::string>{"Visa 6.00", "Cash 6.00", "Other payment 6.00"}));
    // A confirmed return without refund rows is still reported, with no time and no lines.
    EXPECT_FALSE(found[3].at);
    EXPECT_TRUE(found[3].lines.empty());
}

TEST_F(MainReportSourceTest, AWholeReturnToTheAccountTakesBackTheSaleAndPaysNothingFromTheDrawer) {
    // 110.00 with its 10.00 delivery fee, all of it refunded to the customer's account.
    const std::string order = countedId(0x71, 1);
    putOrder(localOrder(order, "RETURNED_FULLY", kFrom, {payment("c", "CASH", "110.0000")}, nullptr, "110.0000"));
    putDocument("MAIN_LOCAL_PAID_RETURN", "r1",
                localReturn("r1", order, kFrom, Json{{"refund_method", "CASH"}, {"refund_to", "ACCOUNT"}},
                            std::string("2025-03-01T11:00:00Z"),
                            {{"delivery_fee_refund", "10.0000"}, {"grand_total", "110.0000"},
                             {"account_refund", "110.0000"}},
                            "0.0000"));
    const ReportSales read = sales();
    ASSERT_EQ(read.refunds.size(), 1u);
    // Nothing was paid out, yet the cash line is there with 0.00. The 110.00 credited to the
    // account appears in the refund's amount, not in its lines.
    EXPECT_EQ(linesOf(read.refunds[0]), (std::vector<std::string>{"Cash 0.00"}));

    const SalesReport report = mainSalesReport("branch-1", "Zamalek", read.orders, read.refunds, kFrom);
    // The delivery fee is kept apart from sales on both sides: 110.00 - 10.00 = 100.00 sold and
    // 110.00 - 10.00 = 100.00 returned, which leaves zero. The fee itself also comes to zero,
    // 10.00 charged less 10.00 refunded.
    EXPECT_EQ(report.grossSales(), amount("100.00"));
    EXPECT_EQ(report.returns().amount(), amount("100.00"));
    EXPECT_EQ(report.totalSales(), ReportAmount::zero());
    // The delivery fee figure is optional, so its presence is asserted before it is dereferenced
    // below.
    ASSERT_TRUE(report.deliveryFees());
    EXPECT_EQ(report.deliveryFees()->amount(), ReportAmount::zero());
}

// Customer payments are filtered by business date like orders, but their time has to be in the
// strict form. The spelling "2025-03-02 10:00:00+00", which a receipt payment may use, makes the
// whole read throw here.
TEST_F(MainReportSourceTest, CustomerPaymentsAreReadStrictlyFromTheDate) {
    const auto paymentDocument = [](const char* day, const char* at) {
        return Json{{"business_date", day}, {"amount", "15.5000"}, {"occurred_at", at}, {"method_name", "Cash"}};
    };
    putDocument("MAIN_CUSTOMER_PAYMENT", "p1", paymentDocument("2025-03-01", "2025-03-01T10:00:00Z"));
    putDocument("MAIN_CUSTOMER_PAYMENT", "p0", paymentDocument("2025-02-28", "2025-02-28T10:00:00Z"));
    std::vector<ShiftCustomerPayment> found = runTask(MainReportSource(*storage_).customerPayments(kFrom));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].amount, amount("15.50"));
    EXPECT_EQ(found[0].at.text(), "2025-03-01T10:00:00Z");
    EXPECT_EQ(found[0].methodName, "Cash");
    putDocument("MAIN_CUSTOMER_PAYMENT", "p2", paymentDocument("2025-03-02", "2025-03-02 10:00:00+00"));
    EXPECT_THROW(runTask(MainReportSource(*storage_).customerPayments(kFrom)), FormatException);
}

// Sales closed through the order service, read back as the reports see them.
class ReportedSaleTest : public PaymentEventTest {
protected:
    std::vector<ReportOrder> orders() { return runTask(MainReportSource(*storage_).sales("2025-03-01")).orders; }
};

TEST_F(ReportedSaleTest, ChangeOfACashSaleComesOffTheFirstCashPayment) {
    // The order has to be approved, then paid, then closed, since only a closed sale is reported.
    approveOneBox();
    pay({cash("1.0000", 1)}, "2", 1);
    pay({cash(grandPlus(0), 2, "09:41:00")}, "3", 2, at("09:42:00"));
    close("4", 3);
    const std::vector<ReportOrder> found = orders();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, kPaidOrder);
    // The wire text has two decimals and the fixture's text four, so two zeros are added to
    // compare them.
    EXPECT_EQ(found[0].grandTotal.toWire() + "00", grandPlus(0));
    EXPECT_GT(found[0].cost, ReportAmount::zero());
    ASSERT_EQ(found[0].payments.size(), 2u);
    EXPECT_EQ(found[0].payments[0].name, "Cash");
    // The payments add up to the total plus 1.00. That 1.00 of change uses up the first cash
    // payment, so its share is zero while the payment stays in the list, and the second one
    // carries the whole total.
    EXPECT_EQ(found[0].payments[0].share, ReportAmount::zero());
    EXPECT_EQ(found[0].payments[1].share, found[0].grandTotal);
    EXPECT_EQ(found[0].payments[1].at->text(), "2025-03-01T09:41:00Z");
}

TEST_F(ReportedSaleTest, MethodSharesKeepTheNamesOfTheirMethods) {
    approveOneBox();
    // The offset of grandPlus counts ten-thousandths, so -10000 is 1.00 below the total. Visa
    // covers that part, and of the 3.00 handed over in cash only the missing 1.00 is the sale's
    // share.
    pay({share(methodObject(1, "Visa"), grandPlus(-10000), grandPlus(-10000), 1),
         share(methodObject(4, "Cash"), "3.0000", "1.0000", 2, std::nullopt, "09:36:00", true)},
        "2", 1);
    close("3", 2);
    const std::vector<ReportOrder> found = orders();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].payments.size(), 2u);
    // The name comes from the stored method. Had the shares been worked out from the amounts, a
    // payment other than cash would read "Other payment".
    EXPECT_EQ(found[0].payments[0].name, "Visa");
    EXPECT_EQ(found[0].payments[0].share + amount("1.00"), found[0].grandTotal);
    EXPECT_EQ(found[0].payments[1].name, "Cash");
    EXPECT_EQ(found[0].payments[1].share, amount("1.00"));
    // Only closed sales count: an approved one is left out.
    EXPECT_EQ(runTask(MainReportSource(*storage_).sales("2025-03-02")).orders.size(), 0u);
}

}  // namespace
}  // namespace tovera::test
