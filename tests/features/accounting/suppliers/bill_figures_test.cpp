/*
 * Pins down the arithmetic and the decision rules of supplier bills without opening a page: plain
 * values go in, and figures, JSON text or lists of controls come out. The first group fills a
 * new-bill draft line by line and follows it to its totals, its due date, its withholding and the
 * body it sends. The second parses stored bills from JSON and asks which controls they offer and
 * what is still to pay. The third fills the fixed-asset form of a bill line and checks that its
 * JSON can be read back into the same form. The tests share no state.
 */
#include <gtest/gtest.h>

#include "features/accounting/suppliers/bill_asset_fields.h"
#include "features/accounting/suppliers/bill_rules.h"
#include "features/accounting/suppliers/new_bill_draft.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera::accounting {
namespace {

// Builds a line as the form would hold it, with the amount still as typed text, so parsing is part
// of what is tested. Description and asset stay unset unless a test fills them in. The default
// account is the one that `isAsset` in the body test does not accept.
NewBillLine line(const char* amount, bool vat, const char* account = "acc-6100") {
    NewBillLine made;
    made.amount = QString::fromUtf8(amount);
    made.vat = vat;
    made.accountId = account;
    return made;
}

// Bodies are compared as one string, so a change in key order, an extra key or a number sent as a
// string fails the test, which a comparison of parsed values could let through.
std::string text(const Json& value) { return WireJson::javascript(value); }

// Rounding is to two decimals although the text shows four. 0.25 gives 0.035, which goes up to
// 0.04; 0.03 gives 0.0042, which falls to zero; 1234.56 gives 172.8384, which becomes 172.84.
TEST(NewBillFigures, LineVatIsFourteenPercentHalfUpToAHundredth) {
    const struct {
        const char* net;
        const char* vat;
    } cases[] = {
        {"0.25", "0.0400"}, {"0.03", "0.0000"}, {"0.07", "0.0100"}, {"100", "14.0000"},
        {"0.35", "0.0500"}, {"12.5", "1.7500"}, {"1234.56", "172.8400"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moneyText(line(c.net, true).vatUnits()), c.vat) << c.net;
        // The same amount without the VAT flag has to give zero, so the flag alone decides whether
        // VAT is added.
        EXPECT_EQ(moneyText(line(c.net, false).vatUnits()), "0.0000") << c.net;
    }
}

// Text that does not count is worth zero and raises no error: 12.345 is neither cut nor rounded to
// 12.34 or 12.35. A decimal comma and a trailing point are refused as well, while spaces around
// the number are ignored.
TEST(NewBillFigures, OnlyAPositiveAmountOfAtMostTwoDecimalsCounts) {
    const struct {
        const char* typed;
        const char* net;
    } cases[] = {
        {"12.345", "0.0000"}, {"0", "0.0000"}, {"0.00", "0.0000"}, {"-5", "0.0000"}, {"12.", "0.0000"},
        {"12,5", "0.0000"},   {"", "0.0000"},  {" 12.5 ", "12.5000"}, {"7", "7.0000"},
    };
    for (const auto& c : cases) {
        const NewBillLine typed = line(c.typed, true);
        EXPECT_EQ(moneyText(typed.net()), c.net) << c.typed;
        // Readiness has to agree with the net figure: a line whose amount counts as zero is not
        // ready, whatever was typed.
        EXPECT_EQ(typed.ready(), std::string(c.net) != "0.0000") << c.typed;
    }
}

TEST(NewBillFigures, TotalsAreTheSumsOfTheLinesAndTheLimitIsStrict) {
    NewBillDraft draft("2025-01-15");
    draft.supplierId = "S1";
    // The last line has three decimals and adds nothing, so the sums come from the first three:
    // 0.25 + 0.03 + 100 = 100.28 before VAT, and 0.04 + 0.00 of VAT, as the line of 100 carries
    // none.
    draft.lines = {line("0.25", true), line("0.03", true), line("100", false), line("12.345", true)};
    const BillTotals sums = draft.totals();
    EXPECT_EQ(moneyText(sums.beforeVat), "100.2800");
    EXPECT_EQ(moneyText(sums.vat), "0.0400");
    EXPECT_EQ(moneyText(sums.total), "100.3200");
    // The line of three decimals keeps the bill from being saved.
    EXPECT_FALSE(draft.ready());
    // Dropping the refused line leaves the total at 100.32, since it counted as zero, and that
    // total is what the limit checks below compare with.
    draft.lines.pop_back();
    EXPECT_TRUE(draft.ready());
    // With no limit set a bill is not above it. A total equal to the limit is still within it; one
    // hundredth more than the limit is above it.
    EXPECT_FALSE(draft.aboveLimit(std::nullopt));
    EXPECT_FALSE(draft.aboveLimit("100.32"));
    EXPECT_TRUE(draft.aboveLimit("100.31"));
    // Account and supplier are taken away one at a time, with the account put back in between, so
    // each failure has a single cause.
    draft.lines.back().accountId.reset();
    EXPECT_FALSE(draft.ready());
    draft.lines.back().accountId = "acc-6100";
    draft.supplierId.reset();
    EXPECT_FALSE(draft.ready());
}

TEST(NewBillFigures, TheBodyHoldsExactlyTheKeysOfTheForm) {
    NewBillDraft draft("2025-01-15");
    draft.supplierId = "S1";
    draft.branchId = "B2";
    draft.invoiceNumber = QStringLiteral("  INV-77 ");
    NewBillLine service = line("120.5", true);
    service.description = QStringLiteral(" Cleaning ");
    NewBillLine fridge = line("1000", false, "acc-1210");
    fridge.asset = Json{{"name", "Fridge"}};
    // This line holds an asset but sits on an account that is not a fixed-asset one. Its asset
    // stays in the draft and is left out of the body, as is its description of spaces.
    NewBillLine moved = line("10", false);
    moved.asset = Json{{"name", "Kept"}};
    moved.description = QStringLiteral("   ");
    draft.lines = {service, fridge, moved};
    // The draft does not know the chart; the caller tells it which accounts are fixed-asset ones,
    // and that answer decides whether `fixedAsset` is sent.
    const auto isAsset = [](const std::string& id) { return id == "acc-1210"; };
    // Money goes out as text with four decimals: 120.5 becomes 120.5000 with VAT of 16.8700. The
    // branch is written on the bill and again on each line, and the bill date serves as the
    // invoice date.
    EXPECT_EQ(text(draft.body(true, isAsset)),
              R"({"supplierId":"S1","billDate":"2025-01-15","invoiceDate":"2025-01-15","invoiceNumber":"INV-77","branchId":"B2",)"
              R"("lines":[{"accountId":"acc-6100","description":"Cleaning","net":"120.5000","vat":"16.8700","branchId":"B2"},)"
              R"({"accountId":"acc-1210","net":"1000.0000","vat":"0.0000","branchId":"B2","fixedAsset":{"name":"Fridge"}},)"
              R"({"accountId":"acc-6100","net":"10.0000","vat":"0.0000","branchId":"B2"}],"submit":true})");
    // Values that are unset or blank drop their keys altogether; none is sent as null or as an
    // empty string.
    draft.branchId.reset();
    draft.invoiceNumber = QStringLiteral("   ");
    // A body can be built from a draft that is not ready: the unreadable amount goes out as 0.0000
    // with `submit` false.
    draft.lines = {line("abc", true)};
    EXPECT_EQ(text(draft.body(false, isAsset)),
              R"({"supplierId":"S1","billDate":"2025-01-15","invoiceDate":"2025-01-15",)"
              R"("lines":[{"accountId":"acc-6100","net":"0.0000","vat":"0.0000"}],"submit":false})");
}

TEST(NewBillFigures, DueDateAssetCostAndWithholdingFollowTheSupplier) {
    NewBillDraft draft("2025-01-15");
    const SupplierTerms withDays{"S1", "Nile", 30, "SERVICES"};
    const SupplierTerms withoutDays{"S2", "Delta", std::nullopt, std::nullopt};
    // 15 January plus 30 days is 14 February: 16 days to the end of January and 14 more. Without
    // days, or without a supplier, there is no due date.
    EXPECT_EQ(draft.dueDate(&withDays), "2025-02-14");
    EXPECT_EQ(draft.dueDate(&withoutDays), std::nullopt);
    EXPECT_EQ(draft.dueDate(nullptr), std::nullopt);
    const std::vector<SupplierTerms> suppliers{withDays, withoutDays};
    draft.supplierId = "S2";
    // The result points into the caller's vector and is no copy, so the address is compared; the
    // pointer is good only as long as that vector is alive and unchanged.
    EXPECT_EQ(draft.terms(suppliers), &suppliers[1]);

    const NewBillLine fridge = line("1000", true);
    draft.invoiceNumber = QStringLiteral("   ");
    // The cost leaves VAT out only when there is an invoice number and the second argument is
    // true. Missing either one, the VAT of 140 becomes part of the cost: 1000 + 140 = 1140. A
    // number made of spaces counts as missing.
    EXPECT_EQ(moneyText(draft.assetCost(fridge, true)), "1140.0000");
    draft.invoiceNumber = QStringLiteral("INV-1");
    EXPECT_EQ(moneyText(draft.assetCost(fridge, true)), "1000.0000");
    EXPECT_EQ(moneyText(draft.assetCost(fridge, false)), "1140.0000");

    draft.lines = {line("1000", true)};
    // The floor equals the line's net of 1000, and withholding starts only above the floor, so
    // nothing is withheld here.
    WithholdingRates rates{std::nullopt, "0.02", std::nullopt, "1000"};
    WithholdingPreview atFloor = draft.withholding(&withDays, rates);
    EXPECT_EQ(atFloor.reason, "AT_OR_BELOW_FLOOR");
    EXPECT_EQ(atFloor.withheld, 0);
    rates.withholdingFloor.reset();
    WithholdingPreview noFloor = draft.withholding(&withDays, rates);
    EXPECT_EQ(noFloor.reason, "NO_FLOOR");
    // 2 % of the net 1000 is 20. Taken on the total with VAT it would be 22.80, so this figure
    // also fixes the base.
    EXPECT_EQ(moneyText(noFloor.withheld), "20.0000");
    // The second supplier has no withholding type, so no rate applies, even with the floor gone.
    EXPECT_EQ(draft.withholding(&withoutDays, rates).withheld, 0);
}

// Goes through the same parser as a reply of the service, so a case names only the members it
// depends on and the rest take the parser's defaults.
Bill billOf(const char* json) { return Bill::fromJson(parseJsonText(json)); }

// Each row fixes both which controls exist and whether they can be pressed. A missing posting
// permission leaves a control in place but disabled, whereas a state that does not allow an action
// removes it.
TEST(BillRules, EachStateOffersItsControlsByPermission) {
    using C = BillControl;
    const struct {
        const char* bill;
        bool post;
        bool approve;
        // Order counts: the loop below compares position by position, so this is also the order
        // the controls have in the bar.
        std::vector<BillControlState> controls;
        // True when a bill waits for approval and the user may not approve; the bar then has no
        // controls at all.
        bool whoApproves;
        // Stands for a reversal closed by payments, not by permission: the part-paid row sets it,
        // while the row without posting permission has a disabled reversal and leaves it false.
        bool reverseBlocked;
    } cases[] = {
        {R"({"status":"DRAFT"})", true, false, {{C::submit, true}, {C::discard, true}}, false, false},
        {R"({"status":"DRAFT"})", false, true, {{C::submit, false}, {C::discard, false}}, false, false},
        {R"({"status":"WAITING_APPROVAL"})", true, true, {{C::approve, true}, {C::decline, true}}, false, false},
        {R"({"status":"WAITING_APPROVAL"})", true, false, {}, true, false},
        {R"({"status":"CONFIRMED","source":"MANUAL","paid":"0.0000","outstanding":"10.0000"})", true, false,
         {{C::pay, true}, {C::hold, true}, {C::reverse, true}}, false, false},
        {R"({"status":"PARTLY_PAID","source":"MANUAL","paid":"4.0000","outstanding":"6.0000"})", true, false,
         {{C::pay, true}, {C::hold, true}, {C::reverse, false}}, false, true},
        {R"({"status":"CONFIRMED","source":"RECEIPT","paid":"0.0000","outstanding":"10.0000"})", true, false,
         {{C::pay, true}, {C::hold, true}}, false, false},
        {R"({"status":"CONFIRMED","source":"MANUAL","onHold":true,"paid":"0.0000","outstanding":"10.0000"})", true, false,
         {{C::release, true}, {C::reverse, true}}, false, false},
        {R"({"status":"CONFIRMED","source":"RECEIPT","outstanding":"0.0000"})", true, false, {{C::hold, true}}, false, false},
        {R"({"status":"CONFIRMED","source":"RECEIPT","outstanding":"-3.0000"})", true, false, {{C::hold, true}}, false, false},
        {R"({"status":"CONFIRMED","source":"MANUAL","paid":"0.0000","outstanding":"10.0000"})", false, true,
         {{C::pay, false}, {C::hold, false}, {C::reverse, false}}, false, false},
        {R"({"status":"PAID","source":"MANUAL"})", true, true, {}, false, false},
        {R"({"status":"DECLINED"})", true, true, {}, false, false},
        {R"({"status":"DISCARDED"})", true, true, {}, false, false},
        {R"({"status":"REVERSED"})", true, true, {}, false, false},
    };
    for (const auto& c : cases) {
        const BillActionBar bar = billActionBar(billOf(c.bill), c.post, c.approve, false);
        // Stops at a differing count, because the loop uses one index for both lists and would
        // read past the shorter one.
        ASSERT_EQ(bar.controls.size(), c.controls.size()) << c.bill;
        for (std::size_t at = 0; at < bar.controls.size(); ++at) {
            EXPECT_EQ(bar.controls[at].control, c.controls[at].control) << c.bill << " #" << at;
            EXPECT_EQ(bar.controls[at].enabled, c.controls[at].enabled) << c.bill << " #" << at;
        }
        EXPECT_EQ(bar.whoApproves, c.whoApproves) << c.bill;
        EXPECT_EQ(bar.reverseBlocked, c.reverseBlocked) << c.bill;
    }
}

TEST(BillRules, WhileAnActionRunsOnlyRecordPaymentStaysOpen) {
    const BillActionBar bar =
        billActionBar(billOf(R"({"status":"CONFIRMED","source":"MANUAL","paid":"0.0000","outstanding":"10.0000"})"), true, true, true);
    // Guards the fixed positions below, which are pay, hold and reverse in that order. Pay stays
    // open although the last argument says that an action is running.
    ASSERT_EQ(bar.controls.size(), 3U);
    EXPECT_TRUE(bar.controls[0].enabled);
    EXPECT_FALSE(bar.controls[1].enabled);
    EXPECT_FALSE(bar.controls[2].enabled);
}

// The rules apply in order. A line that already has an asset opens it in any status shown here,
// even on a draft. Otherwise a posted bill offers to add one, even over a planned asset, and a
// draft can only show the plan. Codes 1210, 1250 and 1289 count as fixed-asset accounts; 1290 and
// the bare 12 do not.
TEST(BillRules, ALineOnAFixedAssetAccountOffersTheFirstControlThatApplies) {
    const struct {
        const char* status;
        const char* line;
        LineAssetControl control;
    } cases[] = {
        {"CONFIRMED", R"({"account":{"code":"1250"},"asset":{"id":"fa-1","number":"FA-0001"}})", LineAssetControl::openAsset},
        {"DRAFT", R"({"account":{"code":"1250"},"asset":{"id":"fa-1","number":"FA-0001"}})", LineAssetControl::openAsset},
        {"PAID", R"({"account":{"code":"1210"}})", LineAssetControl::addAsset},
        {"PARTLY_PAID", R"({"account":{"code":"1289"},"fixedAsset":{"name":"x"}})", LineAssetControl::addAsset},
        {"DRAFT", R"({"account":{"code":"1250"},"fixedAsset":{"name":"x"}})", LineAssetControl::planned},
        {"DRAFT", R"({"account":{"code":"1250"}})", LineAssetControl::none},
        {"CONFIRMED", R"({"account":{"code":"1290"}})", LineAssetControl::none},
        {"CONFIRMED", R"({"account":{"code":"5100"}})", LineAssetControl::none},
        {"CONFIRMED", R"({"account":{"code":"12"}})", LineAssetControl::none},
    };
    for (const auto& c : cases) {
        Bill bill;
        bill.status = c.status;
        EXPECT_EQ(lineAssetControl(bill, BillLine::fromJson(parseJsonText(c.line))), c.control) << c.status << " " << c.line;
    }
}

// What is left includes VAT, so it is first scaled back to its net share: 1000 × 570 / 1140 = 500.
// 2 % of that is 10, and 570 − 10 = 560 is to be paid.
TEST(BillRules, WithholdingOnWhatIsLeftIsWorkedOutBeforeVat) {
    const WithholdingRates rates{std::nullopt, "0.02", std::nullopt, std::nullopt};
    const Bill half = billOf(R"({"status":"PARTLY_PAID","netTotal":"1000.0000","total":"1140.0000","outstanding":"570.0000",
                                "withholdingTypeSnapshot":"SERVICES"})");
    const std::optional<OutstandingWithholding> withheld = outstandingWithholding(half, rates);
    ASSERT_TRUE(withheld);
    EXPECT_EQ(moneyText(withheld->base), "500.0000");
    EXPECT_EQ(moneyText(withheld->withheld), "10.0000");
    EXPECT_EQ(moneyText(withheld->toPay), "560.0000");

