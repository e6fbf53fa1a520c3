#pragma once

#include <QString>

#include <string>

#include "protocol/reports/report_amount.h"

namespace tovera {

class ProtocolInstant;

// The texts every report view writes the same way.

// English "EGP 1,250.00", Arabic "1,250.00 ج.م"; a minus stays on the figure.
QString money(ReportAmount amount);
// "PICK_UP", "DELIVERY", "ONLINE" by name, compared exactly; any other code "Other".
QString orderTypeName(const std::string& code);
// A short axis label of a series period: the month name of a "YYYY-MM" month,
// the day and month name of a day, else what formatBusinessDate makes of it.
QString chartLabel(const QString& period);
// The device's local date and time of an instant: "5 Mar 2026 · 14:07".
QString instantText(const ProtocolInstant& instant, bool arabic);

}  // namespace tovera
