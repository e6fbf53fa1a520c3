/*
 * Checks how an order's total is split over payment methods, how a payment is captured as JSON,
 * and how stored payments are shown again. PaymentSplit turns entered lines into shares, remaining
 * money and a first problem, using the methods in kMethods. PaymentCapture round trips between
 * values and an exact set of JSON fields. orderPaymentLines then reads captures, or the entries of
 * a receipt, and takes the change off, so that the lines show what paid for the order. Refusals
 * are compared by their message text.
 */
#include "main_runtime/sales/order_payments.h"

#include <gtest/gtest.h>

#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace test;
using test::formatRefusal;

// Tests refer to these by position as well as by id, so their order matters. The card carries
// "true" as text on purpose, and the account leaves gives_change out.
const std::vector<PaymentMethodRef> kMethods = *PaymentMethodRef::listOf(Json::array(
    {{{"id", "cash"}, {"name", "Cash"}, {"kind", "IMMEDIATE_DISBURSEMENT"}, {"gives_change", true}},
     {{"id", "card"}, {"name", "Card"}, {"kind", "IMMEDIATE_DISBURSEMENT"}, {"gives_change", "true"}},
     {{"id", "account"}, {"name", "Account"}, {"kind", "DEFERRED_COLLECTION"}, {"system_key", "ON_ACCOUNT"}}}));

// Builds a line the way it arrives, from JSON. A null pointer becomes a JSON null, which means the
// field was not entered; that differs from an empty or blank text.
PaymentLine line(const char* method, const char* amount, const char* percent = nullptr, const char* received = nullptr) {
    auto orNull = [](const char* text) { return text ? Json(text) : Json(); };
    return PaymentLine::fromJson(
        {{"method_id", method}, {"amount", orNull(amount)}, {"percent", orNull(percent)}, {"received", orNull(received)}});
}

BigInteger money(const char* text) { return Money(text).units(); }

struct SplitCase {
    const char* name;
    const char* total;
    std::vector<PaymentLine> lines;
    // One entry per share the split produces, which can be fewer than the lines: a line with an
    // unknown method yields no share, while a line with a bad amount or percent yields a share of
    // zero.
    std::vector<const char*> shares;
    const char* problem;  // "none" when the split can be taken
};

TEST(PaymentSplit, SharesAndTheFirstProblem) {
    // A percent wins over an amount on the same line: "1" with 40 percent of 100 gives 40. Shares
    // are rounded to two decimals, so three times 33.3333 percent gives 33.33 twice, and the last
    // share takes the rest, 33.34. A single percent line gets no such help: 99.98 percent of
    // 100.02 rounds to 100.00 and leaves 0.02 to allocate.
    const std::vector<SplitCase> cases{
        {"half by percent, half by amount", "100", {line("cash", nullptr, "50"), line("card", "50.00")}, {"50.0000", "50.0000"}, "none"},
        {"forty percent", "100", {line("card", "1", "40")}, {"40.0000"}, "leftToAllocate"},
        {"an amount above the total", "100", {line("card", "120.00")}, {"120.0000"}, "overTotal"},
        {"a third each", "100", {line("cash", nullptr, "33.3333"), line("card", nullptr, "33.3333"), line("account", nullptr, "33.3333")},
         {"33.3300", "33.3300", "33.3400"}, "none"},
        {"two piastres left to one percent line", "100.02", {line("card", nullptr, "99.98")}, {"100.0000"}, "leftToAllocate"},
        {"one piastre left to one percent line", "100.01", {line("card", nullptr, "99.99")}, {"100.0000"}, "leftToAllocate"},
        {"a percent of zero", "100", {line("card", nullptr, "0")}, {"0.0000"}, "badPercent"},
        {"a percent above 100", "100", {line("card", nullptr, "100.5")}, {"0.0000"}, "badPercent"},
        {"a percent with a comma", "100", {line("card", nullptr, "12,5")}, {"0.0000"}, "badPercent"},
        {"a share that rounds to nothing", "1", {line("card", nullptr, "0.0001")}, {"0.0000"}, "badPercent"},
        {"an amount of zero", "100", {line("card", "0")}, {"0.0000"}, "badAmount"},
        {"an amount with a comma", "1000", {line("card", "1,000.00")}, {"0.0000"}, "badAmount"},
        {"cash with change", "87.50", {line("cash", "87.50", nullptr, "100.00")}, {"87.5000"}, "none"},
        {"too little cash", "87.50", {line("cash", "87.50", nullptr, "80.00")}, {"87.5000"}, "receivedTooLittle"},
        {"unreadable cash", "87.50", {line("cash", "87.50", nullptr, "lots")}, {"87.5000"}, "receivedTooLittle"},
        {"blank cash is none", "87.50", {line("cash", "87.50", nullptr, "  ")}, {"87.5000"}, "none"},
        {"cash on a card", "87.50", {line("card", "87.50", nullptr, "100")}, {"87.5000"}, "changeNotCash"},
        {"one method twice", "100", {line("card", "50"), line("card", "50")}, {"50.0000", "50.0000"}, "methodTwice"},
        {"a method not offered", "100", {line("voucher", "100")}, {}, "unknownMethod"},
        {"no lines", "100", {}, {}, "noLines"},
        {"the earlier problem wins", "100", {line("card", "x"), line("voucher", "100")}, {"0.0000"}, "badAmount"},
    };
    for (const SplitCase& c : cases) {
        // Methods are passed in with the lines because a method is judged by this list: voucher is
        // not in it and so is unknown.
        const PaymentSplit split = PaymentSplit::of(money(c.total), c.lines, kMethods);
        std::vector<std::string> shares;
        for (const PaymentShare& share : split.shares()) shares.push_back(moneyText(share.amount));
        EXPECT_EQ(shares, std::vector<std::string>(c.shares.begin(), c.shares.end())) << c.name;
        // A split without a problem has an empty optional, written as "none" to match the table.
        EXPECT_EQ(split.problem() ? std::string(problemName(*split.problem())) : "none", c.problem) << c.name;
    }
}

