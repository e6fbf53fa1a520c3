/*
 * Turns the parsed answers about fixed assets into records: the asset with its schedule and
 * entries, asset types, previews shown before a step is taken, and the register and depreciation
 * reports. Larger records build their parts through the fromJson of the smaller types, and
 * FixedAsset adds a few questions answered from its parsed schedule and type names. Values are
 * passed by position, so their order must match the fields of the target type; swapping two texts
 * would still compile. Figures stay texts and are not recalculated or compared here.
 */
#include "protocol/accounting/fixed_assets.h"

#include "protocol/core/members.h"

namespace tovera {
namespace {

// Gives an account as a plain value, not an optional. An account missing from the answer shows as
// one with an empty id, code and name, so test those texts before using it.
AssetAccountRef accountAt(const Json& value, std::string_view key) {
    return AssetAccountRef::fromJson(memberOrNull(value, key));
}

}  // namespace

AssetAccountRef AssetAccountRef::fromJson(const Json& value) {
    const Json& account = obj(value);
    return {textMemberOrEmpty(account, "id"), textMemberOrEmpty(account, "code"), textMemberOrEmpty(account, "name")};
}

AssetEntryRef AssetEntryRef::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), textMemberOrEmpty(value, "date")};
}

// Amounts in these records fall back to an empty text, not to "0.0000" as in the financial
// statements. Code that turns them into numbers must handle the empty text first.
NextCharge NextCharge::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "date"), textMemberOrEmpty(value, "amount"), textMemberOrEmpty(value, "basis")};
}

AssetDisposal AssetDisposal::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "date"),       textMemberOrEmpty(value, "method"),
            textMemberOrEmpty(value, "amount"),     textMemberOrEmpty(value, "gainOrLoss"),
            textMemberOrEmpty(value, "gainOrLossBasis"), textOrNone(value, "entryNumber")};
}

// FixedAsset relies on three of these members: "state" tells whether the row is posted, "index"
// gives its place in the schedule, and "chargeId" stays none when the answer names no charge,
// which keeps the row out of newestPosted().
ScheduleRow ScheduleRow::fromJson(const Json& value) {
    return {wholeAt(value, "index"),
            textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "basis"),
            textMemberOrEmpty(value, "period"),
            textMemberOrEmpty(value, "state"),
            textOrNone(value, "entryNumber"),
            textOrNone(value, "chargeId"),
            textOrNone(value, "accumulatedAfter"),
            textOrNone(value, "bookValueIfReversed"),
            textOrNone(value, "bookValueIfReversedBasis")};
}

// The optional invoice number comes first and the bill's own number third; they are separate
// members and must not trade places.
AssetBill AssetBill::fromJson(const Json& value) {
    return {textOrNone(value, "invoiceNumber"), wholeAt(value, "lineNo"),
            textMemberOrEmpty(value, "number"), textMemberOrEmpty(value, "supplierName")};
}

PostedThisYear PostedThisYear::fromJson(const Json& value) {
    return {wholeAt(value, "year"),        wholeAt(value, "count"),
            wholeAt(value, "reversedCount"), textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "basis"),         textOrNone(value, "lastDate")};
}

ScheduleRun ScheduleRun::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "from"),
            textMemberOrEmpty(value, "to"),
            textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "yearText"),
            textMemberOrEmpty(value, "accumulatedAfter"),
            wholeAt(value, "count"),
            textOrNone(value, "firstEntryNumber")};
}

AssetReversal AssetReversal::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "date"),  textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "accumulatedAfter"), textMemberOrEmpty(value, "basis"),
            textOrNone(value, "entryNumber"),  textOrNone(value, "reversedOn")};
}

// The name is qualified because PreviewLine is declared inside fixed_assets, not directly in
// tovera. PreviewEntry and AssetEntry share it, so a change here affects both the previewed and
// the listed entries.
fixed_assets::PreviewLine fixed_assets::PreviewLine::fromJson(const Json& value) {
    return {accountAt(value, "account"), textMemberOrEmpty(value, "debit"), textMemberOrEmpty(value, "credit")};
}

PreviewEntry PreviewEntry::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "date"), textMemberOrEmpty(value, "basis"),
            recordsAt<fixed_assets::PreviewLine>(value, "lines")};
}

// "charges" is an object here, and just its "basis" is kept. The same key is a text in FixedAsset
// and AssetType, a whole number in OpeningYear and a list in DepreciatedAsset, so a reader can't
// be copied from one to another. "entry" and "refusal" are read independently, and either may be
// none.
ApprovalPreview ApprovalPreview::fromJson(const Json& value) {
    return {recordAt<PreviewEntry>(value, "entry"), textMemberOrEmpty(objAt(value, "charges"), "basis"),
            textOrNone(value, "refusal")};
}

