/*
 * Turns the accounting service's JSON answers about supplier bills into plain records, and decides
 * from those records whether a bill can be paid and which explanation stands under a key. The
 * larger readers pass nested objects and lists to the readers of the smaller records, so a bill
 * brings its supplier, lines and payments with it. Braced lists fill the records by position, so
 * their values must follow the field order in the header. The readers share no state and can be
 * called in any order.
 */
#include "protocol/accounting/bills.h"

#include <algorithm>

#include "protocol/core/members.h"

namespace tovera {

SupplierName SupplierName::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"), textMemberOrEmpty(value, "name")};
}

BillLine BillLine::fromJson(const Json& value) {
    const Json& account = objAt(value, "account");
    // "asset" and "fixedAsset" are separate members: the first supplies an id and number, the
    // second only sets a flag by being an object. A "fixedAsset" of {} therefore sets the flag,
    // while a plain true does not.
    const Json& asset = objAt(value, "asset");
    // Swapping two neighbours of one type, such as net and vat, would still compile and put each
    // amount in the other's field.
    return {textMemberOrEmpty(value, "id"),
            wholeAt(value, "lineNo"),
            textMemberOrEmpty(account, "name"),
            textMemberOrEmpty(account, "code"),
            textOrNone(value, "description"),
            textMemberOrEmpty(value, "net"),
            textMemberOrEmpty(value, "vat"),
            textOrNone(value, "paidQuantity"),
            textOrNone(value, "bonusQuantity"),
            textOrNone(value, "paidUnitCost"),
            textOrNone(asset, "id"),
            textOrNone(asset, "number"),
            memberOrNull(value, "fixedAsset").is_object()};
}

BillPayment BillPayment::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),     textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "date"),   textMemberOrEmpty(value, "status"),
            textMemberOrEmpty(value, "amount"), textOrNone(value, "withholding")};
}

PaperGap PaperGap::fromJson(const Json& value) {
    // Only the exact kind "SHORT" sets the flag. Any other kind leaves it false but still keeps
    // the amount, so a reader of the amount must look at the flag too.
    return {memberIs(value, "kind", "SHORT"), textMemberOrEmpty(value, "amount")};
}

DueBasis DueBasis::fromJson(const Json& value) { return {optionalWholeAt(value, "paymentDays")}; }

bool Bill::positive(std::string_view text) {
    // The empty test has to come first, because front() on an empty view is undefined. "-5.00"
    // stops at its sign, "0.0050" passes on its 5, and "0.00" fails for want of a digit above
    // zero.
    return !text.empty() && text.front() != '-' &&
           std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

bool Bill::payable() const {
    // A missing "outstanding" reads as empty text and so makes the bill not payable. "PARTLY_PAID"
    // with "120.00" and no hold gives true; the same bill at "0.0000" gives false.
    return (status == "CONFIRMED" || status == "PARTLY_PAID") && !onHold && positive(outstanding);
}

Bill Bill::fromJson(const Json& value) {
    // The approval limit, due basis, VAT basis and paper gap are all read from under
    // "statusBasis", not from the bill's top level.
    const Json& statusBasis = objAt(value, "statusBasis");
    const Json& approval = objAt(statusBasis, "approval");
    const Json& vat = objAt(statusBasis, "vat");
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "number"),
            SupplierName::fromJson(memberOrNull(value, "supplier")),
            textOrNone(value, "branchId"),
            textMemberOrEmpty(value, "source"),
            textOrNone(value, "invoiceNumber"),
            textOrNone(value, "invoiceDate"),
            textMemberOrEmpty(value, "billDate"),
            textOrNone(value, "dueDate"),
            textMemberOrEmpty(value, "netTotal"),
            textMemberOrEmpty(value, "vatTotal"),
            textMemberOrEmpty(value, "total"),
            textOrNone(value, "withholdingTypeSnapshot"),
            memberIsTrue(value, "vatDeductible"),
            textOrNone(value, "paperTotal"),
            textMemberOrEmpty(value, "status"),
            memberIsTrue(value, "onHold"),
            textOrNone(value, "holdReason"),
            textOrNone(value, "note"),
            textOrNone(value, "declineReason"),
            textOrNone(value, "reverseReason"),
            textOrNone(value, "createdByName"),
            textOrNone(value, "approvedByName"),
            textMemberOrEmpty(value, "paid"),
            textMemberOrEmpty(value, "outstanding"),
            optionalWholeAt(value, "overdueDays"),
            textOrNone(approval, "approvalLimit"),
            DueBasis::fromJson(objAt(statusBasis, "due")),
            textMemberOrEmpty(vat, "basis"),
            recordAt<PaperGap>(statusBasis, "paper"),
            recordsAt<BillLine>(value, "lines"),
            recordsAt<BillPayment>(value, "payments"),
            textOrNone(objAt(value, "entry"), "number")};
}

