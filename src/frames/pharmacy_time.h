#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "main_runtime/write/main_clock.h"
#include "protocol/core/json.h"

namespace tovera {

// Instants as the pharmacy's clock reads them, the clock a branch works by,
// whatever zone the computer is set to. While the pharmacy's clock is not
// known they read on the computer's.

// Where a Main page reads the pharmacy's clock each time it shows a time:
// the clock may become known, or change, while the page stands.
using PharmacyClockSource = std::function<std::optional<MainPharmacyClock>()>;

// The instant with the pharmacy's offset in force then; the formatters of
// ui/display_formats.h show it.
QDateTime pharmacyDateTime(const std::optional<MainPharmacyClock>& clock, const ProtocolInstant& instant);
// Its time of day: "14:07".
QString pharmacyTime(const std::optional<MainPharmacyClock>& clock, const ProtocolInstant& instant);

// The clock of the time configuration a screen was handed (a pharmacy row's
// members); none for none, or for one that does not read, which is logged.
std::optional<MainPharmacyClock> pharmacyClockOf(const std::optional<Json>& configuration);

}  // namespace tovera
