#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/iso_date_time.h"
#include "protocol/core/json.h"

// The back office's view of the loyalty-points programme and a customer's points.
namespace tovera {

// Readers of one loyalty member; the key stands in each message.

// A text: "Loyalty <key> expected".
std::string loyaltyText(const Json& object, std::string_view key);
// Null, absent or a text: "Loyalty <key> expected".
std::optional<std::string> loyaltyOptionalText(const Json& object, std::string_view key);
// A JSON boolean: "Loyalty <key> expected".
bool loyaltyFlag(const Json& object, std::string_view key);
// A JSON integer, or a text of an optional minus and 1 to 15 digits: "Loyalty points <key> expected".
std::int64_t loyaltyPoints(const Json& object, std::string_view key);
// A text (a JSON number first written as text) of an optional minus, 1 to 17 digits and
// optionally a point and 1 to 4 digits, kept unchanged: "Loyalty amount <key> expected".
std::string loyaltyAmount(const Json& object, std::string_view key);
// A text ("Loyalty <key> expected") holding an ISO 8601 date-time: "Loyalty instant <key> expected".
IsoDateTime loyaltyInstant(const Json& object, std::string_view key);

enum class LoyaltyEntryKind { earn, spend, returnEarn, returnSpend, expire, revalue, on, off };

// The kind whose wire text this is: "Loyalty entry kind <text>" otherwise.
LoyaltyEntryKind parseLoyaltyEntryKind(std::string_view text);
// "EARN", "SPEND", "RETURN_EARN", "RETURN_SPEND", "EXPIRE", "REVALUE", "ON", "OFF".
std::string_view wireText(LoyaltyEntryKind kind);

// The last change of the medicines switch.
class MedicinesChange {
public:
    MedicinesChange(std::string byName, IsoDateTime at, bool on);

    // Empty when nobody was named.
    const std::string& byName() const noexcept { return byName_; }
    const IsoDateTime& at() const noexcept { return at_; }
    // Whether the switch was turned on.
    bool on() const noexcept { return on_; }

private:
    std::string byName_;
    IsoDateTime at_;
    bool on_;
};

class LoyaltySettings {
public:
    static LoyaltySettings fromJson(const Json& value);

    bool enabled() const noexcept { return enabled_; }
    const std::string& earnAmount() const noexcept { return earnAmount_; }
    const std::string& pointValue() const noexcept { return pointValue_; }
    std::int64_t minPoints() const noexcept { return minPoints_; }
    std::int64_t expiryMonths() const noexcept { return expiryMonths_; }
    bool medicinesAllowed() const noexcept { return medicinesAllowed_; }
    // Sent back as "expected_row_version" when changing the settings.
    std::int64_t rowVersion() const noexcept { return rowVersion_; }
    const std::optional<MedicinesChange>& medicinesChange() const noexcept { return medicinesChange_; }

private:
    LoyaltySettings() = default;

    bool enabled_ = false;
    std::string earnAmount_;
    std::string pointValue_;
    std::int64_t minPoints_ = 0;
    std::int64_t expiryMonths_ = 0;
    bool medicinesAllowed_ = false;
    std::int64_t rowVersion_ = 0;
    std::optional<MedicinesChange> medicinesChange_;
};

// One entry of the settings' change history.
class LoyaltySettingChange {
public:
    static LoyaltySettingChange fromJson(const Json& value);
    // The whole history: "Loyalty changes expected" when it is not a list.
    static std::vector<LoyaltySettingChange> listOf(const Json& value);

    // The changed setting; "MEDICINES_ALLOWED" names the medicines switch.
    const std::string& field() const noexcept { return field_; }
    const std::optional<std::string>& newValue() const noexcept { return newValue_; }
    // Empty when nobody was named.
    const std::string& userName() const noexcept { return userName_; }
    const IsoDateTime& changedAt() const noexcept { return changedAt_; }

private:
    LoyaltySettingChange() = default;

    std::string field_;
    std::optional<std::string> newValue_;
    std::string userName_;
    IsoDateTime changedAt_;
};

class LoyaltyEntry {
public:
    static LoyaltyEntry fromJson(const Json& value);

    LoyaltyEntryKind kind() const noexcept { return kind_; }
    std::int64_t points() const noexcept { return points_; }
    const std::optional<std::string>& orderNumber() const noexcept { return orderNumber_; }
    const std::optional<std::string>& returnNumber() const noexcept { return returnNumber_; }
    const std::optional<std::string>& branchName() const noexcept { return branchName_; }
    const std::optional<std::string>& userName() const noexcept { return userName_; }
    // "DISCOUNT" on an off entry: turned off because the customer was given a discount.
    const std::optional<std::string>& reason() const noexcept { return reason_; }
    const std::string& businessDate() const noexcept { return businessDate_; }

private:
    LoyaltyEntry() = default;

    LoyaltyEntryKind kind_ = LoyaltyEntryKind::earn;
    std::int64_t points_ = 0;
    std::optional<std::string> orderNumber_;
    std::optional<std::string> returnNumber_;
    std::optional<std::string> branchName_;
    std::optional<std::string> userName_;
    std::optional<std::string> reason_;
    std::string businessDate_;
};

// A customer's points account.
class CustomerLoyalty {
public:
    static CustomerLoyalty fromJson(const Json& value);

    bool active() const noexcept { return active_; }
    std::int64_t balance() const noexcept { return balance_; }
    // What the balance is worth.
    const std::string& moneyValue() const noexcept { return moneyValue_; }
    const std::optional<std::string>& lastPurchase() const noexcept { return lastPurchase_; }
    const std::optional<std::string>& expiry() const noexcept { return expiry_; }
    const std::vector<LoyaltyEntry>& entries() const noexcept { return entries_; }

private:
    CustomerLoyalty() = default;

    bool active_ = false;
    std::int64_t balance_ = 0;
    std::string moneyValue_;
    std::optional<std::string> lastPurchase_;
    std::optional<std::string> expiry_;
    std::vector<LoyaltyEntry> entries_;
};

}  // namespace tovera
