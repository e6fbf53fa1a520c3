#pragma once

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "protocol/reports/stock_reports.h"

namespace tovera {

class MainStorage;

// The branch's lots expired within the last 30 days or expiring within two
// months of `today`, with their quantities and cost, from the installed
// catalogue and stock, in the shape of the cloud service's expiration report.
QCoro::Task<ExpirationReport> mainExpirationReport(MainStorage& storage, std::string branchName, std::string today);

// The totals by status and the weeks from the Monday of `from`'s week to the
// last Monday not after `horizon`, for lots already chosen and sorted.
ExpirationReport expirationOf(const std::string& from, const std::string& horizon, std::vector<ExpiryLot> lots);

}  // namespace tovera
