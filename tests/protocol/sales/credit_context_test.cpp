/*
 * Exercises the credit context of an order: its customer account, insurance companies, priced
 * lines and payment methods. Small builders produce valid parts, fullContext() joins them, and the
 * tests then remove or damage single parts to see what the context still offers or refuses.
 * Amounts are held as BigInteger units and compared as text with four decimals. JSON checks cover
 * both the written form and which faults are forgiven when reading.
 */
#include "protocol/sales/credit_context.h"

#include <gtest/gtest.h>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

BigInteger money(const char* text) { return Money(text).units(); }

Json companyJson(const char* id, bool active = true) {
    return {{"id", id},
            {"name_en", "Nile Care"},
            {"name_ar", "نايل كير"},
            {"approval_required", true},
            {"discount_percent", "12.5"},
            {"charges_market_price", false},
            {"status", active ? "ACTIVE" : "STOPPED"}};
}

// The result of tryParse is dereferenced without a check, so the JSON built here has to stay a
// valid payment method. The system key doubles as the display name.
PaymentMethodRef method(const char* id, const char* systemKey) {
    return *PaymentMethodRef::tryParse(Json{{"id", id},
                                            {"name", systemKey},
                                            {"kind", "DEFERRED_COLLECTION"},
                                            {"gives_change", false},
                                            {"system_key", systemKey}});
}

// Passing nullopt for own gives a line without an own price. The total is independent of quantity
// and prices, so a test can choose figures that do not multiply out.
InsuranceOrderLine orderLine(const char* quantity, std::optional<BigInteger> own, const char* total = "10.0000") {
    return {.lineId = "line-1",
            .name = "Panadol",
            .quantity = quantity,
            .unitPrice = money("5.0000"),
            .lineTotal = money(total),
            .boxPrice = money("5.0000"),
            .marketPrice = std::nullopt,
            .lastBatchPrice = money("4.5000"),
            .rule = "LAST_BATCH_NO_MARKET",
            .ownUnitPrice = own,
            .discount = money("0.5000")};
}

CreditAccount account() {
    return {.customerId = "C-1",
            .limit = money("1000"),
            .balance = money("900"),
            .unsyncedSales = money("150"),
            .unsyncedPayments = money("20"),
            .refusedSales = 0};
}

// The choice, the priced company and the single listed company are the same company, so a test has
// to remove the list and the priced company before insurance disappears. The first line keeps the
// default total of 10.0000 and the second has 2.0000.
CreditContext fullContext() {
    CreditContext context;
    context.card = InsuranceCard{.approvalNumber = "A-7", .cardNumber = "123", .memberName = "Mona"};
    context.choice = InsuranceChoice{CreditCompany::fromJson(companyJson("2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d01")), "10"};
    context.pricedCompany = CreditCompany::fromJson(companyJson("2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d01"));
    context.syncedTime = "09:05";
    context.syncedDay = "2026-03-01";
    context.onAccount = method("6f1c1f7e-7c53-4c43-9a3d-1d6a1d2f0b11", "ON_ACCOUNT");
    context.insurance = method("6f1c1f7e-7c53-4c43-9a3d-1d6a1d2f0b12", "INSURANCE");
    context.account = account();
    context.companies = {CreditCompany::fromJson(companyJson("2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d01"))};
    context.lines = {orderLine("1.500000", money("3.3333")), orderLine("2.000000", money("1.0000"), "2.0000")};
    return context;
}

TEST(CreditAccountFigures, BalanceNowAndAvailable) {
    // Unsynced sales raise the debt and unsynced payments lower it: 900 + 150 - 20 = 1030.
    EXPECT_EQ(moneyText(account().balanceNow()), "1030.0000");
    // Available credit is the limit less the balance now, 1000 - 1030 = -30. It is not cut off at
    // zero.
    EXPECT_EQ(moneyText(account().available()), "-30.0000");
    Json written = account().toJson();
    EXPECT_EQ(written.dump(),
              R"({"customer_id":"C-1","limit":"1000.0000","balance":"900.0000","unsynced_sales":"150.0000",)"
              R"("unsynced_payments":"20.0000","refused_sales":"0.0000"})");
    // A stored account without refused_sales must still read, with zero in its place, so that
    // writing it again gives the full form.
    written.erase("refused_sales");
    EXPECT_EQ(CreditAccount::fromJson(written).toJson(), account().toJson());
}

