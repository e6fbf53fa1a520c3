/*
 * Decodes the tax and operational reports from Json. A fromJson picks out the nested objects it
 * needs, then fills its struct by position, so the values must follow the order in which the
 * header declares the fields; neighbouring texts swapped by mistake would still compile. Totals
 * and differences are taken as received, not worked out from the rows. The reader chosen for a
 * member decides what absence looks like: reportAmount gives "0.0000", textMemberOrEmpty an empty
 * text and textOrNone no value.
 */
#include "protocol/accounting/operational_reports.h"

#include <algorithm>

#include "protocol/core/members.h"

namespace tovera {
namespace {

// A key already there keeps its place and takes the new amount.
void setAmount(AmountMap& amounts, std::string key, std::string amount) {
    // A linear search, because the list keeps the order in which the keys first came.
    const auto at = std::find_if(amounts.begin(), amounts.end(), [&](const auto& entry) { return entry.first == key; });
    if (at != amounts.end()) {
        at->second = std::move(amount);
    } else {
        amounts.emplace_back(std::move(key), std::move(amount));
    }
}

std::optional<MarginCheck> totalCheckOf(const Json& value) {
    const Json* check = findMember(value, "ledgerCheck");
    // A missing check gives none, while an empty one still gives a total check, made of defaults
    // and labelled "Total".
    if (check == nullptr || !check->is_object()) return std::nullopt;
    // Copied whole, not member by member: each insertion would search the
    // members before it, and the answer decides how many there are.
    Json total = objAt(*check, "total");
    // Setting the label needs an object: nlohmann's operator[] with a key throws on a list, a text
    // or a number.
    if (!total.is_object()) total = Json::object();
    // Only absence counts: a label that is present but null is not replaced.
    if (!total.contains("label")) total["label"] = "Total";
    return MarginCheck::fromJson(total);
}

}  // namespace

TaxDue TaxDue::fromJson(const Json& value) {
    // VatReturn reaches this through recordAt and can end up with no TaxDue; WithholdingReport
    // calls it directly, with null when "due" is missing, and relies on obj() to take that.
    const Json& due = obj(value);
    return {textOrNone(due, "ruleDate"), textOrNone(due, "dueOn"), textsIn(due, "moved"),
            textMemberOrEmpty(due, "basis")};
}

accounting_reports::VatRate accounting_reports::VatRate::fromJson(const Json& value) {
    // The rate is read as a plain text, not as an amount, so a missing rate is empty and cannot be
    // mistaken for a rate of zero.
    return {textMemberOrEmpty(value, "rate"), reportAmount(value, "net"), reportAmount(value, "vat"),
            textOrNone(value, "taxName"), textOrNone(value, "taxNameAr")};
}

VatEntry VatEntry::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), reportAmount(value, "amount"), textOrNone(value, "narration")};
}

VatDeductible VatDeductible::fromJson(const Json& value) {
    const Json& group = obj(value);
    // The reversed part is nested in the group and kept beside it, with nothing subtracted:
    // {"count": 5, "reversed": {"count": 2}} gives count 5 and reversedCount 2.
    const Json& reversed = objAt(group, "reversed");
    return {wholeAt(group, "count"), wholeAt(reversed, "count"), reportAmount(group, "vat"),
            reportAmount(reversed, "vat")};
}

// Unlike the VAT of a rate or of a deductible group, the VAT here stays none when absent, so
// callers can tell an unknown amount from zero.
VatNotDeductible VatNotDeductible::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), textMemberOrEmpty(value, "basis"), textOrNone(value, "supplier"),
            textOrNone(value, "vat")};
}

VatSupplierReturn VatSupplierReturn::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "entryNumber"), reportAmount(value, "vatBack"), textMemberOrEmpty(value, "basis"),
            textOrNone(value, "returnNumber")};
}

VatReturn VatReturn::fromJson(const Json& value) {
    // Output and input both have "otherEntries", and "basis" occurs at several levels, so the
    // object handed to a reader matters as much as the key. The members are read even when
    // "registered" is not true.
    const Json& output = objAt(value, "output");
    const Json& unrated = objAt(output, "rateNotRecorded");
    const Json& input = objAt(value, "input");
    return {memberIsTrue(value, "registered"),
            textMemberOrEmpty(value, "month"),
            textMemberOrEmpty(value, "from"),
            textMemberOrEmpty(value, "to"),
            textMemberOrEmpty(output, "byRateBasis"),
            reportAmount(objAt(output, "noVat"), "net"),
            reportAmount(unrated, "vat"),
            textMemberOrEmpty(unrated, "basis"),
            reportAmount(output, "ledger2110"),
            wholeAt(unrated, "entries"),
            objectRecordsAt<accounting_reports::VatRate>(output, "byRate"),
            objectRecordsAt<VatEntry>(output, "otherEntries"),
            objectRecordsAt<VatEntry>(input, "otherEntries"),
            VatDeductible::fromJson(memberOrNull(input, "deductibleBills")),
            VatDeductible::fromJson(memberOrNull(input, "deductibleExpenses")),
            objectRecordsAt<VatNotDeductible>(input, "notDeductible"),
            objectRecordsAt<VatSupplierReturn>(input, "supplierReturns"),
            reportAmount(input, "ledger1160"),
            textMemberOrEmpty(input, "basis"),
            reportAmount(objAt(value, "netDue"), "amount"),
            textMemberOrEmpty(value, "basis"),
            recordAt<TaxDue>(value, "due")};
}

