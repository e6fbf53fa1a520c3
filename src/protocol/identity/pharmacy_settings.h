#pragma once

#include <cstdint>
#include <string>

#include "protocol/core/json.h"

// Pharmacy-wide settings a user reads with their row version and changes with
// the version last read.
namespace tovera {

// Whether sales must take the lot that expires first.
class FirstExpiryFirstOut {
public:
    // "Expected the setting", "Expected row version".
    static FirstExpiryFirstOut fromJson(const Json& setting);

    bool forceFirstExpiryFirstOut() const noexcept { return force_; }
    std::int64_t rowVersion() const noexcept { return rowVersion_; }

private:
    FirstExpiryFirstOut(bool force, std::int64_t rowVersion) : force_(force), rowVersion_(rowVersion) {}

    bool force_;
    std::int64_t rowVersion_;
};

// The time of day, "HH:MM" on a 24-hour clock, at which a new business day begins.
class NewDayTime {
public:
    // "Expected string new_day_time", "Expected row version", "Expected HH:MM new-day time".
    static NewDayTime fromJson(const Json& setting);

    const std::string& newDayTime() const noexcept { return newDayTime_; }
    std::int64_t rowVersion() const noexcept { return rowVersion_; }

private:
    NewDayTime(std::string newDayTime, std::int64_t rowVersion)
        : newDayTime_(std::move(newDayTime)), rowVersion_(rowVersion) {}

    std::string newDayTime_;
    std::int64_t rowVersion_;
};

}  // namespace tovera