TEST(CreditContextJson, RoundTripKeepsEverythingButTheCard) {
    const CreditContext context = fullContext();
    const Json written = context.toJson();
    // Collecting the keys pins their order and shows that the card is not among them.
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"synced_time", "synced_day", "on_account", "insurance", "account",
                                              "companies", "lines", "priced_company", "choice"}));
    const std::optional<CreditContext> read = CreditContext::fromJson(written);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->card);
    // The texts can match although the card is gone, because the card was not written in the first
    // place.
    EXPECT_EQ(read->toJson().dump(), written.dump());
}

TEST(CreditContextJson, LenientWhereTheFormAllowsAndStrictElsewhere) {
    EXPECT_FALSE(CreditContext::fromJson(Json::array()));
    // The wrongly typed day and method and the choice that holds just a company are dropped one by
    // one, without refusing the whole context. An empty synced_time is enough, as long as it is a
    // string.
    const std::optional<CreditContext> bare = CreditContext::fromJson(
        Json{{"synced_time", ""}, {"synced_day", 7}, {"on_account", "x"}, {"choice", {{"company", companyJson(
            "2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d01")}}}});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->syncedDay);
    EXPECT_FALSE(bare->onAccount);
    EXPECT_FALSE(bare->choice);
    EXPECT_TRUE(bare->lines.empty());
    // With no lines the total is zero, not an error.
    EXPECT_EQ(bare->linesTotal(), 0);

    // An empty object is refused for its missing synced_time, whereas the array above gave no
    // context and no refusal.
    EXPECT_EQ(formatRefusal([] { CreditContext::fromJson(Json::object()); }), "Expected string synced_time");
    EXPECT_EQ(formatRefusal([] { CreditContext::fromJson(Json{{"synced_time", ""}, {"lines", {1}}}); }),
              "lines must be a list of objects");
    Json badCompany = companyJson("2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d01");
    // A company in the list is read strictly: one percent above 100 refuses the whole context.
    badCompany["discount_percent"] = "101";
    EXPECT_EQ(formatRefusal([&] { CreditContext::fromJson(Json{{"synced_time", ""}, {"companies", {badCompany}}}); }),
              "discount_percent must be 0 to 100");
}

TEST(CreditContextOffers, MethodsFollowAccountAndCompanies) {
    CreditContext context = fullContext();
    ASSERT_EQ(context.methods().size(), 2u);
    context.account.reset();  // a walk-in order
    // ON_ACCOUNT depends on the account, so it goes with it, although context.onAccount is still
    // set.
    ASSERT_EQ(context.methods().size(), 1u);
    EXPECT_EQ(context.methods()[0].systemKey(), "INSURANCE");
    context.companies.clear();
    EXPECT_EQ(context.methods().size(), 1u);  // the priced company alone is enough
    context.pricedCompany.reset();
    EXPECT_TRUE(context.methods().empty());
}

TEST(CreditContextOffers, OwnPricesRoundHalfUpPerLine) {
    CreditContext context = fullContext();
    const auto prices = context.ownPrices();
    ASSERT_TRUE(prices);
    EXPECT_EQ(moneyText(prices->ownTotal), "7.0000");  // 4.99995 becomes 5.0000, plus 2.0000
    // The discount is taken once per line and not multiplied by quantity: 0.5000 + 0.5000, where
    // quantities 1.5 and 2 would have given 1.7500.
    EXPECT_EQ(moneyText(prices->discountTotal), "1.0000");
    EXPECT_EQ(moneyText(prices->ownTotalLessDiscount), "6.0000");
    EXPECT_EQ(moneyText(context.linesTotal()), "12.0000");
    // One line without an own price leaves no own prices for the whole order, instead of a partial
    // total.
    context.lines[1].ownUnitPrice.reset();
    EXPECT_FALSE(context.ownPrices());
}

TEST(InsuranceOrderLineJson, MissingDiscountReadsZero) {
    Json written = orderLine("1.000000", std::nullopt).toJson();
    EXPECT_EQ(written["own_unit_price"], nullptr);
    EXPECT_EQ(written["market_price"], nullptr);
    written.erase("discount");
    // A rule that is not text is dropped, unlike the numeric box_price below, which is refused.
    written["rule"] = 3;
    const InsuranceOrderLine read = InsuranceOrderLine::fromJson(written);
    EXPECT_EQ(read.toJson()["discount"], "0.0000");
    EXPECT_FALSE(read.rule);
    written["box_price"] = 5;
    EXPECT_EQ(formatRefusal([&] { InsuranceOrderLine::fromJson(written); }), "Expected string box_price");
}

}  // namespace
}  // namespace tovera