WithholdingRow WithholdingRow::fromJson(const Json& value) {
    const Json& supplier = objAt(value, "supplier");
    const Json& reversal = objAt(value, "reversal");
    // The kind and the reversal details are read independently: a row of another kind that carries
    // a "reversal" object still gets its dates and payment number.
    return {memberIs(value, "kind", "REVERSAL"),
            textMemberOrEmpty(supplier, "id"),
            textMemberOrEmpty(supplier, "name"),
            textMemberOrEmpty(value, "withholdingType"),
            reportAmount(value, "paid"),
            reportAmount(value, "withheld"),
            textOrNone(supplier, "taxNumber"),
            textOrNone(reversal, "reversedOn"),
            textOrNone(reversal, "paymentNumber"),
            textOrNone(reversal, "paymentDate"),
            textsIn(value, "rates"),
            textsIn(value, "payments")};
}

WithholdingReport WithholdingReport::fromJson(const Json& value) {
    const Json& totals = objAt(value, "totals");
    const Json& check = objAt(value, "ledgerCheck");
    return {reportAmount(totals, "paid"),
            reportAmount(totals, "withheld"),
            textMemberOrEmpty(value, "basis"),
            textOrNone(check, "difference"),
            textOrNone(check, "basis"),
            objectRecordsAt<WithholdingRow>(value, "rows"),
            TaxDue::fromJson(memberOrNull(value, "due"))};
}

AuditRow AuditRow::fromJson(const Json& value) {
    const Json& document = objAt(value, "document");
    // The user's id comes from the nested user, but who comes from the row itself. before and
    // after are handed on as Json of any type, so check the type before looking inside.
    return {textMemberOrEmpty(value, "at"),
            textMemberOrEmpty(value, "who"),
            textMemberOrEmpty(value, "action"),
            textOrNone(objAt(value, "user"), "id"),
            textOrNone(value, "targetType"),
            textOrNone(document, "kind"),
            textOrNone(document, "number"),
            memberOrNull(value, "before"),
            memberOrNull(value, "after")};
}

AuditPage AuditPage::fromJson(const Json& value) {
    return {wholeAt(value, "total"), wholeAt(value, "page"), wholeAt(value, "pageSize"),
            objectRecordsAt<AuditRow>(value, "items"), textMemberOrEmpty(value, "basis")};
}

InventoryBranch InventoryBranch::fromJson(const Json& value) {
    // difference is none when absent, where stock and books fall back to "0.0000"; a branch that
    // came without a comparison thus does not look balanced.
    return {textMemberOrEmpty(value, "branchName"),
            reportAmount(value, "stock"),
            reportAmount(value, "books"),
            reportAmount(value, "inTransit"),
            reportAmount(value, "soldNotClosed"),
            textOrNone(value, "difference"),
            wholeAt(value, "uncosted"),
            wholeAt(value, "lotsWithoutCost"),
            wholeAt(value, "heldCostMissing")};
}

PointsVsBooks PointsVsBooks::fromJson(const Json& value) {
    // Here a missing difference does read "0.0000"; a missing comparison shows as InventoryVsBooks
    // holding no points at all.
    return {reportAmount(value, "owed"), reportAmount(value, "books"), reportAmount(value, "waiting"),
            reportAmount(value, "difference"), textMemberOrEmpty(value, "basis")};
}

InventoryVsBooks InventoryVsBooks::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "asOf"), memberIsTrue(value, "openingPosted"),
            objectRecordsAt<InventoryBranch>(value, "branches"), recordAt<PointsVsBooks>(value, "points")};
}

MarginRow MarginRow::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "name"), textMemberOrEmpty(value, "sold"),  reportAmount(value, "revenue"),
            reportAmount(value, "cost"),      textOrNone(value, "category"),     textOrNone(value, "categoryLabel"),
            textOrNone(value, "marginPct")};
}

MarginCheck MarginCheck::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "label"),   reportAmount(value, "revenue"), reportAmount(value, "ledgerSales"),
            reportAmount(value, "revenueGap"),   reportAmount(value, "cost"),    reportAmount(value, "ledgerCogs"),
            reportAmount(value, "costGap"),      textOrNone(value, "category")};
}

