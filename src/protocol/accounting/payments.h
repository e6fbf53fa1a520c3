#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// Supplier payments as the accounting service returns them. Nothing is
// refused: a missing or mistyped member takes its kind's default (the empty
// text, none, an empty list), and a list element that is not an object reads
// as a record of defaults. Amounts and dates stay wire texts.
namespace tovera {

// A bill a payment settles, and the part of the payment put on it.
struct PaymentBill {
    std::string number;
    std::optional<std::string> invoiceNumber;
    std::string amount;

    static PaymentBill fromJson(const Json& value);
};

// A credit note a payment uses.
struct PaymentCreditNote {
    std::string number;
    std::string amount;

    static PaymentCreditNote fromJson(const Json& value);
};

struct Payment {
    std::string number;
    // "ADVANCE" for a payment ahead of bills.
    std::string kind;
    // "REVERSED" once reversed.
    std::string status;
    std::string date;
    std::string pharmacyName;
    std::string pharmacyLegalName;
    std::string supplierName;
    std::string supplierLegalName;
    std::optional<std::string> supplierTaxNumber;
    // None when paid with credit notes only.
    std::optional<std::string> moneyAccountName;
    std::string gross;
    std::string withholding;
    std::string netPaid;
    std::string creditUsed;
    std::vector<PaymentBill> bills;
    std::vector<PaymentCreditNote> creditNotes;
    // "createdByName", else "createdBy"."name".
    std::optional<std::string> createdByName;

    bool advance() const { return kind == "ADVANCE"; }
    bool reversed() const { return status == "REVERSED"; }

    static Payment fromJson(const Json& value);
};

}  // namespace tovera