AssetEntry AssetEntry::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "kind"), textMemberOrEmpty(value, "number"), textMemberOrEmpty(value, "date"),
            recordsAt<fixed_assets::PreviewLine>(value, "lines")};
}

std::optional<std::string> FixedAsset::typeLabel(bool arabic) const {
    // Falls back to the plain name when the Arabic one is missing or empty: with typeName
    // "Vehicles" and an empty typeNameAr, both languages give "Vehicles". There is no fallback the
    // other way, so an asset with just an Arabic name gives none when arabic is false.
    return arabic && typeNameAr && !typeNameAr->empty() ? typeNameAr : typeName;
}

// Looks at the state alone, which must match "POSTED" exactly. It can be true while newestPosted()
// gives null, namely when no posted row has a charge id.
bool FixedAsset::hasPostedCharges() const {
    for (const ScheduleRow& row : schedule) {
        if (row.state == "POSTED") return true;
    }
    return false;
}

// Picks the posted row with the highest index among those that have a charge id, whatever the
// order of the schedule. The result points into this asset's schedule: it must not outlive the
// asset or a change to that list, and it is null when no row qualifies.
const ScheduleRow* FixedAsset::newestPosted() const {
    const ScheduleRow* newest = nullptr;
    for (const ScheduleRow& row : schedule) {
        // With row 1 posted with a charge id, row 2 posted without one and row 3 not posted, row 1
        // is chosen. On equal indexes the strict comparison keeps the row found first.
        if (row.state == "POSTED" && row.chargeId && (newest == nullptr || row.index > newest->index)) newest = &row;
    }
    return newest;
}

// Flattens "branch", "type" and "moneyAccount" into fields of the asset. The branch texts become
// empty when missing, while the type and money account texts become none, so an asset without a
// type can be told apart. The single records, such as "disposal" and "reversal", are optional too,
// and the lists may be empty.
FixedAsset FixedAsset::fromJson(const Json& value) {
    const Json& branch = objAt(value, "branch");
    const Json& type = objAt(value, "type");
    const Json& moneyAccount = objAt(value, "moneyAccount");
    // The last value is the version, which reads 1 when the answer gives none. lifeMonths uses the
    // same reader without a fallback, so an unknown life stays none and does not turn into a
    // number of months.
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(branch, "id"),
            textMemberOrEmpty(branch, "name"),
            textMemberOrEmpty(value, "origin"),
            textMemberOrEmpty(value, "purchaseDate"),
            textOrNone(type, "id"),
            textOrNone(type, "name"),
            textOrNone(type, "nameAr"),
            textOrNone(value, "serialNumber"),
            textOrNone(value, "description"),
            memberIsTrue(value, "hasAttachment"),
            textOrNone(moneyAccount, "id"),
            textOrNone(moneyAccount, "name"),
            textMemberOrEmpty(value, "cost"),
            textMemberOrEmpty(value, "costBasis"),
            textMemberOrEmpty(value, "depreciationStart"),
            textMemberOrEmpty(value, "method"),
            textMemberOrEmpty(value, "setBy"),
            textMemberOrEmpty(value, "scrapValue"),
            textMemberOrEmpty(value, "charges"),
            textMemberOrEmpty(value, "methodBasis"),
            textOrNone(value, "ratePercent"),
            textOrNone(value, "hint"),
            textOrNone(value, "methodWords"),
            optionalWholeAt(value, "lifeMonths"),
            accountAt(value, "assetAccount"),
            accountAt(value, "expenseAccount"),
            accountAt(value, "accumulatedAccount"),
            textMemberOrEmpty(value, "openingDepreciation"),
            textMemberOrEmpty(value, "openingDepreciationBasis"),
            textMemberOrEmpty(value, "accumulated"),
            textMemberOrEmpty(value, "accumulatedBasis"),
            textMemberOrEmpty(value, "bookValue"),
            textMemberOrEmpty(value, "bookValueBasis"),
            textMemberOrEmpty(value, "status"),
            textMemberOrEmpty(value, "statusBasis"),
            recordAt<AssetEntryRef>(value, "entry"),
            recordAt<NextCharge>(value, "nextCharge"),
            recordAt<AssetDisposal>(value, "disposal"),
            recordsAt<ScheduleRow>(value, "schedule"),
            recordAt<AssetBill>(value, "bill"),
            recordAt<PostedThisYear>(value, "postedThisYear"),
            recordsAt<ScheduleRun>(value, "scheduleRuns"),
            recordAt<AssetReversal>(value, "reversal"),
            recordAt<ApprovalPreview>(value, "approvalPreview"),
            recordsAt<AssetEntry>(value, "entries"),
            optionalWholeAt(value, "version").value_or(1)};
}

