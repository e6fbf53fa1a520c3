/*
 * Reads two texts of the accounting settings; maybe expects the whole answer around them, while
 * fromJson expects the settings object itself.
 */
#include "protocol/accounting/settings_summary.h"

#include "protocol/core/members.h"

namespace tovera {

std::optional<AccountingSettingsSummary> AccountingSettingsSummary::maybe(const Json& answer) {
    return recordAt<AccountingSettingsSummary>(obj(answer), "settings");
}

AccountingSettingsSummary AccountingSettingsSummary::fromJson(const Json& settings) {
    return {textMemberOrEmpty(settings, "mode"), textMemberOrEmpty(settings, "accountingStartDate")};
}

}  // namespace tovera
