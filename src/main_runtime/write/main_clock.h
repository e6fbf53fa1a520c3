#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// The source of the current instant; tests inject their own.
class MainClock {
public:
    virtual ~MainClock() = default;
    virtual ProtocolInstant now() const = 0;
    // The same instant as a UTC date-time.
    UtcDateTime utc() const;
};

// The operating system's time, as ISO-8601 UTC text read back as an instant,
// so that the instant's text and microseconds agree.
class SystemMainClock final : public MainClock {
public:
    ProtocolInstant now() const override;
};

// A wall-clock time of the pharmacy: its text with the offset in force
// ("2024-05-02T09:30:00+03:00") and the UTC instant it names.
struct PharmacyWallTime {
    std::string text;
    UtcDateTime instant;
};

// The pharmacy's local time and business days, from the installed pharmacy
// row. Offsets come from a fixed country table (with Egypt's own summer-time
// rule or configured periods), never from the computer's time zones.
// The calendar day (YYYY-MM-DD) of an instant in Egypt's wall time.
std::string cairoDayOf(const ProtocolInstant& instant);

class MainPharmacyClock {
public:
    // Fails with a FormatException naming what the row gets wrong.
    explicit MainPharmacyClock(const Json& pharmacyRow);
    // The members of a pharmacy row the clock reads, so a screen can make it again.
    static Json configurationOf(const Json& pharmacyRow);
    // The members of the row this clock was made from.
    const Json& configuration() const noexcept { return configuration_; }

    std::string calendarDate(const ProtocolInstant& instant) const;
    // An instant before the day's start time belongs to the previous date.
    std::string businessDate(const ProtocolInstant& instant) const;
    // 0 to 1439.
    int minuteOfBusinessDay(const ProtocolInstant& instant) const;
    // "HH:MM" of the business-day start, seconds dropped.
    std::string dayStart() const;
    // That minute of that business day (which may fall on the next calendar date).
    PharmacyWallTime wallTime(std::string_view businessDate, int minute) const;
    std::string wallTimeOf(UtcDateTime value) const;
    // "HH:MM" of an instant on the pharmacy's wall clock.
    std::string clockTimeOf(const ProtocolInstant& instant) const;

private:
    struct DstPeriod {
        std::string startDate;
        std::string endDate;
        double adjustmentHours;
    };

    int offsetMinutesAt(UtcDateTime instant) const;
    // The adjustment of the first period holding the date, 0 when none does.
    double adjustmentOn(std::string_view date) const;
    std::string localDate(const ProtocolInstant& instant, std::int64_t shiftMilliseconds) const;

    Json configuration_;
    int offsetHours_;
    std::int64_t startMilliseconds_;
    bool enabled_;
    bool cairo_;
    std::vector<DstPeriod> periods_;
};

}  // namespace tovera
