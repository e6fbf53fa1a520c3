/*
 * Turns ISO texts into UTC instants. A text with its own offset needs only a subtraction; one
 * without goes to the given zone, and the system zone asks Qt for the offset in force at that
 * local date and time.
 */
#include "main_runtime/sales/local_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include "protocol/core/iso_date_time.h"

namespace tovera {
namespace {

class SystemLocalZone final : public LocalZone {
public:
    UtcDateTime toUtc(LocalDateTime wallClock) const override {
        using namespace std::chrono;
        // Rounds down even before 1970, so the time of day is never negative.
        const auto day = floor<days>(wallClock);
        const year_month_day date{day};
        const hh_mm_ss<microseconds> time{wallClock - day};
        const QDateTime local(QDate(int(date.year()), unsigned(date.month()), unsigned(date.day())),
                              QTime(int(time.hours().count()), int(time.minutes().count()),
                                    int(time.seconds().count())),
                              QTimeZone::systemTimeZone());
        const auto offset = seconds(local.offsetFromUtc());
        // Qt was given whole seconds; subtracting from the full wall clock keeps the microseconds.
        return UtcDateTime(wallClock.time_since_epoch()) - offset;
    }
};

}  // namespace

const LocalZone& systemLocalZone() {
    static const SystemLocalZone zone;
    return zone;
}

std::optional<UtcDateTime> instantOfIsoText(std::string_view text, const LocalZone& zone) {
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(text);
    if (!parsed) return std::nullopt;
    if (!parsed->offsetMinutes) return zone.toUtc(parsed->wallClock);
    // A wall clock of 10:00 with an offset of 180 minutes gives 07:00 UTC.
    return UtcDateTime(parsed->wallClock.time_since_epoch()) - std::chrono::minutes(*parsed->offsetMinutes);
}

}  // namespace tovera
