/*
 * Checks that the instants of a receipt resolve, through the business day records, to the business
 * date and opening id of the sale context.
 */
#include "main_runtime/receiving/receipt_times.h"

#include <string>

#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/failures.h"

namespace tovera {

void requireRecordedOpening(SqliteConnection& db, const MainBusinessDay& days, const MainSaleContext& context,
                            const std::vector<ProtocolInstant>& instants, std::string_view message) {
    // An empty list passes, and instants after the first mismatch are not looked up.
    for (const ProtocolInstant& instant : instants) {
        const BranchDayControl control = days.execution(db, instant).control;
        if (control.businessDate() != context.businessDate() || control.businessDayOpeningId() != context.openingId()) {
            throw StateError(std::string(message));
        }
    }
}

}  // namespace tovera
