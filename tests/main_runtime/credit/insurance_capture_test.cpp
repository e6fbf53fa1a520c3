/*
 * Checks how an order document records insurance pricing, and how a capture turns lines, an entry
 * and the paid share into one insurance block or a refusal code. Small JSON builders feed the
 * functions directly, with no database involved. The document tests pass a returned document into
 * the next call, since recording, choosing and adding a card give back a new one. The capture
 * tests compare the returned block or the code carried by CreditPaymentRefused, while malformed
 * JSON is expected to end in a format message instead.
 */
#include "main_runtime/credit/insurance_capture.h"

#include <gtest/gtest.h>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

const std::string kNile = "2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d01";
const std::string kDelta = "2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d02";
const std::string kUnknown = "2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d09";

// The discount is fixed at 10 percent, and the expected block of the unpriced order relies on it.
// By default the company is active, does not charge market price and asks for no approval number.
CreditCompany company(const std::string& id, bool market = false, bool approval = false, bool active = true) {
    return CreditCompany::fromJson(Json{{"id", id},
                                        {"name_en", "Company"},
                                        {"name_ar", ""},
                                        {"approval_required", approval},
                                        {"discount_percent", "10"},
                                        {"charges_market_price", market},
                                        {"status", active ? "ACTIVE" : "STOPPED"}});
}

Json line(const char* id, const char* price, const char* total, std::optional<Json> insurancePrice = std::nullopt) {
    Json made{{"id", id}, {"unit_price_snapshot", price}, {"line_total", total}, {"sale_quantity", "1.000000"}};
    if (insurancePrice) made["insurance_price"] = *insurancePrice;
    return made;
}

// The market price is Json rather than text so that null can be passed, as the
// LAST_BATCH_NO_MARKET line does.
Json marketPrice(const char* rule = "MARKET", Json market = "12.0000", const char* last = "10.0000") {
    return {{"rule", rule}, {"market_price", std::move(market)}, {"last_batch_price", last}};
}

// Card number and member name carry spaces that the capture has to trim: the expected block holds
// 123 and Mona. An empty approval number comes out as null there.
Json entry(const std::string& companyId, const char* copay, const char* approval = "") {
    return {{"company_id", companyId},
            {"card_number", " 123 "},
            {"member_name", " Mona "},
            {"approval_number", approval},
            {"copay_percent", copay}};
}

// Gives the refusal code, or "accepted" when nothing is thrown. Only CreditPaymentRefused is
// caught, so another exception type escapes and fails the test instead of passing for a refusal.
std::string refusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const CreditPaymentRefused& refused) {
        return refused.code();
    }
    return "accepted";
}

// Twenty-one recordings against a limit of twenty drop the entry numbered 1. Numbering carries on
// instead of restarting, so the log runs from 2 to 21 and a seq is not an index.
TEST(InsuranceDocument, PricedLogKeepsTheNewestTwenty) {
    Json document = Json::object();
    const std::vector<Json> lines{line("a", "12.0000", "12.0000", marketPrice())};
    for (int at = 1; at <= 21; ++at) {
        document = recordPricedLines(document, lines, company(kNile), "request-" + std::to_string(at));
    }
    ASSERT_EQ(document["priced_log"].size(), 20u);
    EXPECT_EQ(document["priced_log"][0]["seq"], 2);
    EXPECT_EQ(document["priced_log"][19]["seq"], 21);
    EXPECT_EQ(pricingRequests(document).back(), "request-21");
}

