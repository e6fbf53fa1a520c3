#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/core/json.h"

// The small records of the settings client: an expense category, which the
// expenses client reads too, a counter payment method as the books see it,
// and a supplier offered in a pick list.
namespace tovera::settings {

struct ExpenseCategory {
    std::string id;
    std::string name;
    std::string nameAr;
    std::string accountCode;
    bool archived = false;
    // A category with a system key, even an empty one, belongs to the service.
    bool isSystem = false;

    static ExpenseCategory fromJson(const Json& value);
};

// A wrong kind where a text or null is needed fails the decode with a TypeError.
struct PaymentMethodRow {
    std::string id;
    std::string name;
    // "CASH", "BANK" or none.
    std::optional<std::string> arrivesIn;
    std::optional<std::string> arrivesInMoneyAccountId;
    std::optional<std::string> arrivesInMoneyAccountName;
    // Numbers in their text form: a percentage of the sale, and an amount.
    std::optional<std::string> feePercent;
    std::optional<std::string> feeFixed;
    std::optional<std::int64_t> arrivesAfterBankDays;
    // "BANK_STATEMENT", "BY_HAND" or none.
    std::optional<std::string> clears;
    // A cash method.
    bool givesChange = false;
    bool stopped = false;
    std::int64_t rowVersion = 1;

    static PaymentMethodRow fromJson(const Json& value);
};

// A bank account money can arrive in.
struct BankChoice {
    std::string id;
    std::string name;

    static BankChoice fromJson(const Json& value);
};

// The reports have a supplier choice of their own that drops rows without a text id.
struct SupplierChoice {
    std::string id;
    // "display_name", else "legal_name" when that is absent or null; an empty display name stays empty.
    std::string name;

    static SupplierChoice fromJson(const Json& value);
};

}  // namespace tovera::settings