TEST(PaymentSplit, LabelsPercentsAndGivesChange) {
    // The amount 999 is ignored because a percent is given: 12.5 percent of 137.50 is 17.1875,
    // rounded to 17.19. The cash line pays 121 out of 150 received.
    const PaymentSplit split = PaymentSplit::of(
        money("137.50"), {line("account", "999", "12.50"), line("cash", "121", nullptr, "150.00")}, kMethods);
    ASSERT_EQ(split.shares().size(), 2u);
    // The label drops the trailing zero of the entered "12.50".
    EXPECT_EQ(split.shares()[0].percentLabel, "12.5");
    EXPECT_EQ(moneyText(split.shares()[0].amount), "17.1900");
    EXPECT_FALSE(split.shares()[1].percentLabel.has_value());
    // Change is what was received less the share, 150 - 121 = 29; it does not depend on the order
    // total.
    EXPECT_EQ(moneyText(split.shares()[1].change()), "29.0000");
    // The shares add up to 17.19 + 121 = 138.19, so the remainder of 137.50 is negative, which is
    // what overTotal reports.
    EXPECT_EQ(moneyText(split.remaining()), "-0.6900");
    EXPECT_EQ(problemName(*split.problem()), "overTotal");
}

TEST(PaymentMethodRef, ParsesWhatItCanAndDropsTheRest) {
    ASSERT_EQ(kMethods.size(), 3u);
    EXPECT_TRUE(kMethods[0].givesChange());
    EXPECT_FALSE(kMethods[1].givesChange());  // "true" as text gives no change
    EXPECT_TRUE(kMethods[2].deferred());
    // Writing a method out fills in gives_change as false, although the account was parsed without
    // it.
    EXPECT_EQ(WireJson::javascript(kMethods[2].toJson()),
              R"({"id":"account","name":"Account","kind":"DEFERRED_COLLECTION","gives_change":false,"system_key":"ON_ACCOUNT"})");
    // An unknown system key is dropped and the method kept, whereas the blank name further down
    // loses the whole method.
    const auto odd = PaymentMethodRef::tryParse({{"id", "x"}, {"name", "X"}, {"kind", "DEFERRED_COLLECTION"}, {"system_key", "GIFT"}});
    ASSERT_TRUE(odd.has_value());
    EXPECT_FALSE(odd->systemKey().has_value());
    EXPECT_FALSE(PaymentMethodRef::tryParse({{"id", "x"}, {"name", " "}, {"kind", "DEFERRED_COLLECTION"}}).has_value());
    // A value that is not an array gives no list at all, which is distinct from an empty list.
    EXPECT_FALSE(PaymentMethodRef::listOf(Json::object()).has_value());
}