Margins Margins::fromJson(const Json& value) {
    const Json& totals = objAt(value, "totals");
    // The check's "total" is read twice, here for returnsAndDiscounts and in totalCheckOf for the
    // rest. Without "ledgerCheck" the list of checks is empty and the other parts of the check are
    // none.
    const Json& check = objAt(value, "ledgerCheck");
    return {textMemberOrEmpty(value, "groupBy"),
            reportAmount(totals, "revenue"),
            reportAmount(totals, "cost"),
            reportAmount(totals, "margin"),
            textMemberOrEmpty(value, "basis"),
            textOrNone(totals, "marginPct"),
            textOrNone(check, "basis"),
            textOrNone(objAt(check, "total"), "returnsAndDiscounts"),
            wholeAt(value, "page"),
            wholeAt(value, "pageSize"),
            wholeAt(value, "totalCount"),
            objectRecordsAt<MarginRow>(value, "items"),
            objectRecordsAt<MarginCheck>(check, "byCategory"),
            totalCheckOf(value)};
}

DrawerShift DrawerShift::fromJson(const Json& value) {
    // The difference is not derived: counted "95.0000" against expected "100.0000" with no
    // "difference" sent reads "0.0000".
    return {textMemberOrEmpty(value, "branch"),
            textMemberOrEmpty(value, "businessDate"),
            reportAmount(value, "expected"),
            reportAmount(value, "counted"),
            reportAmount(value, "difference"),
            textMemberOrEmpty(value, "status"),
            textMemberOrEmpty(value, "basis"),
            textOrNone(value, "openedAt"),
            textOrNone(value, "closedAt"),
            textOrNone(value, "cashTaken"),
            textOrNone(value, "payouts")};
}

DrawerDay DrawerDay::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "branch"), textMemberOrEmpty(value, "date"),
            reportAmount(value, "cashSales"),   reportAmount(value, "payouts"),
            reportAmount(value, "expenses"),    reportAmount(value, "moneyMoves"),
            reportAmount(value, "shortOver"),   reportAmount(value, "balanceAtEnd")};
}

DrawerNoCount DrawerNoCount::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "branch"), textMemberOrEmpty(value, "businessDate"),
            reportAmount(value, "cashSales")};
}

CashDrawer CashDrawer::fromJson(const Json& value) {
    // In this report "basis" is an object with one text for each list, not a single text as in the
    // others.
    const Json& basis = objAt(value, "basis");
    return {textMemberOrEmpty(basis, "shifts"),
            textMemberOrEmpty(basis, "days"),
            textMemberOrEmpty(basis, "noCount"),
            objectRecordsAt<DrawerShift>(value, "shifts"),
            objectRecordsAt<DrawerDay>(value, "days"),
            objectRecordsAt<DrawerNoCount>(value, "noCount")};
}

WriteOffRow WriteOffRow::fromJson(const Json& value) {
    // "count" is an amount of money here, the cost of count differences, hence reportAmount and
    // not wholeAt. WriteOffs also uses this type for its totals, where key and label are empty
    // unless sent.
    return {textMemberOrEmpty(value, "key"),      textMemberOrEmpty(value, "label"), reportAmount(value, "expired"),
            reportAmount(value, "damaged"),       reportAmount(value, "returnedPacks"), reportAmount(value, "count"),
            reportAmount(value, "other"),         reportAmount(value, "total")};
}

WriteOffs WriteOffs::fromJson(const Json& value) {
    const Json& check = objAt(value, "ledgerCheck");
    // The account figures sit one level deeper than the check's own difference and basis, under
    // the account codes as keys.
    const Json& profitAndLoss = objAt(check, "p_and_l");
    return {textMemberOrEmpty(value, "groupBy"),
            objectRecordsAt<WriteOffRow>(value, "rows"),
            WriteOffRow::fromJson(objAt(value, "totals")),
            reportAmount(profitAndLoss, "5110"),
            reportAmount(profitAndLoss, "5111"),
            reportAmount(profitAndLoss, "5112"),
            reportAmount(check, "difference"),
            textMemberOrEmpty(check, "basis")};
}

ExpenseCategoryRow ExpenseCategoryRow::fromJson(const Json& value) {
    AmountMap months;
    for (const Json* month : objectsIn(value, "months")) {
        // Jan 5, Feb 7, Jan 9 gives Jan 9, Feb 7. Entries without a month text share the empty
        // key, so only the last amount among them survives.
        setAmount(months, textMemberOrEmpty(*month, "month"), reportAmount(*month, "amount"));
    }
    return {textMemberOrEmpty(value, "name"), reportAmount(value, "total"), textOrNone(value, "nameAr"),
            textOrNone(value, "accountCode"), std::move(months)};
}

ExpensesByCategory ExpensesByCategory::fromJson(const Json& value) {
    // The report's months and those of each category are read independently, so a category may
    // have no amount for a listed month, and a lookup must allow for that.
    return {reportAmount(value, "total"), textMemberOrEmpty(value, "basis"), textsIn(value, "months"),
            objectRecordsAt<ExpenseCategoryRow>(value, "categories")};
}

}  // namespace tovera