    // The floor is compared with the scaled base of 500, not with the bill's net of 1000. Base and
    // floor are equal, so nothing is withheld and the whole 570 remains to be paid.
    const WithholdingRates floored{std::nullopt, "0.02", std::nullopt, "500"};
    EXPECT_EQ(outstandingWithholding(half, floored)->withheld, 0);
    EXPECT_EQ(moneyText(outstandingWithholding(half, floored)->toPay), "570.0000");

    // A total of zero cannot be divided by, so the share is taken as zero. The result is still
    // present, with a base of 0.
    const Bill zero = billOf(R"({"status":"CONFIRMED","netTotal":"0","total":"0","outstanding":"5.0000","withholdingTypeSnapshot":"SERVICES"})");
    EXPECT_EQ(outstandingWithholding(zero, rates)->base, 0);
    EXPECT_EQ(outstandingWithholding(zero, rates)->withheld, 0);
    // These give no result at all, which differs from a result that withholds zero: the page has
    // nothing to show for them.
    for (const char* bill : {R"({"status":"CONFIRMED","outstanding":"5.0000","withholdingTypeSnapshot":"SUPPLIES"})",
                             R"({"status":"CONFIRMED","outstanding":"5.0000","withholdingTypeSnapshot":"MIXED"})",
                             R"({"status":"CONFIRMED","outstanding":"0.0000","withholdingTypeSnapshot":"SERVICES"})",
                             R"({"status":"PAID","outstanding":"5.0000","withholdingTypeSnapshot":"SERVICES"})"}) {
        EXPECT_FALSE(outstandingWithholding(billOf(bill), rates)) << bill;
    }
}

