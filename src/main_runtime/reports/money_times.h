#pragma once

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "main_runtime/reports/main_reports.h"
#include "main_runtime/write/main_clock.h"

namespace tovera {

class MainStorage;

// Where every money movement of the Main since 30 days before `businessDate`
// falls on the pharmacy's clock: order payments, then refunds, then customer
// payments. Nothing bounds it above; movements whose time is unknown are left out.
QCoro::Task<std::vector<BusinessMinute>> mainMoneyTimes(MainStorage& storage, MainPharmacyClock clock,
                                                        std::string businessDate);

}  // namespace tovera
