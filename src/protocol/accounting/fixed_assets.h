#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// The fixed-asset register as the accounting service returns it: assets with
// their depreciation schedule, charges, reversal, disposal and entries, the
// asset types, the list, the service's previews and the two asset reports.
// The service works out every figure. Nothing is refused: a missing or
// mistyped member takes its kind's default, a list element that is not an
// object reads as a record of defaults, and a nested record read only from an
// object is none otherwise. Amounts and days stay the wire's texts.
namespace tovera {

// An account an asset books to; read from any value, so never missing.
struct AssetAccountRef {
    std::string id;
    std::string code;
    std::string name;

    static AssetAccountRef fromJson(const Json& value);
};

// The journal entry that recorded an asset.
struct AssetEntryRef {
    std::string number;
    std::string date;

    static AssetEntryRef fromJson(const Json& value);
};

struct NextCharge {
    std::string date;
    std::string amount;
    std::string basis;

    static NextCharge fromJson(const Json& value);
};

struct AssetDisposal {
    std::string date;
    // "SALE", "TRADE_IN", "DONATION" or "SCRAPPING".
    std::string method;
    // What was received.
    std::string amount;
    // Below zero a loss.
    std::string gainOrLoss;
    std::string gainOrLossBasis;
    std::optional<std::string> entryNumber;

    static AssetDisposal fromJson(const Json& value);
};

// One depreciation charge of the schedule.
struct ScheduleRow {
    std::int64_t index = 0;
    std::string date;
    std::string amount;
    std::string basis;
    std::string period;
    // "POSTED", "REVERSED", "DUE" or "WORKED_OUT".
    std::string state;
    std::optional<std::string> entryNumber;
    // What a reversal of the charge names.
    std::optional<std::string> chargeId;
    std::optional<std::string> accumulatedAfter;
    std::optional<std::string> bookValueIfReversed;
    std::optional<std::string> bookValueIfReversedBasis;

    static ScheduleRow fromJson(const Json& value);
};

// The supplier bill line an asset came from.
struct AssetBill {
    std::optional<std::string> invoiceNumber;
    std::int64_t lineNo = 0;
    std::string number;
    std::string supplierName;

    static AssetBill fromJson(const Json& value);
};

struct PostedThisYear {
    std::int64_t year = 0;
    std::int64_t count = 0;
    std::int64_t reversedCount = 0;
    std::string amount;
    std::string basis;
    std::optional<std::string> lastDate;

    static PostedThisYear fromJson(const Json& value);
};

// A run of like charges: one line of the schedule summary.
struct ScheduleRun {
    std::string from;
    std::string to;
    std::string amount;
    std::string yearText;
    std::string accumulatedAfter;
    std::int64_t count = 0;
    std::optional<std::string> firstEntryNumber;

    static ScheduleRun fromJson(const Json& value);
};

// A reversed charge; reversing one pauses the asset.
struct AssetReversal {
    std::string date;
    std::string amount;
    std::string accumulatedAfter;
    std::string basis;
    std::optional<std::string> entryNumber;
    std::optional<std::string> reversedOn;

    static AssetReversal fromJson(const Json& value);
};

namespace fixed_assets {

// A line of an asset's entry; the account mapping's preview line is another record.
struct PreviewLine {
    AssetAccountRef account;
    std::string debit;
    std::string credit;

    static PreviewLine fromJson(const Json& value);
};

}  // namespace fixed_assets

struct PreviewEntry {
    std::string date;
    std::string basis;
    std::vector<fixed_assets::PreviewLine> lines;

    static PreviewEntry fromJson(const Json& value);
};

// Shown while an asset waits for approval.
struct ApprovalPreview {
    // The entry approval will post.
    std::optional<PreviewEntry> entry;
    // "charges"."basis".
    std::string chargesBasis;
    // Why approval would be refused.
    std::optional<std::string> refusal;

    static ApprovalPreview fromJson(const Json& value);
};

// A posted journal entry of an asset.
struct AssetEntry {
    // For example "DISPOSAL".
    std::string kind;
    std::string number;
    std::string date;
    std::vector<fixed_assets::PreviewLine> lines;

