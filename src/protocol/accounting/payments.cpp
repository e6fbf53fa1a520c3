#include "protocol/accounting/payments.h"

#include "protocol/core/members.h"

namespace tovera {
namespace {

const Json kNoObject = Json::object();

const Json& objectAt(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_object() ? *value : kNoObject;
}

std::optional<std::string> optionalText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::string text(const Json& object, std::string_view key) { return optionalText(object, key).value_or(""); }

template <typename Record>
std::vector<Record> listAt(const Json& object, std::string_view key) {
    std::vector<Record> records;
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_array()) return records;
    for (const Json& element : *value) records.push_back(Record::fromJson(element.is_object() ? element : kNoObject));
    return records;
}

}  // namespace

PaymentBill PaymentBill::fromJson(const Json& value) {
    return {text(value, "number"), optionalText(value, "invoiceNumber"), text(value, "amount")};
}

PaymentCreditNote PaymentCreditNote::fromJson(const Json& value) {
    return {text(value, "number"), text(value, "amount")};
}

Payment Payment::fromJson(const Json& value) {
    const Json& pharmacy = objectAt(value, "pharmacy");
    const Json& supplier = objectAt(value, "supplier");
    std::optional<std::string> createdBy = optionalText(value, "createdByName");
    if (!createdBy) createdBy = optionalText(objectAt(value, "createdBy"), "name");
    return {text(value, "number"),
            text(value, "kind"),
            text(value, "status"),
            text(value, "date"),
            text(pharmacy, "name"),
            text(pharmacy, "legalName"),
            text(supplier, "name"),
            text(supplier, "legalName"),
            optionalText(supplier, "taxNumber"),
            optionalText(objectAt(value, "moneyAccount"), "name"),
            text(value, "gross"),
            text(value, "withholding"),
            text(value, "netPaid"),
            text(value, "creditUsed"),
            listAt<PaymentBill>(value, "bills"),
            listAt<PaymentCreditNote>(value, "creditNotes"),
            std::move(createdBy)};
}

}  // namespace tovera
