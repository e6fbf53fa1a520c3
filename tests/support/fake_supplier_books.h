#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera::test {

// What one pharmacy owes its suppliers, as the service keeps it: the
// inventory's supplier rows (snake_case) and the bills, payments and credit
// notes in the accounting API's answer shapes. The families of supplier routes
// all read and change these same rows, so a payment moves the bill it pays.
class FakeSupplierBooks {
public:
    struct SupplierSeed {
        std::string id;
        std::string name;
        std::optional<std::int64_t> paymentDays;
        std::optional<std::string> withholdingType;
    };

    struct BillSeed {
        std::string supplierId;
        std::string billDate;
        // The net of one line on `accountId`, and its VAT; amounts are wire texts.
        std::string net;
        std::string vat = "0.0000";
        std::string accountId = "acc-6100";
        std::string status = "CONFIRMED";
        std::string source = "MANUAL";
        std::optional<std::string> invoiceNumber;
        std::optional<std::string> branchId;
    };

    // Each kind in the order it was made; the lists answer the newest first.
    std::vector<Json> suppliers;
    std::vector<Json> bills;
    std::vector<Json> payments;
    std::vector<Json> creditNotes;
    // The service's business day, "YYYY-MM-DD".
    std::string today = "2026-06-30";

    Json* supplier(std::string_view id);
    const Json* supplier(std::string_view id) const;
    Json* bill(std::string_view id);
    Json* payment(std::string_view id);
    Json* creditNote(std::string_view id);

    // "<prefix>-<n>" with n counting up across every kind, so ids never repeat.
    std::string nextId(std::string_view prefix);
    // The next document number of a kind: "BILL-0001", "PAY-0001", "CN-0001".
    std::string nextNumber(std::string_view prefix);

    Json& addSupplier(const SupplierSeed& seed);
    // A bill of one line with its totals and due date (bill day + the
    // supplier's payment days) worked out; nothing paid yet.
    Json& addBill(const BillSeed& seed);
    // An unused credit note of a supplier return.
    Json& addCreditNote(const std::string& supplierId, const std::string& amount);

    // {"id", "name"} of a supplier row, as the accounting answers name it.
    Json supplierRef(std::string_view id);

private:
    std::int64_t ids_ = 0;
    std::vector<std::pair<std::string, std::int64_t>> numbers_;
};

// The day `days` after a "YYYY-MM-DD" day.
std::string dayPlus(const std::string& day, std::int64_t days);

}  // namespace tovera::test