    static AssetEntry fromJson(const Json& value);
};

struct FixedAsset {
    std::string id;
    // The number users see.
    std::string number;
    std::string name;
    std::string branchId;
    std::string branchName;
    // "OPENING", "PAID" or "BILL".
    std::string origin;
    std::string purchaseDate;
    std::optional<std::string> typeId;
    std::optional<std::string> typeName;
    std::optional<std::string> typeNameAr;
    std::optional<std::string> serialNumber;
    std::optional<std::string> description;
    bool hasAttachment = false;
    // The account that paid, for the origin "PAID".
    std::optional<std::string> moneyAccountId;
    std::optional<std::string> moneyAccountName;
    std::string cost;
    std::string costBasis;
    std::string depreciationStart;
    // "STRAIGHT_LINE", "DECLINING" or "NONE".
    std::string method;
    // "RATE" (a yearly percentage) or "LIFE" (months of effective life).
    std::string setBy;
    std::string scrapValue;
    // "MONTHS" or "YEARS": how often a charge posts.
    std::string charges;
    std::string methodBasis;
    std::optional<std::string> ratePercent;
    std::optional<std::string> hint;
    std::optional<std::string> methodWords;
    std::optional<std::int64_t> lifeMonths;
    AssetAccountRef assetAccount;
    AssetAccountRef expenseAccount;
    AssetAccountRef accumulatedAccount;
    // Charged before the books started, for the origin "OPENING".
    std::string openingDepreciation;
    std::string openingDepreciationBasis;
    std::string accumulated;
    std::string accumulatedBasis;
    std::string bookValue;
    std::string bookValueBasis;
    std::string status;
    std::string statusBasis;
    std::optional<AssetEntryRef> entry;
    std::optional<NextCharge> nextCharge;
    std::optional<AssetDisposal> disposal;
    std::vector<ScheduleRow> schedule;
    std::optional<AssetBill> bill;
    std::optional<PostedThisYear> postedThisYear;
    std::vector<ScheduleRun> scheduleRuns;
    std::optional<AssetReversal> reversal;
    std::optional<ApprovalPreview> approvalPreview;
    std::vector<AssetEntry> entries;
    // The row version a change sends back; 1 when the answer gives no number.
    std::int64_t version = 1;

    // The Arabic type name when asked for and not empty, else the type name.
    std::optional<std::string> typeLabel(bool arabic) const;
    bool hasPostedCharges() const;
    // The posted charge with a charge identifier and the highest index (the
    // first of equals); the one the asset page offers to reverse. Null when none.
    const ScheduleRow* newestPosted() const;

    static FixedAsset fromJson(const Json& value);
};

struct AssetType {
    std::string id;
    std::string name;
    std::string nameAr;
    // Method, set-by, rate, life and charges are what a new asset of the type starts with.
    std::string method;
    std::string setBy;
    std::string charges;
    std::optional<std::int64_t> assetCount;
    std::optional<std::string> assetCountBasis;
    AssetAccountRef assetAccount;
    std::optional<std::string> ratePercent;
    std::optional<std::string> hint;
    std::optional<std::int64_t> lifeMonths;
    bool archived = false;

    // The Arabic name when asked for and not empty, else the name.
    const std::string& label(bool arabic) const { return arabic && !nameAr.empty() ? nameAr : name; }

    static AssetType fromJson(const Json& value);
    // The types of the answer's "items".
    static std::vector<AssetType> listFromJson(const Json& reply);
};

// The register against the ledger for one asset account.
struct RegisterAccountTotal {
    std::string code;
    std::string name;
    std::string registerAmount;
    std::string ledger;
    std::string difference;

    static RegisterAccountTotal fromJson(const Json& value);
};

// The register page; its account totals sit under "totals".
struct AssetList {
    std::vector<FixedAsset> rows;
    std::string cost;
    std::string accumulated;
    std::string bookValue;
    std::string totalsBasis;
    std::vector<RegisterAccountTotal> accounts;

    static AssetList fromJson(const Json& value);
};

struct UnpostedAsset {
    std::string number;
    std::string name;
    // "PAUSED", "NOT_POSTED" or "ATTENTION".
    std::string reason;
    std::string basis;

    static UnpostedAsset fromJson(const Json& value);
};

// The depreciation part of a month-lock preview.
struct LockPreview {
    std::string amount;
    std::string basis;
    std::int64_t assets = 0;
    std::vector<UnpostedAsset> unposted;

