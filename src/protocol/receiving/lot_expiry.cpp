/*
 * Reads, builds and compares lot expiries kept as YYYY-MM-DD text. The readers of decoded objects
 * all end in readWith, which checks the triple, while typed and day build a value from a plain
 * text. Month ends come from one calculation that strict reading, typed months, selling dates and
 * the stored-day check share. A date is present exactly when the precision is not "NONE", so code
 * that has seen "MONTH" may dereference it.
 */
#include "protocol/receiving/lot_expiry.h"

#include <chrono>
#include <cstdio>

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::string_view kDiffers = "Lot expiry/source differs";
// membersOf and readWith pick these by position, so their order has to stay that of
// LotExpiry::Members.
constexpr std::string_view kKeys[] = {"effective_expiry_date", "expiry_precision", "original_expiry_value"};

int digitsValue(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Needs a month from 1 to 12. Leap years count: 29 for 2028-02, 28 for 2030-02.
unsigned daysInMonth(int year, int month) {
    using namespace std::chrono;
    const year_month_day_last last{std::chrono::year{year}, month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<unsigned>(last.day());
}

std::string twoDigits(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}

bool allDigits(std::string_view text, std::size_t from, std::size_t count) {
    // substr silently cuts a slice that runs past the end, so the size test is what refuses too
    // few digits.
    return isAsciiDigits(text.substr(from, count)) && text.substr(from, count).size() == count;
}

// The year and month of "YYYY-M", "YYYY-MM", "M/YYYY" or "MM/YYYY".
struct TypedMonth {
    std::string_view year;
    std::string_view month;
};

// Checks only the shape: "2030-7" gives 2030 and 7, and "13/2030" gives month 13, which typed
// refuses later.
std::optional<TypedMonth> typedMonth(std::string_view text) {
    const auto dash = text.find('-');
    if (dash == 4 && text.size() >= 6 && text.size() <= 7 && allDigits(text, 0, 4) &&
        allDigits(text, 5, text.size() - 5)) {
        return TypedMonth{text.substr(0, 4), text.substr(5)};
    }
    const auto slash = text.find('/');
    if ((slash == 1 || slash == 2) && text.size() == slash + 5 && allDigits(text, 0, slash) &&
        allDigits(text, slash + 1, 4)) {
        return TypedMonth{text.substr(slash + 1), text.substr(0, slash)};
    }
    return std::nullopt;
}

LotExpiry::Members membersOf(const Json& object) {
    return {findMember(object, kKeys[0]), findMember(object, kKeys[1]), findMember(object, kKeys[2])};
}

}  // namespace

const LotExpiry& LotExpiry::none() {
    static const LotExpiry noExpiry;
    return noExpiry;
}

LotExpiry LotExpiry::read(const Json& object, bool strict) { return readWith(membersOf(object), strict, kDiffers); }

LotExpiry LotExpiry::read(const Members& members) { return readWith(members, false, kDiffers); }

LotExpiry LotExpiry::readMetadata(const Json& object, std::string_view metadataMessage) {
    return readWith(membersOf(object), false, metadataMessage);
}

LotExpiry LotExpiry::readWith(const Members& members, bool strict, std::string_view metadataMessage) {
    // In the order the members are named: the first missing one fails.
    for (const auto& [key, value] : {std::pair{kKeys[0], members.effectiveDate}, std::pair{kKeys[1], members.precision},
                                     std::pair{kKeys[2], members.originalValue}}) {
        if (value == nullptr) throw FormatException(std::string(key) + " required");
    }
    std::string precision = stringValue(members.precision, kKeys[1]);
    if (precision == "NONE") {
        // The two members must be present even here, but hold null.
        if (!members.effectiveDate->is_null() || !members.originalValue->is_null()) {
            throw FormatException("Stock with no expiry has no date");
        }
        return none();
    }
    std::string date = calendarDate(stringValue(members.effectiveDate, kKeys[0]));
    std::string original = stringValue(members.originalValue, kKeys[2]);
    const std::size_t length = utf16Length(original);
    if ((precision != "DAY" && precision != "MONTH") || length < 1 || length > 32) {
        throw FormatException(std::string(metadataMessage));
    }
    if (strict) {
        // For "MONTH", the original 2030-11 goes only with the date 2030-11-30; 2030-11-01 passes
        // a lenient read but not this one. For "DAY" the two texts must be equal.
        const bool tied = precision == "DAY" ? original == date
                                             : original == date.substr(0, 7) && monthEnd(date) == date;
        if (!tied) {
            throw FormatException(std::string(kDiffers));
        }
    }
    return LotExpiry(std::move(date), std::move(precision), std::move(original));
}

std::optional<LotExpiry> LotExpiry::typed(std::string_view text) {
    const std::string_view trimmed = trimWhiteSpace(text);
    if (isDateShape(trimmed)) {
        // A date-shaped text that day refuses gives no value, just like a text of any other bad
        // form, so callers need no handler of their own.
        try {
            return day(trimmed);
        } catch (const FormatException&) {
            return std::nullopt;
        }
    }
    const auto typed = typedMonth(trimmed);
    if (!typed) {
        return std::nullopt;
    }
    const int month = digitsValue(typed->month);
    if (month < 1 || month > 12) {
        return std::nullopt;
    }
    // The month is padded, so "7/2030", "07/2030" and "2030-7" all become the original 2030-07
    // with the date 2030-07-31, a pair that a strict read accepts.
    std::string original = std::string(typed->year) + "-" + twoDigits(static_cast<unsigned>(month));
    std::string date = original + "-" + twoDigits(daysInMonth(digitsValue(typed->year), month));
    return LotExpiry(std::move(date), "MONTH", std::move(original));
}

LotExpiry LotExpiry::day(std::string_view date) {
    std::string text = calendarDate(date);
    std::string original = text;
    return LotExpiry(std::move(text), "DAY", std::move(original));
}

std::string LotExpiry::monthEnd(std::string_view date) {
    const int year = digitsValue(date.substr(0, 4));
    const int month = digitsValue(date.substr(5, 2));
    return std::string(date.substr(0, 7)) + "-" + twoDigits(daysInMonth(year, month));
}

std::optional<std::string> LotExpiry::sellsUntil(const std::optional<std::string>& date, bool month,
                                                 std::string_view referenceDay) {
    if (!date || !month || !date->ends_with("-01")) {
        return date;
    }
    std::string end = monthEnd(*date);
    // A month stored as 2030-11-01 lasts through 2030-11-30 while the reference day is not past
    // that. From 2030-12-01 on the stored 1st is returned instead, and both dates then lie before
    // the reference day.
    return compareUtf16(end, referenceDay) < 0 ? *date : end;
}

// Unlike sellsUntil this takes no reference day, so a lot's place in the order does not shift as
// days pass.
std::optional<std::string> LotExpiry::sellOrderDate(const std::optional<std::string>& date, bool month) {
    if (date && month && date->ends_with("-01")) {
        return monthEnd(*date);
    }
    return date;
}

int LotExpiry::compareDates(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    if (!left || !right) {
        // Both missing gives 0, only the left missing gives 1 and only the right missing gives -1.
        return (left ? 0 : 1) - (right ? 0 : 1);
    }
    return compareUtf16(*left, *right);
}

Json LotExpiry::toJson() const {
    Json object = Json::object();
    object["effective_expiry_date"] = effectiveDate_ ? Json(*effectiveDate_) : Json();
    object["expiry_precision"] = precision_;
    object["original_expiry_value"] = originalValue_ ? Json(*originalValue_) : Json();
    return object;
}

bool monthExpiryDay(std::string_view date) {
    // 2028-02-01 and 2028-02-29 pass, 2028-02-28 does not. The text must be a full date, as substr
    // throws on fewer than 8 characters.
    const std::string_view day = date.substr(8, 2);
    return day == "01" || day == LotExpiry::monthEnd(date).substr(8, 2);
}

}  // namespace tovera