// The Arabic name is an empty text when missing, unlike the optional typeNameAr of FixedAsset.
// assetCount stays optional, so a count the answer leaves out is not mistaken for zero assets.
AssetType AssetType::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "nameAr"),
            textMemberOrEmpty(value, "method"),
            textMemberOrEmpty(value, "setBy"),
            textMemberOrEmpty(value, "charges"),
            optionalWholeAt(value, "assetCount"),
            textOrNone(value, "assetCountBasis"),
            accountAt(value, "assetAccount"),
            textOrNone(value, "ratePercent"),
            textOrNone(value, "hint"),
            optionalWholeAt(value, "lifeMonths"),
            memberIsTrue(value, "archived")};
}

// Takes the whole reply, not the list itself, and reads its "items"; AssetList finds its assets
// under "rows".
std::vector<AssetType> AssetType::listFromJson(const Json& reply) { return recordsAt<AssetType>(reply, "items"); }

RegisterAccountTotal RegisterAccountTotal::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "code"), textMemberOrEmpty(value, "name"), textMemberOrEmpty(value, "register"),
            textMemberOrEmpty(value, "ledger"), textMemberOrEmpty(value, "difference")};
}

// The account totals sit inside "totals" here, while RegisterReport reads the same type from
// "accounts" at the top level. "totalsBasis" stands beside "totals", not in it.
AssetList AssetList::fromJson(const Json& value) {
    const Json& totals = objAt(value, "totals");
    return {recordsAt<FixedAsset>(value, "rows"),       textMemberOrEmpty(totals, "cost"),
            textMemberOrEmpty(totals, "accumulated"),   textMemberOrEmpty(totals, "bookValue"),
            textMemberOrEmpty(value, "totalsBasis"),    recordsAt<RegisterAccountTotal>(totals, "accounts")};
}

UnpostedAsset UnpostedAsset::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), textMemberOrEmpty(value, "name"), textMemberOrEmpty(value, "reason"),
            textMemberOrEmpty(value, "basis")};
}

// The first three values come from the nested "depreciation" object, but the assets left unposted
// come from a list at the top level. An answer without "depreciation" can therefore still name
// unposted assets.
LockPreview LockPreview::fromJson(const Json& value) {
    const Json& depreciation = objAt(value, "depreciation");
    return {textMemberOrEmpty(depreciation, "amount"), textMemberOrEmpty(depreciation, "basis"),
            wholeAt(depreciation, "assets"), recordsAt<UnpostedAsset>(value, "unpostedDepreciation")};
}

EarlierCharge EarlierCharge::fromJson(const Json& value) {
    return {textOrNone(value, "accumulatedAfter"), textMemberOrEmpty(value, "amount"), textOrNone(value, "basis"),
            textMemberOrEmpty(value, "date"), textMemberOrEmpty(value, "period")};
}

// Differs from fixed_assets::PreviewLine in two ways: the account is just a code, and a missing
// debit or credit is none instead of an empty text. Code that shows both kinds of line must test
// them differently.
ReviewLine ReviewLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "accountCode"), textOrNone(value, "debit"), textOrNone(value, "credit")};
}

// Both the gain and the loss account are read whatever the result is; the text in "gainOrLoss" is
// passed on without choosing between them. "postsFirst" and "lines" are separate lists, so the
// earlier charges are not merged into the lines of the disposal.
DisposalReview DisposalReview::fromJson(const Json& value) {
    const Json& received = objAt(value, "received");
    return {textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(value, "method"),
            textMemberOrEmpty(value, "cost"),
            textMemberOrEmpty(value, "costBasis"),
            textMemberOrEmpty(value, "accumulated"),
            textMemberOrEmpty(value, "accumulatedBasis"),
            textMemberOrEmpty(value, "bookValue"),
            textMemberOrEmpty(value, "bookValueBasis"),
            textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "gainOrLoss"),
            textMemberOrEmpty(value, "gainOrLossBasis"),
            textOrNone(received, "kind"),
            textOrNone(received, "name"),
            accountAt(value, "gainAccount"),
            accountAt(value, "lossAccount"),
            recordsAt<EarlierCharge>(value, "postsFirst"),
            recordsAt<ReviewLine>(value, "lines")};
}

