/*
 * Drafts returns against a closed two-line sale and checks the intent that comes out, or the
 * message of the refusal. SaleShape holds the facts a test may change, and sale() turns its
 * present fields into a new OriginalReturnSale on each call. built() passes that sale and a draft
 * through ReturnDraftBuilder::build and returns the intent as JSON, while refusal() turns a thrown
 * failure into text. Tests often go on changing one SaleShape, so a later assertion rests on the
 * changes made before it. The last test carries the intent on through a quote to
 * MainPaidReturnService::validate.
 */
#include "main_runtime/returns/return_draft_builder.h"

#include <gtest/gtest.h>

#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/paid_return_quote.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_intent.h"
#include "protocol/returns/paid_return_quote.h"

namespace tovera::test {
namespace {

const std::string kOrder = testUuid(1);
const std::string kUser = testUuid(2);
const std::string kBoxes = testUuid(10);  // 2 boxes of 3 tablets, 12.0000
const std::string kSyrup = testUuid(11);  // 1 pack of 1.5 bottles, 8.0000
const std::string kBoxLot = testUuid(20);
const std::string kSecondBoxLot = testUuid(22);  // with twoBoxLots, each box of the line from its own lot
const std::string kSyrupLot = testUuid(21);

// A closed sale of two lines, paid 5.0000 in cash and 15.0000 by card unless a test pays otherwise.
struct SaleShape {
    std::string status = "CLOSED";
    // 12.0000 for the boxes plus 8.0000 for the syrup. A test that adds a fee has to raise this
    // and the captured amount with it.
    std::string grand = "20.0000";
    // Captured less prior is what may still be refunded: with 19.0000 here and no prior refund,
    // the whole return of 20.0000 is refused.
    std::string captured = "20.0000";
    std::string prior = "0.0000";
    // Keyed by order line id, with the returned quantity in sale units (boxes), not in tablets.
    Json priorLines = Json::object();
    // The shares add up to the 20.0000 refund of a whole return, which a split over the payments
    // depends on.
    Json payments = Json::array({Json{{"id", testUuid(30)}, {"method", "CASH"}, {"share", "5.0000"}},
                                 Json{{"id", testUuid(31)}, {"method", "CARD"}, {"share", "15.0000"}}});
    std::optional<std::string> fee;
    std::string priorAccount = "0.0000";
    bool twoBoxLots = false;
    // Keyed by lot allocation id and counted in base units, so one returned box is "3.000000" here
    // but "1.000000" in priorLines. A test that sets both has to keep them in step.
    Json priorAllocations = Json::object();

