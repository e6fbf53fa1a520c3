/*
 * Turns parsed JSON into the payment, supplier statement and credit note records, one static
 * fromJson per record. Control runs from the outside in: PaymentPage decodes its items through
 * Payment, which in turn decodes its withholding basis, bills and credit notes through their own
 * fromJson. The functions share no state and differ mainly in which fallback each field gets.
 * CreditNote::usable is the one rule here that works on a record already decoded.
 */
#include "protocol/accounting/payments.h"

#include "protocol/accounting/bills.h"
#include "protocol/core/members.h"

namespace tovera {
MoneyAccount MoneyAccount::fromJson(const Json& value) {
    // The braces fill the struct by position, so this order must follow the declaration in the
    // header. Most neighbours are plain strings, and two of them swapped would still compile. The
    // same holds for the other records built this way.
    return {textMemberOrEmpty(value, "id"),      textMemberOrEmpty(value, "kind"),
            textMemberOrEmpty(value, "name"),    textMemberOrEmpty(value, "nameAr"),
            textOrNone(value, "branchId"),       memberIsTrue(value, "archived")};
}

SupplierTerms SupplierTerms::fromJson(const Json& value) {
    // An empty "display_name" counts as missing here: with "display_name" "" and "legal_name"
    // "Acme" the name becomes "Acme". An empty "legal_name" is accepted as it is, since nothing
    // comes after it but the empty text.
    std::optional<std::string> name = nonEmptyTextOrNone(value, "display_name");
    if (!name) name = textOrNone(value, "legal_name");
    // The payment days stay optional so that a supplier without terms is told apart from one whose
    // bills fall due after 0 days.
    return {textMemberOrEmpty(value, "id"), name.value_or(""), optionalWholeAt(value, "payment_days"),
            textOrNone(value, "withholding_type")};
}

PaymentBill PaymentBill::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"), textMemberOrEmpty(value, "number"), textOrNone(value, "invoiceNumber"),
            textMemberOrEmpty(value, "amount")};
}

PaymentCreditNote PaymentCreditNote::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), textMemberOrEmpty(value, "source"),
            textMemberOrEmpty(value, "amount")};
}

WithholdingBasis WithholdingBasis::fromJson(const Json& value) {
    return {textOrNone(value, "type"), textOrNone(value, "rate"), textOrNone(value, "floor"),
            textMemberOrEmpty(value, "base"), textMemberOrEmpty(value, "reason")};
}

Payment Payment::fromJson(const Json& value) {
    const Json& pharmacy = objAt(value, "pharmacy");
    const Json& supplier = objAt(value, "supplier");
    // Only a missing or mistyped "createdByName" leads to the nested object. An empty text there
    // is still a text, so it is kept and "createdBy" is not consulted.
    std::optional<std::string> createdBy = textOrNone(value, "createdByName");
    if (!createdBy) createdBy = textOrNone(objAt(value, "createdBy"), "name");
    // The withholding basis is a plain member, not an optional, so a payment without one still
    // carries a record whose type, rate and floor are none. To learn whether a basis was given,
    // test those fields.
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "kind"),
            textMemberOrEmpty(value, "status"),
            textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(pharmacy, "name"),
            textMemberOrEmpty(pharmacy, "legalName"),
            textMemberOrEmpty(supplier, "name"),
            textMemberOrEmpty(supplier, "legalName"),
            textOrNone(supplier, "taxNumber"),
            textOrNone(objAt(value, "moneyAccount"), "name"),
            textMemberOrEmpty(value, "gross"),
            textMemberOrEmpty(value, "withholding"),
            textMemberOrEmpty(value, "netPaid"),
            textMemberOrEmpty(value, "creditUsed"),
            WithholdingBasis::fromJson(objAt(value, "withholdingBasis")),
            recordsAt<PaymentBill>(value, "bills"),
            recordsAt<PaymentCreditNote>(value, "creditNotes"),
            textOrNone(objAt(value, "advanceCreditNote"), "status"),
            std::move(createdBy),
            textOrNone(value, "reversedByName"),
            textMemberOrEmpty(value, "createdAt"),
            textOrNone(value, "reversalReason"),
            textOrNone(value, "reversedAt"),
            textOrNone(objAt(value, "entry"), "number"),
            textOrNone(objAt(value, "reversalEntry"), "number")};
}

PaymentPage PaymentPage::fromJson(const Json& value) {
    // The total is read from its own member and not counted from the items, so a page of 20
    // payments can report a total of 300.
    return {recordsAt<Payment>(value, "items"), wholeAt(value, "total")};
}

// The record lives in the nested namespace, so both the return type and the function name need the
// qualifier when defined from here.
suppliers::StatementLine suppliers::StatementLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "date"),        textMemberOrEmpty(value, "documentType"),
            textMemberOrEmpty(value, "documentId"),  textOrNone(value, "documentRef"),
            textOrNone(value, "narration"),          textMemberOrEmpty(value, "debit"),
            textMemberOrEmpty(value, "credit"),      textMemberOrEmpty(value, "balance")};
}

SupplierStatement SupplierStatement::fromJson(const Json& value) {
    // Two members of the reply are called "closingBalance". The outer one closes the supplier's
    // account; the one inside "advances" fills advancesClosingBalance.
    return {textMemberOrEmpty(objAt(value, "supplier"), "name"),
            textOrNone(value, "from"),
            textOrNone(value, "to"),
            textMemberOrEmpty(value, "basis"),
            textMemberOrEmpty(value, "openingBalance"),
            textMemberOrEmpty(value, "closingBalance"),
            recordsAt<suppliers::StatementLine>(value, "lines"),
            textMemberOrEmpty(objAt(value, "advances"), "closingBalance")};
}

CreditNoteRefund CreditNoteRefund::fromJson(const Json& value) {
    return {textMemberOrEmpty(objAt(value, "moneyAccount"), "name")};
}

// The amount left is a wire text, so Bill::positive judges it. Only the exact status "REVERSED"
// rules a note out; an empty or unknown status does not.
bool CreditNote::usable() const { return status != "REVERSED" && Bill::positive(left); }

CreditNote CreditNote::fromJson(const Json& value) {
    const Json& supplier = objAt(value, "supplier");
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(supplier, "id"),
            textMemberOrEmpty(supplier, "name"),
            textMemberOrEmpty(value, "source"),
            textOrNone(value, "sourceRef"),
            textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "left"),
            textMemberOrEmpty(value, "status"),
            recordsAt<CreditNoteRefund>(value, "refunds")};
}

// Each element goes through CreditNote::fromJson, so a change to that decoder changes this list
// too.
std::vector<CreditNote> CreditNote::listFromJson(const Json& reply) { return recordsAt<CreditNote>(reply, "items"); }

}  // namespace tovera
