#include "protocol/accounting/payments.h"

#include "protocol/core/members.h"

namespace tovera {

PaymentBill PaymentBill::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), textOrNone(value, "invoiceNumber"), textMemberOrEmpty(value, "amount")};
}

PaymentCreditNote PaymentCreditNote::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "number"), textMemberOrEmpty(value, "amount")};
}

Payment Payment::fromJson(const Json& value) {
    const Json& pharmacy = obj(memberOrNull(value, "pharmacy"));
    const Json& supplier = obj(memberOrNull(value, "supplier"));
    std::optional<std::string> createdBy = textOrNone(value, "createdByName");
    if (!createdBy) createdBy = textOrNone(obj(memberOrNull(value, "createdBy")), "name");
    return {textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "kind"),
            textMemberOrEmpty(value, "status"),
            textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(pharmacy, "name"),
            textMemberOrEmpty(pharmacy, "legalName"),
            textMemberOrEmpty(supplier, "name"),
            textMemberOrEmpty(supplier, "legalName"),
            textOrNone(supplier, "taxNumber"),
            textOrNone(obj(memberOrNull(value, "moneyAccount")), "name"),
            textMemberOrEmpty(value, "gross"),
            textMemberOrEmpty(value, "withholding"),
            textMemberOrEmpty(value, "netPaid"),
            textMemberOrEmpty(value, "creditUsed"),
            recordsAt<PaymentBill>(value, "bills"),
            recordsAt<PaymentCreditNote>(value, "creditNotes"),
            std::move(createdBy)};
}

}  // namespace tovera