TEST(InsuranceDocument, PricedLinesKeyIgnoresOrderAndQuantityOnly) {
    const Json a = line("A", "12.0000", "12.0000", marketPrice());
    const Json b = line("b", "10.0000", "20.0000", marketPrice("LAST_BATCH_NO_MARKET", nullptr));
    // Line c has no insurance price and drops out of the key, which is why the two-line key below
    // equals this one.
    const std::string key = pricedLinesKey({a, b, line("c", "1.0000", "1.0000")});
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(pricedLinesKey({b, a}), key);
    Json more = a;
    more["sale_quantity"] = "3.000000";
    EXPECT_EQ(pricedLinesKey({more, b}), key);
    Json cheaper = a;
    cheaper["unit_price_snapshot"] = "11.0000";
    Json otherRule = a;
    otherRule["insurance_price"]["rule"] = "LAST_BATCH_MARKET_LOWER";
    Json otherMarket = a;
    otherMarket["insurance_price"]["market_price"] = "12.5";
    Json otherBatch = a;
    otherBatch["insurance_price"]["last_batch_price"] = "9.0000";
    for (const Json& changed : {cheaper, otherRule, otherMarket, otherBatch}) {
        EXPECT_NE(pricedLinesKey({changed, b}), key) << changed.dump();
    }
    // Amounts are compared by value and ids without regard to case: 1.0 equals 1.0000 and 12.5
    // equals 12.5000. Otherwise a reformatted amount would look like a new pricing.
    EXPECT_EQ(pricedLinesKey({line("x", "1.0", "1.0", marketPrice("MARKET", "12.5"))}),
              pricedLinesKey({line("X", "1.0000", "1.0", marketPrice("MARKET", "12.5000"))}));
}

// The same lines are priced for two companies. The callback says whether a request counts as
// committed, and the newest entry that matches the lines and passes the callback supplies the
// company.
TEST(InsuranceDocument, NewestCommittedPricingDecides) {
    const std::vector<Json> lines{line("a", "12.0000", "12.0000", marketPrice())};
    Json document = recordPricedLines(Json::object(), lines, company(kNile), "r1");
    document = recordPricedLines(document, lines, company(kDelta), "r2");
    const auto all = [](const std::string&) { return true; };
    const auto firstOnly = [](const std::string& request) { return request == "r1"; };
    EXPECT_EQ(pricedCompanyFrom(document, lines, all)->id, kDelta);
    // The newer r2 counts as uncommitted here, so the search steps back to r1.
    EXPECT_EQ(pricedCompanyFrom(document, lines, firstOnly)->id, kNile);

    std::vector<Json> changed = lines;
    changed[0]["unit_price_snapshot"] = "13.0000";
    EXPECT_FALSE(pricedCompanyFrom(document, changed, all));
    EXPECT_FALSE(pricedCompanyFrom(document, lines, [](const std::string&) { return false; }));
    EXPECT_FALSE(pricedCompanyFrom(document, {line("a", "12.0000", "12.0000")}, all));
    EXPECT_FALSE(pricedCompanyFrom(std::nullopt, lines, all));

    // With no priced_log member, the document's own company is the answer. An empty log, checked
    // next, is a log without a match and gives none.
    const Json older{{"company", company(kNile).toJson()}};
    EXPECT_EQ(pricedCompanyFrom(older, lines, all)->id, kNile);
    EXPECT_FALSE(pricedCompanyFrom(Json{{"company", company(kNile).toJson()}, {"priced_log", Json::array()}}, lines,
                                   all));
}

