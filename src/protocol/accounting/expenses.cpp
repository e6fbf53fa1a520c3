/*
 * Reads expenses, their monthly templates, pages of expenses and payouts awaiting classification
 * from JSON into records. Expense and ExpenseTemplate both pass their whole value to ExpenseSpec,
 * so the shared members are read at the same level as their own. Values fill the fields by
 * position, so their order has to match the declarations.
 */
#include "protocol/accounting/expenses.h"

#include "protocol/core/members.h"

namespace tovera {

ExpenseMoney ExpenseMoney::fromJson(const Json& value) { return {textFormOrEmpty(value, "id"), textFormOrEmpty(value, "name")}; }

std::optional<ExpenseRef> ExpenseRef::of(const Json& value) {
    const Json& ref = obj(value);
    // The id decides whether there is a reference at all. An id of "7" without a number gives a
    // reference with an empty number, while a number without an id gives none.
    std::optional<std::string> id = nonEmptyTextOrNone(ref, "id");
    if (!id) return std::nullopt;
    return ExpenseRef{std::move(*id), textFormOrEmpty(ref, "number")};
}

ExpenseSpec ExpenseSpec::fromJson(const Json& value) {
    const Json& category = objAt(value, "category");
    const Json& supplier = objAt(value, "supplier");
    // Net, total and the other required texts fall back to empty, but a missing or empty "vat"
    // becomes "0.0000", so that field holds an amount even when none was sent.
    return {textFormOrEmpty(value, "id"),
            textFormOrEmpty(value, "branchId"),
            textFormOrEmpty(category, "id"),
            textFormOrEmpty(category, "name"),
            textFormOrEmpty(category, "nameAr"),
            textFormOrEmpty(category, "accountCode"),
            textFormOrEmpty(value, "amountNet"),
            nonEmptyTextOrNone(value, "vat").value_or("0.0000"),
            textFormOrEmpty(value, "total"),
            textFormOrEmpty(value, "paidFrom"),
            recordAt<ExpenseMoney>(value, "moneyAccount"),
            nonEmptyTextOrNone(supplier, "id"),
            nonEmptyTextOrNone(supplier, "name"),
            nonEmptyTextOrNone(value, "note"),
            textFormOrEmpty(value, "status")};
}

Expense Expense::fromJson(const Json& value) {
    // The "vat" under "statusBasis" is a different member from the top-level "vat" that
    // ExpenseSpec reads; mixing them up would put one in the other's field.
    const Json& statusBasis = objAt(value, "statusBasis");
    return {ExpenseSpec::fromJson(value),
            textFormOrEmpty(value, "number"),
            textFormOrEmpty(value, "date"),
            textFormOrEmpty(value, "createdAt"),
            nonEmptyTextOrNone(value, "invoiceNumber"),
            memberIsTrue(value, "hasAttachment"),
            nonEmptyTextOrNone(value, "approvedAt"),
            nonEmptyTextOrNone(value, "declineReason"),
            nonEmptyTextOrNone(value, "reverseReason"),
            nonEmptyTextOrNone(value, "createdByName"),
            nonEmptyTextOrNone(value, "approvedByName"),
            nonEmptyTextOrNone(value, "declinedByName"),
            nonEmptyTextOrNone(value, "reversedByName"),
            nonEmptyTextOrNone(objAt(statusBasis, "approval"), "approvalLimit"),
            nonEmptyTextOrNone(statusBasis, "vat"),
            memberIs(statusBasis, "source", "MONTHLY_EXPENSE"),
            ExpenseRef::of(memberOrNull(value, "bill")),
            ExpenseRef::of(memberOrNull(value, "entry")),
            ExpenseRef::of(memberOrNull(value, "reversalEntry"))};
}

ExpenseTemplate ExpenseTemplate::fromJson(const Json& value) {
    // Without a usable "dayOfMonth" the template takes day 1, while "nextDraftOn" stays none and
    // is not worked out from that day.
    return {ExpenseSpec::fromJson(value),
            textFormOrEmpty(value, "name"),
            jsonInt64Member(value, "dayOfMonth").value_or(1),
            nonEmptyTextOrNone(value, "nextDraftOn"),
            nonEmptyTextOrNone(value, "createdByName"),
            nonEmptyTextOrNone(value, "pausedByName")};
}

ExpensePage ExpensePage::fromJson(const Json& value) {
    std::vector<Expense> items = objectRecordsInList<Expense>(value, "items");
    // The total comes from the answer and falls back to 0 even when the list holds items, so it
    // cannot stand in for the list's size.
    return {std::move(items), jsonInt64Member(value, "total").value_or(0)};
}

PayoutToClassify PayoutToClassify::fromJson(const Json& value) {
    // Only the reason is optional; the other members read as empty text when absent.
    return {textFormOrEmpty(value, "id"),   textFormOrEmpty(value, "branchId"), textFormOrEmpty(value, "branchName"),
            textFormOrEmpty(value, "amount"), textFormOrEmpty(value, "date"),   nonEmptyTextOrNone(value, "reason")};
}

}  // namespace tovera