// A rate may be zero or above 100, but 1000, a negative number, a comma or five decimals are
// refused. A life must be a whole number above zero. Scrap may be empty and takes at most two
// decimals.
TEST(BillAssetFieldsRules, ReadinessFollowsTheFiguresOfTheMethod) {
    const struct {
        const char* setBy;
        const char* rate;
        const char* life;
        const char* scrap;
        bool ready;
    } cases[] = {
        {"RATE", "20", "", "0.00", true},     {"RATE", "100.5", "", "", true},     {"RATE", "0", "", "", true},
        {"RATE", "1000", "", "", false},      {"RATE", "12.12345", "", "", false}, {"RATE", "-1", "", "", false},
        {"RATE", "1,5", "", "", false},       {"LIFE", "", "12", "", true},        {"LIFE", "", "0", "", false},
        {"LIFE", "", "", "", false},          {"LIFE", "", "abc", "", false},      {"RATE", "20", "", "10.5", true},
        {"RATE", "20", "", "10.555", false},
    };
    for (const auto& c : cases) {
        BillAssetFields fields(std::nullopt, QStringLiteral("Fridge"), "2025-01-15");
        fields.typeId = "T1";
        fields.setBy = c.setBy;
        fields.rate = QString::fromUtf8(c.rate);
        fields.life = QString::fromUtf8(c.life);
        fields.scrap = QString::fromUtf8(c.scrap);
        EXPECT_EQ(fields.ready(), c.ready) << c.setBy << " " << c.rate << " " << c.life << " " << c.scrap;
    }
    // First only the name is missing, then only the type, so each is shown to be required by
    // itself.
    BillAssetFields unnamed(std::nullopt, QStringLiteral("  "), "2025-01-15");
    unnamed.typeId = "T1";
    unnamed.rate = QStringLiteral("20");
    EXPECT_FALSE(unnamed.ready());
    unnamed.name = QStringLiteral("Fridge");
    unnamed.typeId.reset();
    EXPECT_FALSE(unnamed.ready());
}

