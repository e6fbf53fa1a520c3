/*
 * Builds paid-return quotes from JSON and checks which ones PaidReturnQuote accepts against a
 * PaidReturnIntent, and what it then reads from them. A shared pair of fixtures supplies a quote
 * and an intent that fit each other, and a case changes a copy of the quote so that a refusal can
 * be traced to that change. formatRefusal runs the constructor and gives back the message of the
 * refusal, or "accepted" when there was none. Later tests cover the money left to refund once the
 * shares are taken off, and the hash and stored text of a quote.
 */
#include "protocol/returns/paid_return_quote.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::paidReturnIntentJson;
using test::paidReturnQuoteJson;

using Mutation = test::NamedMutation;

// The expected texts pin the order of the checks as well as the rules, since a quote that breaks
// two rules reports the one looked at first. A line copied over its neighbour still leaves two
// lines, so it passes the count and fails on the match with the intent.
TEST(PaidReturnQuote, RefusesEachBrokenRuleWithItsMessage) {
    const PaidReturnIntent intent(paidReturnIntentJson());
    const std::vector<Mutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"lines in the other order",
         [](Json& q) { std::swap(q["lines"][0], q["lines"][1]); }, "accepted"},
        {"snapshots of any kind",
         [](Json& q) {
             // The snapshot keys must be there but their content is free: an object of another
             // kind and a null both pass, while the erased key further down is refused.
             q["lines"][0]["discount_snapshot"] = Json::object({{"kind", "NONE"}});
             q["lines"][1]["tax_snapshot"] = nullptr;
         },
         "accepted"},
        {"points given back unchecked", [](Json& q) { q["points_back"] = 12; }, "accepted"},
        {"a foreign key", [](Json& q) { q["refund"] = "1"; }, "Receipt fields differ from endpoint schema"},
        {"a line without its snapshot", [](Json& q) { q["lines"][0].erase("tax_snapshot"); },
         "Receipt fields differ from endpoint schema"},
        {"fingerprint in upper case", [](Json& q) { q["state_fingerprint"] = std::string(64, 'F'); },
         "Paid-return hash required"},
        {"fingerprint not a text", [](Json& q) { q["state_fingerprint"] = 1; }, "Expected string state_fingerprint"},
        {"money out of form", [](Json& q) { q["tax_total"] = "3.50000"; }, "Exact receipt money4 required"},
        {"header that does not add up", [](Json& q) { q["grand_total"] = "28.5"; }, "Paid-return quote header differs"},
        {"one line missing", [](Json& q) { q["lines"].erase(1); }, "Original quote lines required"},
        {"lines not a list", [](Json& q) { q["lines"] = Json::object(); }, "Original quote lines required"},
        {"a line that is no object", [](Json& q) { q["lines"][1] = "line"; }, "Quote line object required"},
        {"a line id in upper case", [](Json& q) { q["lines"][0]["id"] = test::upperUuid(test::paidId(10)); },
         "Receipt protocol requires lowercase UUID"},
        {"a line id not a UUID", [](Json& q) { q["lines"][0]["id"] = "line"; }, "Expected UUID id"},
        {"one intent line priced twice", [](Json& q) { q["lines"][1] = q["lines"][0]; }, "Quote line intent differs"},
        {"a line of no intent line", [](Json& q) { q["lines"][1]["id"] = test::paidId(99); },
         "Quote line intent differs"},
        {"another sale line", [](Json& q) { q["lines"][0]["original_order_line_id"] = test::paidId(31); },
         "Quote line intent differs"},
        {"another sale quantity", [](Json& q) { q["lines"][0]["sale_quantity"] = "2.000001"; },
         "Quote line intent differs"},
        {"zero sale quantity", [](Json& q) { q["lines"][0]["sale_quantity"] = "0"; },
         "Positive receipt quantity required"},
        {"quantity out of form", [](Json& q) { q["lines"][0]["base_unit_quantity"] = "2.5000000"; },
         "Exact receipt quantity6 required"},
        {"a base quantity other than the allocations'", [](Json& q) { q["lines"][0]["base_unit_quantity"] = "2"; },
         "Quote allocation base total differs"},
        {"a line that does not add up", [](Json& q) { q["lines"][1]["line_total"] = "5.8"; },
         "Quote line money totals differ"},
        {"totals that differ from the lines",
         [](Json& q) {
             // Both figures move together so that the header still adds up; 29.5 against the
             // fixture's 30.5 is then caught by the comparison with the lines.
             q["subtotal"] = "24";
             q["grand_total"] = "29.5";
         },
         "Quote total/refund identity differs"},
        {"totals that differ from the lines, with a share that is no decimal",
         [](Json& q) {
             q["subtotal"] = "24";
             q["grand_total"] = "29.5";
             // The same mismatch as above with an unreadable share on top. The totals message must
             // win, so the lines are compared before this share is parsed.
             q["insurance_share"] = "ten";
         },
         "Quote total/refund identity differs"},
        {"shares larger than the grand total", [](Json& q) { q["insurance_share"] = "30.5001"; },
         "Quote total/refund identity differs"},
        {"a zero money refund for a refund id",
         [](Json& q) {
             // 20 + 10.5 uses up the whole 30.5, which leaves a money refund of 0 although the
             // intent names a refund id.
             q["insurance_share"] = "20";
             q["account_refund"] = "10.5";
         },
         "Quote total/refund identity differs"},
        {"a share that is no decimal", [](Json& q) { q["points_refund"] = "ten"; }, "Expected decimal text"},
        {"a share beyond four decimals", [](Json& q) { q["points_refund"] = "1.00001"; }, "Excess decimal scale"},
        {"a share beyond nineteen digits", [](Json& q) { q["points_refund"] = "10000000000000000"; },
         "Excess decimal precision"},
    };
    // The last case has 17 digits, which alone would fit in nineteen; the four decimal places of
    // money count too and make it 21.
    for (const Mutation& c : cases) {
        Json quote = paidReturnQuoteJson();
        c.mutate(quote);
        EXPECT_EQ(formatRefusal([&] { PaidReturnQuote(quote, intent); }), c.expected) << c.fault;
    }
}