TEST(InsuranceDocument, ChoiceCopayAndCard) {
    Json document{{"company", company(kNile).toJson()}};
    EXPECT_EQ(insuranceChoiceOf(document)->id, kNile);
    const Json chosen = chooseInsurance(document, company(kDelta), " 12.50 ");
    EXPECT_EQ(chosen["copay_percent"], "12.5");
    EXPECT_EQ(insuranceOnOrder(chosen)->company.id, kDelta);
    EXPECT_EQ(insuranceOnOrder(chosen)->copayPercent, "12.5");
    EXPECT_FALSE(document.contains("choice"));  // the given document stays as it was

    // The document began with a company, so clearing the choice must also stop that company from
    // serving as the fallback. The copay of 30 passed alongside does not bring insurance back.
    const Json cleared = chooseInsurance(chosen, std::nullopt, "30");
    EXPECT_FALSE(insuranceChoiceOf(cleared));
    EXPECT_FALSE(insuranceOnOrder(cleared));
    // A copay above 100 reads as zero; it is neither capped at 100 nor refused.
    EXPECT_EQ(insuranceCopayOf(Json{{"copay_percent", "101"}}), "0");
    EXPECT_FALSE(insuranceOnOrder(std::nullopt));

    EXPECT_FALSE(insuranceCardOf(chosen));
    const Json carded = withInsuranceCard(chosen, std::nullopt, "123", "Mona");
    const auto card = insuranceCardOf(carded);
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->approvalNumber);
    EXPECT_EQ(card->cardNumber, "123");
    EXPECT_EQ(insuranceCardOf(withInsuranceCard(chosen, "A-1", "123", "Mona"))->approvalNumber, "A-1");
    // A card whose number is not text reads as no card, whereas the incomplete choice below is
    // refused with a format error.
    EXPECT_FALSE(insuranceCardOf(Json{{"card", {{"card_number", 5}, {"member_name", "x"}}}}));

    Json badChoice{{"choice", {{"id", kNile}}}};
    EXPECT_EQ(formatRefusal([&] { insuranceChoiceOf(badChoice); }), "Expected string discount_percent");
}

// Lines of 600 and 400 make 1000, a 20 percent copay leaves a share of 800, the 10 percent
// discount takes off 80, and 720 is claimed. The dump also pins the order of the members.
TEST(InsuranceCapture, BuildsTheBlockOfAnUnpricedOrder) {
    const std::vector<Json> lines{line("L1", "600.0000", "600.0000"), line("L2", "400.0000", "400.0000")};
    const Json block =
        insuranceCaptureSnapshot({company(kNile, true)}, entry(kNile, "20.0"), lines, std::nullopt, Money("800").units());
    EXPECT_EQ(block.dump(),
              R"({"insurance":{"company_id":")" + kNile +
                  R"(","card_number":"123","member_name":"Mona","approval_number":null,)"
                  R"("approval_required":false,"charges_market_price":true,"copay_percent":"20",)"
                  R"("discount_percent":"10","share":"800.0000","discount":"80.0000","claimed":"720.0000",)"
                  R"("line_prices":[{"order_line_id":"L1","price":"600.0000","rule":"NORMAL","market_price":null,)"
                  R"("last_batch_price":null},{"order_line_id":"L2","price":"400.0000","rule":"NORMAL",)"
                  R"("market_price":null,"last_batch_price":null}]}})");
}

