#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/reports/main_reports.h"
#include "main_runtime/sync/upload_progress.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/shift_to_close.h"
#include "protocol/reports/closing_shift.h"

namespace tovera {

class MainStorage;

// The wall-clock "HH:MM" from which money of the business date lies after the
// latest end of its counted shifts, or none. Only the latest end counts: money
// in a gap between two counted shifts is not asked for. Ids that do not parse,
// and ids of other dates, are ignored.
std::optional<std::string> shiftCloseFrom(std::string_view businessDate, const std::vector<std::string>& countedShiftIds,
                                          std::string_view dayStart, const std::vector<BusinessMinute>& moneyTimes);

// Decides whether a business day still holds money after its counted shifts
// and stores the answer as the CLOSE_SHIFT_REQUIRED requirement, which holds
// the counter and the new day until a later check finds the money counted.
class MainShiftCloseGate {
public:
    struct Dependencies {
        std::function<QCoro::Task<UploadProgress>(int limit)> drain;
        std::function<QCoro::Task<std::vector<BusinessMinute>>(std::string businessDate, MainPharmacyClock clock)>
            moneyTimes;
        std::function<QCoro::Task<std::vector<ShiftCount>>(std::string businessDate)> serverCounts;
    };

    MainShiftCloseGate(MainStorage& storage, Dependencies dependencies);

    // Uploads what waits first, so pending counts reach the server's list. Any
    // failure leaves the stored requirement as it was.
    QCoro::Task<std::optional<ShiftToClose>> check(std::string businessDate, MainPharmacyClock clock) const;

private:
    MainStorage& storage_;
    Dependencies dependencies_;
};

}  // namespace tovera