TEST(BillAssetFieldsRules, TheMapFollowsTheMethodAndComesBackWhole) {
    BillAssetFields fields(std::nullopt, QStringLiteral(" Fridge "), "2025-01-15");
    fields.typeId = "T1";
    fields.pickMethod("NONE");
    // A rate is typed although the method is NONE: the body has to leave out both it and `setBy`.
    // The emptied scrap is sent as 0, not dropped.
    fields.rate = QStringLiteral("20");
    fields.scrap = QString();
    EXPECT_TRUE(fields.ready());
    EXPECT_EQ(text(fields.body()),
              R"({"name":"Fridge","typeId":"T1","depreciationStart":"2025-01-15","method":"NONE","scrapValue":"0","charges":"MONTHS"})");

    fields.pickMethod("STRAIGHT_LINE");
    fields.setBy = "LIFE";
    // The life is typed with spaces and sent as the number 12, not as text. The rate of 20 typed
    // earlier is still in the form but stays out of the body, because `setBy` is now LIFE.
    fields.life = QStringLiteral(" 12 ");
    fields.start = "2025-03-01";
    fields.charges = "YEARS";
    fields.scrap = QStringLiteral("10.5");
    const Json sent = fields.body();
    EXPECT_EQ(text(sent),
              R"({"name":"Fridge","typeId":"T1","depreciationStart":"2025-03-01","method":"STRAIGHT_LINE","setBy":"LIFE",)"
              R"("lifeMonths":12,"scrapValue":"10.5","charges":"YEARS"})");
    // The name and date given here differ from those in the map on purpose: they are fallbacks,
    // and the stored values have to win.
    const BillAssetFields again(sent, QStringLiteral("Other"), "2025-01-15");
    EXPECT_EQ(again.name, QStringLiteral("Fridge"));
    EXPECT_EQ(again.life, QStringLiteral("12"));
    EXPECT_EQ(again.start, "2025-03-01");
    EXPECT_EQ(again.setBy, "LIFE");
    EXPECT_EQ(again.charges, "YEARS");
    EXPECT_EQ(again.scrap, QStringLiteral("10.5"));
    EXPECT_EQ(text(again.body()), text(sent));

    // Declining is worked out from a rate only.
    BillAssetFields declining(sent, QString(), "2025-01-15");
    // The map was set by LIFE, which this method does not offer, so picking it has to move the
    // choice to RATE as well.
    declining.pickMethod("DECLINING");
    EXPECT_EQ(declining.setBy, "RATE");
    EXPECT_EQ(declining.setByChoices(), std::vector<std::string>{"RATE"});
}

