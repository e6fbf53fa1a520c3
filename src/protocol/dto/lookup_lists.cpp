/*
 * Turns the JSON bodies of lookup answers into lists of transfers, waste lots and recent wastes.
 * forEachLookupItem walks the items list and passes a copy of each object to a row reader; a
 * reader that throws FormatException loses just that row, while a body without a list fails as a
 * whole. The fromJson methods build their item from shared helpers, some of which throw on a bad
 * member while others return none. Creation times go through createdAtOf and readInstant, a
 * backtracking parser that accepts many spellings of a date and time.
 */
#include "protocol/dto/lookup_lists.h"

#include <cstdint>
#include <string_view>

#include "protocol/decode.h"
#include "protocol/failures.h"
#include "protocol/json_number_text.h"
#include "protocol/shapes.h"
#include "protocol/text.h"

namespace tovera {

namespace {

// Days from 1970-01-01 to the proleptic Gregorian date (any month and year).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March, so that a leap day falls at the end of its year and January
    // and February belong to the year before. 1970-01-01 thus becomes year 1969, era 4, year 369
    // of the era and day 306, which is day 135080 of the era, and 4 * 146097 + 135080 - 719468
    // gives 0.
    year -= month <= 2 ? 1 : 0;
    // Integer division rounds towards zero, so 399 is taken off a negative year to round down.
    // Year -1 lands in era -1 as yearOfEra 399, which keeps yearOfEra within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A cursor over the text for the lenient date-time grammar.
class InstantScanner {
public:
    explicit InstantScanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }
    bool skip(char c) {
        if (!atEnd() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool skipAny(std::string_view chars) {
        if (!atEnd() && chars.find(text_[at_]) != std::string_view::npos) {
            ++at_;
            return true;
        }
        return false;
    }
    bool peekDigits(std::size_t count) const {
        return at_ + count <= text_.size() && isAsciiDigits(text_.substr(at_, count));
    }
    // Checks neither bounds nor characters itself; peekDigits with the same count must have
    // succeeded just before.
    std::int64_t digits(std::size_t count) {
        std::int64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = value * 10 + (text_[at_++] - '0');
        }
        return value;
    }
    std::string_view digitRun() {
        const std::size_t start = at_;
        while (!atEnd() && isAsciiDigit(text_[at_])) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Everything after a year of `yearDigits` digits: [+-]?YYYY[YY]-?MM-?DD, then
// optionally [ T]HH(:?MM(:?SS([.,]f+)?)?)? and a zone " ?[zZ]" or " ?[+-]HH(:?MM)?".
std::optional<LenientInstant> readInstant(std::string_view text, std::size_t yearDigits) {
    InstantScanner scan(text);
    const bool negative = scan.skip('-');
    if (!negative) {
        scan.skip('+');
    }
    if (!scan.peekDigits(yearDigits)) {
        return std::nullopt;
    }
    std::int64_t year = scan.digits(yearDigits);
    year = negative ? -year : year;
    scan.skip('-');
    if (!scan.peekDigits(2)) {
        return std::nullopt;
    }
    const std::int64_t month = scan.digits(2);
    scan.skip('-');
    if (!scan.peekDigits(2)) {
        return std::nullopt;
    }
    const std::int64_t day = scan.digits(2);
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t micros = 0;
    // Without a zone the fields are counted as if they were UTC, and this flag lets the caller
    // tell the two cases apart.
    bool zoned = false;
    std::int64_t offsetMinutes = 0;
    if (!scan.atEnd()) {
        if (!scan.skipAny(" T") || !scan.peekDigits(2)) {
            return std::nullopt;
        }
        hour = scan.digits(2);
        const auto readMinutesOn = [&] {
            scan.skip(':');
            if (!scan.peekDigits(2)) {
                return false;
            }
            minute = scan.digits(2);
            return true;
        };
        // Copying the scanner saves the position. Without going back to it, the colon of "10:+05"
        // would be consumed and the text accepted as hour 10 with a zone; after going back, the
        // colon is met where a zone is expected and the text is refused.
        InstantScanner beforeMinutes = scan;
        if (!readMinutesOn()) {
            scan = beforeMinutes;
        } else {
            InstantScanner beforeSeconds = scan;
            scan.skip(':');
            if (scan.peekDigits(2)) {
                second = scan.digits(2);
                if (scan.skipAny(".,")) {
                    const std::string_view fraction = scan.digitRun();
                    if (fraction.empty()) {
                        return std::nullopt;
                    }
                    // Pads or cuts the fraction to six places without rounding: ".5" gives 500000
                    // and ".1234567" gives 123456.
                    for (std::size_t place = 0; place < 6; ++place) {
                        micros = micros * 10 + (place < fraction.size() ? fraction[place] - '0' : 0);
                    }
                }
            } else {
                scan = beforeSeconds;
            }
        }
        if (!scan.atEnd()) {
            scan.skip(' ');
            if (scan.skipAny("zZ")) {
                zoned = true;
            } else {
                const bool west = scan.skip('-');
                if ((!west && !scan.skip('+')) || !scan.peekDigits(2)) {
                    return std::nullopt;
                }
                offsetMinutes = scan.digits(2) * 60;
                scan.skip(':');
                if (scan.peekDigits(2)) {
                    offsetMinutes += scan.digits(2);
                }
                // The offset is subtracted below to reach UTC, so a western one is negative:
                // 10:00-05:30 has -330 minutes and becomes 15:30.
                offsetMinutes = west ? -offsetMinutes : offsetMinutes;
                zoned = true;
            }
        }
    }
    if (!scan.atEnd()) {
        return std::nullopt;
    }
    // Out-of-range fields roll over into the next unit, as the lenient reader does.
    const std::int64_t months = year * 12 + (month - 1);
    // Month 13 of 2024 gives months 24300, so wholeYear 2025 and month 1; month 00 gives 24287, so
    // 2023 and month 12. Taking off 11 rounds negative counts down. Days are added to the first of
    // the month, so February 31 of 2023 becomes March 3.
    const std::int64_t wholeYear = months >= 0 ? months / 12 : (months - 11) / 12;
    const std::int64_t days = daysFromCivil(wholeYear, months - wholeYear * 12 + 1, 1) + (day - 1);
    const std::int64_t seconds = days * 86400 + hour * 3600 + (minute - offsetMinutes) * 60 + second;
    // A moment further than 100,000,000 days from 1970 is out of range and reads as none.
    constexpr std::int64_t kMaxMicros = 100'000'000LL * 86'400 * 1'000'000;
    // Whole seconds are checked before the multiplication, because a six-digit year such as 999999
    // would overflow 64 bits once turned into microseconds. The check after it catches a fraction
    // added to the very last allowed second.
    if (seconds > kMaxMicros / 1'000'000 || seconds < -kMaxMicros / 1'000'000) {
        return std::nullopt;
    }
    const std::int64_t sinceEpoch = seconds * 1'000'000 + micros;
    if (sinceEpoch > kMaxMicros) {
        return std::nullopt;
    }
    return LenientInstant{
        std::chrono::sys_time<std::chrono::microseconds>(std::chrono::microseconds(sinceEpoch)), zoned};
}

std::optional<LenientInstant> createdAtOf(const Json& row) {
    // A missing or unreadable time gives none and does not cost the row, unlike a bad quantity in
    // decimalText.
    const Json* value = findMember(row, "created_at");
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    const std::string& text = value->get_ref<const std::string&>();
    // Nothing marks the width of the year in a compact text, so the widths are tried in turn.
    // "20240102" with six digits reads year 202401 and month 02 and then finds no day; five digits
    // leave a single digit for the day; four give 2024-01-02.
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

std::optional<std::string> optionalText(const Json& row, std::string_view key) {
    const Json* value = findMember(row, key);
    // A blank text counts as no value; what is returned otherwise is trimmed.
    if (value == nullptr || !value->is_string() || isBlank(value->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return std::string(trimWhiteSpace(value->get_ref<const std::string&>()));
}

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
        try {
            // The copy lives only for this call, so readRow must not keep a reference to it or its
            // members. Exceptions of types other than FormatException pass through and end the
            // whole list.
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
    item.requestNumber_ = stringField(row, "request_number");
    item.status_ = stringField(row, "status");
    item.sourceBranchId_ = lowerUuid(row, "source_branch_id");
    // The branch names and the creation time may be absent; their helpers return none where the
    // other members here are read as required.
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
    // An expiry that is missing, not a text or not shaped like a date leaves the field unset and
    // the row is kept.
    if (const Json* expiry = findMember(row, "expiry_date");
        expiry != nullptr && expiry->is_string() && isDateShape(expiry->get_ref<const std::string&>())) {
        choice.expiryDate_ = expiry->get<std::string>();
    }
    choice.availableQuantity_ = decimalText(row, "available_base_quantity");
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
    waste.batchNumber_ = optionalText(row, "batch_number");
    waste.createdAt_ = createdAtOf(row);
    return waste;
}

}  // namespace tovera