TEST(PaymentLine, ReadsOnlyItsOwnFields) {
    // Fields that were not entered are written as null rather than left out.
    EXPECT_EQ(WireJson::javascript(line("cash", "1").toJson()), R"({"method_id":"cash","amount":"1","percent":null,"received":null})");
    EXPECT_EQ(formatRefusal([] { PaymentLine::fromJson({{"method_id", "cash"}, {"tip", "1"}}); }), "Unknown payment line field");
    // A missing method_id is refused with the same message as a field that does not belong.
    EXPECT_EQ(formatRefusal([] { PaymentLine::fromJson({{"amount", "1"}}); }), "Unknown payment line field");
    // Money must come as text; a JSON number is refused even when it is a whole one.
    EXPECT_EQ(formatRefusal([] { PaymentLine::fromJson({{"method_id", "cash"}, {"amount", 1}}); }), "amount must be text");
    EXPECT_EQ(formatRefusal([] { PaymentLine::fromJson({{"method_id", "cash"}, {"received", 1}}); }), "received must be text");
    EXPECT_EQ(formatRefusal([] { PaymentLine::fromJson({{"method_id", "cash"}, {"insurance", "x"}}); }),
              "insurance must be an object");
}

// A valid capture that the tests below alter or read back.
Json captureJson() {
    return PaymentCapture::cash("100.00", "2024-05-01T09:30:00Z", countedId(0x7, 5)).toJson();
}

TEST(PaymentCapture, RefusesAnyCaptureThatIsNotExact) {
    // The first case changes nothing and must be accepted, which shows that the refusals come from
    // the changes. The capture has exactly eight keys, so one more or one fewer is refused. "1."
    // with 31 zeros is 33 characters and is refused for its length, though its value is 1.
    const std::vector<test::NamedMutation> cases{
        {"the cash capture", [](Json&) {}, "accepted"},
        {"a ninth key", [](Json& c) { c["note"] = nullptr; }, "Exact payment capture fields required"},
        {"no provider", [](Json& c) { c.erase("provider"); }, "Exact payment capture fields required"},
        {"an id not a UUID", [](Json& c) { c["id"] = "pay"; }, "Expected UUID id"},
        {"a cheque", [](Json& c) { c["method"] = "CHEQUE"; }, "Unsupported capture method"},
        {"an amount of zero", [](Json& c) { c["amount"] = "0.0000"; }, "Capture amount must be positive"},
        {"an amount of 33 characters", [](Json& c) { c["amount"] = "1." + std::string(31, '0'); }, "Exact positive capture amount required"},
        {"an amount of five decimals", [](Json& c) { c["amount"] = "1.00001"; }, "Exact positive capture amount required"},
        {"a numeric amount", [](Json& c) { c["amount"] = 1; }, "Expected string amount"},
        {"an instant without zone", [](Json& c) { c["captured_at"] = "2024-05-01T09:30:00"; }, "Expected zoned protocol instant"},
        {"a numeric provider", [](Json& c) { c["provider"] = 1; }, "Expected nullable string provider"},
        {"a request that is no object", [](Json& c) { c["request_snapshot"] = nullptr; }, "Expected object request_snapshot"},
    };
    for (const test::NamedMutation& c : cases) {
        // Each case starts from a fresh capture, because the mutation changes it in place.
        Json capture = captureJson();
        c.mutate(capture);
        EXPECT_EQ(formatRefusal([&] { PaymentCapture::fromJson(capture); }), c.expected) << c.fault;
    }
}