// A refund id in the intent and a money refund above zero must come together. The test tries both
// ways of breaking that pairing, one here and one in the table above.
TEST(PaidReturnQuote, ZeroRefundGoesWithAnIntentThatRefundsNoMoney) {
    Json noRefund = paidReturnIntentJson();
    noRefund["refund_id"] = nullptr;
    const PaidReturnIntent withoutMoney(noRefund);
    const PaidReturnIntent withMoney(paidReturnIntentJson());
    Json quote = paidReturnQuoteJson();
    quote["insurance_share"] = "20";
    quote["account_refund"] = "10.5";
    EXPECT_EQ(formatRefusal([&] { PaidReturnQuote(quote, withoutMoney); }), "accepted");
    // Without shares the full 30.5 is left to refund, which an intent with a null refund id cannot
    // take.
    EXPECT_EQ(formatRefusal([&] { PaidReturnQuote(paidReturnQuoteJson(), withoutMoney); }),
              "Quote total/refund identity differs");
    EXPECT_EQ(formatRefusal([&] { PaidReturnQuote(paidReturnQuoteJson(), withMoney); }), "accepted");
}

// The refund is the grand total less the insurance, account and points shares: 30.5 - 0.5 - 10 =
// 20, held as 200000. A negative share raises it, 30.5 + 5 = 35.5. Credit follows the presence of
// such a share and not its amount, so a zero or a number that is not a text still sets it, while
// points_back and points_taken do not.
TEST(PaidReturnQuote, MoneyRefundAndCredit) {
    struct Case {
        const char* fault;
        Json shares;
        long long refund;  // ten-thousandths
        bool credit;
    };
    const std::vector<Case> cases{
        {"no shares", Json::object(), 305000, false},
        {"a numeric insurance share counts as zero", {{"insurance_share", 5}}, 305000, true},
        {"a negative text share is added back", {{"insurance_share", "-5"}}, 355000, true},
        {"account and points parts", {{"account_refund", "0.5"}, {"points_refund", "10"}}, 200000, true},
        {"an account refund of zero still gives credit", {{"account_refund", "0"}}, 305000, true},
        {"points back without a points refund", {{"points_back", 40}, {"points_taken", 4}}, 305000, false},
    };
    const PaidReturnIntent intent(paidReturnIntentJson());
    for (const Case& c : cases) {
        Json quote = paidReturnQuoteJson();
        quote.update(c.shares);
        const PaidReturnQuote priced(quote, intent);
        EXPECT_EQ(priced.moneyRefund(), BigInteger(c.refund)) << c.fault;
        // The static form works on bare JSON without an intent and must agree with the figure of
        // the built quote.
        EXPECT_EQ(PaidReturnQuote::moneyRefundOf(quote), BigInteger(c.refund)) << c.fault;
        EXPECT_EQ(priced.credit(), c.credit) << c.fault;
    }
    // A grand total that is a number instead of a text counts as zero here and does not throw,
    // even with every other member absent.
    EXPECT_EQ(PaidReturnQuote::moneyRefundOf(Json{{"grand_total", 30}}), BigInteger(0));
}

TEST(PaidReturnQuote, HashIsTheCanonicalHashOfItsObject) {
    // The intent is a temporary that ends with this statement, so the hash and the stored text
    // must be available without it.
    const PaidReturnQuote quote(paidReturnQuoteJson(), PaidReturnIntent(paidReturnIntentJson()));
    EXPECT_EQ(quote.hash(), WireJson::canonicalHash(paidReturnQuoteJson()));
    EXPECT_EQ(quote.storedText(), WireJson::javascript(paidReturnQuoteJson()));
}

}  // namespace
}  // namespace tovera
