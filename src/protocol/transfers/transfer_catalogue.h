#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

// Products, packaging units and batches offered for a stock transfer, from the
// central catalogue (scope "CENTRAL") or the pharmacy's own (scope "PHARMACY").
namespace tovera {

class TransferCatalogProduct : public FrozenRecord {
public:
    TransferCatalogProduct(const Json& answer, std::string_view scope, const std::string& pharmacyId);

    const std::string& rawResult() const noexcept { return storedText(); }
    // The scope the caller named.
    const std::string& kind() const noexcept { return kind_; }
    const std::string& id() const noexcept { return id_; }
    const std::string& name() const noexcept { return name_; }
    const std::string& status() const noexcept { return status_; }
    const std::string& centralName() const noexcept { return centralName_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }

    const std::string& nameIn(bool arabic) const noexcept { return arabic && nameAr_ ? *nameAr_ : name_; }

private:
    std::string kind_;
    std::string id_;
    std::string name_;
    std::string status_;
    std::string centralName_;
    std::optional<std::string> nameAr_;
};

class TransferCatalogUnit : public FrozenRecord {
public:
    TransferCatalogUnit(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                        const std::string& productId);

    const std::string& rawResult() const noexcept { return storedText(); }
    const std::string& id() const noexcept { return id_; }
    const std::string& name() const noexcept { return name_; }
    const std::string& code() const noexcept { return code_; }
    // Base units in one of this unit.
    const Quantity& factor() const noexcept { return factor_; }

    // The typed quantity of this unit in base units, exact to 6 decimals.
    Quantity baseQuantity(std::string_view typed) const;

private:
    std::string id_;
    std::string name_;
    std::string code_;
    Quantity factor_;
};

class TransferCatalogBatch : public FrozenRecord {
public:
    TransferCatalogBatch(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                         const std::string& productId);

    const std::string& rawResult() const noexcept { return storedText(); }
    const std::string& id() const noexcept { return id_; }
    const std::string& status() const noexcept { return status_; }
    const std::optional<std::string>& number() const noexcept { return number_; }
    bool noBatchNumber() const noexcept { return noBatchNumber_; }

private:
    std::string id_;
    std::string status_;
    std::optional<std::string> number_;
    bool noBatchNumber_ = false;
};

}  // namespace tovera
