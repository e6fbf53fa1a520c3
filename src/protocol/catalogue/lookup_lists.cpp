/*
 * Reads the "items" of a lookup answer into transfer, waste lot and recent waste rows. A row
 * reader throws when a required member does not read and leaves an optional one empty.
 * forEachLookupItem catches that failure for each row, so a bad row is skipped, while a body
 * without an items array fails as a whole. Creation times go through a lenient reader written
 * here, which accepts several spellings and gives no value for the rest.
 */
#include "protocol/catalogue/lookup_lists.h"

#include <cstdint>
#include <string_view>

#include "protocol/core/members.h"
#include "protocol/core/digit_cursor.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// Days from 1970-01-01 to the proleptic Gregorian date (any month and year);
// written out because std::chrono's year stops at 32767 and this reader takes six digits.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Taking off 399 first rounds the division down for negative years: year -1 gives era -1 and
    // yearOfEra 399, where plain division would give era 0 and a negative yearOfEra.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Counts days from 1 March. For 1 April the month term is 1, and (153 + 2) / 5 = 31, the
    // length of March.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the era is 4 and dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// Everything after a year of `yearDigits` digits: [+-]?YYYY[YY]-?MM-?DD, then
// optionally [ T]HH(:?MM(:?SS([.,]f+)?)?)? and a zone " ?[zZ]" or " ?[+-]HH(:?MM)?".
std::optional<LenientInstant> readInstant(std::string_view text, std::size_t yearDigits) {
    DigitCursor scan(text);
    const bool negative = scan.take('-');
    if (!negative) {
        scan.take('+');
    }
    const std::optional<int> yearValue = scan.digits(yearDigits);
    if (!yearValue) {
        return std::nullopt;
    }
    const std::int64_t year = negative ? -*yearValue : *yearValue;
    scan.take('-');
    const std::optional<int> monthValue = scan.digits(2);
    if (!monthValue) {
        return std::nullopt;
    }
    const std::int64_t month = *monthValue;
    scan.take('-');
    const std::optional<int> dayValue = scan.digits(2);
    if (!dayValue) {
        return std::nullopt;
    }
    const std::int64_t day = *dayValue;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t micros = 0;
    bool zoned = false;
    std::int64_t offsetMinutes = 0;
    if (!scan.atEnd()) {
        if (!scan.takeOneOf(" T")) {
            return std::nullopt;
        }
        const std::optional<int> hourValue = scan.digits(2);
        if (!hourValue) {
            return std::nullopt;
        }
        hour = *hourValue;
        // A copy of the cursor lets a failed try at the minutes be undone, together with a colon
        // already taken. In "10:" the colon is put back, and the zone test below then rejects the
        // text.
        DigitCursor beforeMinutes = scan;
        scan.take(':');
        if (const std::optional<int> minuteValue = scan.digits(2)) {
            minute = *minuteValue;
            DigitCursor beforeSeconds = scan;
            scan.take(':');
            if (const std::optional<int> secondValue = scan.digits(2)) {
                second = *secondValue;
                if (scan.takeOneOf(".,")) {
                    const std::optional<int> fraction = scan.fractionMicroseconds();
                    if (!fraction) {
                        return std::nullopt;
                    }
                    micros = *fraction;
                }
            } else {
                scan = beforeSeconds;
            }
        } else {
            scan = beforeMinutes;
        }
        if (!scan.atEnd()) {
            scan.take(' ');
            if (scan.takeOneOf("zZ")) {
                zoned = true;
            } else {
                const bool west = scan.take('-');
                if (!west && !scan.take('+')) {
                    return std::nullopt;
                }
                const std::optional<int> offsetHours = scan.digits(2);
                if (!offsetHours) {
                    return std::nullopt;
                }
                offsetMinutes = *offsetHours * 60;
                scan.take(':');
                if (const std::optional<int> offsetRest = scan.digits(2)) {
                    offsetMinutes += *offsetRest;
                }
                // "-05:30" becomes -330. The offset is subtracted from the minutes below, so 10:00
                // at that offset is 15:30 UTC.
                offsetMinutes = west ? -offsetMinutes : offsetMinutes;
                zoned = true;
            }
        }
    }
    // Text left over after a complete date and time makes the whole reading fail.
    if (!scan.atEnd()) {
        return std::nullopt;
    }
    // Out-of-range fields roll over into the next unit, as the lenient reader does.
    const std::int64_t months = year * 12 + (month - 1);
    // Rounds down for negative totals as well. Month 13 of 2023 gives 24288 months, which is
    // January 2024.
    const std::int64_t wholeYear = months >= 0 ? months / 12 : (months - 11) / 12;
    // The day is added to the first of the month, so 2023-02-30 becomes 2 March.
    const std::int64_t days = daysFromCivil(wholeYear, months - wholeYear * 12 + 1, 1) + (day - 1);
    const std::int64_t seconds = days * 86400 + hour * 3600 + (minute - offsetMinutes) * 60 + second;
    // A moment further than 100,000,000 days from 1970 is out of range and reads as none.
    constexpr std::int64_t kMaxMicros = 100'000'000LL * 86'400 * 1'000'000;
    // The seconds are tested before they are multiplied, because a six-digit year in microseconds
    // would overflow 64 bits.
    if (seconds > kMaxMicros / 1'000'000 || seconds < -kMaxMicros / 1'000'000) {
        return std::nullopt;
    }
    const std::int64_t sinceEpoch = seconds * 1'000'000 + micros;
    // The fraction can still push a moment at the upper limit past it. The lower limit needs no
    // second test, since the fraction only adds.
    if (sinceEpoch > kMaxMicros) {
        return std::nullopt;
    }
    // Without a zone the fields are counted as if they were UTC, and zoned is false to tell the
    // caller so.
    return LenientInstant{
        std::chrono::sys_time<std::chrono::microseconds>(std::chrono::microseconds(sinceEpoch)), zoned};
}

