/*
 * Checks the readers for fixed assets, asset types, lists, previews and reports, together with the
 * lookups on an asset: its type label, whether charges are posted and which posted charge is
 * newest. Nested JSON is either flattened, such as branch.name into branchName, or kept as an
 * optional record that is absent when the member is not an object. Whole-number fields cut off
 * fractions. In the lists tested with an entry of the wrong type, that entry stays as a record of
 * defaults, so positions match the JSON.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/fixed_assets.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

// Account references are plain members, not optionals, so an unreadable account shows up as three
// empty texts; joining them tests all three at once.
bool emptyAccount(const AssetAccountRef& account) { return (account.id + account.code + account.name).empty(); }

TEST(FixedAsset, AnEmptyAnswerIsAnAssetOfDefaults) {
    const FixedAsset asset = FixedAsset::fromJson(parseJsonText("{}"));
    // The amounts default to an empty text here, not to "0.0000", so a cost missing from the
    // answer stays distinguishable from a zero one.
    EXPECT_EQ(asset.id + asset.number + asset.name + asset.branchId + asset.branchName + asset.origin +
                  asset.purchaseDate + asset.cost + asset.costBasis + asset.depreciationStart + asset.method +
                  asset.setBy + asset.scrapValue + asset.charges + asset.methodBasis + asset.openingDepreciation +
                  asset.openingDepreciationBasis + asset.accumulated + asset.accumulatedBasis + asset.bookValue +
                  asset.bookValueBasis + asset.status + asset.statusBasis,
              "");
    EXPECT_FALSE(asset.typeId || asset.typeName || asset.typeNameAr || asset.serialNumber || asset.description ||
                 asset.moneyAccountId || asset.moneyAccountName || asset.ratePercent || asset.hint ||
                 asset.methodWords || asset.lifeMonths);
    EXPECT_FALSE(asset.entry || asset.nextCharge || asset.disposal || asset.bill || asset.postedThisYear ||
                 asset.reversal || asset.approvalPreview);
    EXPECT_TRUE(emptyAccount(asset.assetAccount) && emptyAccount(asset.expenseAccount) &&
                emptyAccount(asset.accumulatedAccount));
    EXPECT_TRUE(asset.schedule.empty() && asset.scheduleRuns.empty() && asset.entries.empty());
    // newestPosted returns a pointer, null when no row qualifies, so its result must be tested
    // before use.
    EXPECT_FALSE(asset.hasAttachment || asset.hasPostedCharges() || asset.newestPosted());
    EXPECT_EQ(asset.version, 1);
    EXPECT_FALSE(asset.typeLabel(true));
}

TEST(FixedAsset, NumbersAreCutAndTextNumbersTakeTheirDefault) {
    // A JSON number with a fraction is cut, not rounded: 60.9 becomes 60. A text gives the
    // default, so "3" leaves version at 1 and "60" leaves lifeMonths unset. A zero is a real value
    // in both fields and does not trigger the default.
    const struct {
        const char* json;
        std::int64_t version;
        std::optional<std::int64_t> lifeMonths;
    } cases[] = {{R"({"version": 3.0, "lifeMonths": 60.9})", 3, 60},
                 {R"({"version": "3", "lifeMonths": "60"})", 1, std::nullopt},
                 {R"({"version": null, "lifeMonths": 0})", 1, 0},
                 {R"({"version": 0})", 0, std::nullopt}};
    for (const auto& c : cases) {
        const FixedAsset asset = FixedAsset::fromJson(parseJsonText(c.json));
        EXPECT_EQ(asset.version, c.version) << c.json;
        EXPECT_EQ(asset.lifeMonths, c.lifeMonths) << c.json;
    }
}

TEST(FixedAsset, ReadsItsNestedRecords) {
    const FixedAsset asset = FixedAsset::fromJson(parseJsonText(R"({
        "id": "a1", "number": "FA-7", "branch": {"id": "br1", "name": "Downtown"}, "origin": "PAID",
        "type": {"id": "t1", "name": "Fridges", "nameAr": ""}, "hasAttachment": true,
        "moneyAccount": {"id": "m1", "name": "Main bank"}, "cost": "12000.0000",
        "assetAccount": {"id": "ac1", "code": "1510", "name": "Equipment"}, "expenseAccount": "6100",
        "entry": {"number": "JE-1", "date": "2024-01-01"}, "nextCharge": {"date": "2024-02-01", "amount": "100.0000"},
        "disposal": {"date": "2024-06-01", "method": "SALE", "gainOrLoss": "-50.0000", "entryNumber": "JE-9"},
        "bill": {"number": "BL-3", "supplierName": "Delta"},
        "postedThisYear": {"year": 2024, "count": 5, "reversedCount": 1, "amount": "500.0000"},
        "scheduleRuns": [{"from": "2024-01", "to": "2024-05", "count": 5, "firstEntryNumber": "JE-2"}],
        "reversal": {"date": "2024-05-31", "amount": "100.0000", "reversedOn": "2024-06-01"},
        "approvalPreview": {"entry": {"date": "2024-01-01", "lines": [
            {"account": {"code": "1510"}, "debit": "12000.0000"}, 1]}, "charges": {"basis": "monthly"},
            "refusal": "locked month"},
        "entries": [{"kind": "DISPOSAL", "number": "JE-9", "lines": [{"account": "x", "credit": "50.0000"}]}],
        "nextCharges": "ignored"})"));
    EXPECT_EQ(asset.branchName, "Downtown");
    EXPECT_EQ(asset.typeId, "t1");
    EXPECT_EQ(asset.typeLabel(true), "Fridges");
    EXPECT_EQ(asset.typeLabel(false), "Fridges");
    EXPECT_TRUE(asset.hasAttachment);
    EXPECT_EQ(asset.moneyAccountName, "Main bank");
    EXPECT_EQ(asset.assetAccount.code, "1510");
    EXPECT_TRUE(emptyAccount(asset.expenseAccount));
    EXPECT_EQ(asset.entry->date, "2024-01-01");
    // nextCharge has no basis; inside a record that is present, this missing text is empty,
    // whereas lastDate and invoiceNumber below are optionals and stay unset.
    EXPECT_EQ(asset.nextCharge->basis, "");
    EXPECT_EQ(asset.disposal->gainOrLoss, "-50.0000");
    EXPECT_EQ(asset.disposal->entryNumber, "JE-9");
    ASSERT_TRUE(asset.bill);
    EXPECT_EQ(asset.bill->lineNo, 0);
    EXPECT_FALSE(asset.bill->invoiceNumber);
    EXPECT_EQ(asset.bill->supplierName, "Delta");
    EXPECT_EQ(asset.postedThisYear->reversedCount, 1);
    EXPECT_FALSE(asset.postedThisYear->lastDate);
    EXPECT_EQ(asset.scheduleRuns.at(0).firstEntryNumber, "JE-2");
    EXPECT_EQ(asset.reversal->reversedOn, "2024-06-01");
    ASSERT_TRUE(asset.approvalPreview && asset.approvalPreview->entry);
    // The stray 1 is kept as a second line with an empty account, so the size is 2 and not 1.
    ASSERT_EQ(asset.approvalPreview->entry->lines.size(), 2u);
    EXPECT_EQ(asset.approvalPreview->entry->lines[0].account.code, "1510");
    EXPECT_TRUE(emptyAccount(asset.approvalPreview->entry->lines[1].account));
    EXPECT_EQ(asset.approvalPreview->chargesBasis, "monthly");
    EXPECT_EQ(asset.approvalPreview->refusal, "locked month");
    EXPECT_TRUE(emptyAccount(asset.entries.at(0).lines.at(0).account));
    EXPECT_EQ(asset.entries[0].lines[0].credit, "50.0000");
    // A text, an empty list and a truth value are not objects, so these three records are absent.
    // approvalPreview is an object and stays present although its own entry, the number 1, is not.
    const FixedAsset notObjects = FixedAsset::fromJson(
        parseJsonText(R"({"bill": "BL-3", "entry": [], "disposal": true, "approvalPreview": {"entry": 1}})"));
    EXPECT_FALSE(notObjects.bill || notObjects.entry || notObjects.disposal);
    EXPECT_FALSE(notObjects.approvalPreview->entry);
}

TEST(FixedAsset, NewestPostedChargeIsThePostedOneWithAChargeAndTheHighestIndex) {
    // Two rules differ: hasPostedCharges asks only for a row in state POSTED, while newestPosted
    // also needs a chargeId. So index 7 without a charge gives true and no newest row, and among
    // 3, 5 and 9 the answer is 5, since 9 has no charge.
    const struct {
        const char* schedule;
        bool hasPosted;
        // In the last case two rows share index 5 and the earlier one wins, so a later row needs a
        // strictly higher index to replace it. The 4.9 is cut to 4 and loses.
        std::optional<std::string> newestDate;
    } cases[] = {
        {R"([5])", false, std::nullopt},
        {R"([{"index": 1, "state": "DUE", "chargeId": "c1"}, {"index": 2, "state": "REVERSED", "chargeId": "c2"}])",
         false, std::nullopt},
        {R"([{"index": 7, "state": "POSTED", "date": "no charge"}])", true, std::nullopt},
        {R"([{"index": 3, "state": "POSTED", "chargeId": "c3", "date": "3"},
             {"index": 5, "state": "POSTED", "chargeId": "c5", "date": "5"},
             {"index": 9, "state": "POSTED", "date": "9"}])",
         true, "5"},
        {R"([{"index": 5, "state": "POSTED", "chargeId": "a", "date": "first"},
             {"index": 5, "state": "POSTED", "chargeId": "b", "date": "second"},
             {"index": 4.9, "state": "POSTED", "chargeId": "c", "date": "lower"}])",
         true, "first"},
    };
    for (const auto& c : cases) {
        const FixedAsset asset = FixedAsset::fromJson(Json{{"schedule", parseJsonText(c.schedule)}});
        EXPECT_EQ(asset.hasPostedCharges(), c.hasPosted) << c.schedule;
        const ScheduleRow* newest = asset.newestPosted();
        // Turning the pointer into an optional date lets a null pointer compare equal to an
        // expected absence and avoids reading through it.
        EXPECT_EQ(newest ? std::optional(newest->date) : std::nullopt, c.newestDate) << c.schedule;
    }
    // The row is copied because the asset is a temporary that ends with this statement; a
    // reference to its element would dangle. The 5 yields a row of defaults, whose empty state
    // keeps it out of the posted ones.
    const ScheduleRow row = FixedAsset::fromJson(parseJsonText(R"({"schedule": [5]})")).schedule.at(0);
    EXPECT_EQ(row.index, 0);
    EXPECT_EQ(row.state + row.date + row.amount, "");
}

TEST(FixedAsset, TypeLabelTakesTheArabicNameOnlyWhenItHasOne) {
    // The fallback runs one way: without nameAr the Arabic label uses name, but with only nameAr
    // the English label stays empty instead of showing Arabic. A name of 4 is not text and counts
    // as missing.
    const struct {
        const char* type;
        std::optional<std::string> arabic;
        std::optional<std::string> english;
    } cases[] = {{R"({"name": "Fridges", "nameAr": "ثلاجات"})", "ثلاجات", "Fridges"},
                 {R"({"name": "Fridges", "nameAr": ""})", "Fridges", "Fridges"},
                 {R"({"nameAr": "ثلاجات"})", "ثلاجات", std::nullopt},
                 {R"({"name": 4})", std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        const FixedAsset asset = FixedAsset::fromJson(Json{{"type", parseJsonText(c.type)}});
        EXPECT_EQ(asset.typeLabel(true), c.arabic) << c.type;
        EXPECT_EQ(asset.typeLabel(false), c.english) << c.type;
    }
}

TEST(AssetType, ListAndLabel) {
    const std::vector<AssetType> types = AssetType::listFromJson(parseJsonText(R"({"items": [
        {"id": "t1", "name": "Fridges", "nameAr": "", "method": "STRAIGHT_LINE", "setBy": "LIFE",
         "charges": "MONTHS", "assetCount": 4.5, "assetAccount": {"code": "1510"}, "lifeMonths": 60,
         "archived": true},
        {"name": "Cars", "nameAr": "سيارات", "assetCount": "4", "archived": "true"}, null]})"));
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].label(true), "Fridges");
    EXPECT_EQ(types[0].assetCount, 4);
    EXPECT_EQ(types[0].assetAccount.code, "1510");
    EXPECT_EQ(types[0].lifeMonths, 60);
    EXPECT_TRUE(types[0].archived);
    EXPECT_EQ(types[1].label(true), "سيارات");
    EXPECT_EQ(types[1].label(false), "Cars");
    EXPECT_FALSE(types[1].assetCount || types[1].archived);
    EXPECT_EQ(types[2].id, "");
    // An items member that is not a list gives an empty list here, where an expense page throws.
    EXPECT_TRUE(AssetType::listFromJson(parseJsonText(R"({"items": "t1"})")).empty());
}

TEST(AssetList, TakesItsAccountTotalsFromTheTotalsWhileTheRegisterReportTakesThemFromTheTop) {
    // Both readers get one answer that holds accounts in two places with different lengths, one
    // inside totals and two at the top, so a reader looking in the wrong place fails on the size.
    const Json answer = parseJsonText(R"({
        "rows": [{"id": "a1"}], "totalsBasis": "all assets",
        "totals": {"cost": "100.0000", "accumulated": "40.0000", "bookValue": "60.0000",
                   "accounts": [{"code": "1510", "register": "100.0000", "ledger": "90.0000", "difference": "10.0000"}]},
        "accounts": [{"code": "1520"}, {"code": "1530"}]})");
    const AssetList list = AssetList::fromJson(answer);
    EXPECT_EQ(list.rows.at(0).id, "a1");
    EXPECT_EQ(list.bookValue, "60.0000");
    EXPECT_EQ(list.totalsBasis, "all assets");
    ASSERT_EQ(list.accounts.size(), 1u);
    EXPECT_EQ(list.accounts[0].registerAmount, "100.0000");
    EXPECT_EQ(list.accounts[0].difference, "10.0000");
    const RegisterReport report = RegisterReport::fromJson(answer);
    EXPECT_EQ(report.cost, "100.0000");
    ASSERT_EQ(report.accounts.size(), 2u);
    EXPECT_EQ(report.accounts[1].code, "1530");
}

TEST(FixedAssetPreviews, ReadTheServicesFiguresWithTheirDefaults) {
    // amount and assets are lifted out of the depreciation object, and 3.7 assets are cut to 3.
    // When depreciation is a text, as in the last check on this type, the amount is empty.
    const LockPreview lock = LockPreview::fromJson(parseJsonText(R"({
        "depreciation": {"amount": "300.0000", "basis": "3 assets", "assets": 3.7},
        "unpostedDepreciation": [{"number": "FA-1", "reason": "PAUSED"}, 0]})"));
    EXPECT_EQ(lock.amount, "300.0000");
    EXPECT_EQ(lock.assets, 3);
    ASSERT_EQ(lock.unposted.size(), 2u);
    EXPECT_EQ(lock.unposted[0].reason, "PAUSED");
    EXPECT_EQ(LockPreview::fromJson(parseJsonText(R"({"depreciation": "300"})")).amount, "");

    const DisposalReview review = DisposalReview::fromJson(parseJsonText(R"({
        "bookValue": "60.0000", "gainOrLoss": "-10.0000", "received": {"kind": "BANK", "name": "Main bank"},
        "gainAccount": {"code": "4900"}, "postsFirst": [{"amount": "5.0000", "date": "2024-05-31", "basis": 3}],
        "lines": [{"accountCode": "1510", "credit": "100.0000"}]})"));
    EXPECT_EQ(review.receivedName, "Main bank");
    EXPECT_EQ(review.gainAccount.code, "4900");
    EXPECT_TRUE(emptyAccount(review.lossAccount));
    ASSERT_EQ(review.postsFirst.size(), 1u);
    // basis holds the number 3, which an optional text does not convert, so it is as unset as the
    // missing accumulatedAfter.
    EXPECT_FALSE(review.postsFirst[0].basis || review.postsFirst[0].accumulatedAfter);
    // A line with a credit alone leaves debit unset, so the two sides are told apart by presence,
    // not by a zero.
    EXPECT_FALSE(review.lines.at(0).debit);
    EXPECT_EQ(review.lines[0].credit, "100.0000");
    EXPECT_FALSE(DisposalReview::fromJson(parseJsonText(R"({"received": "BANK"})")).receivedKind);

    const AssetPreview preview = AssetPreview::fromJson(parseJsonText(R"({
        "number": "FA-8", "firstCharges": [{"amount": "100.0000", "period": "2024-02"}],
        "openingYears": [{"year": 2023, "charges": 12.0, "amount": "1200.0000"}],
        "openingEntry": {"date": "2024-01-01"}, "entry": "JE", "waitsForApproval": true,
        "dueNow": {"count": 2, "amount": "200.0000", "basis": "January and February"}})"));
    EXPECT_EQ(preview.number, "FA-8");
    EXPECT_EQ(preview.firstCharges.at(0).period, "2024-02");
    EXPECT_EQ(preview.openingYears.at(0).charges, 12);
    EXPECT_EQ(preview.openingYears[0].year, 2023);
    EXPECT_TRUE(preview.openingEntry);
    // entry is a text and so absent, while openingEntry is an object with nothing but a date, and
    // that is enough to count as present.
    EXPECT_FALSE(preview.entry || preview.bookValueAtOpening);
    EXPECT_TRUE(preview.waitsForApproval);
    EXPECT_EQ(preview.dueNowCount, 2);
    EXPECT_EQ(preview.dueNowBasis, "January and February");
}

TEST(FixedAssetReports, ReadTheRegisterAndDepreciationReports) {
    const RegisterReport report = RegisterReport::fromJson(parseJsonText(R"({
        "ledgerDifference": "0.0000", "basis": "on 2024-06-30",
        "rows": [{"id": "a1", "branch": {"name": "Downtown"}, "type": {"name": "Fridges", "nameAr": 3}}],
        "ledgerEntries": [{"entryNumber": "JE-1", "kind": "PURCHASE", "amount": "100.0000"}]})"));
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].branchName, "Downtown");
    EXPECT_EQ(report.rows[0].typeName, "Fridges");
    EXPECT_FALSE(report.rows[0].typeNameAr);
    EXPECT_EQ(report.ledgerEntries.at(0).kind, "PURCHASE");
    EXPECT_TRUE(report.accounts.empty());

    const DepreciationReport depreciation = DepreciationReport::fromJson(parseJsonText(R"({
        "total": "300.0000", "chargeCount": 3,
        "assets": [{"id": "a1", "total": "300.0000",
                    "charges": [{"period": "2024-01", "state": "POSTED", "entryNumber": "JE-2"}, "x"]}]})"));
    // The count is taken from the answer, not from the lists, which hold two charges here.
    EXPECT_EQ(depreciation.chargeCount, 3);
    ASSERT_EQ(depreciation.assets.size(), 1u);
    // The "x" stays in the list as a charge with an empty state, so the size also counts
    // unreadable entries.
    ASSERT_EQ(depreciation.assets[0].charges.size(), 2u);
    EXPECT_EQ(depreciation.assets[0].charges[0].entryNumber, "JE-2");
    EXPECT_EQ(depreciation.assets[0].charges[1].state, "");
}

}  // namespace
}  // namespace tovera
