#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

// The few members of the accounting settings that the workspace itself reads:
// the mode the frame names and the day the books start, which bounds the
// home page's months. Lenient: a missing or mistyped member is empty.
struct AccountingSettingsSummary {
    // "CUSTOM" or the automatic mode.
    std::string mode;
    std::string accountingStartDate;

    bool custom() const { return mode == "CUSTOM"; }

    // None when the answer holds no "settings" object.
    static std::optional<AccountingSettingsSummary> maybe(const Json& answer);
    static AccountingSettingsSummary fromJson(const Json& settings);
};

}  // namespace tovera
