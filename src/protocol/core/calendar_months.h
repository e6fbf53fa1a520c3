#pragma once

#include <string>
#include <string_view>

namespace tovera {

// Month and day arithmetic on "YYYY-MM-DD" dates; both fail as calendarDate
// does (business_days.h) on a date that is not one.

// The date moved by whole months, its day kept or cut to the target month's
// last day: 2024-12-31 plus 2 is 2025-02-28.
std::string plusMonths(std::string_view date, int months);

// The date moved by whole days, earlier for a negative count.
std::string plusDays(std::string_view date, int days);

// The Monday of the date's week, weeks running Monday to Sunday.
std::string mondayOf(std::string_view date);

// Whole calendar days from `from` to `to`, negative when `to` is earlier.
int daysBetween(std::string_view from, std::string_view to);

}  // namespace tovera
