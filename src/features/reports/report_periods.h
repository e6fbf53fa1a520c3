#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/identity/user_identity.h"
#include "ui/tovera_language.h"

namespace tovera {

// The period choices of a report, in the order the period dialog lists them;
// the member names appear in control keys.
enum class ReportPeriod { today, thisWeek, thisMonth, thisYear, dates };

// "today", "thisWeek", "thisMonth", "thisYear", "dates".
QString periodKeyName(ReportPeriod period);

// A custom range of whole days.
struct DayRange {
    std::chrono::local_days start;
    std::chrono::local_days end;
};

// The first and last day of a period, "YYYY-MM-DD" each.
struct PeriodDays {
    std::string from;
    std::string to;

    friend bool operator==(const PeriodDays&, const PeriodDays&) = default;
};

// The days a period covers, counted from `today`: a week starts on its
// Monday, a month on its first and a year on 1 January, each ending today;
// `dates` is the range, or today alone without one.
PeriodDays periodDates(ReportPeriod period, std::chrono::local_days today, const std::optional<DayRange>& range);

// The period's name in both languages; `dates` shows its two days when both
// are given, else "Dates…".
Words periodWords(ReportPeriod period, const std::optional<std::string>& from = std::nullopt,
                  const std::optional<std::string>& to = std::nullopt);

// The period's name in the language in force; `dates` shows its two days
// when both are given, else "Dates…".
QString periodName(ReportPeriod period, const std::optional<std::string>& from = std::nullopt,
                   const std::optional<std::string>& to = std::nullopt);

// The branch filter's label: the one selected branch's name ("Branch" when
// none offered has that id), else "<n> branches".
QString branchesLabel(const std::vector<OwnerBranch>& branches, const std::vector<std::string>& selectedIds);

// The product category codes, in the order of the category dialog.
inline constexpr std::array<std::string_view, 6> kReportCategories = {
    "MEDICINE", "MEDICAL_DEVICE", "MEDICAL_SUPPLY", "SKINCARE", "VITAMIN", "OTHER"};

// A category code's name; any code not named here is "Other".
QString categoryName(std::string_view code);

}  // namespace tovera