// The three refused rows with priced lines pass a share of 0, which would not fit a 12.0000 line
// either, so they also show that the company check comes before the amounts check.
TEST(InsuranceCapture, RefusesInTheOrderOfItsChecks) {
    const std::vector<Json> plain{line("L1", "100.0000", "100.0000")};
    const std::vector<Json> priced{line("L1", "12.0000", "12.0000", marketPrice())};
    // A line of 100 at 10 percent copay leaves 90.
    const BigInteger share90 = Money("90").units();
    const std::vector<CreditCompany> companies{company(kNile), company(kDelta, true, true),
                                               company("2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d03", false, false, false)};
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* code;
    };
    Json noCard = entry(kNile, "10");
    noCard.erase("card_number");
    // At zero copay a market price company needs priced lines, while at 10 percent it takes plain
    // ones. Priced lines are refused when the entry names another company or carries a copay.
    const std::vector<Case> cases{
        {"no entry", [&] { insuranceCaptureSnapshot(companies, std::nullopt, plain, std::nullopt, share90); },
         "INSURANCE_DETAILS_REQUIRED"},
        {"unknown company", [&] { insuranceCaptureSnapshot(companies, entry(kUnknown, "10"), plain, {}, share90); },
         "INSURANCE_DETAILS_REQUIRED"},
        {"stopped company",
         [&] { insuranceCaptureSnapshot(companies, entry(companies[2].id, "10"), plain, {}, share90); },
         "INSURANCE_DETAILS_REQUIRED"},
        {"no card", [&] { insuranceCaptureSnapshot(companies, noCard, plain, {}, share90); },
         "INSURANCE_DETAILS_REQUIRED"},
        {"bad copay", [&] { insuranceCaptureSnapshot(companies, entry(kNile, "10%"), plain, {}, share90); },
         "INSURANCE_DETAILS_REQUIRED"},
        {"no approval", [&] { insuranceCaptureSnapshot(companies, entry(kDelta, "10"), plain, {}, share90); },
         "APPROVAL_NUMBER_REQUIRED"},
        {"market unpriced",
         [&] { insuranceCaptureSnapshot(companies, entry(kDelta, "0", "A"), plain, {}, Money("100").units()); },
         "INSURANCE_PRICE_NOT_SET"},
        {"market at copay",
         [&] { insuranceCaptureSnapshot(companies, entry(kDelta, "10", "A"), plain, {}, share90); }, "accepted"},
        {"one piastre off",
         [&] { insuranceCaptureSnapshot(companies, entry(kNile, "10"), plain, {}, Money("90.01").units()); },
         "INSURANCE_AMOUNTS_MISMATCH"},
        {"priced for another",
         [&] { insuranceCaptureSnapshot(companies, entry(kNile, "0"), priced, company(kDelta), 0); },
         "INSURANCE_PRICE_COMPANY"},
        {"priced at copay",
         [&] { insuranceCaptureSnapshot(companies, entry(kDelta, "5", "A"), priced, company(kDelta), 0); },
         "INSURANCE_PRICE_COMPANY"},
        {"priced, no company", [&] { insuranceCaptureSnapshot(companies, entry(kDelta, "0"), priced, {}, 0); },
         "INSURANCE_PRICE_COMPANY"},
        {"priced, stopped company still pays",
         [&] {
             // The company list is empty and the company is stopped, but the lines were priced for
             // it, so it is taken from the pricing. Zero copay on 12.0000 gives the share of 12.
             insuranceCaptureSnapshot({}, entry(kNile, "0"), priced, company(kNile, true, false, false),
                                      Money("12").units());
         },
         "accepted"},
    };
    for (const Case& row : cases) EXPECT_EQ(refusal(row.run), row.code) << row.name;
}

// The company passed in does not charge market price, yet the block says true, because the lines
// were priced that way. The rule and both prices come from the line.
TEST(InsuranceCapture, PricedLinesCarryTheirPrices) {
    const std::vector<Json> priced{line("L1", "12.0000", "12.0000", marketPrice())};
    const Json block =
        insuranceCaptureSnapshot({}, entry(kNile, " 0.00 "), priced, company(kNile), Money("12").units());
    const Json& insurance = block["insurance"];
    EXPECT_EQ(insurance["charges_market_price"], true);
    EXPECT_EQ(insurance["copay_percent"], "0");
    EXPECT_EQ(insurance["line_prices"][0]["rule"], "MARKET");
    EXPECT_EQ(insurance["line_prices"][0]["market_price"], "12.0000");
    EXPECT_EQ(insurance["line_prices"][0]["last_batch_price"], "10.0000");
    EXPECT_EQ(formatRefusal([&] {
                  insuranceCaptureSnapshot({company(kNile)}, entry(kNile, "10"), {Json{{"id", "L1"}}}, {}, 0);
              }),
              "Expected string line_total");
    // The share of 90 agrees with 100 less 10 percent, so only the numeric id is left to refuse.
    EXPECT_EQ(formatRefusal([&] {
                  insuranceCaptureSnapshot({company(kNile)}, entry(kNile, "10"),
                                           {Json{{"id", 7}, {"line_total", "100.0000"}}}, {}, Money("90").units());
              }),
              "Expected string id");
}

TEST(CreditPaymentRefusal, TextNamesTheCode) {
    EXPECT_STREQ(CreditPaymentRefused("OVER_CREDIT_LIMIT").what(), "Credit payment refused: OVER_CREDIT_LIMIT");
}

}  // namespace
}  // namespace tovera
