/*
 * Decodes the receivables reports: aged balances, customer statements, insurance claims and the
 * parts of what is owed. Every report is built in one pass, with nested objects handed to the
 * decoder of their own record and lists decoded element by element. Fields that must always show
 * something get the empty text or "0", while fields whose absence has a meaning stay optional.
 * Explanatory texts are gathered from "basis" objects that sit beside the figures they explain.
 */
#include "protocol/accounting/receivables.h"

#include "protocol/core/members.h"

namespace tovera {
// A contact sent as the number 42 or as the text "42" ends up with the same identifier. The
// amounts are not so flexible: only a text that is not empty is taken, so a JSON number in
// "balance" reads as "0".
AgedReceivable AgedReceivable::fromJson(const Json& value) {
    return {textOrNumberText(value, "contactId"),   textOrNumberText(value, "name"),
            textOrNumberText(value, "kind"),        amountTextOrZero(value, "age0_30"),
            amountTextOrZero(value, "age31_60"),    amountTextOrZero(value, "age61_90"),
            amountTextOrZero(value, "ageOver90"),   amountTextOrZero(value, "paidAhead"),
            amountTextOrZero(value, "balance")};
}

ReceivablesLedgerCheck ReceivablesLedgerCheck::fromJson(const Json& value) {
    return {amountTextOrZero(value, "notPostedYet"), amountTextOrZero(value, "difference"),
            textOrNumberText(value, "basis")};
}

AgedReceivables AgedReceivables::fromJson(const Json& value) {
    const Json& basis = objAt(value, "basis");
    // The totals have the same age columns as a row, so the row decoder is reused for them.
    AgedReceivable totals = AgedReceivable::fromJson(objAt(value, "totals"));
    // A kind sent with the totals is dropped, so that the sum over all contacts can't be taken for
    // a customer or a company. This has to happen before the record is moved into the result.
    totals.kind.clear();
    return {textOrNumberText(value, "on"),
            recordsAt<AgedReceivable>(value, "rows"),
            std::move(totals),
            recordAt<ReceivablesLedgerCheck>(value, "ledgerCheck"),
            textOrNumberText(basis, "balance"),
            textOrNumberText(basis, "ages"),
            textOrNumberText(basis, "paidAhead"),
            textOrNumberText(basis, "scope")};
}

StatementContact StatementContact::fromJson(const Json& value) {
    // The identifier is under "contactId" here, but under "id" in the contact object of a
    // CustomerStatement.
    return {textOrNumberText(value, "contactId"), textOrNumberText(value, "name"), textOrNumberText(value, "kind")};
}

std::vector<StatementContact> StatementContact::listFromJson(const Json& reply) {
    return recordsAt<StatementContact>(reply, "contacts");
}

StatementRow StatementRow::fromJson(const Json& value) {
    // What was added and what was paid stay optional, so a row that has no payment differs from
    // one with a payment of "0". The running balance is always filled.
    return {textOrNumberText(value, "date"), textOrNone(value, "document"), textOrNumberText(value, "what"),
            textOrNone(value, "added"),      textOrNone(value, "paid"),     amountTextOrZero(value, "balance")};
}

CustomerStatement CustomerStatement::fromJson(const Json& value) {
    const Json& contact = objAt(value, "contact");
    // There are two "basis" objects: the one inside the contact explains the credit figures, and
    // the one at the top explains the rows and the closing balance. They must not be mixed up, as
    // both are read with the same calls.
    const Json& contactBasis = objAt(contact, "basis");
    const Json& basis = objAt(value, "basis");
    return {textOrNumberText(contact, "id"),
            textOrNumberText(contact, "name"),
            textOrNumberText(contact, "kind"),
            textOrNone(contact, "phone"),
            textOrNone(contact, "creditLimit"),
            textOrNone(contact, "balance"),
            textOrNone(contact, "available"),
            textOrNone(contact, "overLimit"),
            textOrNone(contactBasis, "available"),
            textOrNone(contactBasis, "overLimit"),
            textOrNone(value, "from"),
            textOrNumberText(value, "to"),
            textOrNone(value, "broughtForward"),
            recordsAt<StatementRow>(value, "rows"),
            amountTextOrZero(value, "closingBalance"),
            textOrNumberText(basis, "rows"),
            textOrNumberText(basis, "closingBalance")};
}

ClaimSums ClaimSums::fromJson(const Json& value) {
    return {amountTextOrZero(value, "claimed"), amountTextOrZero(value, "received"),
            amountTextOrZero(value, "withheld"), amountTextOrZero(value, "rejected"),
            amountTextOrZero(value, "open")};
}

ClaimsReportCompany ClaimsReportCompany::fromJson(const Json& value) {
    // The sums lie flat beside the company's name, so the whole row is passed to ClaimSums. In the
    // report's totals the same five keys are found in an object of their own.
    return {textOrNumberText(value, "companyId"), textOrNumberText(value, "name"), ClaimSums::fromJson(value),
            textOrNone(value, "expectedBy"),      textOrNone(value, "expected"),   textOrNone(value, "expectedClaim")};
}

InsuranceClaimsReport InsuranceClaimsReport::fromJson(const Json& value) {
    const Json& basis = objAt(value, "basis");
    std::vector<ClaimsCompanyChoice> companies;
    for (const Json* company : objs(memberOrNull(value, "companies"))) {
        // ClaimsCompanyChoice has no decoder, so its two fields are filled here, with "companyId"
        // going into id.
        companies.push_back({textOrNumberText(*company, "companyId"), textOrNumberText(*company, "name")});
    }
    return {textOrNumberText(value, "from"),
            textOrNumberText(value, "to"),
            textOrNone(value, "companyId"),
            std::move(companies),
            recordsAt<ClaimsReportCompany>(value, "rows"),
            ClaimSums::fromJson(objAt(value, "totals")),
            textOrNumberText(basis, "claims"),
            textOrNumberText(basis, "open"),
            textOrNumberText(basis, "expected")};
}

OpeningReceivable OpeningReceivable::fromJson(const Json& value) {
    // Only the amount falls back to "0". The figures it may be made up of stay none when missing,
    // so a customer's sales and a company's share can be told from zero.
    return {textOrNumberText(value, "kind"), textOrNumberText(value, "name"), amountTextOrZero(value, "amount"),
            textOrNone(value, "basis"),      textOrNone(value, "sales"),      textOrNone(value, "paid"),
            textOrNone(value, "returned"),   textOrNone(value, "share"),      textOrNone(value, "discount")};
}

OwedPart OwedPart::fromJson(const Json& value) {
    const Json& count = memberOrNull(value, "count");
    // The type is checked before the value is converted: 3 gives 3, while 3.0, "3" and a missing
    // count give 0.
    return {amountTextOrZero(value, "amount"), textOrNumberText(value, "basis"),
            count.is_number_integer() ? whole(count) : 0, textsIn(value, "names")};
}

std::optional<OwedParts> OwedParts::maybe(const Json& value) {
    // Null or a missing value gives none, but an empty object gives a full record with each amount
    // "0" and each count 0. Call this one where the absence of the parts matters.
    return value.is_object() ? std::optional(fromJson(value)) : std::nullopt;
}

OwedParts OwedParts::fromJson(const Json& value) {
    // A part that is missing does not make the whole fail; it becomes an OwedPart of defaults.
    return {OwedPart::fromJson(objAt(value, "customers")), OwedPart::fromJson(objAt(value, "companies")),
            OwedPart::fromJson(objAt(value, "olderThan60"))};
}

}  // namespace tovera
