#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

// The expiry of a stock lot: the effective expiry date, the precision ("NONE",
// "DAY" or "MONTH") and the original value as printed or typed. A
// default-constructed value is the no-expiry constant.
class LotExpiry {
public:
    LotExpiry() = default;

    // The no-expiry value: none, "NONE", none.
    static const LotExpiry& none();

    // The triple of a decoded object; `strict` also ties the original value to
    // the date and demands month-end dates for "MONTH".
    static LotExpiry read(const Json& object, bool strict = false);
    // The object's three members, each nullptr when it has none.
    struct Members {
        const Json* effectiveDate;
        const Json* precision;
        const Json* originalValue;
    };
    // The same from the members alone, found already.
    static LotExpiry read(const Members& members);
    // As a lenient read, but a precision or original value out of form fails
    // with `metadataMessage` instead of "Lot expiry/source differs".
    static LotExpiry readMetadata(const Json& object, std::string_view metadataMessage);

    // The expiry a user typed ("2030-11-30", "2030-11", "11/2030"), or none
    // when the text is not a date.
    static std::optional<LotExpiry> typed(std::string_view text);

    // The day-precision expiry of a calendar date.
    static LotExpiry day(std::string_view date);

    // The last day of the month of a YYYY-MM-DD text.
    static std::string monthEnd(std::string_view date);

    // The day through which the lot counts as sellable.
    static std::optional<std::string> sellsUntil(const std::optional<std::string>& date, bool month,
                                                 std::string_view referenceDay);
    // The date by which lots are ordered for selling.
    static std::optional<std::string> sellOrderDate(const std::optional<std::string>& date, bool month);
    // Text order of two dates, a none date after every date.
    static int compareDates(const std::optional<std::string>& left, const std::optional<std::string>& right);

    const std::optional<std::string>& effectiveDate() const noexcept { return effectiveDate_; }
    const std::string& precision() const noexcept { return precision_; }
    const std::optional<std::string>& originalValue() const noexcept { return originalValue_; }
    bool isMonth() const noexcept { return precision_ == "MONTH"; }

    // "effective_expiry_date", "expiry_precision", "original_expiry_value".
    Json toJson() const;

    friend bool operator==(const LotExpiry&, const LotExpiry&) = default;

private:
    LotExpiry(std::string date, std::string precision, std::string originalValue)
        : effectiveDate_(std::move(date)), precision_(std::move(precision)), originalValue_(std::move(originalValue)) {}

    static LotExpiry readWith(const Members& members, bool strict, std::string_view metadataMessage);

    std::optional<std::string> effectiveDate_;
    std::string precision_ = "NONE";
    std::optional<std::string> originalValue_;
};

// Whether the day of a YYYY-MM-DD text is the 1st or the last of its month:
// where a month-precision date may be stored.
bool monthExpiryDay(std::string_view date);

}  // namespace tovera