TEST(BillAssetFieldsRules, PickingATypeTakesItsDepreciationAndKeepsAnUnknownId) {
    const std::vector<AssetType> types = AssetType::listFromJson(parseJsonText(
        R"({"items":[{"id":"T1","name":"Fridges","method":"DECLINING","setBy":"RATE","charges":"YEARS","ratePercent":"12.5000"},
                     {"id":"T2","name":"Cars","method":"STRAIGHT_LINE","setBy":"LIFE","charges":"MONTHS","lifeMonths":60},
                     {"id":"T3","name":"Tools","method":"STRAIGHT_LINE","setBy":"RATE","charges":"MONTHS","ratePercent":"100"}]})"));
    BillAssetFields fields(std::nullopt, QStringLiteral("Fridge"), "2025-01-15");
    fields.scrap = QStringLiteral("5");
    fields.pick(types, "T1");
    EXPECT_EQ(fields.method, "DECLINING");
    EXPECT_EQ(fields.charges, "YEARS");
    // Trailing zeros go only after the decimal point: 12.5000 becomes 12.5, while the 100 of T3
    // further down must not shrink to 1.
    EXPECT_EQ(fields.rate, QStringLiteral("12.5"));
    EXPECT_EQ(fields.life, QString());
    // Changing type clears the figure of the earlier one: T2 brings a life of 60 and the rate of
    // 12.5 has to go.
    fields.pick(types, "T2");
    EXPECT_EQ(fields.setBy, "LIFE");
    EXPECT_EQ(fields.life, QStringLiteral("60"));
    EXPECT_EQ(fields.rate, QString());
    fields.pick(types, "T3");
    EXPECT_EQ(fields.rate, QStringLiteral("100"));
    // An id that is not in the list is kept, and the figures of the last known type, here T3, stay
    // as they were. Name and scrap are the user's own, and no pick touches them.
    fields.pick(types, "GONE");
    EXPECT_EQ(fields.typeId, "GONE");
    EXPECT_EQ(fields.rate, QStringLiteral("100"));
    EXPECT_EQ(fields.name, QStringLiteral("Fridge"));
    EXPECT_EQ(fields.scrap, QStringLiteral("5"));
}

}  // namespace
}  // namespace tovera::accounting
