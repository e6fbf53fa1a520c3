/*
 * Answers month and year requests from rows kept in memory as JSON, one row a month. Lock and year
 * close write into those rows through the pointer period() returns, so a status set by a lock is
 * what a later close reads. Months are first-of-month ISO dates, whose text order is date order,
 * so they are compared as plain strings. Both changes test all their refusals before the first
 * write, so a refused request leaves the rows as they were.
 */
#include "support/fake_accounting_periods.h"

#include <QDate>
#include <QString>

#include <algorithm>

namespace tovera::test {
namespace {

// Steps over year ends: "2025-07-01" with n = 11 gives "2026-06-01".
std::string monthAfter(const std::string& month, int n) {
    const QDate first = QDate::fromString(QString::fromStdString(month), Qt::ISODate).addMonths(n);
    return first.toString(Qt::ISODate).toStdString();
}

// One month on and one day back, so the calendar settles the length: "2024-02-01" gives
// "2024-02-29".
std::string lastDayOf(const std::string& month) {
    return QDate::fromString(QString::fromStdString(month), Qt::ISODate).addMonths(1).addDays(-1).toString(Qt::ISODate).toStdString();
}

// A row without a status counts as open.
bool isLocked(const Json& period) { return period.value("status", "OPEN") == "LOCKED"; }

}  // namespace

FakeAccountingPeriods::FakeAccountingPeriods() : today_(QDate::currentDate().toString(Qt::ISODate).toStdString()) {}

std::optional<FakeAnswer> FakeAccountingPeriods::route(const RecordedRequest& request, const std::string& path) {
    if (path == "/periods" && request.method == "GET") {
        std::vector<Json> shown = periods_;
        // Newest first, sorted on a copy so the kept rows stay in the order they were set.
        std::ranges::sort(shown, [](const Json& a, const Json& b) { return a["month"] > b["month"]; });
        return jsonAnswer(200, {{"items", Json(shown)}});
    }
    const std::string periods = "/periods/";
    if (path.starts_with(periods)) {
        const std::string rest = path.substr(periods.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos) return std::nullopt;
        const std::string month = rest.substr(0, slash);
        const std::string action = rest.substr(slash + 1);
        if (action == "lock" && request.method == "POST") return lock(month);
        if (action == "lock-preview" && request.method == "GET") return jsonAnswer(200, preview(month));
        return std::nullopt;
    }
    const std::string years = "/years/";
    if (path.starts_with(years) && path.ends_with("/close") && request.method == "POST") {
        // 6 is the length of "/close": "/years/2025/close" has 17 characters, and less 7 in front
        // and 6 behind leaves "2025".
        return closeYear(path.substr(years.size(), path.size() - years.size() - 6));
    }
    return std::nullopt;
}

// Reads the set preview even when a depreciation reader is given, so what is listed there still
// stops a lock.
Json FakeAccountingPeriods::unposted(const std::string& month) const {
    const auto found = previews_.find(month);
    return found == previews_.end() ? Json::array() : found->second.value("unposted", Json::array());
}

Json FakeAccountingPeriods::preview(const std::string& month) const {
    const auto found = previews_.find(month);
    // The reader replaces the set preview whole; a member it leaves out takes the default below,
    // not the set value.
    const Json set = readDepreciation_ ? readDepreciation_(month) : found == previews_.end() ? Json::object() : found->second;
    return {{"month", month},
            {"lastDay", lastDayOf(month)},
            {"depreciation",
             {{"posted", set.value("assets", 0) > 0},
              {"assets", set.value("assets", 0)},
              {"amount", set.value("amount", "0.0000")},
              {"basis", set.value("basis", "")}}},
            {"unpostedDepreciation", unposted(month)}};
}

// The pointer is into periods_ and ends with the next setPeriods; null means the month is not
// listed.
Json* FakeAccountingPeriods::period(const std::string& month) {
    const auto found = std::ranges::find_if(periods_, [&](const Json& kept) { return kept["month"] == month; });
    return found == periods_.end() ? nullptr : &*found;
}

// The order of the tests decides which refusal is answered when several apply.
FakeAnswer FakeAccountingPeriods::lock(const std::string& month) {
    Json* row = period(month);
    if (row == nullptr) return accountingRefusal(404, "INVALID_PERIOD", "No such month");
    if (isLocked(*row)) return accountingRefusal(409, "PERIOD_ALREADY_LOCKED", "The month is already locked");
    // Looks through all rows, since they may come in any order.
    const bool earlierOpen = std::ranges::any_of(periods_, [&](const Json& kept) {
        return kept["month"].get<std::string>() < month && !isLocked(kept);
    });
    if (earlierOpen) return accountingRefusal(409, "EARLIER_MONTH_OPEN", "An earlier month is open");
    // The last day itself is still refused: March 2025 can be locked from 2025-04-01.
    if (lastDayOf(month) >= today_) return accountingRefusal(409, "PERIOD_NOT_ENDED", "The month has not ended");
    if (const int open = openItems_ ? openItems_() : 0; open > 0) {
        return accountingRefusal(409, "OPEN_ATTENTION_ITEMS", "Items need attention", {{"count", open}});
    }
    if (!unposted(month).empty()) return accountingRefusal(409, "DEPRECIATION_NOT_POSTED", "Depreciation is not posted");
    (*row)["status"] = "LOCKED";
    (*row)["lockedAt"] = today_ + "T10:00:00Z";
    (*row)["lockedByName"] = userName_;
    return jsonAnswer(200, *row);
}

FakeAnswer FakeAccountingPeriods::closeYear(const std::string& year) {
    const int number = std::stoi(year);
    if (closed_.contains(number)) return accountingRefusal(409, "YEAR_ALREADY_CLOSED", "The year is already closed");
    // The year is numbered by the calendar year it starts in: 2025 with start month 7 gives
    // "2025-07-01".
    const std::string start = QStringLiteral("%1-%2-01").arg(number).arg(startMonth_, 2, 10, QLatin1Char('0')).toStdString();
    // Months before the books began do not count.
    const auto earliest = std::ranges::min_element(periods_, {}, [](const Json& kept) { return kept["month"].get<std::string>(); });
    // Rows are gathered first and marked after the loop, so an open month found halfway leaves
    // none marked.
    std::vector<Json*> months;
    for (int at = 0; at < 12 && earliest != periods_.end(); ++at) {
        const std::string month = monthAfter(start, at);
        // With books from "2025-04-01" and a January start, three months are skipped and nine must
        // be locked.
        if (month < (*earliest)["month"].get<std::string>()) continue;
        Json* row = period(month);
        if (row == nullptr || !isLocked(*row)) return accountingRefusal(409, "MONTHS_OPEN", "Some months are open");
        months.push_back(row);
    }
    // Reached with no rows at all, or when the whole year lies before the first listed month.
    if (months.empty()) return accountingRefusal(409, "MONTHS_OPEN", "Some months are open");
    for (Json* row : months) {
        (*row)["closedAt"] = today_ + "T11:00:00Z";
        (*row)["closedByName"] = userName_;
    }
    closed_.insert(number);
    // Runs after the year is marked closed; a year from "2025-07-01" passes "2026-06-30".
    if (closeBooks_) closeBooks_(lastDayOf(monthAfter(start, 11)));
    return jsonAnswer(200, {{"year", number}, {"closed", true}});
}

}  // namespace tovera::test
