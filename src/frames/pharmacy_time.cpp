/*
 * Converts instants to the pharmacy's wall time for display, falling back to the computer's zone
 * when no clock is given.
 */
#include "frames/pharmacy_time.h"

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "ui/display_formats.h"

namespace tovera {

QDateTime pharmacyDateTime(const std::optional<MainPharmacyClock>& clock, const ProtocolInstant& instant) {
    if (!clock) return localDateTime(instant);
    const std::string wall = clock->wallTimeOf(UtcDateTime{std::chrono::microseconds{instant.microseconds()}});
    // The clock's text is parsed as ISO 8601; text that does not parse yields an invalid
    // QDateTime, not an exception.
    return QDateTime::fromString(QString::fromStdString(wall), Qt::ISODate);
}

QString pharmacyTime(const std::optional<MainPharmacyClock>& clock, const ProtocolInstant& instant) {
    return formatClockTime(pharmacyDateTime(clock, instant));
}

std::optional<MainPharmacyClock> pharmacyClockOf(const std::optional<Json>& configuration) {
    if (!configuration) return std::nullopt;
    try {
        return MainPharmacyClock(*configuration);
    } catch (const FormatException& failure) {
        // Only a format failure becomes "no clock"; other exceptions pass through.
        logFailure("pharmacy_time", failure);
        return std::nullopt;
    }
}

}  // namespace tovera