BillPage BillPage::fromJson(const Json& value) {
    // The total is the answer's own number, not the size of the list: a page of 20 bills can carry
    // a total of 57.
    return {recordsAt<Bill>(value, "items"), wholeAt(value, "total")};
}

DueBill DueBill::fromJson(const Json& value) {
    // The hold is an object here, not the true or false that Bill reads under the same key. Test
    // whether holdReason has a value, not whether its text is filled, to learn if the bill is
    // held.
    const Json& onHold = memberOrNull(value, "onHold");
    return {textMemberOrEmpty(value, "billId"),
            textMemberOrEmpty(value, "number"),
            SupplierName::fromJson(memberOrNull(value, "supplier")),
            textOrNone(value, "invoiceNumber"),
            textMemberOrEmpty(value, "dueDate"),
            optionalWholeAt(value, "daysLate"),
            optionalWholeAt(value, "dueIn"),
            textMemberOrEmpty(value, "leftToPay"),
            onHold.is_object() ? std::optional(textMemberOrEmpty(onHold, "reason")) : std::nullopt};
}

WaitingBill WaitingBill::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), textMemberOrEmpty(objAt(value, "supplier"), "name"),
            textMemberOrEmpty(value, "total")};
}

BillsDue BillsDue::fromJson(const Json& value) {
    // "leftToPay" occurs at two levels: directly under "totals" for the whole report, and under
    // "totals"."overdue" for the late part. "noDueDate" stands beside "totals", not inside it.
    const Json& totals = objAt(value, "totals");
    const Json& overdue = objAt(totals, "overdue");
    const Json& noDueDate = objAt(value, "noDueDate");
    return {textMemberOrEmpty(value, "through"),
            textMemberOrEmpty(value, "today"),
            recordsAt<DueBill>(value, "items"),
            wholeAt(value, "total"),
            textMemberOrEmpty(totals, "leftToPay"),
            wholeAt(overdue, "count"),
            textMemberOrEmpty(overdue, "leftToPay"),
            wholeAt(noDueDate, "count"),
            textMemberOrEmpty(noDueDate, "total"),
            recordsAt<WaitingBill>(value, "waitingApproval")};
}

AgedRow AgedRow::fromJson(const Json& value) {
    return {SupplierName::fromJson(memberOrNull(value, "supplier")),
            textMemberOrEmpty(value, "notDue"),
            textMemberOrEmpty(value, "d1_30"),
            textMemberOrEmpty(value, "d31_60"),
            textMemberOrEmpty(value, "d61_90"),
            textMemberOrEmpty(value, "over90"),
            textMemberOrEmpty(value, "noDueDate"),
            textMemberOrEmpty(value, "creditsNotUsed"),
            textMemberOrEmpty(value, "total")};
}

std::optional<std::string> AgedPayables::basisOf(std::string_view key) const {
    // Entries are searched in order and the first equal key wins. The text is copied out, so the
    // result stays valid after the record is gone.
    const auto found = std::find_if(basis.begin(), basis.end(), [key](const auto& entry) { return entry.first == key; });
    return found == basis.end() ? std::nullopt : std::optional(found->second);
}

AgedPayables AgedPayables::fromJson(const Json& value) {
    // The totals row names no supplier, whatever the answer carries there.
    AgedRow totals = AgedRow::fromJson(objAt(value, "totals"));
    totals.supplier = {};
    std::vector<std::pair<std::string, std::string>> basis;
    for (const auto& [key, text] : objAt(value, "basis").items()) {
        // Entries that are not text are left out, so basisOf answers none for them, just as for a
        // key that never came.
        if (text.is_string()) basis.emplace_back(key, text.get<std::string>());
    }
    return {textMemberOrEmpty(value, "asOf"), recordsAt<AgedRow>(value, "rows"), std::move(totals),
            std::move(basis), textOrNone(objAt(value, "ledgerCheck"), "difference")};
}

}  // namespace tovera