    OriginalReturnSale sale() const {
        const auto line = [](const std::string& id, const char* sold, const char* total, const char* base,
                             const char* conversion, int stock) {
            return Json{{"id", id}, {"sale_quantity", sold}, {"line_total", total}, {"base_unit_quantity", base},
                        {"conversion_factor_snapshot", conversion}, {"branch_batch_stock_id", testUuid(stock)},
                        {"unit_price_snapshot", total}, {"discount_snapshot", nullptr}, {"tax_snapshot", Json::array()}};
        };
        Json lines = Json::array({line(kBoxes, "2.000000", "12.0000", "6.000000", "3.000000", 40),
                                  line(kSyrup, "1.000000", "8.0000", "1.500000", "1.500000", 41)});
        // The lambda writes the line total as the unit price, which is right only for a line sold
        // once. Two boxes for 12.0000 cost 6.0000 each.
        lines[0]["unit_price_snapshot"] = "6.0000";
        const auto allocation = [](const std::string& id, const std::string& lineId, int lot, const char* base) {
            return Json{{"id", id}, {"order_line_id", lineId}, {"inventory_lot_id", testUuid(lot)},
                        {"base_unit_quantity", base}};
        };
        // The box line has 2 x 3 = 6 base units. With two lots each holds 3.000000, so the
        // allocations still add up to the line.
        Json allocations = Json::array({allocation(kBoxLot, kBoxes, 50, twoBoxLots ? "3.000000" : "6.000000"),
                                        allocation(kSyrupLot, kSyrup, 51, "1.500000")});
        if (twoBoxLots) allocations.push_back(allocation(kSecondBoxLot, kBoxes, 52, "3.000000"));
        const Json data{{"lines", lines},       {"allocations", allocations},   {"prior_lines", priorLines},
                        {"prior_allocations", priorAllocations}, {"payments", payments},
                        {"prior_account_refund", priorAccount}};
        return OriginalReturnSale(kOrder, status, grand, captured, prior, WireJson::javascript(data), fee);
    }
};

MainSaleContext context() {
    return MainSaleContext("MAIN/test", testUuid(3), "2025-03-01", testUuid(4), "2025-03-01",
                           ProtocolInstant::parse("2025-03-01T10:00:00Z"));
}

std::vector<ReturnDraftPortion> whole() { return {{kBoxes, kBoxLot, "2"}, {kSyrup, kSyrupLot, "1"}}; }

// A refusal by the builder passes through as an exception, so tests that expect one wrap this call
// in refusal().
Json built(const SaleShape& shape, std::vector<ReturnDraftPortion> portions, bool toAccount = false,
           std::optional<Json> note = std::nullopt) {
    return ReturnDraftBuilder::build(ReturnDraft(toAccount, kOrder, kUser, std::move(portions), std::move(note)),
                                     context(), shape.sale())
        .toJson();
}

// Gives the failure's message, or "accepted" when the step returns. An exception that is not a
// ToveraFailure is not caught and fails the test.
std::string refusal(const std::function<void()>& step) {
    try {
        step();
    } catch (const ToveraFailure& failure) {
        return failure.message();
    }
    return "accepted";
}

TEST(ReturnDraftBuilder, TheWholeUntouchedSaleGoesBackOverItsPayments) {
    const Json intent = built(SaleShape{}, whole());
    EXPECT_EQ(intent.at("refund_method"), "ORDER_PAYMENTS");
    const Json& split = intent.at("refund_split");
    ASSERT_EQ(split.size(), 2u);
    // The first part of the split carries the refund's own id and the second gets a new one. The
    // parts follow the order of the payments: cash 5.0000, then card 15.0000.
    EXPECT_EQ(split[0].at("id"), intent.at("refund_id"));
    EXPECT_NE(split[1].at("id"), intent.at("refund_id"));
    EXPECT_EQ(split[0].at("payment_id"), testUuid(30));
    EXPECT_EQ(split[1].at("amount"), "15.0000");
    EXPECT_EQ(intent.at("lines")[0].at("allocations")[0].at("base_unit_quantity"), "6.000000");
    EXPECT_EQ(intent.at("originating_terminal_id"), testUuid(3));
    EXPECT_FALSE(intent.contains("refund_to"));
}

// Each case starts from the sale that does split and spoils it in one way. The builder then falls
// back to a single cash refund with its own id instead of refusing the draft.
TEST(ReturnDraftBuilder, TheRefundIsPaidInCashUnlessEverySplitConditionHolds) {
    struct Case {
        const char* fault;
        std::function<void(SaleShape&)> shape;
        std::vector<ReturnDraftPortion> portions;
    };
    const std::vector<Case> cases{
        {"a partial return", [](SaleShape&) {}, {{kBoxes, kBoxLot, "1"}}},
        {"paid only in cash",
         [](SaleShape& s) {
             // The one share still equals the 20.0000 refund, so it is not the sum that rules out
             // the split here.
             s.payments = Json::array({Json{{"id", testUuid(30)}, {"method", "CASH"}, {"share", "20.0000"}}});
         },
         whole()},
        {"a sale returned in part before",
         [](SaleShape& s) {
             s.status = "RETURNED_PARTIALLY";
             // Leaves ample room under the refund cap, so the draft is built and only the choice
             // of refund method is tested.
             s.captured = "40.0000";
         },
         whole()},
        {"shares that do not add up to the refund",
         [](SaleShape& s) { s.payments[1]["share"] = "14.0000"; }, whole()},
        {"a share that is not a text", [](SaleShape& s) { s.payments[1]["share"] = 15; }, whole()},
    };
    for (const Case& c : cases) {
        SaleShape shape;
        c.shape(shape);
        const Json intent = built(shape, c.portions);
        EXPECT_EQ(intent.at("refund_method"), "CASH") << c.fault;
        EXPECT_FALSE(intent.contains("refund_split")) << c.fault;
        EXPECT_TRUE(intent.at("refund_id").is_string()) << c.fault;
    }
}

TEST(ReturnDraftBuilder, AnAccountRefundIsCappedByWhatWasPaidOnAccount) {
    SaleShape shape;
    shape.payments = Json::array(
        {Json{{"id", testUuid(30)}, {"method", "CASH"}, {"share", "11.0000"}},
         Json{{"id", testUuid(31)}, {"method", "ACCOUNT"}, {"share", "9.0000"}, {"credit", "ON_ACCOUNT"}}});
    shape.priorAccount = "1.0000";
    const Json asked = built(shape, whole(), true);
    EXPECT_EQ(asked.at("refund_to"), "ACCOUNT");
    EXPECT_EQ(asked.at("account_amount"), "8.0000") << "9.0000 on account less 1.0000 already refunded there";
    EXPECT_EQ(asked.at("refund_method"), "CASH") << "a sale with an account payment never splits";
    // Of the 20.0000 refund 8.0000 goes to the account. The other 12.0000 is paid out as money, so
    // a refund id is needed.
    EXPECT_TRUE(asked.at("refund_id").is_string());

    const Json notAsked = built(shape, whole(), false);
    EXPECT_FALSE(notAsked.contains("refund_to"));

    shape.priorAccount = "0.0000";
    // The syrup's 8.0000 fits within the 9.0000 paid on account, so the account takes all of it.
    const Json allToAccount = built(shape, {{kSyrup, kSyrupLot, "1"}}, true);
    EXPECT_EQ(allToAccount.at("account_amount"), "8.0000");
    EXPECT_TRUE(allToAccount.at("refund_id").is_null()) << "no money is paid out";
    EXPECT_EQ(allToAccount.at("refund_method"), "CASH");
}

// The insurer's part of the box line is 80 percent of 12.0000, so 9.6000, after the copay of 20
// percent. The 10 percent discount takes nothing more off in these figures.
TEST(ReturnDraftBuilder, TheInsurersPartOfTheReturnedGoodsStaysWithTheInsurer) {
    SaleShape shape;
    shape.payments = Json::array(
        {Json{{"id", testUuid(30)}, {"method", "CASH"}, {"share", "4.0000"}},
         Json{{"id", testUuid(31)}, {"method", "INSURANCE"}, {"share", "16.0000"}, {"credit", "INSURANCE"},
              {"insurance", {{"copay_percent", "20"}, {"discount_percent", "10"}}}}});
    const OriginalReturnSale sale = shape.sale();
    // One of the two boxes: half of the insurer's 9.6000 of that line.
    const std::vector<ReturnedLineRecord> oneBox{{3000000, kBoxes, Money("6.0000").units()}};
    EXPECT_EQ(moneyText(ReturnDraftBuilder::insuranceReturnShare(sale, oneBox, "20", "10")), "4.8000");
    // The three parts add up to the refund: 4.8000 to the insurer, 1.2000 in money and nothing to
    // the account make 6.0000.
    const CreditRefund refund = ReturnDraftBuilder::creditRefund(sale, Money("6.0000").units(), oneBox, false);
    EXPECT_EQ(moneyText(refund.insurance), "4.8000");
    EXPECT_EQ(moneyText(refund.money), "1.2000");
    EXPECT_EQ(moneyText(refund.account), "0.0000");
    // The second box later brings the line's insurer part to exactly 9.6000.
    shape.priorLines = Json{{kBoxes, {{"returned_quantity", "1.000000"}, {"refunded_amount", "6.0000"}}}};
    // `sale` was built before priorLines changed, so the shape has to be turned into a sale again
    // for the earlier return to count.
    EXPECT_EQ(moneyText(ReturnDraftBuilder::insuranceReturnShare(shape.sale(), oneBox, "20", "10")), "4.8000");
    const Json intent = built(shape, {{kBoxes, kBoxLot, "1"}});
    EXPECT_EQ(intent.at("refund_method"), "CASH") << "an insured sale never splits";
}

TEST(ReturnDraftBuilder, QuantitiesConvertExactlyAndTheSaleBoundsTheReturn) {
    // Returns one portion of a line and accepts it only if it comes to 1.500000 base units. Any
    // other amount throws, so a wrong conversion cannot pass as "accepted".
    const auto quantityOf = [](const std::string& line, const std::string& typed) {
        return refusal([&] {
            const Json intent = built(SaleShape{}, {{line, line == kBoxes ? kBoxLot : kSyrupLot, typed}});
            if (intent.at("lines")[0].at("allocations")[0].at("base_unit_quantity") != "1.500000") {
                throw StateError("wrong base");
            }
        });
    };
    // 0.5 x 3.000000 = 1.500000 tablets.
    EXPECT_EQ(quantityOf(kBoxes, "0.5"), "accepted");
    // Seven decimals, one more than a quantity can hold.
    EXPECT_EQ(quantityOf(kBoxes, "0.3333335"), "Excess decimal scale");
    // 0.333333 x 1.5 = 0.4999995, which does not fit in six decimals. The portion is refused, not
    // rounded, so stock and sale cannot drift apart.
    EXPECT_EQ(quantityOf(kSyrup, "0.333333"), "Exact positive portion conversion required");
    // Three boxes are 9 tablets, but the lot allocation holds 6.
    EXPECT_EQ(quantityOf(kBoxes, "3"), "Original remaining lot portion exceeded");
    EXPECT_EQ(quantityOf(kBoxes, "0"), "Exact positive portion conversion required");

    SaleShape returned;
    returned.status = "RETURNED_FULLY";
    EXPECT_EQ(refusal([&] { built(returned, whole()); }), "One original paid order and positive portions required");
    EXPECT_EQ(refusal([&] { built(SaleShape{}, {}); }), "One original paid order and positive portions required");
    // Two single boxes would fit the two sold, so the refusal comes from naming the same line and
    // lot twice, not from the quantity.
    EXPECT_EQ(refusal([&] { built(SaleShape{}, {{kBoxes, kBoxLot, "1"}, {kBoxes, kBoxLot, "1"}}); }),
              "Duplicate original portion");
    SaleShape short_;
    short_.captured = "19.0000";
    EXPECT_EQ(refusal([&] { built(short_, whole()); }), "Recorded remaining refund cap exceeded");
}

TEST(ReturnDraftBuilder, TheFeeComesBackWithTheLastOutstandingQuantityAndAnOpenedPackIsWrittenOff) {
    SaleShape shape;
    shape.fee = "2.0000";
    shape.grand = "22.0000";
    shape.captured = "22.0000";
    shape.payments = Json::array({Json{{"id", testUuid(30)}, {"method", "CASH"}, {"share", "22.0000"}}});
    // With the fee the boxes would come to 14.0000 and break this cap, so acceptance proves that
    // the fee was left out.
    shape.captured = "13.0000";
    EXPECT_EQ(refusal([&] { built(shape, {{kBoxes, kBoxLot, "2"}}); }), "accepted")
        << "12.0000 without the fee fits the 13.0000 captured: the syrup is still out";
    shape.captured = "22.0000";

    shape.status = "RETURNED_PARTIALLY";
    // All boxes are back, so the syrup is the last quantity out. The remaining 22.0000 - 12.0000 =
    // 10.0000 is exactly its 8.0000 plus the 2.0000 fee.
    shape.prior = "12.0000";
    shape.priorLines = Json{{kBoxes, {{"returned_quantity", "2.000000"}, {"refunded_amount", "12.0000"}}}};
    const Json last = built(shape, {{kSyrup, kSyrupLot, "1"}}, false, Json{{"reason", "OTHER"}, {"pack", "OPENED"}});
    EXPECT_TRUE(last.at("lines")[0].at("allocations")[0].contains("write_off_movement_id"));
    shape.captured = "21.0000";
    EXPECT_EQ(refusal([&] { built(shape, {{kSyrup, kSyrupLot, "1"}}); }), "Recorded remaining refund cap exceeded")
        << "8.0000 and the 2.0000 fee exceed the 9.0000 left";
    // The reason is the same as for the opened pack, so the pack's state alone decides whether a
    // write-off movement is added.
    const Json sealed = built(SaleShape{}, whole(), false, Json{{"reason", "OTHER"}, {"pack", "SEALED"}});
    EXPECT_FALSE(sealed.at("lines")[0].at("allocations")[0].contains("write_off_movement_id"));
}

TEST(ReturnDraftBuilder, ALotEarlierReturnsTookBackIsRefusedWhileItsLineStillHasRoom) {
    // One of the two boxes came back from the first lot; the line has a box left, that lot none.
    SaleShape shape;
    shape.twoBoxLots = true;
    shape.status = "RETURNED_PARTIALLY";
    shape.prior = "6.0000";
    shape.priorLines = Json{{kBoxes, {{"returned_quantity", "1.000000"}, {"refunded_amount", "6.0000"}}}};
    shape.priorAllocations = Json{{kBoxLot, "3.000000"}};
    EXPECT_EQ(refusal([&] { built(shape, {{kBoxes, kBoxLot, "1"}}); }), "Original remaining lot portion exceeded");
    EXPECT_EQ(refusal([&] { built(shape, {{kBoxes, kSecondBoxLot, "1"}}); }), "accepted");

    // Drafted before that return reached the Main, the commit's own check refuses the same lot.
    SaleShape drafted = shape;
    // Only the lot's record is dropped; the line still shows one box returned. The builder
    // therefore takes the first lot to hold 3.000000 and lets the draft through.
    drafted.priorAllocations = Json::object();
    const OriginalReturnSale before = drafted.sale();
    const auto committed = [&](const std::string& lot) {
        return refusal([&] {
            const PaidReturnIntent intent = ReturnDraftBuilder::build(
                ReturnDraft(false, kOrder, kUser, {{kBoxes, lot, "1"}}, std::nullopt), context(), before);
            // The quote comes from the same outdated sale as the intent, and only validate sees
            // the current one. Its message differs from the builder's, which shows where the
            // refusal arose.
            const PaidReturnQuote quote(paidQuote(intent.toJson(), before), intent);
            MainPaidReturnService::validate(shape.sale(), intent, quote);
        });
    };
    EXPECT_EQ(committed(kBoxLot), "Restoration exceeds original allocation remainder");
    EXPECT_EQ(committed(kSecondBoxLot), "accepted");
}

}  // namespace
}  // namespace tovera::test