FirstCharge FirstCharge::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "amount"), textMemberOrEmpty(value, "basis"), textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(value, "period")};
}

OpeningYear OpeningYear::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "amount"), textMemberOrEmpty(value, "basis"),
            wholeAt(value, "charges"), wholeAt(value, "year")};
}

// "openingEntry" and "entry" have the same shape but are separate optional records, and one may be
// present without the other. The last three values come from the nested "dueNow"; when it is
// missing, its amount and basis are empty texts.
AssetPreview AssetPreview::fromJson(const Json& value) {
    const Json& dueNow = objAt(value, "dueNow");
    return {textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "methodWords"),
            textMemberOrEmpty(value, "firstChargesBasis"),
            textOrNone(value, "bookValueAtOpening"),
            textOrNone(value, "bookValueAtOpeningBasis"),
            recordsAt<FirstCharge>(value, "firstCharges"),
            textMemberOrEmpty(value, "openingDepreciation"),
            textMemberOrEmpty(value, "openingBasis"),
            recordsAt<OpeningYear>(value, "openingYears"),
            recordAt<PreviewEntry>(value, "openingEntry"),
            recordAt<PreviewEntry>(value, "entry"),
            memberIsTrue(value, "waitsForApproval"),
            textMemberOrEmpty(value, "waitsForApprovalBasis"),
            wholeAt(dueNow, "count"),
            textMemberOrEmpty(dueNow, "amount"),
            textMemberOrEmpty(dueNow, "basis")};
}

// Of the branch just the name is kept, and it is empty when missing; the type names stay optional,
// as in FixedAsset. The values begin with the accumulated amount, not with the id, so new members
// need care with their place.
RegisterRow RegisterRow::fromJson(const Json& value) {
    const Json& type = objAt(value, "type");
    return {textMemberOrEmpty(value, "accumulated"),
            textMemberOrEmpty(value, "accumulatedBasis"),
            textMemberOrEmpty(value, "bookValue"),
            textMemberOrEmpty(objAt(value, "branch"), "name"),
            textMemberOrEmpty(value, "cost"),
            textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "purchaseDate"),
            textOrNone(type, "name"),
            textOrNone(type, "nameAr")};
}

RegisterLedgerEntry RegisterLedgerEntry::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "account"), textMemberOrEmpty(value, "accountName"),
            textMemberOrEmpty(value, "amount"),  textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(value, "entryNumber"), textMemberOrEmpty(value, "kind")};
}

// The three sums come from "totals", but the ledger difference and the explanations come from the
// top level. The difference is passed on as received, not worked out from the rows or the ledger
// entries.
RegisterReport RegisterReport::fromJson(const Json& value) {
    const Json& totals = objAt(value, "totals");
    return {textMemberOrEmpty(totals, "cost"),
            textMemberOrEmpty(totals, "accumulated"),
            textMemberOrEmpty(totals, "bookValue"),
            textMemberOrEmpty(value, "totalsBasis"),
            textMemberOrEmpty(value, "ledgerDifference"),
            textMemberOrEmpty(value, "ledgerDifferenceBasis"),
            textMemberOrEmpty(value, "basis"),
            recordsAt<RegisterRow>(value, "rows"),
            recordsAt<RegisterAccountTotal>(value, "accounts"),
            recordsAt<RegisterLedgerEntry>(value, "ledgerEntries")};
}

DepreciationCharge DepreciationCharge::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "amount"), textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(value, "entryNumber"), textMemberOrEmpty(value, "period"),
            textMemberOrEmpty(value, "state")};
}

// The list of charges comes first and the total last. The total is the answer's own text, so it
// stays as sent even when the list of charges is empty.
DepreciatedAsset DepreciatedAsset::fromJson(const Json& value) {
    return {recordsAt<DepreciationCharge>(value, "charges"),
            textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "method"),
            textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "status"),
            textMemberOrEmpty(value, "total")};
}

// chargeCount is read from the answer and not counted from the charges inside "assets", so it must
// not be used as the size of any list.
DepreciationReport DepreciationReport::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "total"),
            textMemberOrEmpty(value, "totalBasis"),
            textMemberOrEmpty(value, "ledgerDifference"),
            textMemberOrEmpty(value, "ledgerDifferenceBasis"),
            textMemberOrEmpty(value, "basis"),
            wholeAt(value, "chargeCount"),
            recordsAt<DepreciatedAsset>(value, "assets")};
}

}  // namespace tovera
