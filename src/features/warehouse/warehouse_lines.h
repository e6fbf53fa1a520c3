#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/transfers/transfer_catalogue.h"

namespace tovera {

// A product a warehouse search found. `pharmacyProductId` names it on every
// warehouse document; `productId` is the catalogue item whose units and
// batches are read: the central id for "CENTRAL", the pharmacy's for "PHARMACY".
struct WarehouseProduct {
    std::string kind;
    std::string name;
    std::string pharmacyProductId;
    std::string productId;
};

struct WarehouseSupplier {
    std::string id;
    std::string name;
};

// An expiry as the service takes it.
class WarehouseExpiry {
public:
    // "11/2027" is the month's last day at "MONTH"; "15/11/2027" or
    // "15-11-2027" the day at "DAY" (day first). Arabic-Indic digits are read;
    // anything that is not a real date gives none.
    static std::optional<WarehouseExpiry> parse(std::string_view text);

    const std::string& effectiveExpiryDate() const noexcept { return effectiveExpiryDate_; }
    const std::string& expiryPrecision() const noexcept { return expiryPrecision_; }
    const std::string& originalExpiryValue() const noexcept { return originalExpiryValue_; }

private:
    WarehouseExpiry(std::string date, std::string precision, std::string original)
        : effectiveExpiryDate_(std::move(date)), expiryPrecision_(std::move(precision)),
          originalExpiryValue_(std::move(original)) {}

    std::string effectiveExpiryDate_;
    std::string expiryPrecision_;
    std::string originalExpiryValue_;
};

// One line of stock entering a warehouse, its texts kept as typed (after digit
// normalisation) until they are sent or computed with.
class WarehouseLine {
public:
    WarehouseLine(WarehouseProduct product, TransferCatalogUnit unit, std::string batchNumber, std::string quantity,
                  std::string cost, std::string bonus, std::optional<std::string> boxSellingPrice,
                  WarehouseExpiry expiry)
        : product_(std::move(product)), unit_(std::move(unit)), batchNumber_(std::move(batchNumber)),
          quantity_(std::move(quantity)), cost_(std::move(cost)), bonus_(std::move(bonus)),
          boxSellingPrice_(std::move(boxSellingPrice)), expiry_(std::move(expiry)) {}

    const WarehouseProduct& product() const noexcept { return product_; }
    const TransferCatalogUnit& unit() const noexcept { return unit_; }
    const std::string& batchNumber() const noexcept { return batchNumber_; }
    const std::string& quantity() const noexcept { return quantity_; }
    const std::string& cost() const noexcept { return cost_; }
    const std::string& bonus() const noexcept { return bonus_; }
    const std::optional<std::string>& boxSellingPrice() const noexcept { return boxSellingPrice_; }
    const WarehouseExpiry& expiry() const noexcept { return expiry_; }

    // quantity x cost, half up to 4 decimals.
    std::string paidAmount() const;
    // quantity + bonus, 6 decimals.
    std::string receivedQuantity() const;
    // The cost of one base unit once the bonus is spread, half up to 4 decimals.
    std::string receiptCost() const;
    // The received quantity in base units, cut to 6 decimals.
    std::string openingBaseQuantity() const;
    // The typed cost of one base unit, half up to 4 decimals.
    std::string baseUnitCost() const;

private:
    WarehouseProduct product_;
    TransferCatalogUnit unit_;
    std::string batchNumber_;
    std::string quantity_;
    std::string cost_;
    std::string bonus_;
    std::optional<std::string> boxSellingPrice_;
    WarehouseExpiry expiry_;
};

}  // namespace tovera
