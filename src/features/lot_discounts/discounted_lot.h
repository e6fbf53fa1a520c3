#pragma once

#include <QString>

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

// One lot that sells with a discount now, ready to show.
struct DiscountedLot {
    std::string stockId;
    std::string productName;
    std::string percent;
    std::optional<std::string> batchNumber;
    // Its first 10 characters are the day "YYYY-MM-DD".
    std::optional<std::string> expiryDate;
    std::optional<std::string> boxSellingPrice;
    std::optional<QString> unit;
    std::optional<QString> available;
    std::optional<QString> setBy;

    // From a lot row of the service: the texts as given, the rest turned into
    // text, who set it in the language in force; no unit or quantity.
    static DiscountedLot fromServer(const Json& row);
};

}  // namespace tovera
