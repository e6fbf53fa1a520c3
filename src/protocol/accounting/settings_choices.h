#pragma once

#include <string>

#include "protocol/core/json.h"

// The small records of the settings client: an expense category, which the
// expenses client reads too, and a supplier offered in a pick list.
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

// The reports have a supplier choice of their own that drops rows without a text id.
struct SupplierChoice {
    std::string id;
    // "display_name", else "legal_name" when that is absent or null; an empty display name stays empty.
    std::string name;

    static SupplierChoice fromJson(const Json& value);
};

}  // namespace tovera::settings