TEST(PaymentCapture, ShareCapturesCarryTheirMethodAndAllocation) {
    // The customer hands over 150.00, of which 68.75 is allocated to the order. The two figures
    // are kept apart: amount is the money received and allocated_amount the share.
    const PaymentCapture capture = PaymentCapture::share(
        {.amount = "150.00", .capturedAt = "2024-05-01T09:30:00Z", .givesChange = true,
         .extra = Json{{"points", {{"points", "120"}}}}, .id = countedId(0x7, 6),
         .method = {{"id", "cash"}, {"name", "Cash"}, {"kind", "IMMEDIATE_DISBURSEMENT"}}, .percentLabel = "50",
         .allocated = "68.75"});
    const Json json = capture.toJson();
    EXPECT_EQ(json.at("method"), "CASH");
    // The extra members are merged into the snapshot beside the method and the allocation, after
    // them and not under a key of their own.
    EXPECT_EQ(WireJson::javascript(json.at("request_snapshot")),
              R"({"payment_method":{"id":"cash","name":"Cash","kind":"IMMEDIATE_DISBURSEMENT"},"allocated_amount":"68.75","entered_percent":"50","points":{"points":"120"}})");
    EXPECT_EQ(moneyText(capture.share()), "68.7500");
    // Points are stored as text and read back as a number; a capture without them counts as 0.
    EXPECT_EQ(capture.points(), 120);
    EXPECT_FALSE(capture.credit());
    EXPECT_EQ(capture.paymentMethod()->at("id"), "cash");

    const PaymentCapture cash = PaymentCapture::fromJson(captureJson());
    // A plain cash capture has no allocation, so its whole amount is its share.
    EXPECT_EQ(moneyText(cash.share()), "100.0000");
    EXPECT_EQ(cash.points(), 0);
    EXPECT_FALSE(cash.paymentMethod().has_value());
}

TEST(OrderPaymentLines, ShowWhatPaysTheOrderWithoutTheChange) {
    const Json cash = captureJson();
    const Json share = PaymentCapture::share({.amount = "50.00", .capturedAt = "2024-05-01T09:30:00Z",
                                              .extra = Json{{"insurance", {{"company_id", "c"}}}}, .id = countedId(0x7, 7),
                                              .method = {{"id", "ins"}, {"name", "Insurer"}, {"kind", "DEFERRED_COLLECTION"}},
                                              .percentLabel = "40", .allocated = "50.00"})
                           .toJson();
    // The payments come to 150.00 for an order of 137.50, so 12.50 is change. It comes off the
    // cash, leaving 87.50, and the insurer's 50.00 stays whole.
    const auto lines = orderPaymentLines({cash, share}, "137.50");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].amount, "87.5000");
    EXPECT_EQ(lines[0].method, "CASH");
    // The plain cash capture carries no payment method, so there is no name to show.
    EXPECT_FALSE(lines[0].name.has_value());
    EXPECT_EQ(lines[1].amount, "50.0000");
    EXPECT_EQ(lines[1].name, "Insurer");
    EXPECT_EQ(lines[1].percent, "40");
    // The credit kind follows from the insurance member in the capture's extra data.
    EXPECT_EQ(lines[1].creditKind, "INSURANCE");

    // A receipt's entries: the change comes off cash first, the latest first.
    const Json card = {{"method", "CARD"}, {"amount", "30.00"}, {"name", "Card"}};
    // Receipt entries hold name, credit and insurance at the top level, not inside a request
    // snapshot. This one has both credit and insurance, and the credit kind shown is the explicit
    // ON_ACCOUNT.
    const Json receipt = {{"method", "CASH"}, {"amount", "100.00"}, {"name", "Cash"}, {"credit", "ON_ACCOUNT"},
                          {"insurance", {{"company_name", "Shield"}, {"company_name_ar", "درع"}}}};
    // 30 + 100 against 110 leaves 20 of change. The cash entry drops to 80 although it stands
    // second, and the entries keep their order.
    const auto shown = orderPaymentLines({card, receipt}, "110.00");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].amount, "30.0000");
    EXPECT_EQ(shown[1].amount, "80.0000");
    EXPECT_EQ(shown[1].creditKind, "ON_ACCOUNT");
    EXPECT_EQ(shown[1].insurerNameAr, "درع");
    // With no cash to reduce, the change comes off the card; a line that falls to nothing is left
    // out.
    EXPECT_TRUE(orderPaymentLines({card}, "0").empty());

    // A name of the wrong type raises a TypeError instead of being shown as missing.
    EXPECT_THROW(orderPaymentLines({{{"method", "CASH"}, {"amount", "1"}, {"name", 5}}}, "1"), TypeError);
    // Amounts have at most four decimals, and the order total is held to that as well.
    EXPECT_EQ(formatRefusal([&] { orderPaymentLines({card}, "1.00001"); }), "Excess decimal scale");
}

}  // namespace
}  // namespace tovera
