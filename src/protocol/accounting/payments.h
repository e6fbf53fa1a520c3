#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// Supplier payments, credit notes and statements, the suppliers' terms as the
// payment forms list them, and the money accounts a payment is made from.
// Nothing is refused: a missing or mistyped member takes its kind's default
// (the empty text, none, an empty list), and a list element that is not an
// object reads as a record of defaults. Amounts and dates stay wire texts.
namespace tovera {

// The short form of a money account that the payment, expense and asset
// forms offer.
struct MoneyAccount {
    std::string id;
    // "BANK" may pay for every branch; the other kinds belong to one.
    std::string kind;
    std::string name;
    std::string nameAr;
    std::optional<std::string> branchId;
    bool archived = false;

    // The Arabic name when asked for and not empty, else the name.
    const std::string& label(bool arabic) const { return arabic && !nameAr.empty() ? nameAr : name; }

    static MoneyAccount fromJson(const Json& value);
};

// A supplier of the inventory service's list (snake_case keys), or one made
// from an identifier and a name alone.
struct SupplierTerms {
    std::string id;
    // "display_name" when a text that is not empty, else "legal_name" when a text.
    std::string name;
    // None: its bills have no due date.
    std::optional<std::int64_t> paymentDays;
    std::optional<std::string> withholdingType;

    static SupplierTerms fromJson(const Json& value);
};

// A bill a payment settles, and the part of the payment put on it.
struct PaymentBill {
    std::string id;
    std::string number;
    std::optional<std::string> invoiceNumber;
    std::string amount;

    static PaymentBill fromJson(const Json& value);
};

// A credit note a payment uses.
struct PaymentCreditNote {
    std::string number;
    std::string source;
    std::string amount;

    static PaymentCreditNote fromJson(const Json& value);
};

// How the service worked out a payment's withholding.
struct WithholdingBasis {
    std::optional<std::string> type;
    // A fraction text: 0.01 for 1 %.
    std::optional<std::string> rate;
    std::optional<std::string> floor;
    std::string base;
    std::string reason;

    static WithholdingBasis fromJson(const Json& value);
};

struct Payment {
    std::string id;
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
    // Before the withholding is taken off.
    std::string gross;
    std::string withholding;
    std::string netPaid;
    std::string creditUsed;
    WithholdingBasis withholdingBasis;
    std::vector<PaymentBill> bills;
    std::vector<PaymentCreditNote> creditNotes;
    // For an advance: the state of the credit note it became.
    std::optional<std::string> advanceCreditNoteStatus;
    // "createdByName", else "createdBy"."name".
    std::optional<std::string> createdByName;
    std::optional<std::string> reversedByName;
    std::string createdAt;
    std::optional<std::string> reversalReason;
    std::optional<std::string> reversedAt;
    std::optional<std::string> entryNumber;
    std::optional<std::string> reversalEntryNumber;

    bool advance() const { return kind == "ADVANCE"; }
    bool reversed() const { return status == "REVERSED"; }

    static Payment fromJson(const Json& value);
};

struct PaymentPage {
    std::vector<Payment> items;
    // How many payments match.
    std::int64_t total = 0;

    static PaymentPage fromJson(const Json& value);
};

namespace suppliers {

// A line of a supplier's statement; a bank statement's line is another record.
struct StatementLine {
    std::string date;
    std::string documentType;
    std::string documentId;
    std::optional<std::string> documentRef;
    std::optional<std::string> narration;
    std::string debit;
    std::string credit;
    std::string balance;

    static StatementLine fromJson(const Json& value);
};

}  // namespace suppliers

struct SupplierStatement {
    std::string supplierName;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::string basis;
    std::string openingBalance;
    std::string closingBalance;
    std::vector<suppliers::StatementLine> lines;
    // Advances not yet used, at the end.
    std::string advancesClosingBalance;

    static SupplierStatement fromJson(const Json& value);
};

// A refund taken from a credit note.
struct CreditNoteRefund {
    std::string moneyAccountName;

    static CreditNoteRefund fromJson(const Json& value);
};

struct CreditNote {
    std::string id;
    std::string number;
    std::string supplierId;
    std::string supplierName;
    // "ADVANCE" from an advance payment; otherwise from a supplier return.
    std::string source;
    std::optional<std::string> sourceRef;
    std::string amount;
    // What is left to use or refund.
    std::string left;
    std::string status;
    std::vector<CreditNoteRefund> refunds;

    // Not reversed, with something left.
    bool usable() const;
    bool advance() const { return source == "ADVANCE"; }

    static CreditNote fromJson(const Json& value);
    // The notes of the answer's "items".
    static std::vector<CreditNote> listFromJson(const Json& reply);
};

}  // namespace tovera
