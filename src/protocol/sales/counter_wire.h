#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// The counter's records as they cross between a till and its Main.
namespace tovera {

// A customer of the pharmacy as the counter lists it: the stored record kept
// as it is, and what the counter reads from it.
class CounterCustomer {
public:
    explicit CounterCustomer(Json record);

    const Json& record() const noexcept { return record_; }
    const std::optional<std::string>& id() const noexcept { return id_; }
    const std::optional<std::string>& name() const noexcept { return name_; }
    const std::optional<std::string>& status() const noexcept { return status_; }
    // Only when "is_walk_in" is literally true.
    bool walkIn() const noexcept { return walkIn_; }

private:
    Json record_;
    std::optional<std::string> id_;
    std::optional<std::string> name_;
    std::optional<std::string> status_;
    bool walkIn_;
};

// One sellable packaging unit of one branch stock.
struct CounterChoice {
    std::string stockId;
    std::string unitId;
    std::string name;
    std::string unit;
    std::string price;
    std::string available;  // base units, the same for every unit of one stock
    std::vector<std::string> codes;
    std::optional<std::string> blocked;  // "NO_AVAILABLE_STOCK"; none when sellable
    std::optional<std::string> batch;
    std::optional<std::string> firstExpiry;
    std::optional<std::string> factor;
    std::optional<std::string> storagePlace;
    std::optional<std::string> productId;
    std::optional<std::string> unitName;
    std::optional<std::string> localProductId;
    std::optional<std::string> nameAr;
    std::optional<std::string> lotPercent;

    // The Arabic name when asked for and not blank, else the name.
    const std::string& shownName(bool arabic) const;
    // The price less the lot discount (to the nearest 0.0001, at most the
    // price); the price unchanged when either text does not read.
    std::string priceAfter() const;
    // All seventeen keys in their wire order, null for absent values.
    Json toJson() const;
};

// Strict on the six texts, "codes" and the nullable texts; the rest lenient.
CounterChoice counterChoiceFromJson(const Json& object);

// One order line as the counter sends it with an action.
struct CounterCartLine {
    std::string stockId;
    std::string unitId;
    std::string quantity;
    std::string discount;
    std::optional<std::string> lineId;  // none for a new line

    // {"stock_id", "unit_id", "quantity", "discount", "line_id"}.
    Json toJson() const;
};

// Only the five line keys: "Unknown cart line field"; identifiers are UUIDs.
CounterCartLine cartLineFromJson(const Json& object);

// One prepared counter command: the action object's compact text, in its own
// key order. Only "id", "kind" and "order_id" are read; every other key belongs
// to the backend that prepared it and passes through unread.
class CounterAction {
public:
    // "Counter action identity required" unless the three keys are texts.
    explicit CounterAction(const Json& object);

    // Decoded afresh on every call, so callers may change what they get.
    Json toJson() const;
    const std::string& id() const noexcept { return id_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::string& orderId() const noexcept { return orderId_; }
    const std::string& text() const noexcept { return text_; }

private:
    std::string id_;
    std::string kind_;
    std::string orderId_;
    std::string text_;
};

// What executing an action gave: its order and the stored result's JSON text.
struct CounterResult {
    std::string orderId;
    std::string result;
};

// A catalogue product without stock in the branch.
struct CatalogueHit {
    std::string productId;
    std::string name;
    std::optional<std::string> nameAr;
    std::optional<std::string> usageType;
    std::optional<std::string> usageTypeAr;
    bool medicine = true;

    // The Arabic name when asked for and not blank, else the name.
    const std::string& nameIn(bool arabic) const;
};

// {"hits": [...]}, each hit's keys in their wire order.
Json catalogueHitsToJson(const std::vector<CatalogueHit>& hits);
// "hits must be a list of objects"; the field readers' texts for a hit.
std::vector<CatalogueHit> catalogueHitsFromJson(const Json& object);

}  // namespace tovera