std::optional<LenientInstant> createdAtOf(const Json& row) {
    const Json* value = findMember(row, "created_at");
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    const std::string& text = value->get_ref<const std::string&>();
    // The longest year is tried first. "20240501" fails with six digits (202405, 01, no day) and
    // with five (20240, 50, one digit left), then reads with four as 1 May 2024.
    for (std::size_t yearDigits = 6; yearDigits >= 4; --yearDigits) {
        if (std::optional<LenientInstant> instant = readInstant(text, yearDigits)) {
            return instant;
        }
    }
    return std::nullopt;
}

// Unsigned digits with an optional fraction; a JSON number counts as its text.
std::string decimalText(const Json& row, std::string_view key) {
    const Json* value = findMember(row, key);
    // A missing member or one of another type leaves this empty and ends in the same failure as
    // malformed text.
    std::string text;
    if (value != nullptr && value->is_number()) {
        text = jsonNumberText(*value);
    } else if (value != nullptr && value->is_string()) {
        text = value->get<std::string>();
    }
    if (!matchDecimal(text)) {
        throw FormatException("Expected decimal " + std::string(key));
    }
    return text;
}

// A missing, blank or non-text value counts as absent and does not cost the row; other text is
// trimmed.
std::optional<std::string> optionalText(const Json& row, std::string_view key) {
    const Json* value = findMember(row, key);
    if (value == nullptr || !value->is_string() || isBlank(value->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return std::string(trimWhiteSpace(value->get_ref<const std::string&>()));
}

// Lower case gives two spellings of one UUID the same text.
std::string lowerUuid(const Json& row, std::string_view key) { return lowerAscii(uuidField(row, key)); }

}  // namespace

void forEachLookupItem(const Json& body, const std::function<void(const Json& item)>& readRow) {
    const Json* items = findMember(body, "items");
    if (items == nullptr || !items->is_array()) {
        throw FormatException("Expected an items list");
    }
    for (const Json& item : *items) {
        if (!item.is_object()) {
            continue;
        }
        // Only FormatException skips a row; any other exception ends the loop and reaches the
        // caller. Whatever readRow did before it threw is not undone, so a reader should store its
        // row last.
        try {
            readRow(Json(item));
        } catch (const FormatException&) {
            // A row that does not read is left out of the list.
        }
    }
}

std::vector<TransferListItem> TransferListItem::listFromJson(const Json& body) { return lookupItems(body, &fromJson); }

TransferListItem TransferListItem::fromJson(const Json& row) {
    TransferListItem item;
    item.id_ = lowerUuid(row, "id");
    // The number and status must be text, but their values are not tested here, so a row with an
    // unfamiliar status is still listed.
    item.requestNumber_ = stringField(row, "request_number");
    item.status_ = stringField(row, "status");
    item.sourceBranchId_ = lowerUuid(row, "source_branch_id");
    item.sourceBranchName_ = optionalText(row, "source_branch_name");
    item.destinationBranchId_ = lowerUuid(row, "destination_branch_id");
    item.destinationBranchName_ = optionalText(row, "destination_branch_name");
    item.createdAt_ = createdAtOf(row);
    return item;
}

std::vector<WasteLotChoice> WasteLotChoice::listFromJson(const Json& body) { return lookupItems(body, &fromJson); }

WasteLotChoice WasteLotChoice::fromJson(const Json& row) {
    WasteLotChoice choice;
    choice.lotId_ = lowerUuid(row, "inventory_lot_id");
    choice.productName_ = stringField(row, "product_name");
    choice.batchNumber_ = optionalText(row, "batch_number");
    // A date of the wrong shape leaves the expiry empty and keeps the row, whereas a quantity that
    // does not read drops it.
    if (const Json* expiry = findMember(row, "expiry_date");
        expiry != nullptr && expiry->is_string() && isDateShape(expiry->get_ref<const std::string&>())) {
        choice.expiryDate_ = expiry->get<std::string>();
    }
    choice.availableQuantity_ = decimalText(row, "available_base_quantity");
    choice.baseUnitName_ = optionalText(row, "base_unit_name");
    return choice;
}

std::vector<RecentWaste> RecentWaste::listFromJson(const Json& body) { return lookupItems(body, &fromJson); }

RecentWaste RecentWaste::fromJson(const Json& row) {
    RecentWaste waste;
    waste.id_ = lowerUuid(row, "id");
    waste.productName_ = stringField(row, "product_name");
    waste.quantity_ = decimalText(row, "base_unit_quantity");
    waste.reasonCode_ = stringField(row, "reason_code");
    waste.status_ = stringField(row, "status");
    // The batch number and creation time may be empty; a failure in any member read above drops
    // the row.
    waste.batchNumber_ = optionalText(row, "batch_number");
    waste.createdAt_ = createdAtOf(row);
    return waste;
}

}  // namespace tovera