    static LockPreview fromJson(const Json& value);
};

// A charge that posts before a disposal.
struct EarlierCharge {
    std::optional<std::string> accumulatedAfter;
    std::string amount;
    std::optional<std::string> basis;
    std::string date;
    std::string period;

    static EarlierCharge fromJson(const Json& value);
};

struct ReviewLine {
    std::string accountCode;
    std::optional<std::string> debit;
    std::optional<std::string> credit;

    static ReviewLine fromJson(const Json& value);
};

// The service's review of a disposal before it posts.
struct DisposalReview {
    std::string date;
    std::string method;
    std::string cost;
    std::string costBasis;
    std::string accumulated;
    std::string accumulatedBasis;
    std::string bookValue;
    std::string bookValueBasis;
    std::string amount;
    std::string gainOrLoss;
    std::string gainOrLossBasis;
    // Where the proceeds go.
    std::optional<std::string> receivedKind;
    std::optional<std::string> receivedName;
    AssetAccountRef gainAccount;
    AssetAccountRef lossAccount;
    std::vector<EarlierCharge> postsFirst;
    std::vector<ReviewLine> lines;

    static DisposalReview fromJson(const Json& value);
};

struct FirstCharge {
    std::string amount;
    std::string basis;
    std::string date;
    std::string period;

    static FirstCharge fromJson(const Json& value);
};

struct OpeningYear {
    std::string amount;
    std::string basis;
    std::int64_t charges = 0;
    std::int64_t year = 0;

    static OpeningYear fromJson(const Json& value);
};

// The service's preview of a new or changed asset.
struct AssetPreview {
    // The number it will get.
    std::string number;
    std::string methodWords;
    std::string firstChargesBasis;
    std::optional<std::string> bookValueAtOpening;
    std::optional<std::string> bookValueAtOpeningBasis;
    std::vector<FirstCharge> firstCharges;
    std::string openingDepreciation;
    std::string openingBasis;
    std::vector<OpeningYear> openingYears;
    std::optional<PreviewEntry> openingEntry;
    std::optional<PreviewEntry> entry;
    bool waitsForApproval = false;
    std::string waitsForApprovalBasis;
    // Charges already due, which post at once.
    std::int64_t dueNowCount = 0;
    std::string dueNowAmount;
    std::string dueNowBasis;

    static AssetPreview fromJson(const Json& value);
};

struct RegisterRow {
    std::string accumulated;
    std::string accumulatedBasis;
    std::string bookValue;
    std::string branchName;
    std::string cost;
    std::string id;
    std::string name;
    std::string number;
    std::string purchaseDate;
    std::optional<std::string> typeName;
    std::optional<std::string> typeNameAr;

    static RegisterRow fromJson(const Json& value);
};

struct RegisterLedgerEntry {
    std::string account;
    std::string accountName;
    std::string amount;
    std::string date;
    std::string entryNumber;
    std::string kind;

    static RegisterLedgerEntry fromJson(const Json& value);
};

// The report "fixed-asset-register"; its account totals sit at the top level.
struct RegisterReport {
    std::string cost;
    std::string accumulated;
    std::string bookValue;
    std::string totalsBasis;
    std::string ledgerDifference;
    std::string ledgerDifferenceBasis;
    std::string basis;
    std::vector<RegisterRow> rows;
    std::vector<RegisterAccountTotal> accounts;
    std::vector<RegisterLedgerEntry> ledgerEntries;

    static RegisterReport fromJson(const Json& value);
};

struct DepreciationCharge {
    std::string amount;
    std::string date;
    std::string entryNumber;
    std::string period;
    std::string state;

    static DepreciationCharge fromJson(const Json& value);
};

struct DepreciatedAsset {
    std::vector<DepreciationCharge> charges;
    std::string id;
    std::string method;
    std::string name;
    std::string number;
    std::string status;
    std::string total;

    static DepreciatedAsset fromJson(const Json& value);
};

// The report "depreciation".
struct DepreciationReport {
    std::string total;
    std::string totalBasis;
    std::string ledgerDifference;
    std::string ledgerDifferenceBasis;
    std::string basis;
    std::int64_t chargeCount = 0;
    std::vector<DepreciatedAsset> assets;

    static DepreciationReport fromJson(const Json& value);
};

}  // namespace tovera
