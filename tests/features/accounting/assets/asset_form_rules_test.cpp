/*
 * Checks the rules of the asset form's state without a window or a service. A test builds an
 * AssetFormState from in-memory AssetFormData, the first day of the books and today, then sets
 * fields or calls methods such as pickType() and setOpening(). It reads back the fields, the list
 * of what is missing, the date problem or the JSON to send. With no stored asset the state is a
 * new purchase read through createBody(). With one it is an edit, and patchBody() gives only the
 * differences from that asset.
 */
#include <gtest/gtest.h>

#include "features/accounting/assets/asset_form_state.h"
#include "protocol/core/wire_json.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using assets::AssetFormData;
using assets::AssetFormState;

// Fixed days instead of the real clock, because the expected bodies and messages spell them out.
// The first is the opening balances day, the second is what a new purchase starts with.
constexpr const char* kBooks = "2025-01-01";
constexpr const char* kToday = "2026-06-15";

// A leaf account: the empty children list keeps the chart flat, and the name is built from the
// code, so 1210 is called "Account 1210".
Json node(const char* id, const char* code, const char* type) {
    return {{"id", id}, {"code", code}, {"name", std::string("Account ") + code}, {"type", type}, {"children", Json::array()}};
}

// Without an argument the data describes a new asset. With a stored one the same chart, types and
// money accounts serve an edit.
AssetFormData formData(std::optional<Json> asset = std::nullopt) {
    AssetFormData data;
    // Accounts 1290 and 7101 are the ones a new form fills in by itself. Both 1210 and 1250 could
    // be the asset account, so that one stays open until a type or the user picks it.
    data.chart = AccountNode::listFromJson({{"items", {node("a-1210", "1210", "ASSET"), node("a-1290", "1290", "ASSET"),
                                                       node("a-7101", "7101", "EXPENSE"), node("a-1250", "1250", "ASSET")}}});
    // The live type differs from a new form's defaults in what sets the figure (LIFE, not RATE)
    // and in its charges (YEARS, not MONTHS), so a test can see that picking it filled them. It
    // also names account 1250, while the stored asset below uses 1210.
    data.types = AssetType::listFromJson(
        {{"items", {{{"id", "t-fridge"}, {"name", "Fridges"}, {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"}, {"lifeMonths", 60},
                     {"charges", "YEARS"}, {"assetAccount", {{"id", "a-1250"}, {"code", "1250"}}}, {"hint", "Five years"}},
                    {{"id", "t-old"}, {"name", "Old"}, {"method", "DECLINING"}, {"setBy", "RATE"}, {"ratePercent", "20.0000"},
                     {"charges", "MONTHS"}, {"archived", true}}}}});
    // The bank carries no branch and the drawers carry one each. That difference decides what
    // pickBranch() keeps.
    for (const Json& account : {Json{{"id", "bank"}, {"kind", "BANK"}, {"name", "Bank"}},
                                Json{{"id", "drawer-b1"}, {"kind", "CASH"}, {"name", "Drawer"}, {"branchId", "b1"}},
                                Json{{"id", "drawer-b2"}, {"kind", "CASH"}, {"name", "Drawer 2"}, {"branchId", "b2"}}}) {
        data.money.push_back(MoneyAccount::fromJson(account));
    }
    if (asset) data.asset = FixedAsset::fromJson(*asset);
    return data;
}

// A stored asset whose first charge has posted, or none has.
Json storedAsset(const std::string& status, bool posted) {
    // The state of this single charge is the only thing `posted` changes. It decides whether a
    // type may refill the depreciation and whether a changed cost is sent.
    Json schedule = Json::array({{{"index", 1}, {"date", "2026-01-31"}, {"amount", "20.0000"}, {"state", posted ? "POSTED" : "DUE"},
                                  {"chargeId", "c1"}}});
    // Amounts are stored with four decimals, while the form shows the cost as 1200.00 and the rate
    // as 20. Version 4 is what the update bodies have to send back.
    return {{"id", "fa-1"}, {"number", "FA-2026-0001"}, {"name", "Fridge"}, {"branch", {{"id", "b1"}}},
            {"type", {{"id", "t-fridge"}}}, {"origin", "PAID"}, {"moneyAccount", {{"id", "drawer-b1"}}},
            {"purchaseDate", "2026-01-10"}, {"cost", "1200.0000"}, {"depreciationStart", "2026-01-10"},
            {"method", "STRAIGHT_LINE"}, {"setBy", "RATE"}, {"ratePercent", "20.0000"}, {"scrapValue", "0.0000"},
            {"charges", "MONTHS"}, {"serialNumber", "SN-9"}, {"assetAccount", {{"id", "a-1210"}, {"code", "1210"}}},
            {"expenseAccount", {{"id", "a-7101"}, {"code", "7101"}}}, {"accumulatedAccount", {{"id", "a-1290"}, {"code", "1290"}}},
            {"status", status}, {"schedule", schedule}, {"version", 4}};
}

// Comparing bodies as text makes the order of the keys and the way numbers are written part of the
// check.
std::string text(const Json& body) { return WireJson::javascript(body); }

// A new purchase with nothing missing.
void fillIn(AssetFormState& form) {
    // The spaces are deliberate: the body must carry the name trimmed, as "Fridge".
    form.name = QStringLiteral(" Fridge ");
    form.branch = "b1";
    // Picking the type also sets a life of 60 months, yearly charges and the asset account a-1250.
    // That is why no figure or account is filled in here.
    form.pickType("t-fridge");
    form.cost = QStringLiteral("1500");
    form.paidFrom = "bank";
    form.purchase = kToday;
}

class AssetFormRules : public ::testing::Test {
protected:
    // The look is one shared instance and the tests compare English messages and dates such as "1
    // Jan 2025", so the language is set before each test.
    void SetUp() override { ToveraLook::instance().apply(QLocale(QLocale::English), false); }
};

TEST_F(AssetFormRules, ANewAssetStartsAsAMonthlyStraightLineRatePurchaseWithTheUsualAccounts) {
    const AssetFormState form(formData(), kBooks, kToday);
    EXPECT_EQ(form.method, "STRAIGHT_LINE");
    EXPECT_EQ(form.setBy, "RATE");
    EXPECT_EQ(form.charges, "MONTHS");
    EXPECT_EQ(form.scrap, QStringLiteral("0.00"));
    EXPECT_EQ(form.purchase, kToday);
    EXPECT_FALSE(form.opening);
    EXPECT_EQ(form.expenseAccount, "a-7101");
    EXPECT_EQ(form.accumulatedAccount, "a-1290");
    EXPECT_FALSE(form.assetAccount.has_value());
    // The list keeps this order. One sentence covers all three accounts even though only the asset
    // account is still open, and the scrap value is not listed because it starts as 0.00.
    EXPECT_EQ(form.missing(), (QStringList{QStringLiteral("Type the asset name."), QStringLiteral("Pick the asset type."),
                                           QStringLiteral("Type the cost."), QStringLiteral("Pick where it was paid from."),
                                           QStringLiteral("Type the rate (% a year)."), QStringLiteral("Pick the three accounts.")}));
}

TEST_F(AssetFormRules, FiguresAreCheckedByHowTheDepreciationIsSet) {
    struct Case {
        const char* setBy;
        const char* typed;
        bool accepted;
    };
    // A rate must be above zero, with at most three digits before the point and four after:
    // 999.9999 passes, 1234 and 1.23456 do not. Spaces around it are ignored. A life must be a
    // number above zero, so 1 passes and 0 does not.
    const Case cases[] = {
        {"RATE", "0", false},     {"RATE", "0.0", false},    {"RATE", "1234", false}, {"RATE", "12.5", true},
        {"RATE", "999.9999", true}, {"RATE", " 20 ", true},  {"RATE", "1.23456", false}, {"LIFE", "0", false},
        {"LIFE", "abc", false},   {"LIFE", "600", true},     {"LIFE", "1", true},
    };
    for (const Case& row : cases) {
        AssetFormState form(formData(), kBooks, kToday);
        // Only the field that setBy names gets the typed text and the other stays empty, so the
        // verdict has to come from the chosen field.
        form.setBy = row.setBy;
        (std::string(row.setBy) == "RATE" ? form.rate : form.life) = QString::fromLatin1(row.typed);
        EXPECT_EQ(form.figureOk(), row.accepted) << row.setBy << " " << row.typed;
    }
    // Nothing is typed here and the figure still passes, because an asset that does not depreciate
    // needs neither a rate nor a life.
    AssetFormState none(formData(), kBooks, kToday);
    none.method = "NONE";
    EXPECT_TRUE(none.figureOk());
}

TEST_F(AssetFormRules, AScrapValueIsEmptyOrAnAmountOfTwoDecimals) {
    const std::pair<const char*, bool> cases[] = {{"", true}, {"0", true}, {"150", true}, {"1.23", true}, {"1.234", false}, {"-5", false}};
    for (const auto& [typed, accepted] : cases) {
        AssetFormState form(formData(), kBooks, kToday);
        form.scrap = QString::fromLatin1(typed);
        EXPECT_EQ(form.scrapOk(), accepted) << typed;
        // The message in missing() must appear exactly when scrapOk() refuses, so that the two
        // cannot drift apart.
        EXPECT_EQ(form.missing().contains(QStringLiteral("The scrap value is an amount.")), !accepted) << typed;
    }
}

TEST_F(AssetFormRules, DatesFollowTheOpeningBalancesDay) {
    struct Case {
        bool opening;
        const char* purchase;
        std::optional<const char*> start;
        std::optional<const char*> problem;
    };
    // The opening balances day itself is good for both kinds. An opening asset bought on
    // 2025-01-01 passes and one bought a day later fails, while a plain purchase on that day
    // passes and one a day earlier fails.
    const Case cases[] = {
        {true, "2025-01-01", std::nullopt, std::nullopt},
        {true, "2025-01-02", std::nullopt, "An asset in the opening balances was bought by the opening balances day 1 Jan 2025."},
        {true, "2024-06-01", "2025-02-01", "Its depreciation starts by the opening balances day 1 Jan 2025."},
        {false, "2025-01-01", std::nullopt, std::nullopt},
        {false, "2024-12-31", std::nullopt, "Bought before the opening balances day 1 Jan 2025: add it as in the opening balances."},
        {false, "2025-03-01", "2025-02-01", "Depreciation starts on or after the purchase date."},
    };
    for (const Case& row : cases) {
        AssetFormState form(formData(), kBooks, kToday);
        form.opening = row.opening;
        form.purchase = row.purchase;
        // A case without a start leaves the field unset, and the depreciation then begins on the
        // purchase date, as the create bodies below show.
        if (row.start) form.start = *row.start;
        const std::optional<QString> problem = form.dateProblem();
        // "No problem" becomes an empty text on both sides, so cases with and without a message
        // share one check.
        EXPECT_EQ(problem.value_or(QString()), QString::fromUtf8(row.problem.value_or(""))) << row.purchase;
    }
}

TEST_F(AssetFormRules, TurningTheOpeningFlagMovesTheDatesIntoPlace) {
    AssetFormState form(formData(), kBooks, kToday);
    form.start = "2026-07-01";
    // Today's purchase date would be too late for an opening asset, so it moves to the opening
    // balances day. The chosen start is dropped because it belonged to the old date.
    form.setOpening(true);
    EXPECT_EQ(form.purchase, kBooks);
    EXPECT_FALSE(form.start.has_value());
    // These dates suit an opening asset but lie before the books begin. Turning the flag off must
    // replace them with today instead of leaving a purchase with a date problem.
    form.purchase = "2024-05-01";
    form.start = "2024-06-01";
    form.setOpening(false);
    EXPECT_EQ(form.purchase, kToday);
    EXPECT_FALSE(form.start.has_value());
}

TEST_F(AssetFormRules, ATypeFillsTheDepreciationOnlyWhileNoChargeHasPosted) {
    AssetFormState fresh(formData(), kBooks, kToday);
    fresh.pickType("t-fridge");
    EXPECT_EQ(fresh.setBy, "LIFE");
    EXPECT_EQ(fresh.life, QStringLiteral("60"));
    EXPECT_EQ(fresh.charges, "YEARS");
    EXPECT_EQ(fresh.assetAccount, "a-1250");
    EXPECT_EQ(fresh.hint(), "Five years");
    // Going from a life to a rate must clear the life, or the 60 of the earlier type would linger.
    // The rate "20.0000" is shown without its trailing zeros.
    fresh.pickType("t-old");
    EXPECT_EQ(fresh.rate, QStringLiteral("20"));
    EXPECT_TRUE(fresh.life.isEmpty());
    // With a posted charge the type itself still changes, but the method stays STRAIGHT_LINE
    // although the picked type is DECLINING.
    AssetFormState posted(formData(storedAsset("ACTIVE", true)), kBooks, kToday);
    posted.pickType("t-old");
    EXPECT_EQ(posted.type, "t-old");
    EXPECT_EQ(posted.method, "STRAIGHT_LINE");
    EXPECT_EQ(posted.assetAccount, "a-1210");
}

TEST_F(AssetFormRules, DecliningIsSetByRateAndAnArchivedTypeStaysOfferedOnlyWhileChosen) {
    AssetFormState form(formData(), kBooks, kToday);
    // LIFE is set first so that the test sees pickMethod() move it: the declining method offers
    // RATE as its only choice.
    form.setBy = "LIFE";
    form.pickMethod("DECLINING");
    EXPECT_EQ(form.setBy, "RATE");
    EXPECT_EQ(form.setByChoices(), std::vector<std::string>{"RATE"});
    EXPECT_EQ(form.typeChoices().size(), 1u);
    // Picking the archived type adds it to the choices so the form can show its own value. It
    // leaves them again once another type is picked.
    form.pickType("t-old");
    EXPECT_EQ(form.typeChoices().size(), 2u);
    form.pickType("t-fridge");
    EXPECT_EQ(form.typeChoices().size(), 1u);
}

TEST_F(AssetFormRules, ABranchKeepsABankButNotAnotherBranchsDrawer) {
    AssetFormState form(formData(), kBooks, kToday);
    form.branch = "b1";
    form.paidFrom = "drawer-b1";
    // The drawer belongs to b1, so moving to b2 clears it rather than swapping in the drawer of
    // b2. The bank has no branch and survives the move.
    form.pickBranch("b2");
    EXPECT_FALSE(form.paidFrom.has_value());
    form.paidFrom = "bank";
    form.pickBranch("b1");
    EXPECT_EQ(form.paidFrom, "bank");
}

TEST_F(AssetFormRules, CreateBodiesCarryTheirKeysInOrder) {
    AssetFormState paid(formData(), kBooks, kToday);
    fillIn(paid);
    paid.scrap = QStringLiteral("150");
    EXPECT_TRUE(paid.missing().isEmpty());
    EXPECT_TRUE(paid.previewReady());
    // The cost typed as 1500 goes out as "1500.00" and the life as a number. No ratePercent is
    // sent because the life sets the figure, and the empty number and serial number are left out.
    EXPECT_EQ(text(paid.createBody()),
              R"({"name":"Fridge","branchId":"b1","typeId":"t-fridge","origin":"PAID","purchaseDate":"2026-06-15","cost":"1500.00",)"
              R"("moneyAccountId":"bank","depreciationStart":"2026-06-15","method":"STRAIGHT_LINE","setBy":"LIFE","lifeMonths":60,)"
              R"("scrapValue":"150.00","charges":"YEARS","assetAccountId":"a-1250","expenseAccountId":"a-7101","accumulatedAccountId":"a-1290"})");
    AssetFormState opening(formData(), kBooks, kToday);
    fillIn(opening);
    // This has to follow fillIn(), which sets the purchase date to today and would undo the move
    // to the opening balances day.
    opening.setOpening(true);
    opening.method = "NONE";
    opening.scrap = QString();
    opening.number = QStringLiteral(" FA-9 ");
    opening.serialNumber = QStringLiteral("SN 1");
    // An opening asset sends no money account, although the bank is still picked in the form.
    // Method NONE drops setBy and the life but keeps the charges, and an empty scrap value is sent
    // as "0".
    EXPECT_EQ(text(opening.createBody()),
              R"({"name":"Fridge","number":"FA-9","branchId":"b1","typeId":"t-fridge","serialNumber":"SN 1","origin":"OPENING",)"
              R"("purchaseDate":"2025-01-01","cost":"1500.00","depreciationStart":"2025-01-01","method":"NONE","scrapValue":"0",)"
              R"("charges":"YEARS","assetAccountId":"a-1250","expenseAccountId":"a-7101","accumulatedAccountId":"a-1290"})");
}

TEST_F(AssetFormRules, AnUpdateSendsTheVersionAndOnlyWhatChanged) {
    struct Case {
        const char* name;
        const char* status;
        bool posted;
        std::function<void(AssetFormState&)> change;
        const char* body;
    };
    const Case cases[] = {
        {"nothing", "ACTIVE", false, [](AssetFormState&) {}, R"({"version":4})"},
        {"the name", "ACTIVE", true, [](AssetFormState& form) { form.name = QStringLiteral("Big fridge "); },
         R"({"version":4,"name":"Big fridge"})"},
        {"an emptied serial and number", "ACTIVE", false,
         [](AssetFormState& form) {
             // Both fields end up empty, with different results: the cleared serial number is sent
             // as null, while the cleared number is left out of the body.
             form.serialNumber = QStringLiteral("  ");
             form.number.clear();
         },
         R"({"version":4,"serialNumber":null})"},
        {"a branch without its drawer", "ACTIVE", false, [](AssetFormState& form) { form.pickBranch("b2"); },
         R"({"version":4,"branchId":"b2","moneyAccountId":null})"},
        {"the rate while paused", "PAUSED", true,
         [](AssetFormState& form) {
             // With a charge posted the cost is locked in both of these cases, so 9999 is not
             // sent. The new rate goes out only while the asset is paused; the next case makes the
             // same edits on an active one.
             form.rate = QStringLiteral("25");
             form.cost = QStringLiteral("9999");
         },
         R"({"version":4,"ratePercent":"25"})"},
        {"the rate while active", "ACTIVE", true,
         [](AssetFormState& form) {
             form.rate = QStringLiteral("25");
             form.cost = QStringLiteral("9999");
         },
         R"({"version":4})"},
        {"the same cost written otherwise", "ACTIVE", false, [](AssetFormState& form) { form.cost = QStringLiteral("1200.0"); },
         R"({"version":4})"},
    };
    for (const Case& row : cases) {
        AssetFormState form(formData(storedAsset(row.status, row.posted)), kBooks, kToday);
        EXPECT_EQ(form.cost, QStringLiteral("1200.00"));
        EXPECT_EQ(form.rate, QStringLiteral("20"));
        row.change(form);
        EXPECT_EQ(text(form.patchBody()), row.body) << row.name;
    }
}

TEST_F(AssetFormRules, AStoredFigureWithMoreDecimalsThanShownIsSentOnlyWhenTheUserChangesIt) {
    Json stored = storedAsset("ACTIVE", false);
    // These figures have more decimals than the form shows: 1234.5678 appears as 1234.57 and
    // 10.0050 as 10.01. Were the shown text compared with the stored figure, saving a new name
    // would also change the cost.
    stored["cost"] = "1234.5678";
    stored["scrapValue"] = "10.0050";
    stored["ratePercent"] = "0.0100";
    // A figure counts as changed against what was shown. Typing 1234.570 equals the shown 1234.57
    // and sends nothing, while 1234.56 differs and is sent.
    const struct {
        const char* name;
        std::function<void(AssetFormState&)> change;
        const char* body;
    } cases[] = {
        {"the name only", [](AssetFormState& form) { form.name = QStringLiteral("Fridge 2"); }, R"({"version":4,"name":"Fridge 2"})"},
        {"the cost and scrap as shown", [](AssetFormState& form) { form.cost = QStringLiteral("1234.570"); form.scrap = QStringLiteral("10.01"); },
         R"({"version":4})"},
        {"another cost and scrap", [](AssetFormState& form) { form.cost = QStringLiteral("1234.56"); form.scrap = QStringLiteral("10"); },
         R"({"version":4,"cost":"1234.56","scrapValue":"10.00"})"},
    };
    for (const auto& row : cases) {
        AssetFormState form(formData(stored), kBooks, kToday);
        EXPECT_EQ(form.cost, QStringLiteral("1234.57"));
        EXPECT_EQ(form.scrap, QStringLiteral("10.01"));
        EXPECT_EQ(form.rate, QStringLiteral("0.01"));
        row.change(form);
        EXPECT_EQ(text(form.patchBody()), row.body) << row.name;
    }
}

}  // namespace
}  // namespace tovera::test
